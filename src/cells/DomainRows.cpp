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
constexpr uint8_t kRepeaterFlag = 0x04;
constexpr int kRepeaterFlagValue = 255;

void StoreRecord(CellCall& call) {
    if (call.record.StoreAndReload()) call.resultFlags |= kChangedRecord;
}

int RowIndex(const CellCall& call) { return call.ctx.resultIndex; }

int ServeText(CellCall& call, const LabelRow& row) {
    const int length = row.digits > 0 ? row.digits : 16;
    if (row.store == Store::Chars) {
        const int address = RowAddress(call, row);
        if (!call.image.IsValidAddress(address) || !call.image.IsValidAddress(address + length - 1)) return 0;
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
    std::replace(field.begin(), field.end(), '\0', ' ');
    const int changed = TextCell(call, field, length);
    if (changed) {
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
            rec.repeaterCode = static_cast<uint8_t>(value & 0x7F);
        }
        StoreRecord(call);
    }
    return changed;
}

template <class Codec>
int ServeValue(CellCall& call, const LabelRow& row, Codec codec) {
    int value = ReadRowValue(call, row);
    const int changed = codec(value);
    if (changed) WriteRowValue(call, row, value);
    return changed;
}
}  // namespace

bool ServeDomainRow(CellCall& call, const LabelRow& row) {
    const bool transmit = row.options & kOptTransmit;
    switch (row.codec) {
    case Codec::Frequency:
        if (FrequencyCell(call, transmit)) StoreRecord(call);
        return true;
    case Codec::Tone:
        if (ToneCell(call, transmit)) StoreRecord(call);
        return true;
    case Codec::Text:
        ServeText(call, row);
        return true;
    case Codec::Comment:
        CommentCell(call, RowAddress(call, row));
        return true;
    case Codec::Pattern:
        PatternCell(call, RowIndex(call));
        return true;
    case Codec::UserCtcss:
        UserCtcssCell(call);
        return true;
    case Codec::UserToneEncode:
        if (UserToneEncodeCell(call)) call.resultFlags |= kChangedRecord;
        return true;
    case Codec::UserToneDecode:
        if (UserToneDecodeCell(call, row.options & kOptDecodeHigh)) call.resultFlags |= kChangedRecord;
        return true;
    case Codec::UserToneLength:
        UserToneLengthCell(call, RowAddress(call, row));
        return true;
    case Codec::BeepFrequency:
        BeepFrequencyCell(call, RowAddress(call, row));
        return true;
    case Codec::IfFrequency:
        IfFrequencyCell(call);
        return true;
    case Codec::DtmfCode:
        if (DtmfCodeCell(call)) StoreRecord(call);
        return true;
    case Codec::FiveToneCode:
        if (FiveToneCodeCell(call, row.options & kOptReceive)) StoreRecord(call);
        return true;
    case Codec::CommonCode:
        ServeValue(call, row, [&](int& v) { return CommonCodeCell(call, v); });
        return true;
    case Codec::TwoLevelCode:
        ServeTwoLevel(call, row);
        return true;
    case Codec::CellList: {
        const std::string list = ListKeyFor(row, call.facts.isLmr, call.facts.isNurv, call.facts.bankMode);
        ServeValue(call, row, [&](int& v) { return CellListCell(call, v, list, row.listKind); });
        return true;
    }
    case Codec::NumberSet:
        ServeNumberSet(call, row);
        return true;
    case Codec::DigitString:
        ServeValue(call, row, [&](int& v) {
            uint32_t digits = static_cast<uint32_t>(v);
            const int changed = DigitStringCell(call, digits, row.digits, row.options & kOptHex);
            v = static_cast<int>(digits);
            return changed;
        });
        return true;
    case Codec::SpecialToneDigit:
        ServeValue(call, row, [&](int& v) { return SpecialToneDigitCell(call, v, static_cast<int>(row.max)); });
        return true;
    case Codec::KeyAssign:
        KeyAssignCell(call, RowAddress(call, row));
        return true;
    case Codec::ChannelAttribute:
        if (ChannelAttributeCell(call)) StoreRecord(call);
        return true;
    case Codec::TwoToneDecode:
        if (TwoToneDecodeCell(call, row.param)) call.resultFlags |= kChangedRecord;
        return true;
    case Codec::TwoToneCodeType:
        TwoToneCodeTypeCell(call);
        return true;
    case Codec::MskIndividual:
        MskIndividualCell(call);
        return true;
    default:
        return false;
    }
}
