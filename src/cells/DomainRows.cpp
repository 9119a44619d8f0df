// Every label row whose codec is a domain codec: the row's storage handed to
// its codec, and a changed value written back (records are stored at once,
// so that the next cell painted reads what this one wrote).
#include "cells/DomainRows.h"

#include "cells/DomainCodecs.h"
#include "radio/ChannelRecord.h"
#include "radio/EepromImage.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {
constexpr int kLabelMchScanList = 98;  // the only number set with the scan-list header
// This bit of signalFlags decides whether the two-level cell is given kRepeaterFlagValue or
// repeaterCode.
constexpr uint8_t kRepeaterFlag = 0x04;
// This value is passed to the codec to stand for the set flag. It lies outside the 0-127 range
// that repeaterCode keeps after its 0x7F mask.
constexpr int kRepeaterFlagValue = 255;

// kChangedRecord is added only when StoreAndReload returns true, so a store that reports no change
// raises no flag.
void StoreRecord(CellCall& call) {
    if (call.record.StoreAndReload()) call.resultFlags |= kChangedRecord;
}

// This is the cell's index within its row area, taken from the context.
int RowIndex(const CellCall& call) { return call.ctx.resultIndex; }

// Chars rows edit a fixed-length field straight in the image, and all other text rows edit a slice
// of the decoded record's name. The length is row.digits, or 16 when that is zero or less.
int ServeText(CellCall& call, const LabelRow& row) {
    const int length = row.digits > 0 ? row.digits : 16;
    if (row.store == Store::Chars) {
        const int address = RowAddress(call, row);
        // The first and the last byte must both be in the image. Otherwise nothing is read or
        // written, and the row reports no change.
        if (!call.image.IsValidAddress(address) || !call.image.IsValidAddress(address + length - 1)) return 0;
        // The buffer is sized to exactly length characters before ReadBlock fills it, so TextCell
        // edits a fixed-width field.
        std::string field(static_cast<size_t>(length), ' ');
        call.image.ReadBlock(address, reinterpret_cast<uint8_t*>(field.data()), length);
        const int changed = TextCell(call, field, length);
        if (changed) call.image.WriteBlock(address, reinterpret_cast<const uint8_t*>(field.data()), length);
        return changed;
    }
    // A name of the decoded record, or a part of it (status messages keep
    // their receive and transmit texts in one 32-character name).
    const int offset = std::clamp<int>(row.offset, 0, 32 - length);
    ChannelRecord& rec = call.record;
    std::string field(rec.name + offset, static_cast<size_t>(length));
    // Zero bytes are turned into spaces while the text is edited, and spaces are what gets written
    // back.
    std::replace(field.begin(), field.end(), '\0', ' ');
    const int changed = TextCell(call, field, length);
    if (changed) {
        // Exactly length characters are copied back, and the record is stored at once so that
        // later cells read the new name.
        std::memcpy(rec.name + offset, field.data(), static_cast<size_t>(length));
        StoreRecord(call);
    }
    return changed;
}

int ServeNumberSet(CellCall& call, const LabelRow& row) {
    const int a = static_cast<int>(row.min);
    const int b = static_cast<int>(row.max);
    const int layout = row.label == kLabelMchScanList ? 2 : row.param;
    // A field narrower than a byte keeps number 1 in its top bit.
    const int align = (row.width > 0 && row.width < 8 && b - a + 1 <= 8) ? 8 - row.width : 0;
    int set = ReadRowValue(call, row) << align;
    const int changed = NumberSetCell(call, set, a, b, layout);
    if (changed) WriteRowValue(call, row, set >> align);
    return changed;
}

// One cell edits two fields. While the repeater bit is set, the codec sees 255 and not the stored
// code, and a missing list string is passed as empty.
int ServeTwoLevel(CellCall& call, const LabelRow& row) {
    ChannelRecord& rec = call.record;
    int value = (rec.signalFlags & kRepeaterFlag) ? kRepeaterFlagValue : rec.repeaterCode;
    const int changed = TwoLevelCodeCell(call, value, row.list ? row.list : "", row.listAlt ? row.listAlt : "");
    if (changed) {
        // 255 is the repeater flag; the code number stays for when it is cleared.
        if (value == kRepeaterFlagValue) {
            rec.signalFlags = static_cast<uint8_t>(rec.signalFlags | kRepeaterFlag);
        } else {
            rec.signalFlags = static_cast<uint8_t>(rec.signalFlags & ~kRepeaterFlag);
            // Only the low 7 bits of the chosen code are kept.
            rec.repeaterCode = static_cast<uint8_t>(value & 0x7F);
        }
        StoreRecord(call);
    }
    return changed;
}

// This is the shared path for codecs that work on a plain int: the value is read from the row's
// storage, the codec edits it by reference, and it is written back only on a nonzero result.
template <class Codec>
int ServeValue(CellCall& call, const LabelRow& row, Codec codec) {
    int value = ReadRowValue(call, row);
    const int changed = codec(value);
    if (changed) WriteRowValue(call, row, value);
    return changed;
}
}  // namespace

namespace {
// Runs the row's codec; 1 when the value changed, 0 when not, -1 when the
// row has no domain codec.
int RunDomainCodec(CellCall& call, const LabelRow& row) {
    // The transmit option is passed to the frequency and tone codecs as their bool argument.
    const bool transmit = row.options & kOptTransmit;
    int changed = 0;
    switch (row.codec) {
    // These codecs edit call.record in place, so a change is followed by StoreRecord before the
    // next cell reads the record.
    case Codec::Frequency:
        changed = FrequencyCell(call, transmit);
        if (changed) StoreRecord(call);
        return changed;
    case Codec::Tone:
        changed = ToneCell(call, transmit);
        if (changed) StoreRecord(call);
        return changed;
    case Codec::Text:
        return ServeText(call, row);
    // Codecs given RowAddress get the row's image address, and their result is returned with no
    // StoreRecord here.
    case Codec::Comment:
        return CommentCell(call, RowAddress(call, row));
    case Codec::Pattern:
        return PatternCell(call, RowIndex(call));
    case Codec::UserCtcss:
        return UserCtcssCell(call);
    case Codec::UserToneEncode:
        // The codec stores the record itself: it reads every write back.
        changed = UserToneEncodeCell(call);
        if (changed) call.resultFlags |= kChangedRecord;
        return changed;
    case Codec::UserToneDecode:
        // kOptDecodeHigh is passed as the codec's bool. As with encode, only the change flag is
        // added.
        changed = UserToneDecodeCell(call, row.options & kOptDecodeHigh);
        if (changed) call.resultFlags |= kChangedRecord;
        return changed;
    case Codec::UserToneLength:
        return UserToneLengthCell(call, RowAddress(call, row));
    case Codec::BeepFrequency:
        return BeepFrequencyCell(call, RowAddress(call, row));
    case Codec::IfFrequency:
        return IfFrequencyCell(call);
    case Codec::DtmfCode:
        changed = DtmfCodeCell(call);
        if (changed) StoreRecord(call);
        return changed;
    case Codec::FiveToneCode:
        changed = FiveToneCodeCell(call, row.options & kOptReceive);
        if (changed) StoreRecord(call);
        return changed;
    case Codec::CommonCode:
        // The lambdas capture call by reference, so the codec runs on the same CellCall that
        // ServeValue reads from and writes to.
        return ServeValue(call, row, [&](int& v) { return CommonCodeCell(call, v); });
    case Codec::TwoLevelCode:
        return ServeTwoLevel(call, row);
    case Codec::CellList: {
        // The list key depends on isLmr, isNurv and bankMode. It is built once before the lambda
        // captures it.
        const std::string list = ListKeyFor(row, call.facts.isLmr, call.facts.isNurv, call.facts.bankMode);
        return ServeValue(call, row, [&](int& v) { return CellListCell(call, v, list, row.listKind); });
    }
    case Codec::NumberSet:
        return ServeNumberSet(call, row);
    case Codec::DigitString:
        // DigitStringCell works on a uint32_t, so the int is converted to it before the call and
        // back after it.
        return ServeValue(call, row, [&](int& v) {
            uint32_t digits = static_cast<uint32_t>(v);
            const int c = DigitStringCell(call, digits, row.digits, row.options & kOptHex);
            v = static_cast<int>(digits);
            return c;
        });
    case Codec::SpecialToneDigit:
        return ServeValue(call, row, [&](int& v) { return SpecialToneDigitCell(call, v, static_cast<int>(row.max)); });
    case Codec::KeyAssign:
        return KeyAssignCell(call, RowAddress(call, row));
    case Codec::ChannelAttribute:
        // A channel attribute change also refreshes the bank views after the record is stored.
        changed = ChannelAttributeCell(call);
        if (changed) {
            StoreRecord(call);
            call.shellEvents |= kShellRefreshBankViews;
        }
        return changed;
    case Codec::TwoToneDecode:
        changed = TwoToneDecodeCell(call, row.param);
        if (changed) call.resultFlags |= kChangedRecord;
        return changed;
    case Codec::TwoToneCodeType:
        return TwoToneCodeTypeCell(call);
    case Codec::MskIndividual:
        // The codec's result is dropped, so this row never adds change flags.
        MskIndividualCell(call);
        return 0;
    // -1 tells ServeDomainRow that the row has no domain codec.
    default:
        return -1;
    }
}
}  // namespace

// A negative codec result leaves the row to the dispatcher. A zero result still counts as served.
// A positive one adds the flags named by the row's options: kChangedOthers for kOptDependents, and
// shell events for the channel tree and the bank views.
bool ServeDomainRow(CellCall& call, const LabelRow& row) {
    const int changed = RunDomainCodec(call, row);
    if (changed < 0) return false;
    if (changed > 0) {
        if (row.options & kOptDependents) call.resultFlags |= kChangedOthers;
        if (row.options & kOptRebuildsTree) call.shellEvents |= kShellRebuildChannelTree;
        if (row.options & kOptBankViews) call.shellEvents |= kShellRefreshBankViews;
    }
    return true;
}
