// Reading and writing a label row's value where the label table keeps it.
#include "cells/DomainRows.h"

#include "base/FatalStop.h"
#include "cells/MskAddressPlan.h"
#include "radio/ChannelRecord.h"
#include "radio/EepromImage.h"

#include <cstring>

namespace {

// (1 << width) - 1: width 3 gives 7, width 0 gives 0.
int FieldMask(const LabelRow& row) { return (1 << row.width) - 1; }

// The whole record field as an integer (booleans 0 / 1).
int GetField(const ChannelRecord& r, RecField f) {
    // Fields not listed here read as 0. bool fields read as 0 or 1.
    switch (f) {
    case RecField::Attribute: return r.attribute;
    case RecField::Flags: return r.flags;
    case RecField::RxFrequency: return r.rxFrequency;
    case RecField::TxFrequency: return r.txFrequency;
    case RecField::OptionA: return r.optionA;
    case RecField::OptionB: return r.optionB;
    case RecField::OptionC: return r.optionC;
    case RecField::ScanLists: return r.scanLists;
    case RecField::TwoToneCode: return r.twoToneCode;
    case RecField::SignalForm: return r.signalForm;
    case RecField::SignalFlags: return r.signalFlags;
    case RecField::RepeaterCode: return r.repeaterCode;
    case RecField::StationCode: return r.stationCode;
    case RecField::IdCode: return r.idCode;
    case RecField::RxCodeSet:
        // The Pmr kinds keep their own receive code set. Every other kind uses the Lmr one.
        return (r.kind == kind::ChannelPmr || r.kind == kind::ChannelNurvPmr) ? r.rxCodeSetPmr : r.rxCodeSetLmr;
    case RecField::ScanMode: return r.scanMode;
    case RecField::DispText: return r.dispText;
    case RecField::GroupCall: return r.groupCall;
    case RecField::AnswerBack: return r.answerBack;
    case RecField::Exo: return r.exo;
    case RecField::AutoTx: return r.autoTx;
    case RecField::Bell: return r.bell;
    case RecField::Beep: return r.beep;
    case RecField::Stun: return r.stun;
    case RecField::Scan: return r.scan;
    case RecField::Audio: return r.audio;
    case RecField::IdDecode: return r.idDecode;
    case RecField::EmergencyCancel: return r.emergencyCancel;
    case RecField::AbcCode: return r.abcCode;
    case RecField::InputDigit: return r.inputDigit;
    case RecField::Update: return r.update;
    case RecField::AbcDecode: return r.abcDecode;
    case RecField::AbcAudio: return r.abcAudio;
    case RecField::Select: return r.select;
    case RecField::Address: return r.address;
    case RecField::Alert: return r.alert;
    case RecField::Horn: return r.horn;
    case RecField::Priority: return r.priority;
    case RecField::Selection: return r.selection;
    case RecField::EncodeFrequency: return r.encodeFrequency;
    default: return 0;
    }
}

template <typename T>
void Put(T& field, int v) { field = static_cast<T>(v); }

// This is the write side of GetField, narrowed to each field's type. Several fields are masked
// first: ScanLists keeps 10 bits, so 0x7FF is stored as 0x3FF. A field without a case here stops
// the program.
void SetField(ChannelRecord& r, RecField f, int v) {
    switch (f) {
    case RecField::Attribute: Put(r.attribute, v); break;
    case RecField::Flags: Put(r.flags, v); break;
    case RecField::RxFrequency: r.rxFrequency = v; break;
    case RecField::TxFrequency: r.txFrequency = v; break;
    case RecField::OptionA: Put(r.optionA, v); break;
    case RecField::OptionB: Put(r.optionB, v); break;
    case RecField::OptionC: Put(r.optionC, v); break;
    case RecField::ScanLists: Put(r.scanLists, v & 0x3FF); break;
    case RecField::TwoToneCode: Put(r.twoToneCode, v); break;
    case RecField::SignalForm: Put(r.signalForm, v & 0x0F); break;
    case RecField::SignalFlags: Put(r.signalFlags, v); break;
    case RecField::RepeaterCode: Put(r.repeaterCode, v & 0x7F); break;
    case RecField::StationCode: Put(r.stationCode, v & 0x7F); break;
    case RecField::IdCode: Put(r.idCode, v & 0x7F); break;
    case RecField::RxCodeSet:
        if (r.kind == kind::ChannelPmr || r.kind == kind::ChannelNurvPmr)
            Put(r.rxCodeSetPmr, v);
        else
            Put(r.rxCodeSetLmr, v);
        break;
    case RecField::ScanMode: Put(r.scanMode, v); break;
    // Any non-zero value stores true.
    case RecField::DispText: r.dispText = v != 0; break;
    case RecField::GroupCall: Put(r.groupCall, v); break;
    case RecField::AnswerBack: r.answerBack = v != 0; break;
    case RecField::Exo: r.exo = v != 0; break;
    case RecField::AutoTx: r.autoTx = v != 0; break;
    case RecField::Bell: Put(r.bell, v); break;
    case RecField::Beep: Put(r.beep, v); break;
    case RecField::Stun: Put(r.stun, v); break;
    case RecField::Scan: Put(r.scan, v); break;
    case RecField::Audio: Put(r.audio, v); break;
    case RecField::IdDecode: r.idDecode = v != 0; break;
    case RecField::EmergencyCancel: r.emergencyCancel = v != 0; break;
    case RecField::AbcCode: Put(r.abcCode, v); break;
    case RecField::InputDigit: Put(r.inputDigit, v); break;
    case RecField::Update: r.update = v != 0; break;
    case RecField::AbcDecode: r.abcDecode = v != 0; break;
    case RecField::AbcAudio: r.abcAudio = v != 0; break;
    case RecField::Select: r.select = v != 0; break;
    case RecField::Address: r.address = v; break;
    case RecField::Alert: Put(r.alert, v); break;
    case RecField::Horn: r.horn = v != 0; break;
    case RecField::Priority: r.priority = v != 0; break;
    case RecField::Selection: r.selection = v != 0; break;
    case RecField::EncodeFrequency: r.encodeFrequency = v; break;
    default: FatalStop("Label row without a record field.");
    }
}

}  // namespace

// Per-row areas step by the stride: address 0x100, stride 16, cell index 3 gives 0x130. A stride
// of 0 makes every index share one address.
int RowAddress(const CellCall& call, const LabelRow& row) {
    return row.address + row.stride * call.ctx.resultIndex;
}

int ReadRowValue(CellCall& call, const LabelRow& row) {
    EepromImage& img = call.image;
    const int a = RowAddress(call, row);
    switch (row.store) {
    case Store::Byte: return img.GetByte(a);
    // Shift 4, width 2 on byte 0xB5: 0xB5 >> 4 = 0x0B, and 0x0B & 3 = 3.
    case Store::Bits: return (img.GetByte(a) >> row.shift) & FieldMask(row);
    case Store::BE16: return (img.GetByte(a) << 8) | img.GetByte(a + 1);
    case Store::BE24: return (img.GetByte(a) << 16) | (img.GetByte(a + 1) << 8) | img.GetByte(a + 2);
    case Store::TwoBits:
        // This ignores the stride and cell index. Bit `shift` of `address` becomes bit 1, and bit
        // `shift2` of `address2` becomes bit 0.
        return (((img.GetByte(row.address) >> row.shift) & 1) << 1) | ((img.GetByte(row.address2) >> row.shift2) & 1);
    case Store::BankBit: {
        const int n = call.ctx.resultIndex;
        // Only banks 0-15 (two bytes) exist; others read 0. Bank 10 reads bit 7 - 2 = 5 of address
        // + 1.
        if (n < 0 || n >= 16) return 0;
        return (img.GetByte(row.address + n / 8) >> (7 - n % 8)) & 1;
    }
    case Store::Record: {
        const int v = GetField(call.record, row.field);
        // With a width set, only that sub-field of the record field is returned.
        return row.width > 0 ? (v >> row.shift) & FieldMask(row) : v;
    }
    // This reads the plan's cached value, not the image bytes.
    case Store::PlanGroup: return call.plan.GroupStart();
    case Store::None:
    case Store::Chars: break;
    }
    // None and Chars rows have no value here; their codecs handle their own bytes.
    return 0;
}

// Returns true only when storage actually changed. setByte compares before writing, so an equal
// byte is left untouched.
bool WriteRowValue(CellCall& call, const LabelRow& row, int value) {
    EepromImage& img = call.image;
    const int a = RowAddress(call, row);
    auto setByte = [&](int address, int v) {
        const uint8_t b = static_cast<uint8_t>(v);
        if (img.GetByte(address) == b) return false;
        img.SetByte(address, b);
        return true;
    };
    auto setBits = [&](int address, int shift, int mask, int v) {
        const int old = img.GetByte(address);
        // Only the field's bits are replaced: shift 4, mask 3, old 0xB5, v 1 clears bits 4-5 to
        // get 0x85, then sets 0x10 to get 0x95.
        return setByte(address, (old & ~(mask << shift)) | ((v & mask) << shift));
    };
    switch (row.store) {
    case Store::Byte: return setByte(a, value);
    case Store::Bits: return setBits(a, row.shift, FieldMask(row), value);
    case Store::BE16: {
        // Each byte is written into its own variable before the results are joined. Writing
        // `setByte(...) || setByte(...)` would skip the later bytes once an earlier one changed.
        const bool hi = setByte(a, (value >> 8) & 0xFF);
        const bool lo = setByte(a + 1, value & 0xFF);
        return hi || lo;
    }
    case Store::BE24: {
        const bool b0 = setByte(a, (value >> 16) & 0xFF);
        const bool b1 = setByte(a + 1, (value >> 8) & 0xFF);
        const bool b2 = setByte(a + 2, value & 0xFF);
        return b0 || b1 || b2;
    }
    case Store::TwoBits: {
        // The two bits go to their own bytes and bit positions, mirroring the read.
        const bool high = setBits(row.address, row.shift, 1, (value >> 1) & 1);
        const bool low = setBits(row.address2, row.shift2, 1, value & 1);
        return high || low;
    }
    case Store::BankBit: {
        const int n = call.ctx.resultIndex;
        // Banks outside 0-15 are neither written nor reported as changed.
        if (n < 0 || n >= 16) return false;
        return setBits(row.address + n / 8, 7 - n % 8, 1, value & 1);
    }
    case Store::Record: {
        int v = value;
        // A sub-field write merges into the whole field so its other bits survive.
        if (row.width > 0) {
            const int whole = GetField(call.record, row.field);
            v = (whole & ~(FieldMask(row) << row.shift)) | ((value & FieldMask(row)) << row.shift);
        }
        SetField(call.record, row.field, v);
        // The changed answer comes from StoreAndReload, not from comparing the field.
        const bool changed = call.record.StoreAndReload();
        if (changed) call.resultFlags |= kChangedRecord;
        return changed;
    }
    case Store::PlanGroup: {
        const int before = call.plan.GroupStart();
        call.plan.SetGroupStart(value);
        // SetGroupStart limits g to 0-4095, so the change is judged after that limit. Asking for
        // 5000 when g is already 4095 reports no change.
        return call.plan.GroupStart() != before;
    }
    case Store::None:
    case Store::Chars: break;
    }
    // None and Chars rows write nothing here.
    return false;
}
