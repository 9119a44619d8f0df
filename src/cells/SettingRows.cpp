// Serving a setting label from its row of the label table.
#include "cells/SettingRows.h"

#include "cells/DomainRows.h"
#include "cells/GenericCodecs.h"
#include "cells/LabelTable.h"
#include "cells/MskAddressPlan.h"
#include "definitions/CellSpec.h"
#include "radio/ChannelRecord.h"
#include "radio/EepromImage.h"

#include <cmath>

namespace {

constexpr uint32_t kGrey = 12632256;      // greyed text while painting
constexpr uint32_t kFixedRow = 32896;     // the status message row the radio keeps
constexpr int kFixedStatusRow = 23;
constexpr int kTwoToneCodeType = 0x340;

bool ImageBit(const CellCall& call, int address, int bit) { return (call.image.GetByte(address) >> bit) & 1; }

int CellIndex(const CellCall& call) { return call.ctx.resultIndex; }

// Channel facts after the row loaded a channel record itself.
void ChannelFacts(CellCall& call) {
    const int k = call.record.kind;
    call.facts.digital = call.facts.analogue = call.facts.digitalOption = false;
    if (k == kind::ChannelNurvLmr || k == kind::ChannelNurvPmr) {
        call.facts.digital = call.record.signalFlags & 0x01;
        call.facts.analogue = !call.facts.digital;
        call.facts.digitalOption = (call.record.signalFlags & 0x04) && !call.facts.isLmr;
    }
}

bool Loadable(int k, int row, ModelType model) {
    // Row 0 of the 2-tone and 5-tone receive codes is a sheet row too: it loads, with its fields empty.
    return k > 0 && k < kind::Count && row >= 0 && row <= LastRow(k, model);
}

// Makes the call's record the one the row reads. False when there is no
// such row (the cell then shows nothing).
bool PrepareRecord(CellCall& call, const LabelRow& row) {
    if (row.recordKind == 0) return true;
    const bool channel = IsChannelKind(row.recordKind);
    const int want = channel ? ChannelKindOf(call.facts.model) : row.recordKind;
    const int index = row.fixedRow >= 0 ? row.fixedRow : CellIndex(call);
    const bool have = call.recordKind != 0 && call.record.image != nullptr &&
                      (channel ? IsChannelKind(call.recordKind) : call.recordKind == want) &&
                      call.record.index == index;
    if (have && !(row.options & kOptReloadChannel)) return true;
    if (!Loadable(want, index, call.facts.model)) return false;
    if (call.record.image == nullptr) call.record.image = &call.image;
    call.record.LoadRecord(want, index);
    call.recordKind = want;
    if (channel) ChannelFacts(call);
    return true;
}

// The dash rules. True when the cell was served as a dash (or as nothing).
bool Dashed(CellCall& call, const LabelRow& row) {
    const ModelFacts& f = call.facts;
    const int index = CellIndex(call);
    switch (row.applies) {
    case Applies::Always:
    case Applies::Row23Fixed: return false;
    case Applies::Analogue:
        if (f.isNurv && !f.analogue) break;
        return false;
    case Applies::AnalogueOrOption:
        if (f.isNurv && !(f.analogue || (f.digital && f.digitalOption))) break;
        return false;
    case Applies::Digital:
        if (f.isNurv && !f.digital) break;
        return false;
    case Applies::BankMode:
        if (f.bankMode) return false;
        DashCell(call, "---");
        return true;
    case Applies::Row0Dash:
        if (index == 0) break;
        return false;
    case Applies::Row0Blank:
        if (index != 0) return false;
        NoEditCell(call, "");
        return true;
    case Applies::CodeType1:
        if ((call.image.GetByte(kTwoToneCodeType) & 0x0F) == 1) return false;
        break;
    case Applies::Index1Fixed:
        if (index != 1) return false;
        NoEditCell(call, "4095 (No Edit)");
        return true;
    }
    DashCell(call);
    return true;
}

// 2-tone transmit frequencies work in 0.1 Hz steps of a value kept in 0.01 Hz.
int ToneHundredths(double hz) {
    double x = hz * 100.0;
    if (x < 25000) x = 25000;
    if (x > 330490) x = 330490;
    return static_cast<int>(std::floor(x / 10.0 + 0.5)) * 10;
}

// The generic codecs on the row's stored value. Returns -1 when the row
// cannot be served, else the codec's changed flag.
int ServeGeneric(CellCall& call, const LabelRow& row, int& value) {
    switch (row.codec) {
    case Codec::Choice:
        return ChoiceCell(call, ListKeyFor(row, call.facts.isLmr, call.facts.isNurv, call.facts.bankMode),
                          row.listKind, value);
    case Codec::Integer: {
        IntegerOptions o;
        o.bias = row.bias;
        o.step = row.step;
        return IntegerCell(call, value, static_cast<int>(row.min) - row.bias, static_cast<int>(row.max) - row.bias, o);
    }
    case Codec::Decimal: {
        DecimalOptions o;
        o.storedDecimals = row.units;
        o.shownDecimals = row.shown;
        o.min = row.min;
        o.max = row.max;
        o.step = row.step;
        o.cycle = row.options & kOptCycle;
        return DecimalCell(call, value, o);
    }
    case Codec::Timer:
        return TimerCell(call, value, row.units, static_cast<int>(row.min), static_cast<int>(row.max),
                         row.options & kOptOffAllowed);
    case Codec::MinSec:
        return MinSecCell(call, value, static_cast<int>(row.min), static_cast<int>(row.max), row.step);
    case Codec::Address:
        return AddressCell(call, value, row.digits, static_cast<int>(row.min), static_cast<int>(row.max));
    default:
        return -1;
    }
}

void ApplyGrey(CellCall& call, const LabelRow& row) {
    if (!call.Painting()) return;
    bool grey = false;
    switch (row.grey) {
    case Grey::None: break;
    case Grey::ImageBit: grey = ImageBit(call, row.greyAddress, row.greyBit); break;
    case Grey::RecordFlagBit: grey = (call.record.flags >> row.greyBit) & 1; break;
    case Grey::NurvNotDigital: grey = call.facts.isNurv && !call.facts.digital; break;
    }
    if (grey) call.ctx.textColour = kGrey;
}

}  // namespace

uint8_t RowMarks(const CellCall& call, const LabelRow& row, int v) {
    const ModelFacts& f = call.facts;
    const int index = CellIndex(call);
    bool hit = false;
    switch (row.mark) {
    case Mark::None: break;
    case Mark::DigitalNotIn: hit = f.isNurv && f.digital && v != row.markA && v != row.markB; break;
    case Mark::DigitalNe: hit = f.isNurv && f.digital && v != row.markA; break;
    case Mark::DigitalEq: hit = f.isNurv && f.digital && v == row.markA; break;
    case Mark::FormZeroUsed:
        // LMR rows hold no form (the loader reads 0), so the rule would mark
        // every used channel of a NurvLmr radio and block its write for good.
        hit = !f.isLmr && ImageBit(call, row.markAddress, row.markBit) && v == row.markA && call.record.used;
        break;
    case Mark::NurvValueInImageBit:
        hit = f.isNurv && (v == row.markA || v == row.markB) && ImageBit(call, row.markAddress, row.markBit);
        break;
    case Mark::EmergencyIn:
        hit = ImageBit(call, 0x64, 1) && (call.image.GetByte(0x65) & 0x03) == 0;
        break;
    case Mark::OutsideKiller: hit = !call.plan.Killer().Contains(v); break;
    case Mark::OutsideIdGroup: hit = !call.plan.IdGroup(index).Contains(v); break;
    case Mark::OutsideCallList: hit = !call.plan.CallListEntry(index).Contains(v); break;
    case Mark::NotBelowGroupStart: hit = v >= call.plan.GroupStart(); break;
    case Mark::HighBelowLow: hit = call.record.decodeHigh[0] < call.record.decodeLow[0]; break;
    }
    return hit ? row.markFlag : 0;
}

bool ServeSettingRow(CellCall& call, int label) {
    const LabelRow* found = FindLabelRow(label);
    if (found == nullptr) return false;
    const LabelRow& row = *found;
    // The record loader keeps no scrambler code for a channel: nothing to show or edit.
    if (row.field == RecField::ScramblerCode) return false;

    CellContext& ctx = call.ctx;
    if (row.applies == Applies::Row23Fixed && CellIndex(call) == kFixedStatusRow) {
        // The radio's own status row: shown, never edited.
        ctx.key = kKeyNone;
        ctx.commitMode = kCommitNone;
        ctx.link = nullptr;
        if (call.Painting()) ctx.textColour = kFixedRow;
    }

    // A row area holds only so many rows; an index past it has no bytes of its own.
    if (row.stride != 0 && (CellIndex(call) < 0 || CellIndex(call) >= row.rows)) {
        NoEditCell(call, "");
        return true;
    }
    const bool byChannel = row.applies == Applies::Analogue || row.applies == Applies::AnalogueOrOption ||
                           row.applies == Applies::Digital;
    if (!byChannel && Dashed(call, row)) return true;
    if (!PrepareRecord(call, row)) {
        NoEditCell(call, "");
        return true;
    }
    if (byChannel && Dashed(call, row)) return true;

    const bool domain = row.codec >= Codec::Frequency;
    if (domain) {
        if (!ServeDomainRow(call, row)) return false;
    } else if (row.field == RecField::ToneFrequency) {
        int value = ToneHundredths(call.record.toneFrequency);
        const int changed = ServeGeneric(call, row, value);
        if (changed > 0) {
            call.record.toneFrequency = value * 0.01;
            if (call.record.StoreAndReload()) call.resultFlags |= kChangedRecord;
        }
    } else {
        int value = ReadRowValue(call, row);
        const int changed = ServeGeneric(call, row, value);
        if (changed < 0) return false;
        if (changed > 0) {
            WriteRowValue(call, row, value);
            if (row.options & kOptDependents) call.resultFlags |= kChangedOthers;
            if (row.options & kOptRebuildsTree) call.shellEvents |= kShellRebuildChannelTree;
            if (row.options & kOptBankViews) call.shellEvents |= kShellRefreshBankViews;
        }
    }

    if (row.options & kOptDigitHint) ctx.digitHint = kMarkLeftEdge;
    if (row.mark != Mark::None) ctx.flags |= RowMarks(call, row, ReadRowValue(call, row));
    ApplyGrey(call, row);
    return true;
}
