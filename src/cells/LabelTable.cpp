/*
 * Builds the label table once from the generated rows, indexes it by label id, answers row and
 * list-key lookups, and lists every choice list the rows name together with the value range it
 * must cover. Rows() and Index() are function-local statics, so each is built on its first call;
 * FindLabelRow goes through the index to the row. ChoiceListsNamed walks all rows in table order
 * and merges repeated uses of a list into one entry.
 */
#include "cells/LabelTable.h"

#include "definitions/CellContext.h"
#include "definitions/NameTables.h"

#include <algorithm>
#include <array>

namespace {

const std::vector<LabelRow>& Rows() {
    static const std::vector<LabelRow> rows = {
#include "cells/LabelTable.inc"
    };
    return rows;
}

// Label id -> row position, built once (-1: no row).
const std::array<int16_t, kLabelCount>& Index() {
    // Every slot starts at -1, and only labels 1 to kLabelCount-1 are entered. If two rows carry
    // the same label, the later row's position overwrites the earlier one.
    static const std::array<int16_t, kLabelCount> index = [] {
        std::array<int16_t, kLabelCount> a{};
        a.fill(-1);
        const auto& rows = Rows();
        for (size_t i = 0; i < rows.size(); ++i) {
            const int label = rows[i].label;
            if (label > 0 && label < kLabelCount) a[label] = static_cast<int16_t>(i);
        }
        return a;
    }();
    return index;
}

// The largest value a row's storage can hold (for the lists it names).
int StorageMax(const LabelRow& row) {
    // A bit-field width of 1-15 decides first: width 3 gives (1 << 3) - 1 = 7. Width 0 or 16 and
    // above falls through to the store kind.
    if (row.width > 0 && row.width < 16) return (1 << row.width) - 1;
    switch (row.store) {
    case Store::TwoBits: return 3;
    case Store::BankBit: return 1;
    case Store::BE16: return 0xFFFF;
    default: break;
    }
    // For record rows the bound is what the field's bits can hold. For example, Beep on kind 16
    // uses bits 4-7, so it gives 15.
    if (row.store == Store::Record) {
        switch (row.field) {
        case RecField::Flags: case RecField::OptionA: case RecField::OptionC: case RecField::SignalFlags:
            return 255;
        case RecField::SignalForm: return 15;
        case RecField::RepeaterCode: case RecField::StationCode: case RecField::IdCode: return 127;
        case RecField::DispText: case RecField::AnswerBack: case RecField::Exo: case RecField::AutoTx:
        case RecField::IdDecode: case RecField::EmergencyCancel: case RecField::Update:
        case RecField::AbcDecode: case RecField::AbcAudio: case RecField::Select: case RecField::Horn:
        case RecField::Priority: case RecField::Selection:
            return 1;
        case RecField::ScanMode: return 3;       // bits 0-1 of the scan list byte
        case RecField::GroupCall: return 15;     // b0 bits 0-3
        case RecField::Beep: return row.recordKind == 16 ? 15 : 7;  // kind 16: bits 4-7, else bits 0-2
        case RecField::Scan: case RecField::Audio: case RecField::Bell: case RecField::Stun: return 3;
        case RecField::Alert: return 7;
        default: return 255;
        }
    }
    // Every other store, and any record field not listed above, reports a full byte.
    return 255;
}

}  // namespace

const std::vector<LabelRow>& LabelRows() { return Rows(); }

const LabelRow* FindLabelRow(int label) {
    // Label 0 and out-of-range ids return null before the index is touched, so the array is never
    // read out of bounds.
    if (label <= 0 || label >= kLabelCount) return nullptr;
    const int i = Index()[label];
    return i < 0 ? nullptr : &Rows()[i];
}

// Variant None and Both keep `list`, and the other variants choose between `list` and `listAlt` by
// the model flag. A null key becomes an empty string.
std::string ListKeyFor(const LabelRow& row, bool isLmr, bool isNurv, bool bankMode) {
    const char* key = row.list;
    switch (row.variant) {
    case Variant::ByLmr: key = isLmr ? row.list : row.listAlt; break;
    case Variant::ByNurv: key = isNurv ? row.list : row.listAlt; break;
    case Variant::ByBank: key = bankMode ? row.list : row.listAlt; break;
    case Variant::None: case Variant::Both: break;
    }
    return key ? key : "";
}

std::vector<ListUse> ChoiceListsNamed() {
    std::vector<ListUse> out;
    // Entries are the same when they match on key text, kind and cellList. A repeat only widens
    // the range: rows naming one list with bounds 0-1 and 0-3 leave one entry 0-3. The label stays
    // the one from the first row that named the list. A null key adds nothing.
    auto add = [&](const LabelRow& row, const char* key, int kind, int lo, int hi, bool cellList) {
        if (!key) return;
        for (auto& u : out) {
            if (u.key == key && u.kind == kind && u.cellList == cellList) {
                u.minValue = std::min(u.minValue, lo);
                u.maxValue = std::max(u.maxValue, hi);
                return;
            }
        }
        out.push_back({key, kind, row.label, lo, hi, cellList});
    };
    for (const auto& row : Rows()) {
        switch (row.codec) {
        case Codec::Choice:
        case Codec::TwoToneCodeType: {
            // A 2-tone code type list only has to cover 0-1, whatever its storage could hold.
            const int hi = row.codec == Codec::TwoToneCodeType ? 1 : StorageMax(row);
            add(row, row.list, row.listKind, 0, hi, false);
            // Any row with a variant also names its alternative list, with the same kind and
            // range.
            if (row.variant != Variant::None) add(row, row.listAlt, row.listKind, 0, hi, false);
            break;
        }
        case Codec::ChannelAttribute:
            // the list's answers 1-5 pick the attribute change
            add(row, row.list, 1, 1, 5, false);
            add(row, row.listAlt, 1, 1, 5, false);
            break;
        case Codec::CellList:
            add(row, row.list, row.listKind, 0, StorageMax(row), true);
            break;
        case Codec::TwoLevelCode:
            // A two-level code names two cell lists: the first with kind 1, the second with kind
            // 2, each covering a whole byte.
            add(row, row.list, 1, 0, 255, true);
            add(row, row.listAlt, 2, 0, 255, true);
            break;
        // lists the domain codecs open on their own for these rows
        case Codec::KeyAssign:
            // Key-assignment rows name these fixed lists whatever their own list fields hold.
            for (const char* key : {"GI_Sheet_Sel_Keys_Lmr", "GI_Sheet_Sel_Keys_Nurv", "GI_Sheet_Sel_Keys_Pmr"})
                add(row, key, 1, 0, 255, false);
            add(row, "GI_Sheet_Sel_KeyDisp_KeyOpt_HL", 5, 0, 1, false);  // answered through FlexKeyOpt
            break;
        case Codec::Tone:
            add(row, "GI_Sheet_Sel_Mch_CTone", 1, 0, 52, false);
            break;
        case Codec::CommonCode:
            add(row, "GI_Sheet_Sel_RxC_AbcSel", 1, 0, 32, false);
            // Common codes name a selection list and a code cell list, both covering 0-32.
            add(row, "GI_Sheet_Sel_RxC_AbcCode", 2, 0, 32, true);
            break;
        default:
            break;
        }
    }
    return out;
}
