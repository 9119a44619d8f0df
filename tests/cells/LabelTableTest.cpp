// The label table as data: look-up, list variants, the lists it names, and
// reading / writing each kind of storage on a small image.
#include "cells/DomainRows.h"
#include "cells/LabelTable.h"
#include "cells/CellRig.h"
#include "definitions/NameTables.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Throws with the label's name when the name is unknown or has no row, so a typo fails with a
// message instead of a null dereference.
const LabelRow& Row(const char* label) {
    const LabelRow* row = FindLabelRow(FindLabelId(label));
    if (!row) throw std::runtime_error(std::string("no row for ") + label);
    return *row;
}

// Rows must be strictly increasing by label id. FindLabelRow returns the address of the element in
// LabelRows(), so both refer to the same storage.
TEST(LabelTable, RowsAreInLabelOrderAndFoundById) {
    const auto& rows = LabelRows();
    ASSERT_FALSE(rows.empty());
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_LT(rows[i - 1].label, rows[i].label);
    for (const auto& row : rows) EXPECT_EQ(FindLabelRow(row.label), &row);
}

// Labels that are not settings have no row. Ids below zero, at kLabelCount or far beyond also give
// nullptr rather than indexing past the table.
TEST(LabelTable, LabelsWithoutSettingRows) {
    for (const char* name : {"CL_Null", "Flex0", "FlexMark", "CL_Menu_File_Open", "CL_Check_Mch",
                             "CL_CloneInfo_Model", "CL_EeDebugWin_3", "CL_PMenu_Copy", "CL_Mch_No",
                             "CL_Bank_UsedQty", "CL_FBits", "CL_Scrm_Code", "CL_Msk_TimingErr_TOF"})
        EXPECT_EQ(FindLabelRow(FindLabelId(name)), nullptr) << name;
    EXPECT_EQ(FindLabelRow(-1), nullptr);
    EXPECT_EQ(FindLabelRow(kLabelCount), nullptr);
    EXPECT_EQ(FindLabelRow(100000), nullptr);
}

// The same row maps to different list keys by model flags and bank mode. A row without a choice
// list gives an empty key.
TEST(LabelTable, ListVariantByModel) {
    struct Case {
        const char* label;
        bool isLmr, isNurv, bankMode;
        const char* key;
    };
    const Case cases[] = {
        {"CL_Mch_Lockout", true, false, true, "GI_Sheet_Sel_Mch_Lockout_Lmr"},
        {"CL_Mch_Lockout", false, false, true, "GI_Sheet_Sel_Mch_Lockout_Pmr"},
        {"CL_Mch_AutoReset", false, true, false, "GI_Sheet_Sel_Mch_AutoReset_Pmr"},
        {"CL_Mch_Log", true, true, false, "GI_Sheet_Sel_Mch_Log_Lmr"},
        {"CL_Mch_Msk_Sig", false, true, false, "GI_Sheet_Sel_Mch_Msk_Signal_Pmr"},
        {"CL_KeyDisp_Tenkey_Select", false, true, false, "GI_Sheet_Sel_KeyDisp_Tenkey_Sel_Nurv"},
        {"CL_KeyDisp_Tenkey_Select", true, false, false, "GI_Sheet_Sel_KeyDisp_Tenkey_Sel_25Tone"},
        {"CL_Mch_CH_Atr", true, false, true, "GI_Sheet_Sel_Mch_Atr_Bank"},
        {"CL_Mch_CH_Atr", true, false, false, "GI_Sheet_Sel_Mch_Atr_Free"},
        {"CL_Mch_Nar", false, false, false, "GI_Sheet_Sel_Mch_Nar"},
        {"CL_2T_Stun", true, false, false, "GI_Sheet_Sel_RxC_Stun"},
        {"CL_2T_Scan", true, false, false, "GI_Sheet_Sel_RxC_Scan"},
        {"CL_Comm_Tot_IdOut", true, false, false, "GI_Sheet_Sel_Misc_OnOff"},
        {"CL_Exp_UserCtcss", true, false, false, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ListKeyFor(Row(c.label), c.isLmr, c.isNurv, c.bankMode), c.key)
            << c.label << " lmr " << c.isLmr << " nurv " << c.isNurv << " bank " << c.bankMode;
}

// Each ListUse gives the value range a list must cover, derived from the field it fills: two bits
// give 0..3, four bits 0..15, a whole byte 0..255. When several rows share a list, the widest
// field sets max, as with RxC_Beep.
TEST(LabelTable, ChoiceListsNamedCoverBothVariantsWithTheirFieldRange) {
    const auto uses = ChoiceListsNamed();
    auto find = [&](const std::string& key, int kind) -> const ListUse* {
        for (const auto& u : uses)
            if (u.key == key && u.kind == kind) return &u;
        return nullptr;
    };
    struct Case {
        const char* key;
        int kind;
        int max;
        bool cellList;
    };
    const Case cases[] = {
        {"GI_Sheet_Sel_Mch_Lockout_Lmr", 1, 3, false},   // option byte A b4-5
        {"GI_Sheet_Sel_Mch_Lockout_Pmr", 1, 3, false},
        {"GI_Sheet_Sel_Mch_Moni", 3, 15, false},         // option word B b7-10
        {"GI_Sheet_Sel_KeyDisp_Light", 3, 7, false},     // image 0x65 b0-2
        {"GI_Sheet_Sel_KeyDisp_Tenkey_Sel_25Tone", 1, 3, false},
        {"GI_Sheet_Sel_KeyDisp_BeepLev", 1, 255, false}, // whole byte
        {"GI_Sheet_Sel_Comm_EmergencyIn", 3, 3, false},
        {"GI_Sheet_Sel_Misc_OnOff2", 1, 1, false},
        {"GI_Sheet_Sel_RxC_Beep", 1, 15, false},         // widest user: status messages b4-7
        {"GI_Sheet_Sel_RxC_AbcCode", 2, 127, true},
        {"GI_Sheet_Sel_Mch_Msk_Rpt_2nd", 2, 255, true},
        {"GI_Sheet_Sel_Keys_Nurv", 1, 255, false},
    };
    for (const auto& c : cases) {
        const ListUse* u = find(c.key, c.kind);
        ASSERT_NE(u, nullptr) << c.key;
        EXPECT_EQ(u->minValue, 0) << c.key;
        EXPECT_EQ(u->maxValue, c.max) << c.key;
        EXPECT_EQ(u->cellList, c.cellList) << c.key;
        EXPECT_GT(u->label, 0) << c.key;
    }
    // Each key and kind once.
    for (size_t i = 0; i < uses.size(); ++i)
        for (size_t j = i + 1; j < uses.size(); ++j)
            EXPECT_FALSE(uses[i].key == uses[j].key && uses[i].kind == uses[j].kind) << uses[i].key;
}

// --- storage, read and written both ways

struct StorageCase {
    const char* category;
    const char* label;
    int index;
    int address;      // the image byte that changes
    uint8_t before;   // that byte before the write
    int readBack;     // value read before the write
    int value;        // value written
    uint8_t after;    // the byte afterwards
};

// Each StorageCase runs on a fresh Pmr256 rig whose chosen byte is preset.
class RowStorage : public ::testing::TestWithParam<StorageCase> {};

TEST_P(RowStorage, ReadsAndWritesItsPlaceOnly) {
    const auto& c = GetParam();
    CellRig rig(ModelType::Pmr256);
    rig.image.SetByte(c.address, c.before);
    // Snapshot taken after presetting, so the scan below can prove the write touched only one
    // byte.
    EepromImage original;
    original.Assign(rig.image);

    CellCall& call = rig.Call(c.category, c.label, c.index);
    const LabelRow& row = Row(c.label);
    EXPECT_EQ(ReadRowValue(call, row), c.readBack);
    EXPECT_TRUE(WriteRowValue(call, row, c.value));
    EXPECT_EQ(rig.image.GetByte(c.address), c.after);
    // Nothing else of the image moved.
    for (int a = 0; a < map::kMapSize; ++a)
        if (a != c.address) {
            ASSERT_EQ(rig.image.GetByte(a), original.GetByte(a)) << std::hex << a;
        }
    // Again() gives a fresh call on the same rig, so the value is read back from the image.
    EXPECT_EQ(ReadRowValue(rig.Again(), row), c.value);
    // Writing the same value again changes nothing.
    EXPECT_FALSE(WriteRowValue(rig.Again(), row, c.value));
}

// Bit fields keep their neighbours. For SPPED, 0xA5 holds 5 in its low four bits; writing 9 gives
// 0xA9. SmarTrunk keeps one bit per index, highest bit first: index 0 is 0x336 bit 7, and index 9
// is 0x337 bit 6 (0x40).
INSTANTIATE_TEST_SUITE_P(
    Image, RowStorage,
    ::testing::Values(
        // whole byte
        StorageCase{"CT_Null", "CL_KeyDisp_Contrast", 0, 0x53, 0x11, 0x11, 30, 30},
        StorageCase{"CT_Null", "CL_KeyDisp_BeepLev", 0, 0x51, 0xFE, 0xFE, 3, 3},
        // one byte per row
        StorageCase{"CT_UserTone", "CL_UTone_TonePeriod", 4, 0x18E, 7, 7, 200, 200},
        // bit fields keep the other bits
        StorageCase{"CT_Null", "CL_Comm_RS232C_Mode", 0, 0x67, 0xFF, 3, 1, 0xDF},
        StorageCase{"CT_Null", "CL_Comm_RS232C_SPPED", 0, 0x67, 0xA5, 5, 9, 0xA9},
        StorageCase{"CT_Null", "CL_KeyDisp_Light", 0, 0x65, 0xF8, 0, 5, 0xFD},
        StorageCase{"CT_Null", "CL_Exp_DtcsInv_Tx", 0, 0x61, 0x18, 0, 1, 0x98},
        StorageCase{"CT_Null", "CL_Msk_Cfg_Gps_Sentence", 0, 0x3B0E, 0xF2, 2, 1, 0xF1},
        StorageCase{"CT_Null", "CL_Bank_SmarTrunk", 9, 0x337, 0x00, 0, 1, 0x40},
        StorageCase{"CT_Null", "CL_Bank_SmarTrunk", 0, 0x336, 0xFF, 1, 0, 0x7F}),
    [](const auto& info) { return std::string(info.param.label + 3) + "_" + std::to_string(info.param.index); });

// Wide values are stored most significant byte first: 0x0F at 0x3A02 and 0xA0 at 0x3A03 read as
// 0x0FA0, and 0x123456 spreads over 0x42..0x44.
TEST(RowStorageWide, BigEndianPairAnd24Bit) {
    CellRig rig(ModelType::Lmr256);
    CellCall& call = rig.Call("CT_Null", "CL_Msk_AdrRange_Common");
    const LabelRow& pair = Row("CL_Msk_AdrRange_Common");
    rig.image.SetByte(0x3A02, 0x0F);
    rig.image.SetByte(0x3A03, 0xA0);
    EXPECT_EQ(ReadRowValue(call, pair), 0x0FA0);
    EXPECT_TRUE(WriteRowValue(call, pair, 0x0123));
    EXPECT_EQ(rig.image.GetByte(0x3A02), 0x01);
    EXPECT_EQ(rig.image.GetByte(0x3A03), 0x23);

    const LabelRow& passcode = Row("CL_Comm_DealerPasscode");
    EXPECT_TRUE(WriteRowValue(rig.Call("CT_Null", "CL_Comm_DealerPasscode"), passcode, 0x123456));
    EXPECT_EQ(rig.image.GetByte(0x42), 0x12);
    EXPECT_EQ(rig.image.GetByte(0x43), 0x34);
    EXPECT_EQ(rig.image.GetByte(0x44), 0x56);
    EXPECT_EQ(ReadRowValue(rig.Again(), passcode), 0x123456);
}

TEST(RowStorageWide, TenkeySelectIsMadeOfTwoBytes) {
    CellRig rig(ModelType::NurvPmr);
    rig.image.SetByte(0x65, 0x00);
    // Keeps the other bits of 0x61 as found, so the check below shows the write cleared only bit
    // 0.
    const uint8_t bits61 = rig.image.GetByte(0x61) | 0x01;
    rig.image.SetByte(0x61, bits61);
    const LabelRow& row = Row("CL_KeyDisp_Tenkey_Select");
    CellCall& call = rig.Call("CT_Null", "CL_KeyDisp_Tenkey_Select");
    EXPECT_EQ(ReadRowValue(call, row), 1);
    // Value 2 sets image 0x65 b3 and clears image 0x61 b0; the other bits stay.
    EXPECT_TRUE(WriteRowValue(call, row, 2));
    EXPECT_EQ(rig.image.GetByte(0x65), 0x08);
    EXPECT_EQ(rig.image.GetByte(0x61), bits61 & 0xFE);
    EXPECT_EQ(ReadRowValue(rig.Again(), row), 2);
}

TEST(RowStorageWide, DtcsDecodeBiasAndSharedBytesAreInTheRows) {
    // The codec adds the bias for display; the table keeps stored = shown - 11.
    EXPECT_EQ(Row("CL_Maker_Dtcs_Decode").bias, 11);
    EXPECT_EQ(Row("CL_Maker_Dtcs_Decode").min, 12);
    EXPECT_EQ(Row("CL_Maker_Dtcs_Decode").max, 23);
    // Two labels may share one image byte, yet read it in different units (10 and 100).
    EXPECT_EQ(Row("CL_2T_BeepRepeatTimer").address, Row("CL_5TRx_BeepRepeatTimer").address);
    EXPECT_EQ(Row("CL_2T_1st_Period").address, Row("CL_5TTx_LongToneTimer").address);
    EXPECT_EQ(Row("CL_2T_1st_Period").units, 10);
    EXPECT_EQ(Row("CL_5TTx_LongToneTimer").units, 100);
}

// Record fields: the value is a field (or bits of it) of the decoded record;
// writing stores the record, and the neighbouring bits of the field stay.
struct RecordCase {
    const char* category;
    const char* label;
    int index;
    int value;
};

class RecordStorage : public ::testing::TestWithParam<RecordCase> {};

// The record is filled with every option bit set and stored first, so the write starts from a used
// channel whose cleared neighbour bits would show.
TEST_P(RecordStorage, WritesThroughTheRecordAndKeepsTheRest) {
    const auto& c = GetParam();
    CellRig rig(ModelType::NurvPmr);
    // A used channel with every option bit set, so a cleared neighbour would show.
    {
        CellCall& call = rig.Call(c.category, c.label, c.index);
        call.record.used = true;
        call.record.rxFrequency = call.record.txFrequency = 145500000;
        call.record.optionA = 0x3F;
        call.record.optionB = 0xFFFF;
        call.record.optionC = 0x1F;
        call.record.signalFlags = 0x1F;
        call.record.StoreRecord(0, c.index);
    }
    CellCall& call = rig.Call(c.category, c.label, c.index);
    ChannelRecord before = call.record;
    const LabelRow& row = Row(c.label);
    WriteRowValue(call, row, c.value);
    // A record write reports itself through kChangedRecord rather than a direct image byte.
    EXPECT_TRUE(call.resultFlags & kChangedRecord);

    CellCall& again = rig.Again();
    EXPECT_EQ(ReadRowValue(again, row), c.value);
    // Only the row's bits changed in the whole record.
    const ChannelRecord& got = again.record;
    // Masks the row's own bits out of its field only: width 2 at shift 4 clears 0x30. Other fields
    // are compared whole.
    auto outside = [&](RecField f, int v) {
        return row.field == f ? v & ~(((1 << row.width) - 1) << row.shift) : v;
    };
    EXPECT_EQ(outside(RecField::OptionA, got.optionA), outside(RecField::OptionA, before.optionA));
    EXPECT_EQ(outside(RecField::OptionB, got.optionB), outside(RecField::OptionB, before.optionB));
    EXPECT_EQ(outside(RecField::OptionC, got.optionC), outside(RecField::OptionC, before.optionC));
    EXPECT_EQ(outside(RecField::SignalFlags, got.signalFlags), outside(RecField::SignalFlags, before.signalFlags));
    EXPECT_EQ(got.rxFrequency, before.rxFrequency);
}

INSTANTIATE_TEST_SUITE_P(
    Channel, RecordStorage,
    ::testing::Values(RecordCase{"CT_Mch", "CL_Mch_RfPo", 3, 1},
                      RecordCase{"CT_Mch", "CL_Mch_Nar", 200, 0},
                      RecordCase{"CT_Mch", "CL_Mch_Moni", 7, 5},
                      RecordCase{"CT_Mch", "CL_Mch_Sel", 7, 2},
                      RecordCase{"CT_Mch", "CL_Mch_ChMute", 7, 0},
                      RecordCase{"CT_Mch", "CL_Mch_Scrm_On", 9, 2},
                      RecordCase{"CT_Mch", "CL_Mch_Pos", 9, 1}),
    [](const auto& info) { return std::string(info.param.label + 7) + "_" + std::to_string(info.param.index); });

// List rows of other kinds live at a base address plus an offset from the index, and each write
// touches only its mask. For example, Stun value 2 in bits 3-4 gives 0x10 under mask 0x18, and a
// status beep of 9 fills the high nibble as 0x90.
TEST(RecordStorageOther, ListRowsOfOtherKinds) {
    CellRig rig(ModelType::NurvLmr);
    struct Case {
        const char* category;
        const char* label;
        int index;
        int value;
        int address;
        uint8_t mask;
        uint8_t expected;
    };
    const Case cases[] = {
        {"CT_MSK_IdGroup", "CL_Msk_IdGroup_Bell", 2, 3, 0x3A2B + 18, 0x03, 0x03},
        {"CT_MSK_Msg_Status", "CL_Msk_Msg_Status_Beep", 5, 9, 0x3AEC + 5, 0xF0, 0x90},
        {"CT_RX_Code", "CL_5TRx_Stun", 2, 2, 0x01AC + 18 + 7, 0x18, 0x10},
        {"CT_Scan", "CL_ScanList_DispText", 4, 1, 0x0290 + 72, 0x80, 0x80},
    };
    for (const auto& c : cases) {
        CellCall& call = rig.Call(c.category, c.label, c.index);
        EXPECT_TRUE(WriteRowValue(call, Row(c.label), c.value)) << c.label;
        EXPECT_EQ(rig.image.GetByte(c.address) & c.mask, c.expected) << c.label;
        EXPECT_EQ(ReadRowValue(rig.Again(), Row(c.label)), c.value) << c.label;
    }
}

}  // namespace
