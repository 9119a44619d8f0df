/*
 * Converts between a radio's memory image and the decoded fields of one ChannelRecord. LoadRecord
 * validates the kind and row, clears the record while keeping its image, kind and index, then
 * LoadChannel or LoadOther reads that kind's fixed addresses. StoreRecord runs the reverse through
 * StoreChannel or StoreOther. Every byte goes through Put or PutBits, so changed_ ends up true
 * only if some byte really differed, and StoreRecord returns it. The kKinds table supplies row
 * ranges, clearability and name lengths, and free helpers pack tones, BCD frequencies, tone
 * periods and decode bounds.
 */
#include "radio/ChannelRecord.h"

#include "radio/EepromImage.h"
#include "base/FatalStop.h"

#include <algorithm>
#include <cfenv>
#include <climits>
#include <cmath>
#include <cstring>

namespace {
// Channel storage: rows 0-127 in the 8 KiB part, rows 128-255 above it.
constexpr int kChannelRecordSize = 20;
// Rows above 127 keep the 20 * row offset rather than restarting at zero. Row 127 starts at 0x0DEC
// and ends at 0x0DFF, row 128 starts at 0x2000, and row 255 starts at 0x29EC.
int ChannelRecordAddress(int row) { return row <= 127 ? 0x0400 + 20 * row : 0x1600 + 20 * row; }
// Row 127's name ends at 0x15FF, and row 128's name starts at 0x2A00.
int ChannelNameAddress(int row) { return row <= 127 ? 0x0E00 + 16 * row : 0x2200 + 16 * row; }
// One bit per row, and callers pick bit 7 - row % 8. For rows 0-127 each list has an 18-byte
// stride, with 16 bitmap bytes followed by the list's mode byte at offset 16 (0x0290 in
// LoadOther). For example, list 2, row 130 gives byte 0x3220, bit 5.
int ScanBitmapAddress(int list, int row) {
    return row <= 127 ? 0x0280 + 18 * list + row / 8 : 0x3200 + 16 * list + (row - 128) / 8;
}
// Each mark byte holds a single row number, and a row carries the matching attribute bit only
// while the byte equals that row.
constexpr int kMark3 = 0x48;  // attribute bit 2
constexpr int kMark1 = 0x49;  // attribute bit 0
constexpr int kMark2 = 0x4A;  // attribute bit 1
// Bit 4 feeds attribute bits 2 and 3 of every channel. Bit 3 summarises the Nurv long-tone bit
// over all rows.
constexpr int kGlobalBits = 0x64;
// One bit per bank of 16 rows, with bank 0 in bit 7 of the first byte. For example, bank 10 is
// byte 0x337, bit 5.
constexpr int kSmarTrunk = 0x336;
// Copied into commonByte by both five-tone loaders. Nothing in this file writes it.
constexpr int kCommonByte = 0x004D;

// Rows first..last are the valid indices of a kind, and nameLength is how many bytes of name the
// kind uses.
struct KindInfo {
    int first;
    int last;      // on 256-channel models
    int last128;   // on 128-channel models
    bool clearable;
    int nameLength;
};
// Indexed by kind number. CheckAccess bounds rows by last alone, while LastRow chooses last or
// last128 by model.
constexpr KindInfo kKinds[kind::Count] = {
    {0, 0, 0, false, 16},      // 0 none
    {0, 255, 127, true, 16},   // 1 channels LMR
    {0, 255, 127, true, 16},   // 2 channels PMR
    {0, 255, 255, true, 16},   // 3 channels NurvLmr
    {0, 255, 255, true, 16},   // 4 channels NurvPmr
    {0, 15, 15, true, 16},     // 5 character patterns
    {0, 9, 9, false, 32},      // 6 DTMF
    {0, 9, 9, false, 32},      // 7 scan lists
    {0, 8, 8, true, 16},       // 8 tone pairs
    {1, 3, 3, false, 32},      // 9 2-tone codes
    {1, 8, 8, false, 32},      // 10 5-tone receive
    {0, 31, 31, false, 16},    // 11 5-tone transmit
    {0, 14, 14, false, 16},    // 12 user tones
    {0, 1, 1, false, 16},      // 13 2-tone transmit tones
    {0, 7, 7, false, 16},      // 14 MSK ID groups
    {0, 31, 31, false, 16},    // 15 MSK call list
    {0, 22, 22, false, 32},    // 16 MSK status messages
    {0, 3, 3, false, 16},      // 17 MSK short texts
};

bool ValidKind(int k) { return k >= 0 && k < kind::Count; }
bool IsPmrChannelKind(int k) { return k == kind::ChannelPmr || k == kind::ChannelNurvPmr; }

// Bit yields 0 or 1. Flag yields a byte with only that bit set, or 0.
int Bit(uint8_t byte, int bit) { return (byte >> bit) & 1; }
uint8_t Flag(bool on, int bit) { return on ? static_cast<uint8_t>(1u << bit) : 0; }

// Kinds 12 and 13: tone frequency from its period bytes.
double PeriodFrequency(uint8_t e, uint8_t f) {
    // Two zero bytes are read as if e were 2, giving 4032000 / 2048 = 1968.75 Hz. As a worked
    // case, e = 3 and f = 240 give 4032000 / 4032 = 1000 Hz.
    int ee = (e == 0 && f == 0) ? 2 : e;
    return 4032000.0 / (ee * 1024 + f * 4);
}

// Decode bound n * M / (511 - m); m is a byte, so the divisor stays >= 256.
double BoundValue(int n, int m, double M) { return n * M / (511 - m); }
}  // namespace

// Saves and restores the caller's rounding mode, so only this call rounds to nearest-even. For
// example, 2.5 becomes 2 and 3.5 becomes 4.
double RoundHalfEven(double x) {
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(x);
    std::fesetround(saved);
    return r;
}
// Halves go upward, so 2.5 becomes 3 and -2.5 becomes -2.
double RoundHalfUp(double x) { return std::floor(x + 0.5); }

// Assumes the four channel kinds are numbered contiguously from ChannelLmr to ChannelNurvPmr.
bool IsChannelKind(int k) { return k >= kind::ChannelLmr && k <= kind::ChannelNurvPmr; }

uint8_t ChannelKindOf(ModelType m) {
    if (m == ModelType::NurvLmr) return kind::ChannelNurvLmr;
    if (m == ModelType::NurvPmr) return kind::ChannelNurvPmr;
    return IsLmrModel(m) ? kind::ChannelLmr : kind::ChannelPmr;
}
// Unlike ChannelKindOf, Nurv models map to the plain LMR or PMR kind.
uint8_t PlainChannelKindOf(ModelType m) { return IsLmrModel(m) ? kind::ChannelLmr : kind::ChannelPmr; }
int ChannelCountOf(ModelType m) { return Is128Model(m) ? 128 : 256; }

// Invalid kinds fall back to row 0, last row 0, not clearable and a 16-byte name.
int FirstRow(int k) { return ValidKind(k) ? kKinds[k].first : 0; }
int LastRow(int k, ModelType model) {
    if (!ValidKind(k)) return 0;
    return Is128Model(model) ? kKinds[k].last128 : kKinds[k].last;
}
bool IsClearable(int k) { return ValidKind(k) && kKinds[k].clearable; }
int NameLength(int k) { return ValidKind(k) ? kKinds[k].nameLength : 16; }

// ---------------------------------------------------------------- tones

ToneSetting DecodeTone(uint8_t t0, uint8_t t1) {
    // In t0, bit 7 set means the tone is off, bit 6 selects DTCS, bit 5 marks it inverted and bit
    // 0 is the ninth code bit. For example, t0 = 0x41 and t1 = 0x23 give DTCS code 256 + 35 = 291.
    ToneSetting t;
    t.on = !(t0 & 0x80);
    t.dtcs = t0 & 0x40;
    // Only the fields of the tone's own type are read; the others stay 0.
    if (t.dtcs) {
        t.inverted = t0 & 0x20;
        t.dtcsCode = (t0 & 0x01) * 256 + t1;
    } else {
        t.ctcssIndex = t1;
    }
    return t;
}

// Bits 1-4 of t0 are always written as 0. A CTCSS index is cut to its low 8 bits.
void EncodeTone(const ToneSetting& tone, uint8_t& t0, uint8_t& t1) {
    t0 = static_cast<uint8_t>(Flag(!tone.on, 7) | Flag(tone.dtcs, 6));
    if (tone.dtcs) {
        t0 |= static_cast<uint8_t>(Flag(tone.inverted, 5) | ((tone.dtcsCode >> 8) & 1));
        t1 = static_cast<uint8_t>(tone.dtcsCode & 0xFF);
    } else {
        t1 = static_cast<uint8_t>(tone.ctcssIndex & 0xFF);
    }
}

// The two tones are packed into three bytes. p[0] holds rx flag bits 7-5, the rx code's high bit
// in bit 4 and the high nibble of rx t1. p[1] holds the low nibble of rx t1, then tx flag bits 7-5
// in bits 3-1 and the tx high code bit in bit 0. p[2] is tx t1.
void DecodeTonePair(const uint8_t* p, ToneSetting& rx, ToneSetting& tx) {
    const uint8_t r0 = static_cast<uint8_t>((p[0] & 0xE0) | ((p[0] >> 4) & 1));
    const uint8_t r1 = static_cast<uint8_t>(((p[0] & 0x0F) << 4) | (p[1] >> 4));
    const uint8_t s0 = static_cast<uint8_t>(((p[1] & 0x0E) << 4) | (p[1] & 1));
    rx = DecodeTone(r0, r1);
    tx = DecodeTone(s0, p[2]);
}

void EncodeTonePair(const ToneSetting& rx, const ToneSetting& tx, uint8_t* p) {
    uint8_t r0, r1, s0, s1;
    EncodeTone(rx, r0, r1);
    EncodeTone(tx, s0, s1);
    // Exact mirror of DecodeTonePair's shifts, so encoding then decoding returns every bit that
    // EncodeTone sets.
    p[0] = static_cast<uint8_t>((r0 & 0xE0) | ((r0 & 1) << 4) | (r1 >> 4));
    p[1] = static_cast<uint8_t>(((r1 & 0x0F) << 4) | ((s0 & 0xE0) >> 4) | (s0 & 1));
    p[2] = s1;
}

// ---------------------------------------------------------------- frequencies

int RestoreRaster(int hz) {
    // Candidates lie on the 1250 Hz grid, which holds every multiple of
    // 5000, 6250 and 7500 Hz; counted wide, since hz + 999 may pass INT_MAX.
    const long long top = std::min<long long>(static_cast<long long>(hz) + 999, INT_MAX);
    // Starts at the first multiple of 1250 at or above hz and stops at hz + 999. For example,
    // 145006000 first tries 145006250, which is 6250 × 23201, so 145006250 is returned. If no
    // candidate in the window is on a grid, hz comes back unchanged.
    for (long long c = (static_cast<long long>(hz) + 1249) / 1250 * 1250; c <= top; c += 1250) {
        if (c % 5000 == 0 || c % 6250 == 0 || c % 7500 == 0) return static_cast<int>(c);
    }
    return hz;
}

// Bit 7 of the first byte is the inhibit flag, not a digit. The 6 BCD digits give kHz, which are
// scaled to Hz and clamped before the raster lookup.
int LoadFrequency(const uint8_t* bytes) {
    const uint8_t digits[3] = {static_cast<uint8_t>(bytes[0] & 0x7F), bytes[1], bytes[2]};
    long long hz = static_cast<long long>(BcdToInt(digits, 3)) * 1000;
    hz = std::clamp<long long>(hz, 0, 799995000);
    return RestoreRaster(static_cast<int>(hz));
}

// ---------------------------------------------------------------- record

ChannelRecord::ChannelRecord(EepromImage* image) : image(image) {
    // The name buffer must hold at least 33 chars: 32 padded with spaces plus a terminator.
    std::memset(name, ' ', 32);
    name[32] = 0;
}

void ChannelRecord::Clear() {
    // Resets every field by assigning a default-built record, then restores image, kind and index
    // so the record stays bound to its slot.
    EepromImage* keepImage = image;
    const uint8_t keepKind = kind;
    const int keepIndex = index;
    *this = ChannelRecord();
    image = keepImage;
    kind = keepKind;
    index = keepIndex;
}

std::string ChannelRecord::TrimmedName() const {
    // Only the kind's name length counts, and trailing spaces are dropped, so "ABC" padded to 16
    // comes back as "ABC".
    std::string s(name, static_cast<size_t>(NameLength(kind)));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

void ChannelRecord::SetName(const std::string& text) {
    std::memset(name, ' ', 32);
    // Longer text is truncated to the kind's name length, and the rest stays as spaces.
    std::memcpy(name, text.data(), std::min<size_t>(text.size(), static_cast<size_t>(NameLength(kind))));
}

void ChannelRecord::CheckAccess(int k, int row) const {
    // Rows are bounded only by the 256-channel last row, and the first row is not enforced. Row 0
    // therefore passes for the two-tone code and five-tone receive kinds, and their loaders and
    // storers handle that row specially.
    if (!image || image->Size() < map::kMapSize) FatalStop("Record loader without an image.");
    if (!ValidKind(k) || k == kind::None) FatalStopF("Illegal record kind (%d).", k);
    if (row < 0 || row > kKinds[k].last) FatalStopF("Illegal record row (%d, kind %d).", row, k);
}

bool ChannelRecord::BankValid(int bank) const {
    if (!image || image->Size() < map::kMapSize) return false;
    // 128-channel models have 8 banks and others have 16, so each bank covers 16 rows. Without an
    // image every bank is invalid.
    return bank >= 0 && bank < (Is128Model(ModelOfImage(*image)) ? 8 : 16);
}

bool ChannelRecord::BankBit(int bank) const {
    if (!BankValid(bank)) return false;
    return Bit(image->Data()[kSmarTrunk + bank / 8], 7 - bank % 8);
}

void ChannelRecord::SetBankBit(int bank, bool value) {
    // A bank outside the model's range is ignored silently. For example, row 200 on a 128-channel
    // model gives bank 12, and nothing is written.
    if (!BankValid(bank)) return;
    PutBits(kSmarTrunk + bank / 8, Flag(true, 7 - bank % 8), Flag(value, 7 - bank % 8));
}

void ChannelRecord::Put(int a, uint8_t v) {
    uint8_t& b = image->Data()[a];
    // Writing an identical byte neither touches the image nor sets changed_, so StoreRecord
    // reports only real differences.
    if (b != v) {
        b = v;
        changed_ = true;
    }
}

void ChannelRecord::PutBits(int a, uint8_t mask, uint8_t value) {
    // Read-modify-write, so bits outside mask keep their image value.
    Put(a, static_cast<uint8_t>((image->Data()[a] & ~mask) | (value & mask)));
}

void ChannelRecord::GetName(int a, int length) {
    std::memset(name, ' ', 32);
    // length must not exceed 32, and the bytes past length stay as spaces.
    std::memcpy(name, image->Data() + a, static_cast<size_t>(length));
    name[32] = 0;
}

void ChannelRecord::PutName(int a, int length) {
    for (int i = 0; i < length; ++i) Put(a + i, static_cast<uint8_t>(name[i]));
}

bool ChannelRecord::NameBlank(int length) const {
    // A zero length counts as blank.
    for (int i = 0; i < length; ++i)
        if (name[i] != ' ') return false;
    return true;
}

void ChannelRecord::LoadRecord(int k, int row) {
    // The check runs before Clear, so a fatal stop leaves the record untouched.
    CheckAccess(k, row);
    Clear();
    kind = static_cast<uint8_t>(k);
    index = row;
    if (IsChannelKind(k))
        LoadChannel(row);
    else
        LoadOther(row);
}

bool ChannelRecord::StoreRecord(int k, int row) {
    // Kind 0 means store under the record's current kind.
    if (k == 0) k = kind;
    CheckAccess(k, row);
    // Reset here so the return value covers only this store.
    changed_ = false;
    kind = static_cast<uint8_t>(k);
    index = row;
    if (IsChannelKind(k))
        StoreChannel(row);
    else
        StoreOther(row);
    return changed_;
}

// Channel record bytes (r = the 20 bytes of the row):
//  r0-2  rx kHz BCD, r0 b7 channel inhibit     r3-5 tx kHz BCD, r3 b7 tx inhibit
//  r6-8  tone pair
//  r9    b0-1 A b2-3 power, b2-3 A b4-5 lockout, b4 A b1 TOT, b6 B b7
//  r10   b0 B b15 mute, b1 B b0 scan inc, b2 blank name, b3 B b8, b4-7 B b3-6 log
//  r11   b0 B b2 (PMR), b1 B b1, b2 B b14 PTT, b3 B b13 call, b4-5 B b9-10, b6-7 B b11-12
//  r12   b7 A b0 narrow, b6/b4/b5 C b0/b1/b2      r13 b5-6 C b3-4 position
//  r14   2-tone code    r15 b0-3 form, b6-7 signal b3-4
//  r16-18 b0-6 repeater / station / ID code, b7 signal b0 / b1 / b2
//  r19   receive code set (LMR or PMR by kind)
void ChannelRecord::LoadChannel(int row) {
    const uint8_t* d = image->Data();
    const uint8_t* r = d + ChannelRecordAddress(row);
    const bool pmr = IsPmrChannelKind(kind);

    // An unused row skips its frequencies, which keep the values Clear gave them. Tones, options
    // and name are still read.
    used = r[0] != 0xFF;
    // flags bit 0 is channel inhibit and bit 1 is tx inhibit. An unused row always has bit 0 set
    // because r0 is 0xFF.
    flags = static_cast<uint8_t>(Bit(r[0], 7) | (Bit(r[3], 7) << 1));
    if (used) {
        rxFrequency = LoadFrequency(r);
        txFrequency = LoadFrequency(r + 3);
    }
    DecodeTonePair(r + 6, rxTone, txTone);

    // Example: r9 = 0x13 and r12 = 0x80 give b0 = 1, b1 = 1, b2-3 = 3 and b4-5 = 0, so optionA is
    // 0x0F.
    optionA = static_cast<uint8_t>(Bit(r[12], 7) | (Bit(r[9], 4) << 1) | ((r[9] & 0x03) << 2) |
                                   (((r[9] >> 2) & 0x03) << 4));
    uint16_t b = 0;
    b |= Bit(r[10], 1);                       // b0 scan increment
    b |= Bit(r[11], 1) << 1;                  // b1 auto reset
    // LMR kinds leave b2 at 0, and StoreChannel then leaves byte 11 bit 0 as it is.
    if (pmr) b |= Bit(r[11], 0) << 2;         // b2 auto reset (PMR)
    b |= ((r[10] >> 4) & 0x0F) << 3;          // b3-6 log
    b |= Bit(r[9], 6) << 7;                   // b7-10 monitor
    b |= Bit(r[10], 3) << 8;
    b |= ((r[11] >> 4) & 0x03) << 9;
    b |= ((r[11] >> 6) & 0x03) << 11;         // b11-12 select
    b |= Bit(r[11], 3) << 13;                 // b13 call
    b |= Bit(r[11], 2) << 14;                 // b14 PTT
    b |= Bit(r[10], 0) << 15;                 // b15 channel mute
    optionB = b;

    optionC = static_cast<uint8_t>(Bit(r[12], 6) | (Bit(r[12], 4) << 1) | (Bit(r[12], 5) << 2) |
                                   (((r[13] >> 5) & 0x03) << 3));
    twoToneCode = r[14];
    repeaterCode = r[16] & 0x7F;
    stationCode = r[17] & 0x7F;
    idCode = r[18] & 0x7F;
    if (pmr) {
        signalForm = r[15] & 0x0F;
        signalFlags = static_cast<uint8_t>(Bit(r[16], 7) | (Bit(r[17], 7) << 1) | (Bit(r[18], 7) << 2) |
                                           (((r[15] >> 6) & 0x03) << 3));
        rxCodeSetPmr = r[19];
    } else {
        // LMR kinds ignore form, flags and the station byte. Instead they get fixed values, so
        // storing an LMR record later writes 0x81 to byte 17 and zeroes the form bits of byte 15.
        signalForm = 0;
        stationCode = 1;
        signalFlags = 0x02;
        rxCodeSetLmr = r[19];
    }

    // Channel names are always 16 bytes, whatever NameLength says.
    GetName(ChannelNameAddress(row), 16);
    scanLists = 0;
    // List n maps to bit 9 - n of scanLists, so list 0 is bit 9. For example, row 130 in list 0
    // reads byte 0x3200, bit 5.
    for (int n = 0; n < 10; ++n)
        if (Bit(d[ScanBitmapAddress(n, row)], 7 - row % 8)) scanLists |= static_cast<uint16_t>(1u << (9 - n));

    // Attribute bit 3 is the inverse of a global bit, so it is the same for every channel. Mark 3
    // counts only while that bit is set.
    const bool globalBit4 = d[kGlobalBits] & 0x10;
    attribute = static_cast<uint8_t>(Flag(d[kMark1] == row, 0) | Flag(d[kMark2] == row, 1) |
                                     Flag(d[kMark3] == row && globalBit4, 2) | Flag(!globalBit4, 3) |
                                     Flag(BankBit(row / 16), 4));
}

void ChannelRecord::StoreChannel(int row) {
    const int a = ChannelRecordAddress(row);
    const bool pmr = IsPmrChannelKind(kind);

    // 1. Channel marks, the global mode bit and the bank's SmarTrunk bit.
    if (attribute & 0x01) Put(kMark1, static_cast<uint8_t>(row));
    // Marks are only written when their bit is set. A record without the bit leaves the mark byte
    // naming whatever row it held.
    if (attribute & 0x02) Put(kMark2, static_cast<uint8_t>(row));
    if (attribute & 0x04) Put(kMark3, static_cast<uint8_t>(row));
    // Global and bank bits are shared, so the last stored channel decides them for every row
    // involved.
    PutBits(kGlobalBits, 0x10, Flag(!(attribute & 0x08), 4));
    SetBankBit(row / 16, attribute & 0x10);

    // 2. Frequencies; bit 7 of the first byte is the flag, so a frequency
    // must stay below 800 MHz to keep it readable.
    uint8_t f[6];
    // The division drops sub-kHz digits. For example, 145006250 Hz is stored as 145006 and
    // restored by LoadFrequency's raster search.
    if (used) {
        IntToBcd(f, 3, std::clamp(rxFrequency, 0, 799999999) / 1000);
        IntToBcd(f + 3, 3, std::clamp(txFrequency, 0, 799999999) / 1000);
        // The channel-inhibit bit is only merged for used rows.
        f[0] = static_cast<uint8_t>((f[0] & 0x7F) | Flag(flags & 1, 7));
    } else {
        // FF in byte 0 is what marks the row unused: the channel-inhibit
        // bit cannot be cleared there without turning the row into a channel.
        std::memset(f, 0xFF, 6);
    }
    // The tx-inhibit bit is merged either way, so an unused row's byte 3 becomes 0x7F or 0xFF.
    f[3] = static_cast<uint8_t>((f[3] & 0x7F) | Flag(flags & 2, 7));
    for (int i = 0; i < 6; ++i) Put(a + i, f[i]);

    // 3. Tones.
    uint8_t p[3];
    EncodeTonePair(rxTone, txTone, p);
    for (int i = 0; i < 3; ++i) Put(a + 6 + i, p[i]);

    // 4. Options, name, codes.
    const bool blank = NameBlank(16);
    // Byte 10 bit 2 records whether the name is blank, computed from the record's own name.
    PutBits(a + 12, 0x80, Flag(optionA & 1, 7));
    PutName(ChannelNameAddress(row), 16);
    // Mask 0x5F leaves bits 5 and 7 of byte 9 as they are.
    PutBits(a + 9, 0x5F,
            static_cast<uint8_t>(((optionA >> 2) & 0x03) | (((optionA >> 4) & 0x03) << 2) |
                                 Flag(optionA & 2, 4) | Flag(optionB & (1 << 7), 6)));
    PutBits(a + 10, 0xFF,
            static_cast<uint8_t>(Flag(optionB & (1 << 15), 0) | Flag(optionB & 1, 1) | Flag(blank, 2) |
                                 Flag(optionB & (1 << 8), 3) | (((optionB >> 3) & 0x0F) << 4)));
    const uint8_t b11 = static_cast<uint8_t>(Flag(optionB & (1 << 2), 0) | Flag(optionB & (1 << 1), 1) |
                                             Flag(optionB & (1 << 14), 2) | Flag(optionB & (1 << 13), 3) |
                                             (((optionB >> 9) & 0x03) << 4) | (((optionB >> 11) & 0x03) << 6));
    // LMR kinds do not carry option B b2, so bit 0 of byte 11 keeps its image value.
    PutBits(a + 11, pmr ? 0xFF : 0xFE, b11);
    PutBits(a + 13, 0x60, static_cast<uint8_t>(((optionC >> 3) & 0x03) << 5));
    Put(a + 14, twoToneCode);
    // Mask 0xCF leaves bits 4-5 of byte 15 as they are.
    PutBits(a + 15, 0xCF, static_cast<uint8_t>((signalForm & 0x0F) | (((signalFlags >> 3) & 0x03) << 6)));
    Put(a + 16, static_cast<uint8_t>((repeaterCode & 0x7F) | Flag(signalFlags & 1, 7)));
    Put(a + 17, static_cast<uint8_t>((stationCode & 0x7F) | Flag(signalFlags & 2, 7)));
    Put(a + 18, static_cast<uint8_t>((idCode & 0x7F) | Flag(signalFlags & 4, 7)));
    // Only the code set belonging to the record's kind is written.
    Put(a + 19, pmr ? rxCodeSetPmr : rxCodeSetLmr);

    // 5. Scan-list membership.
    for (int n = 0; n < 10; ++n)
        PutBits(ScanBitmapAddress(n, row), Flag(true, 7 - row % 8),
                Flag(scanLists & (1u << (9 - n)), 7 - row % 8));

    // 6. Nurv kinds: the long-tone bits and the image's summary bit of them.
    if (kind == kind::ChannelNurvLmr || kind == kind::ChannelNurvPmr) {
        // Option C b0-2 reach the image only for Nurv kinds, while b3-4 in byte 13 are written for
        // every channel kind.
        PutBits(a + 12, 0x70,
                static_cast<uint8_t>(Flag(optionC & 1, 6) | Flag(optionC & 2, 4) | Flag(optionC & 4, 5)));
        // Used rows with option C b0 (byte 12 bit 6), read straight from the bytes.
        bool any = false;
        // Reads the image after this row's bytes were put, so the current row's new value is
        // included.
        const uint8_t* d = image->Data();
        // All 256 rows are scanned even on 128-channel models, and the scan stops at the first
        // hit.
        for (int i = 0; i < 256 && !any; ++i) {
            const uint8_t* r = d + ChannelRecordAddress(i);
            any = r[0] != 0xFF && (r[12] & 0x40);
        }
        // A set bit 3 means at least one used row has byte 12 bit 6 set.
        PutBits(kGlobalBits, 0x08, Flag(any, 3));
    }
}

void ChannelRecord::LoadOther(int i) {
    const uint8_t* d = image->Data();
    switch (kind) {
    case kind::CharEdit: {
        // Five bytes per pattern, with the first four as a little-endian word. Bytes 01 02 03 04
        // give 0x04030201.
        const uint8_t* p = d + 0x00E0 + 5 * i;
        patternWord = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                      (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
        patternByte = p[4];
        break;
    }
    case kind::Dtmf: {
        // Sixteen digits are packed as nibbles in 8 bytes, and the 9th byte holds the digit count.
        const uint8_t* p = d + 0x0220 + 9 * i;
        for (int n = 0; n < 16; ++n) digits[n] = static_cast<uint8_t>(GetNibble(p, n));
        digitCount = p[8];
        GetName(0x1920 + 32 * i, 32);
        break;
    }
    case kind::ScanList: {
        // Bits 0-1 hold the scan mode and bit 7 the display-text flag.
        const uint8_t m = d[0x0290 + 18 * i];
        scanMode = m & 0x03;
        dispText = m & 0x80;
        GetName(0x1A60 + 32 * i, 32);
        break;
    }
    // Uses the same packed three-byte format as a channel's tone pair.
    case kind::ToneTable:
        DecodeTonePair(d + 0x0200 + 3 * i, rxTone, txTone);
        break;
    case kind::TwoToneCode: {
        // Row 0 has no decode bounds. Rows 1-3 hold two tones, each with a low and a high bound of
        // two bytes.
        if (i != 0) {
            const uint8_t* p = d + 0x0146 + 8 * i;
            for (int t = 0; t < 2; ++t) {
                const uint8_t* v = p + 4 * t;
                rangeFlag[t] = v[0] & 0x80;
                // Only the first byte's bit 7 picks the range for both bounds of a tone.
                const double M = rangeFlag[t] ? 14000.0 : 28000.0;
                int values[2];
                for (int k = 0; k < 2; ++k) {
                    const int hz = static_cast<int>(RoundHalfUp(BoundValue(v[2 * k] & 0x7F, v[2 * k + 1], M)));
                    // Out-of-range results become 0. For example, n = 10, m = 231 and M = 14000
                    // give 140000 / 280 = 500, which is under 1500 and kept.
                    const bool keep = rangeFlag[t] ? hz < 1500 : hz > 625;
                    values[k] = keep ? hz : 0;
                }
                decodeLow[t] = values[0];
                decodeHigh[t] = values[1];
            }
        }
        // Shares its 9-byte block and 32-byte name slot at 0x1800 with the five-tone receive kind.
        const uint8_t* b = d + 0x01AC + 9 * i;
        groupCall = b[0] & 0x0F;
        answerBack = b[5] != 0;
        beep = b[6] & 0x07;
        scan = (b[6] >> 4) & 0x03;
        bell = b[7] & 0x03;
        stun = (b[7] >> 3) & 0x03;
        // Row 0 keeps autoTx at its cleared value.
        if (i != 0) autoTx = Bit(b[7], 5);
        exo = Bit(b[7], 7);
        GetName(0x1800 + 32 * i, 32);
        break;
    }
    case kind::FiveToneRx: {
        const uint8_t* b = d + 0x01AC + 9 * i;
        // Row 0 has no code or ABC code, and both stay cleared.
        if (i != 0) {
            std::memcpy(code, b, 4);
            abcCode = b[5];
        }
        codeByte = b[4];
        beep = b[6] & 0x07;
        scan = (b[6] >> 4) & 0x03;
        audio = (b[6] >> 6) & 0x03;
        bell = b[7] & 0x03;
        stun = (b[7] >> 3) & 0x03;
        if (i != 0) autoTx = Bit(b[7], 5);
        idDecode = Bit(b[7], 6);
        exo = Bit(b[7], 7);
        emergencyCancel = Bit(b[8], 7);
        // Every row gets the same single shared image byte.
        commonByte = d[kCommonByte];
        GetName(0x1800 + 32 * i, 32);
        break;
    }
    case kind::FiveToneTx: {
        const uint8_t* b = d + 0x0340 + 6 * i;
        std::memcpy(code, b, 4);
        // Kept as the whole byte, so it includes the update bit that is also split out below.
        inputDigit = b[4];
        update = Bit(b[4], 0);
        abcDecode = Bit(b[5], 7);
        abcAudio = Bit(b[5], 6);
        // select is stored inverted in bit 4.
        select = !Bit(b[5], 4);
        commonByte = d[kCommonByte];
        GetName(0x1600 + 16 * i, 16);
        break;
    }
    // Both kinds read the same period bytes at 0x0130 and bound bytes at 0x014E. The user tone
    // rounds them half-even to integers, while the 2-tone transmit kind keeps doubles.
    case kind::UserTone:
    case kind::TwoToneTx: {
        const uint8_t* e = d + 0x0130 + 2 * i;
        const double freq = PeriodFrequency(e[0], e[1]);
        const uint8_t* v = d + 0x014E + 4 * i;
        // The low bound's n uses 7 bits and the high bound's n uses the full byte.
        const double low = BoundValue(v[0] & 0x7F, v[1], 28000.0);
        const double high = BoundValue(v[2], v[3], 28000.0);
        if (kind == kind::UserTone) {
            encodeFrequency = static_cast<int>(RoundHalfEven(freq));
            decodeLow[0] = static_cast<int>(RoundHalfEven(low));
            decodeHigh[0] = static_cast<int>(RoundHalfEven(high));
        } else {
            toneFrequency = freq;
            decodeLowReal = low;
            decodeHighReal = high;
        }
        break;
    }
    case kind::MskIdGroup:
        // Big-endian 16-bit address.
        address = (d[0x3A24 + 9 * i] << 8) | d[0x3A25 + 9 * i];
        alert = d[0x3A2A + 9 * i] & 0x07;
        bell = d[0x3A2B + 9 * i] & 0x03;
        GetName(0x3A6C + 16 * i, 16);
        break;
    case kind::MskCallList: {
        const uint8_t* b = d + 0x3400 + 6 * i;
        bool digitsOk = true;
        for (int n = 0; n < 4; ++n) digitsOk = digitsOk && GetNibble(b, n) <= 9;
        // Any nibble above 9 makes the address 0xFFFF, so bytes FF FF read back as 0xFFFF.
        address = digitsOk ? BcdToInt(b, 2) : 0xFFFF;
        inputDigit = b[4];
        update = Bit(b[4], 0);
        select = !Bit(b[5], 4);
        GetName(0x34C0 + 16 * i, 16);
        break;
    }
    case kind::MskStatus: {
        const uint8_t s = d[0x3AEC + i];
        beep = (s >> 4) & 0x0F;
        horn = Bit(s, 2);
        priority = Bit(s, 0);
        selection = Bit(s, 1);
        GetName(0x36C0 + 16 * i, 16);
        // Status messages use 32 chars split into two 16-byte areas: GetName fills the first half,
        // and the second half is copied in directly.
        std::memcpy(name + 16, d + 0x3840 + 16 * i, 16);
        break;
    }
    case kind::MskShortText:
        GetName(0x39C0 + 16 * i, 16);
        break;
    default:
        break;
    }
}

namespace {
// Kind 12 stores one bound: n from the value, m so that the decoded value
// comes nearest to it. m is a byte; values too low for the formula give 0.
void BoundBytes(double value, double M, double nFactor, int nMax, uint8_t& n, uint8_t& m) {
    // Zero, negative or NaN values give 0, 0. For example, value 1000, M = 28000 and nFactor = 511
    // / 28000 give n = 18 and m = 511 - 504 = 7, which decodes back to 18 × 28000 / 504 = 1000.
    if (!(value > 0)) {
        n = 0;
        m = 0;
        return;
    }
    const int nn = std::clamp(static_cast<int>(value * nFactor), 0, nMax);
    const double mm = nn == 0 ? 0 : 511 - RoundHalfEven(nn * M / value);
    n = static_cast<uint8_t>(nn);
    m = static_cast<uint8_t>(std::clamp(mm, 0.0, 255.0));
}

// Period bytes of a tone frequency; f carries into e when it rounds to 256.
bool PeriodBytes(double frequency, uint8_t& e, uint8_t& f) {
    // A non-positive frequency returns false, and the caller then leaves the old period bytes in
    // place.
    if (!(frequency > 0)) return false;
    const double period = 4032000.0 / frequency;
    // The longest period the bytes hold; checked before any conversion to int.
    if (period >= 256.0 * 1024) {
        e = 255;
        f = 255;
        return true;
    }
    // Example: 1000 Hz gives period 4032, so e = 3 and f = 240. A period of 2046 gives f = 255.5,
    // which rounds to 256 and carries into e = 2, f = 0.
    int ee = static_cast<int>(period / 1024);
    int ff = static_cast<int>(RoundHalfEven((period - ee * 1024.0) / 4));
    if (ff >= 256) {
        ee += 1;
        ff -= 256;
    }
    // A carry out of e = 255 would overflow, so it saturates like the longest period.
    if (ee > 255) {
        ee = 255;
        ff = 255;
    }
    e = static_cast<uint8_t>(ee);
    f = static_cast<uint8_t>(ff);
    return true;
}
}  // namespace

void ChannelRecord::StoreOther(int i) {
    switch (kind) {
    case kind::CharEdit: {
        // Inverse of the little-endian load.
        const int a = 0x00E0 + 5 * i;
        for (int n = 0; n < 4; ++n) Put(a + n, static_cast<uint8_t>(patternWord >> (8 * n)));
        Put(a + 4, patternByte);
        break;
    }
    case kind::Dtmf: {
        const int a = 0x0220 + 9 * i;
        uint8_t p[8];
        // Starts from the current bytes so SetNibble changes only the digit nibbles, and Put then
        // marks only real differences.
        std::memcpy(p, image->Data() + a, 8);
        for (int n = 0; n < 16; ++n) SetNibble(p, n, digits[n]);
        for (int n = 0; n < 8; ++n) Put(a + n, p[n]);
        Put(a + 8, static_cast<uint8_t>(digitCount));
        PutName(0x1920 + 32 * i, 32);
        break;
    }
    case kind::ScanList:
        // Mask 0x83 keeps bits 2-6 of the mode byte.
        PutBits(0x0290 + 18 * i, 0x83, static_cast<uint8_t>((scanMode & 0x03) | Flag(dispText, 7)));
        PutName(0x1A60 + 32 * i, 32);
        break;
    case kind::ToneTable: {
        uint8_t p[3];
        EncodeTonePair(rxTone, txTone, p);
        for (int n = 0; n < 3; ++n) Put(0x0200 + 3 * i + n, p[n]);
        break;
    }
    case kind::TwoToneCode: {
        const int b = 0x01AC + 9 * i;
        if (i != 0) {
            // The 14000 Hz range serves the low tones; tone 2 follows tone 1
            // into it only when both its bounds are low enough.
            const bool low1 = decodeLow[0] < 626 || decodeHigh[0] <= 625;
            const bool low2 = low1 ? (decodeLow[1] < 1500 && decodeHigh[1] < 1500)
                                   : (decodeLow[1] < 626 || decodeHigh[1] <= 625);
            // Example: tone 1 with bounds 500 and 700 is low, because 500 < 626. Tone 2 with
            // bounds 800 and 1200 then follows it into the low range, since both are under 1500.
            // With tone 1 at 700 and 900, tone 1 is not low and tone 2 at 800 and 1200 is not low
            // either.
            const bool range[2] = {low1, low2};
            for (int t = 0; t < 2; ++t) {
                const double M = range[t] ? 14000.0 : 28000.0;
                const int values[2] = {decodeLow[t], decodeHigh[t]};
                for (int k = 0; k < 2; ++k) {
                    uint8_t n, m;
                    // Here nFactor is 511 / M, so n is about value × 511 / M.
                    BoundBytes(values[k], M, 511.0 / M, 127, n, m);
                    const int a = 0x0146 + 8 * i + 4 * t + 2 * k;
                    // The range flag is written into both bounds' n bytes, while loading reads
                    // only the first.
                    Put(a, static_cast<uint8_t>(n | Flag(range[t], 7)));
                    Put(a + 1, m);
                }
            }
            // Only rows 1-3 get the group call and the three 0xFF filler bytes.
            Put(b, groupCall & 0x0F);
            for (int n = 1; n <= 3; ++n) Put(b + n, 0xFF);
        }
        // A set answerBack keeps an existing nonzero byte, so 0x07 stays 0x07, and writes 1 only
        // over 0. A cleared answerBack writes 0.
        const uint8_t b5 = image->Data()[b + 5];
        Put(b + 5, answerBack ? (b5 != 0 ? b5 : 1) : 0);
        // Mask 0x37 keeps bit 3 and bits 6-7 of the beep byte.
        PutBits(b + 6, 0x37, static_cast<uint8_t>((beep & 0x07) | ((scan & 0x03) << 4)));
        // Bit 2 flags a non-blank name. Row 0's mask leaves out bit 5, matching the loader's
        // skipped autoTx.
        PutBits(b + 7, i != 0 ? 0xBF : 0x9F,
                static_cast<uint8_t>((bell & 0x03) | Flag(!NameBlank(32), 2) | ((stun & 0x03) << 3) |
                                     Flag(autoTx, 5) | Flag(exo, 7)));
        PutName(0x1800 + 32 * i, 32);
        break;
    }
    case kind::FiveToneRx: {
        const int b = 0x01AC + 9 * i;
        if (i != 0) {
            for (int n = 0; n < 4; ++n) Put(b + n, code[n]);
            Put(b + 5, abcCode);
        }
        Put(b + 4, codeByte);
        // Written as a whole byte, but bit 3 is carried over from the image.
        Put(b + 6, static_cast<uint8_t>((beep & 0x07) | (image->Data()[b + 6] & 0x08) | ((scan & 0x03) << 4) |
                                        ((audio & 0x03) << 6)));
        // As with the two-tone code, row 0's mask leaves autoTx (bit 5) alone.
        PutBits(b + 7, i != 0 ? 0xFF : 0xDF,
                static_cast<uint8_t>((bell & 0x03) | Flag(!NameBlank(32), 2) | ((stun & 0x03) << 3) |
                                     Flag(autoTx, 5) | Flag(idDecode, 6) | Flag(exo, 7)));
        PutBits(b + 8, 0x80, Flag(emergencyCancel, 7));
        PutName(0x1800 + 32 * i, 32);
        break;
    }
    case kind::FiveToneTx: {
        const int a = 0x0340 + 6 * i;
        for (int n = 0; n < 4; ++n) Put(a + n, code[n]);
        // The update flag replaces bit 0 of the stored input digit.
        Put(a + 4, static_cast<uint8_t>((inputDigit & 0xFE) | Flag(update, 0)));
        // The low nibble of byte 5 keeps its image value. Bit 5 flags a non-blank name and bit 4
        // holds the inverted select.
        PutBits(a + 5, 0xF0,
                static_cast<uint8_t>(Flag(abcDecode, 7) | Flag(abcAudio, 6) | Flag(!NameBlank(16), 5) |
                                     Flag(!select, 4)));
        PutName(0x1600 + 16 * i, 16);
        break;
    }
    case kind::UserTone: {
        uint8_t e, f;
        // A non-positive frequency leaves the period bytes as they were.
        if (PeriodBytes(encodeFrequency, e, f)) {
            Put(0x0130 + 2 * i, e);
            Put(0x0131 + 2 * i, f);
        }
        const int a = 0x014E + 4 * i;
        uint8_t n, m;
        // 0.01825 is close to 511 / 28000. The low bound's n is capped at 127, because bit 7 of
        // its byte is preserved from the image.
        BoundBytes(decodeLow[0], 28000.0, 0.01825, 127, n, m);
        Put(a, static_cast<uint8_t>((image->Data()[a] & 0x80) | n));
        Put(a + 1, m);
        // The high bound's n may use all 8 bits.
        BoundBytes(decodeHigh[0], 28000.0, 0.01825, 255, n, m);
        Put(a + 2, n);
        Put(a + 3, m);
        break;
    }
    // Only the period is stored. The decoded bounds kept as doubles are not written back.
    case kind::TwoToneTx: {
        uint8_t e, f;
        if (PeriodBytes(toneFrequency, e, f)) {
            Put(0x0130 + 2 * i, e);
            Put(0x0131 + 2 * i, f);
        }
        break;
    }
    // Big-endian high then low byte, matching the loader.
    case kind::MskIdGroup:
        Put(0x3A24 + 9 * i, static_cast<uint8_t>(address >> 8));
        Put(0x3A25 + 9 * i, static_cast<uint8_t>(address));
        PutBits(0x3A2A + 9 * i, 0x07, alert);
        PutBits(0x3A2B + 9 * i, 0x03, bell);
        PutName(0x3A6C + 16 * i, 16);
        break;
    case kind::MskCallList: {
        const int a = 0x3400 + 6 * i;
        uint8_t bcd[2] = {0xFF, 0xFF};
        // Addresses outside 0-9999 are stored as FF FF, which loads back as 0xFFFF.
        if (address >= 0 && address <= 9999) IntToBcd(bcd, 2, address);
        Put(a, bcd[0]);
        Put(a + 1, bcd[1]);
        Put(a + 2, 0xFF);
        Put(a + 3, 0xFF);
        Put(a + 4, static_cast<uint8_t>((inputDigit & 0xFE) | Flag(update, 0)));
        // Only bits 4-5 of byte 5 are written.
        PutBits(a + 5, 0x30, static_cast<uint8_t>(Flag(!NameBlank(16), 5) | Flag(!select, 4)));
        PutName(0x34C0 + 16 * i, 16);
        break;
    }
    case kind::MskStatus:
        // Mask 0xF7 leaves bit 3 of the status byte as it is.
        PutBits(0x3AEC + i, 0xF7,
                static_cast<uint8_t>(((beep & 0x0F) << 4) | Flag(horn, 2) | Flag(selection, 1) | Flag(priority, 0)));
        // Writes each half of the 32-char name to its own area, matching the split load.
        for (int n = 0; n < 16; ++n) {
            Put(0x36C0 + 16 * i + n, static_cast<uint8_t>(name[n]));
            Put(0x3840 + 16 * i + n, static_cast<uint8_t>(name[16 + n]));
        }
        break;
    case kind::MskShortText:
        PutName(0x39C0 + 16 * i, 16);
        break;
    default:
        break;
    }
}
