#pragma once
// The label table: one row per setting label, as data. A row says where the
// value lives (image byte, bit field of an image byte, big-endian pair or
// 24-bit value, a 2-bit value made of two image bits, a bank bit, a field of
// the decoded record, the MSK plan), which codec shows and edits it with
// which parameters, the choice list and its variant by model, and the rules
// that grey, dash or mark the cell.
//
// The rows are generated from the label tables by tools/labels/transcribe.py
// into LabelTable.inc and checked against the same text by
// tools/labels/check.py; do not edit LabelTable.inc by hand.
//
// Rows are only ever extended (new members go at the end of LabelRow, with
// defaults), so code written against a row keeps working.
#include <cstdint>
#include <string>
#include <vector>

// Where a row's value is kept.
enum class Store : uint8_t {
    None,       // the codec finds its own bytes, or the value is derived (display only)
    Byte,       // image byte `address` (+ row × stride)
    Bits,       // bits shift..shift+width-1 of image byte `address` (+ row × stride); other bits kept
    BE16,       // big-endian 16-bit at address, address + 1
    BE24,       // big-endian 24-bit at address .. address + 2
    TwoBits,    // 2-bit value: bit 1 = bit `shift` of `address`, bit 0 = bit `shift2` of `address2`
    BankBit,    // bit (7 - n mod 8) of image byte address + n div 8, n = the row (bank)
    Record,     // a field of the decoded record (bits shift..shift+width-1 when width > 0)
    PlanGroup,  // the MSK plan's own-group start
    Chars,      // `digits` characters at image `address` (+ row × stride)
};

// Fields of the decoded record a row can name.
enum class RecField : uint8_t {
    None,
    Attribute, Flags, RxFrequency, TxFrequency, RxTone, TxTone, Name,
    OptionA, OptionB, OptionC, ScanLists, TwoToneCode, SignalForm, SignalFlags,
    RepeaterCode, StationCode, IdCode,
    RxCodeSet,       // rxCodeSetLmr for kinds 1 and 3, rxCodeSetPmr for kinds 2 and 4
    ScramblerCode,   // named by the label tables, not kept by the record loader
    ScanMode, DispText,
    GroupCall, AnswerBack, Exo, AutoTx, Bell, Beep, Stun, Scan, Audio,
    IdDecode, EmergencyCancel, AbcCode,
    InputDigit, Update, AbcDecode, AbcAudio, Select,
    Address, Alert, Horn, Priority, Selection,
    ToneFrequency,   // kind 13, Hz as a real number
    Code,            // DTMF / 5-tone code digits (the codec works on the record)
    EncodeFrequency, DecodeBounds,
};

enum class Codec : uint8_t {
    None,
    // generic (GenericCodecs.h), served by SettingRows
    Choice, Integer, Decimal, Timer, MinSec, Address,
    // domain (DomainCodecs.h), served by ServeDomainRow
    Frequency, Tone, Text, Comment, Pattern, UserCtcss, UserToneEncode, UserToneDecode,
    UserToneLength, BeepFrequency, IfFrequency, DtmfCode, FiveToneCode, CommonCode,
    TwoLevelCode, CellList, NumberSet, DigitString, SpecialToneDigit, KeyAssign,
    ChannelAttribute, TwoToneDecode, TwoToneCodeType, MskIndividual,
};

// Which of a row's two list keys applies.
enum class Variant : uint8_t {
    None,      // `list` only
    ByLmr,     // isLmr: list, else listAlt
    ByNurv,    // isNurv: list, else listAlt
    ByBank,    // bankMode: list, else listAlt
    Both,      // the codec uses both lists (two-level codes)
};

// When the row's value applies; otherwise a dash ("----", or "---") or nothing.
enum class Applies : uint8_t {
    Always,
    Analogue,           // isNurv: only on analogue channels
    AnalogueOrOption,   // isNurv: analogue channels, or digital with digitalOption
    Digital,            // isNurv: only on digital channels
    BankMode,           // "---" outside bankMode
    Row0Dash,           // row 0 shows "----"
    Row0Blank,          // row 0 shows nothing and is not editable
    CodeType1,          // "----" unless the 2-tone code type is 1
    Index1Fixed,        // index 1 shows "4095 (No Edit)"
    Row23Fixed,         // row 23 in colour 32896, keys ignored
};

// When the text is greyed while painting.
enum class Grey : uint8_t {
    None,
    ImageBit,           // image byte greyAddress bit greyBit set
    RecordFlagBit,      // record flags bit greyBit set
    NurvNotDigital,     // isNurv and the channel is not digital
};

// Conflict / invalid rules (markFlag says which flag: kFlagConflict or kFlagInvalid).
enum class Mark : uint8_t {
    None,
    DigitalNotIn,       // isNurv, digital channel, value not markA and not markB
    DigitalNe,          // isNurv, digital channel, value != markA
    DigitalEq,          // isNurv, digital channel, value == markA
    FormZeroUsed,       // image markAddress bit markBit set, value == markA, channel used
    NurvValueInImageBit,// isNurv, value markA or markB, image markAddress bit markBit set
    EmergencyIn,        // image 0x64 b1 set and image 0x65 b0-1 both clear
    OutsideKiller,      // outside the plan's killer range
    OutsideIdGroup,     // outside the plan's range for ID group n
    OutsideCallList,    // outside the plan's range for call-list entry n
    NotBelowGroupStart, // not below the plan's group start
    HighBelowLow,       // user tone decode high below low
};

// LabelRow::options
enum : uint16_t {
    kOptOffAllowed = 0x0001,   // timer: 0 shows the off text
    kOptCycle = 0x0002,        // decimal: space / back-space wrap
    kOptHex = 0x0004,          // digit string of hexadecimal digits
    kOptDependents = 0x0008,   // a change sets result flag 0x20
    kOptDigitHint = 0x0010,    // marks drawn at the left edge
    kOptReloadChannel = 0x0020,// reload the record as the model's channel kind first
    kOptTransmit = 0x0040,     // transmit side (frequency, tone, 5-tone code)
    kOptRebuildsTree = 0x0080, // a change rebuilds the channel tree branches
    kOptBankViews = 0x0100,    // a change refreshes the two bank views
    kOptReceive = 0x0200,      // receive side of a 5-tone code
    kOptDecodeHigh = 0x0400,   // user tone decode: the high bound
};

struct LabelRow {
    int16_t label = 0;
    Store store = Store::None;
    uint16_t address = 0;
    uint8_t shift = 0;        // first bit of a bit field
    uint8_t width = 0;        // bits of a bit field (0: the whole byte / field)
    uint16_t address2 = 0;    // TwoBits: the byte of bit 0
    uint8_t shift2 = 0;
    int16_t stride = 0;       // image address step per row (0: one byte for every row)
    RecField field = RecField::None;
    uint8_t recordKind = 0;   // the record kind the row reads (0: none)
    int8_t fixedRow = -1;     // the record row the label always uses (-1: the cell's index)
    Codec codec = Codec::None;
    const char* list = nullptr;     // choice / cell list key (Lmr, Nurv or bank variant)
    const char* listAlt = nullptr;  // the Pmr, other or free variant, or the second list
    Variant variant = Variant::None;
    uint8_t listKind = 1;     // ChoiceCell kind (1 or 3), cell-list key
    double min = 0;           // range as the label tables give it (decimals as shown)
    double max = 0;
    int16_t units = 0;        // timer units per second; decimal: stored decimals a
    uint8_t shown = 0;        // decimal: shown decimals b
    int16_t step = 1;
    int16_t bias = 0;         // stored = shown - bias
    uint8_t digits = 0;       // address width, digit string length, text length
    uint8_t offset = 0;       // first character of a name field
    int16_t param = 0;        // codec extra: number-set layout, 2-tone tone, ...
    uint16_t options = 0;
    Applies applies = Applies::Always;
    Grey grey = Grey::None;
    uint16_t greyAddress = 0;
    uint8_t greyBit = 0;
    Mark mark = Mark::None;
    uint8_t markFlag = 0;
    int16_t markA = 0;
    int16_t markB = 0;
    uint16_t markAddress = 0;
    uint8_t markBit = 0;
    int16_t rows = 0;         // rows an area of stride bytes a row holds (0: not a row area)
};

// The row of a label id, or null when the label has no setting row.
const LabelRow* FindLabelRow(int label);
// Every row, in label id order.
const std::vector<LabelRow>& LabelRows();

// The list key a row uses on a model (its variant applied); empty when none.
std::string ListKeyFor(const LabelRow& row, bool isLmr, bool isNurv, bool bankMode);

// A choice list a row names, with the values the field behind it can hold
// (for the overlay lint: every list must exist and cover them).
struct ListUse {
    std::string key;   // list key as the overlay names it (without "#kind")
    int kind = 1;      // 1 or 3 for choice lists; the cell key for cell lists
    int label = 0;     // the first label that names it
    int minValue = 0;
    int maxValue = 0;
    bool cellList = false;  // entries are the cells of "<key>_Cells"
};
std::vector<ListUse> ChoiceListsNamed();
