#pragma once
// One decoded row of a record list (memory channel, DTMF code, scan list,
// tone pair, 2-tone / 5-tone code, user tone, MSK list entry) and the
// loader that moves it between plain fields and the packed image bytes.
#include "radio/MemoryMap.h"

#include <cstdint>
#include <string>

class EepromImage;

// Record kinds; the four channel kinds share one storage.
namespace kind {
constexpr uint8_t None = 0;
constexpr uint8_t ChannelLmr = 1;
constexpr uint8_t ChannelPmr = 2;
constexpr uint8_t ChannelNurvLmr = 3;
constexpr uint8_t ChannelNurvPmr = 4;
constexpr uint8_t CharEdit = 5;
constexpr uint8_t Dtmf = 6;
constexpr uint8_t ScanList = 7;
constexpr uint8_t ToneTable = 8;
constexpr uint8_t TwoToneCode = 9;
constexpr uint8_t FiveToneRx = 10;
constexpr uint8_t FiveToneTx = 11;
constexpr uint8_t UserTone = 12;
constexpr uint8_t TwoToneTx = 13;
constexpr uint8_t MskIdGroup = 14;
constexpr uint8_t MskCallList = 15;
constexpr uint8_t MskStatus = 16;
constexpr uint8_t MskShortText = 17;
constexpr int Count = 18;
}  // namespace kind

bool IsChannelKind(int k);
// Channel kind of a model: LMR 1, PMR 2, NurvLmr 3, NurvPmr 4.
uint8_t ChannelKindOf(ModelType m);
// Kind used where only LMR versus PMR matters (1 or 2).
uint8_t PlainChannelKindOf(ModelType m);
int ChannelCountOf(ModelType m);

int FirstRow(int k);
// Kinds 1 and 2 end at 127 on the 128-channel models.
int LastRow(int k, ModelType model);
bool IsClearable(int k);
// Name length of a kind's rows: 32 for kinds 6, 7, 9, 10 and 16, else 16.
int NameLength(int k);

// A tone setting as two image bytes t0, t1 decode it.
struct ToneSetting {
    bool on = false;
    bool dtcs = false;
    bool inverted = false;
    int ctcssIndex = 0;
    int dtcsCode = 0;  // 0-511
    bool operator==(const ToneSetting&) const = default;
};

class ChannelRecord {
public:
    explicit ChannelRecord(EepromImage* image = nullptr);

    // All fields 0, used set, name blank; kind and row kept.
    void Clear();

    // Decodes row of kind k from the image.
    void LoadRecord(int k, int row);
    // Encodes the record into row of kind k (0 = the record's own kind) and
    // makes row the record's row. Returns true when an image byte changed.
    bool StoreRecord(int k, int row);
    void Reload() { LoadRecord(kind, index); }
    // Whether the last StoreRecord changed an image byte.
    bool StoredChanges() const { return changed_; }
    bool StoreAndReload() {
        const bool changed = StoreRecord(0, index);
        Reload();
        return changed;
    }

    // Banks of 16 channels and their SmarTrunk flags (image 0x336-0x337);
    // the bank count follows the image's own model bits.
    bool BankValid(int bank) const;
    bool BankBit(int bank) const;
    void SetBankBit(int bank, bool value);

    // Name without the padding spaces at its end.
    std::string TrimmedName() const;
    void SetName(const std::string& text);  // padded with spaces, cut to the kind's length

    // --- identity
    uint8_t kind = 0;
    int index = 0;
    EepromImage* image = nullptr;

    // --- channel kinds (1-4)
    bool used = true;
    uint8_t attribute = 0;  // b0 mark 0x49, b1 mark 0x4A, b2 mark 0x48, b3 0x64 b4 clear, b4 bank SmarTrunk
    uint8_t flags = 0;      // b0 channel inhibit, b1 transmit inhibit
    int rxFrequency = 0;    // Hz
    int txFrequency = 0;
    ToneSetting rxTone;
    ToneSetting txTone;
    char name[33] = {};  // space padded to NameLength(kind), zero after
    uint8_t optionA = 0;    // b0 narrow, b1 TOT, b2-3 RF power, b4-5 lockout
    uint16_t scanLists = 0; // bit 9 - n: member of scan list n
    uint16_t optionB = 0;   // see the channel table in ChannelRecord.cpp
    uint8_t signalForm = 0;
    uint8_t repeaterCode = 0;
    uint8_t stationCode = 0;
    uint8_t idCode = 0;
    uint8_t signalFlags = 0;  // b0 digital, b1 send status, b2 repeater, b3-4 scrambler
    uint8_t rxCodeSetLmr = 0;
    uint8_t rxCodeSetPmr = 0;
    uint8_t optionC = 0;      // b0-2 long tones, b3-4 position
    uint8_t twoToneCode = 0;

    // --- kind 5: one user character pattern (five column bytes)
    uint32_t patternWord = 0;  // columns 0-3, little-endian
    uint8_t patternByte = 0;   // column 4

    // --- kind 6: DTMF code
    uint8_t digits[16] = {};
    int digitCount = 0;

    // --- kind 7: scan list
    uint8_t scanMode = 0;
    bool dispText = false;

    // --- kinds 9, 12, 13: decode windows (Hz); kind 9 has two tones
    int decodeLow[2] = {};
    int decodeHigh[2] = {};
    bool rangeFlag[2] = {};      // kind 9 as loaded: 14000 range
    int encodeFrequency = 0;     // kind 12, Hz
    double toneFrequency = 0;    // kind 13, Hz
    double decodeLowReal = 0;    // kind 13
    double decodeHighReal = 0;

    // --- kinds 9 and 10: code block, kind 11: transmit code
    uint8_t code[4] = {};  // kind 10 b0-b3, kind 11 bytes 0-3
    uint8_t codeByte = 0;  // kind 10 b4
    uint8_t groupCall = 0;
    bool answerBack = false;
    uint8_t abcCode = 0;
    uint8_t beep = 0;      // kinds 9, 10 and 16
    uint8_t scan = 0;
    uint8_t audio = 0;
    uint8_t bell = 0;      // kinds 9, 10 and 14
    uint8_t stun = 0;
    bool autoTx = false;
    bool idDecode = false;
    bool exo = false;
    bool emergencyCancel = false;
    uint8_t commonByte = 0;  // image 0x004D, read with kinds 10 and 11

    // --- kinds 11 and 15
    uint8_t inputDigit = 0;  // whole setting byte; bit 0 is `update`
    bool update = false;
    bool abcDecode = false;
    bool abcAudio = false;
    bool select = false;

    // --- kinds 14, 15 and 16
    int address = 0;        // kind 14: 16-bit, kind 15: 4 BCD digits or 0xFFFF
    uint8_t alert = 0;
    bool horn = false;
    bool priority = false;
    bool selection = false;

private:
    void LoadChannel(int row);
    void StoreChannel(int row);
    void LoadOther(int row);
    void StoreOther(int row);
    void CheckAccess(int k, int row) const;

    void Put(int a, uint8_t v);
    void PutBits(int a, uint8_t mask, uint8_t value);
    void PutName(int a, int length);
    void GetName(int a, int length);
    bool NameBlank(int length) const;

    bool changed_ = false;
};

// Tone words and tone pairs as the image packs them.
ToneSetting DecodeTone(uint8_t t0, uint8_t t1);
void EncodeTone(const ToneSetting& tone, uint8_t& t0, uint8_t& t1);
void DecodeTonePair(const uint8_t* p, ToneSetting& rx, ToneSetting& tx);
void EncodeTonePair(const ToneSetting& rx, const ToneSetting& tx, uint8_t* p);

// 6 BCD digits in kHz (bit 7 of the first byte excluded) to Hz on the raster.
int LoadFrequency(const uint8_t* bytes);
// The exact raster frequency within the stored kHz: the first multiple of
// 5000, 6250 or 7500 Hz from hz up to hz + 999.
int RestoreRaster(int hz);

// Rounding rules used by the tone formulas.
double RoundHalfEven(double x);
double RoundHalfUp(double x);
