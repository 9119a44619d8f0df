// Serving setting labels from their rows: the codec on the row's storage,
// the list variant by model, dash, grey, conflict and invalid rules, and the
// edge cases of shared bytes and composite values.
#include "cells/CellRig.h"
#include "cells/LabelTable.h"
#include "cells/SettingRows.h"
#include "definitions/NameTables.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <set>

namespace {

// Text colour the grey rule is expected to set; the grey test compares ctx.textColour with it, and
// kColourOwn stands for a cell left in its own colour.
constexpr uint32_t kGrey = 12632256;

// The text lines every rig is built on. Each list is a "#Name" line, then one line of
// "|"-separated entries, each led by a {(%Flex0[n])} or {(%FlexMark[n])} tag carrying its value n,
// then a closing "#". The lockout list comes in an L- and a P- variant, so a test can see which
// one the model picked. The monitor list names only the values 0, 5, 6 and 7.
std::vector<std::string> Overlay() {
    return {
        "#GI_AppInd_TimerOff",
        "OFF",
        "#GI_Sheet_Sel_Misc_OnOff_Cells",
        "{(%Flex0[0])}Off|{(%Flex0[1])}On",
        "#",
        "#GI_Sheet_Sel_Misc_OnOff2_Cells",
        "{(%Flex0[0])}No|{(%Flex0[1])}Yes",
        "#",
        "#GI_Sheet_Sel_Mch_Lockout_Lmr_Cells",
        "{(%Flex0[0])}L-Off|{(%Flex0[1])}L-Busy|{(%Flex0[2])}L-Rep",
        "#",
        "#GI_Sheet_Sel_Mch_Lockout_Pmr_Cells",
        "{(%Flex0[0])}P-Off|{(%Flex0[1])}P-Busy|{(%Flex0[2])}P-Rep",
        "#",
        "#GI_Sheet_Sel_Mch_Moni_Cells",
        "{(%FlexMark[0])}M0|{(%FlexMark[5])}M5|{(%FlexMark[6])}M6|{(%FlexMark[7])}M7",
        "#",
        "#GI_Sheet_Sel_Mch_Sel_Cells",
        "{(%FlexMark[0])}S0|{(%FlexMark[1])}S1|{(%FlexMark[2])}S2",
        "#",
        "#GI_Sheet_Sel_Mch_Call_Cells",
        "{(%FlexMark[0])}C0|{(%FlexMark[1])}C1",
        "#",
        "#GI_Sheet_Sel_Mch_Ptt_Cells",
        "{(%FlexMark[0])}P0|{(%FlexMark[1])}P1",
        "#",
        "#GI_Sheet_Sel_Mch_ChMute_Cells",
        "{(%FlexMark[0])}CM0|{(%FlexMark[1])}CM1",
        "#",
        "#GI_Sheet_Sel_Mch_Pos_Cells",
        "{(%Flex0[0])}Pos0|{(%Flex0[1])}Pos1",
        "#",
        "#GI_Sheet_Sel_Mch_Form_Cells",
        "{(%FlexMark[0])}F0|{(%FlexMark[1])}F1",
        "#",
        "#GI_Sheet_Sel_KeyDisp_Tenkey_Sel_Nurv_Cells",
        "{(%Flex0[0])}N0|{(%Flex0[1])}N1|{(%Flex0[2])}N2|{(%Flex0[3])}N3",
        "#",
        "#GI_Sheet_Sel_KeyDisp_Tenkey_Sel_25Tone_Cells",
        "{(%Flex0[0])}T0|{(%Flex0[1])}T1|{(%Flex0[2])}T2|{(%Flex0[3])}T3",
        "#",
        "#GI_Sheet_Sel_Comm_Scrm_SyncCapture_Cells",
        "{(%Flex0[0])}S0|{(%Flex0[1])}S1",
        "#",
        "#GI_Sheet_Sel_Mch_SendStatus_Cells",
        "{(%FlexMark[0])}Off|{(%FlexMark[1])}On",
        "#",
        "#GI_Sheet_Sel_Bank_SelBankFree_Cells",
        "{(%Flex0[0])}Bank|{(%Flex0[1])}Free",
        "#",
        "#GI_Sheet_Sel_2T_Group_Call_Cells",
        "{(%Flex0[0])}G0|{(%Flex0[1])}G1",
        "#",
    };
}

// A channel of the rig's model stored with the given option word B, signalling flags and option bits.
void StoreChannel(CellRig& rig, int row, uint16_t optionB, uint8_t signalFlags, uint8_t optionA = 0,
                  uint8_t optionC = 0) {
    // Loading the existing record first leaves every field this helper does not set as the image
    // holds it. The record is then marked used, given one frequency for both receive and transmit,
    // and written back to the same row.
    ChannelRecord r(&rig.image);
    r.LoadRecord(ChannelKindOf(rig.model), row);
    r.used = true;
    r.rxFrequency = r.txFrequency = 446006250;
    r.optionA = optionA;
    r.optionB = optionB;
    r.optionC = optionC;
    r.signalFlags = signalFlags;
    r.StoreRecord(0, row);
}

// Byte 0x63 = 0xDF has only bit 5 clear and shows Off. Space sets that bit, giving 0xFF with every
// other bit unchanged, and does not ask for other cells to be repainted. BackSpace clears the bit
// again, back to 0xDF.
TEST(SettingRows, ChoiceOnABitFieldStepsAndKeepsTheOtherBits) {
    CellRig rig(ModelType::NurvPmr, Overlay());
    rig.image.SetByte(0x63, 0xDF);
    CellCall& paint = rig.Call("CT_Null", "CL_Comm_Tot_IdOut");
    ASSERT_TRUE(ServeSettingRow(paint, paint.ctx.resultLabel));
    EXPECT_EQ(rig.ctx.displayText, "Off");

    CellCall& step = rig.Key(kKeySpace);
    ASSERT_TRUE(ServeSettingRow(step, step.ctx.resultLabel));
    EXPECT_EQ(rig.ctx.displayText, "On");
    EXPECT_EQ(rig.image.GetByte(0x63), 0xFF);
    EXPECT_FALSE(step.resultFlags & kChangedOthers);

    CellCall& back = rig.Key(kKeyBackSpace);
    ServeSettingRow(back, back.ctx.resultLabel);
    EXPECT_EQ(rig.image.GetByte(0x63), 0xDF);
}

// With bit 2 of 0x61 clear, the SmarTrunk row is live: painting raises no shell event, while
// stepping writes 0x10 at 0x336 and asks for the bank views to be refreshed. Stepping the
// bank/free choice sets bit 2, asks for the channel tree to be rebuilt and marks other cells
// changed.
TEST(SettingRows, BankModeAndSmarTrunkChangesAskTheShell) {
    CellRig rig(ModelType::Lmr256, Overlay());
    rig.image.SetByte(0x61, rig.image.GetByte(0x61) & ~0x04);
    CellCall& paint = rig.Call("CT_Null", "CL_Bank_SmarTrunk", 3);
    ServeSettingRow(paint, paint.ctx.resultLabel);
    EXPECT_EQ(paint.shellEvents, 0);
    CellCall& trunk = rig.Key(kKeySpace);
    ASSERT_TRUE(ServeSettingRow(trunk, trunk.ctx.resultLabel));
    EXPECT_EQ(trunk.shellEvents, kShellRefreshBankViews);
    EXPECT_EQ(rig.image.GetByte(0x336), 0x10);

    CellCall& mode = rig.Call("CT_Null", "CL_Bank_SelBankFree");
    // The key is set only after Interactive(), the same order that every stepping case in this
    // file uses.
    rig.Interactive();
    rig.ctx.key = kKeySpace;
    ASSERT_TRUE(ServeSettingRow(mode, mode.ctx.resultLabel));
    EXPECT_EQ(mode.shellEvents, kShellRebuildChannelTree);
    EXPECT_TRUE(mode.resultFlags & kChangedOthers);
    EXPECT_TRUE(rig.image.GetByte(0x61) & 0x04);
}

// Option byte A = 0x20 puts 2 in bits 4-5, the third entry of the lockout list. Each LMR model
// must take it from the L- list and each PMR model from the P- list.
TEST(SettingRows, ListVariantFollowsTheModel) {
    const std::pair<ModelType, const char*> cases[] = {
        {ModelType::Lmr128, "L-Rep"}, {ModelType::Lmr256, "L-Rep"}, {ModelType::NurvLmr, "L-Rep"},
        {ModelType::Pmr128, "P-Rep"}, {ModelType::Pmr256, "P-Rep"}, {ModelType::NurvPmr, "P-Rep"},
    };
    for (const auto& [model, text] : cases) {
        CellRig rig(model, Overlay());
        StoreChannel(rig, 5, 0, 0, 0x20);  // lockout (option byte A b4-5) = 2
        CellCall& call = rig.Call("CT_Mch", "CL_Mch_Lockout", 5);
        ASSERT_TRUE(ServeSettingRow(call, call.ctx.resultLabel)) << ModelName(model);
        EXPECT_EQ(rig.ctx.displayText, text) << ModelName(model);
    }
}

// The rules of Nurv digital channels, for each value and kind of channel.
struct MarkCase {
    // Label name of the Mch cell, resolved by rig.Call.
    const char* label;
    ModelType model;
    // True stores the channel with bit 0 of its signalling flags set.
    bool digital;
    uint16_t optionB;
    // Expected ctx.flags after masking to the conflict and invalid bits; 0 means neither may be
    // set.
    uint8_t flags;
};

class DigitalChannelMarks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(DigitalChannelMarks, FlagsOnlyWhatTheRuleSays) {
    const auto& c = GetParam();
    CellRig rig(c.model, Overlay());
    StoreChannel(rig, 12, c.optionB, c.digital ? 0x01 : 0x00);
    CellCall& call = rig.Call("CT_Mch", c.label, 12);
    ASSERT_TRUE(ServeSettingRow(call, call.ctx.resultLabel));
    // Any other flag bits the rule sets are masked off, so only conflict and invalid are compared.
    EXPECT_EQ(rig.ctx.flags & (kFlagConflict | kFlagInvalid), c.flags);
}

// Moni places a value at bit 7 of option word B, so Moni(5) = 640; the record test reads the field
// back as (optionB >> 7) & 0x0F.
constexpr uint16_t Moni(int v) { return static_cast<uint16_t>(v << 7); }
// Sel places a value at bit 11, so Sel(2) = 4096.
constexpr uint16_t Sel(int v) { return static_cast<uint16_t>(v << 11); }

// On a digital NurvPmr channel, monitor 5 is a conflict; selection 2 and a set call bit (13) or
// PTT bit (14) are invalid; and a clear bit 15 makes channel mute invalid. The same values on an
// analogue channel or a non-Nurv model are not flagged. Each case is named by its index.
INSTANTIATE_TEST_SUITE_P(
    Nurv, DigitalChannelMarks,
    ::testing::Values(
        MarkCase{"CL_Mch_Moni", ModelType::NurvPmr, true, Moni(5), kFlagConflict},
        MarkCase{"CL_Mch_Moni", ModelType::NurvPmr, true, Moni(6), 0},
        MarkCase{"CL_Mch_Moni", ModelType::NurvPmr, true, Moni(7), 0},
        MarkCase{"CL_Mch_Moni", ModelType::NurvPmr, false, Moni(5), 0},
        MarkCase{"CL_Mch_Moni", ModelType::Pmr256, true, Moni(5), 0},  // not a Nurv model
        MarkCase{"CL_Mch_Sel", ModelType::NurvPmr, true, Sel(2), kFlagInvalid},
        MarkCase{"CL_Mch_Sel", ModelType::NurvPmr, true, Sel(1), 0},
        MarkCase{"CL_Mch_Sel", ModelType::NurvPmr, false, Sel(2), 0},
        MarkCase{"CL_Mch_Call", ModelType::NurvPmr, true, 1 << 13, kFlagInvalid},
        MarkCase{"CL_Mch_Call", ModelType::NurvPmr, true, 0, 0},
        MarkCase{"CL_Mch_Ptt", ModelType::NurvPmr, true, 1 << 14, kFlagInvalid},
        MarkCase{"CL_Mch_Ptt", ModelType::NurvPmr, false, 1 << 14, 0},
        MarkCase{"CL_Mch_ChMute", ModelType::NurvPmr, true, 0, kFlagInvalid},
        MarkCase{"CL_Mch_ChMute", ModelType::NurvPmr, true, 1 << 15, 0},
        MarkCase{"CL_Mch_ChMute", ModelType::NurvLmr, false, 0, 0}),
    [](const auto& info) { return std::to_string(info.index); });

// With bit 3 of 0x64 set, a used channel whose form is 0 shows F0 marked invalid. Clearing that
// bit and serving the same cell again through Again() must drop the mark.
TEST(SettingRows, FormZeroIsInvalidOnAUsedChannelWhenTheImageSaysSo) {
    CellRig rig(ModelType::NurvPmr, Overlay());
    StoreChannel(rig, 3, 0, 0x00);
    rig.image.SetByte(0x64, rig.image.GetByte(0x64) | 0x08);
    CellCall& call = rig.Call("CT_Mch", "CL_Mch_Form", 3);
    ASSERT_TRUE(ServeSettingRow(call, call.ctx.resultLabel));
    EXPECT_EQ(rig.ctx.displayText, "F0");
    EXPECT_EQ(rig.ctx.flags & kFlagInvalid, kFlagInvalid);

    rig.image.SetByte(0x64, rig.image.GetByte(0x64) & ~0x08);
    CellCall& again = rig.Again();
    ServeSettingRow(again, again.ctx.resultLabel);
    EXPECT_EQ(rig.ctx.flags & kFlagInvalid, 0);
}

// LMR rows hold no signalling form (it always reads 0), so on a NurvLmr
// radio the form rule would mark every used analogue channel and no image
// with an MSK channel could ever be written.
TEST(SettingRows, FormRuleLeavesLmrRowsAlone) {
    CellRig rig(ModelType::NurvLmr, Overlay());
    StoreChannel(rig, 3, 0, 0x00);
    // Bit 3 of 0x64 is set just as in the NurvPmr case above, so only the LMR row kind keeps the
    // invalid mark off.
    rig.image.SetByte(0x64, rig.image.GetByte(0x64) | 0x08);
    CellCall& call = rig.Call("CT_Mch", "CL_Mch_Form", 3);
    ServeSettingRow(call, call.ctx.resultLabel);
    EXPECT_EQ(rig.ctx.flags & kFlagInvalid, 0);
}

// Signal flags 0x01 make the channel digital, and 0x05 adds bit 2, the digital option. Option byte
// C = 0x08 puts 1 in bits 3-4, which the position cell shows as Pos1 when it is not dashed.
TEST(SettingRows, DashCellsOfAnalogueAndDigitalChannels) {
    struct Case {
        const char* label;
        ModelType model;
        uint8_t signalFlags;
        const char* text;
    };
    const Case cases[] = {
        {"CL_Mch_Pos", ModelType::NurvPmr, 0x01, "----"},  // analogue only, digital channel
        {"CL_Mch_Pos", ModelType::NurvPmr, 0x00, "Pos1"},
        {"CL_Mch_Pos", ModelType::Pmr256, 0x01, "Pos1"},   // the rule is for Nurv models
        {"CL_Mch_Form", ModelType::NurvPmr, 0x01, "----"},
        {"CL_Mch_Form", ModelType::NurvPmr, 0x05, "F0"},   // digital with the digital option
        {"CL_Mch_Msk_Stn", ModelType::NurvPmr, 0x00, "----"},  // digital only, analogue channel
    };
    for (const auto& c : cases) {
        CellRig rig(c.model, Overlay());
        StoreChannel(rig, 20, 0, c.signalFlags, 0, 0x08);  // position (option byte C b3-4) = 1
        CellCall& call = rig.Call("CT_Mch", c.label, 20);
        ASSERT_TRUE(ServeSettingRow(call, call.ctx.resultLabel)) << c.label;
        EXPECT_EQ(rig.ctx.displayText, c.text) << c.label << " " << ModelName(c.model);
        const bool dash = std::string(c.text) == "----";
        // A dashed cell must also set spec flags 0 and 2 together, and a cell showing its value
        // must not have both set.
        EXPECT_EQ(rig.spec.Flag(0) && rig.spec.Flag(2), dash) << c.label;
    }
}

// In free channel mode, SmarTrunk row 2 is dashed as three dashes. Group call row 0 is dashed,
// while row 1 shows the first entry of its list.
TEST(SettingRows, DashCellsByRowModeAndCodeType) {
    CellRig rig(ModelType::Lmr256, Overlay());
    rig.image.SetByte(0x61, rig.image.GetByte(0x61) | 0x04);  // free channel mode
    CellCall& trunk = rig.Call("CT_Null", "CL_Bank_SmarTrunk", 2);
    ASSERT_TRUE(ServeSettingRow(trunk, trunk.ctx.resultLabel));
    EXPECT_EQ(rig.ctx.displayText, "---");

    CellCall& group0 = rig.Call("CT_2T_Code", "CL_2T_Group_Call", 0);
    ASSERT_TRUE(ServeSettingRow(group0, group0.ctx.resultLabel));
    EXPECT_EQ(rig.ctx.displayText, "----");
    CellCall& group1 = rig.Call("CT_2T_Code", "CL_2T_Group_Call", 1);
    ASSERT_TRUE(ServeSettingRow(group1, group1.ctx.resultLabel));
    EXPECT_EQ(rig.ctx.displayText, "G0");

    // Byte 0x18A = 20 is the value the second period cell reads. Code type 0x0F at 0x340 dashes
    // the cell; code type 1 shows 20 as 2.000.
    rig.image.SetByte(0x18A, 20);
    rig.image.SetByte(0x340, 0x0F);
    CellCall& period = rig.Call("CT_Null", "CL_2T_2nd_Period");
    ServeSettingRow(period, period.ctx.resultLabel);
    EXPECT_EQ(rig.ctx.displayText, "----");
    rig.image.SetByte(0x340, 0x01);
    CellCall& typed1 = rig.Again();
    ServeSettingRow(typed1, typed1.ctx.resultLabel);
    EXPECT_EQ(rig.ctx.displayText, "  2.000");

    // Group row 1 shows 4095 with a no-edit note on this image.
    CellCall& fixed = rig.Call("CT_MSK_AdrRange", "CL_Msk_AdrRange_Group", 1);
    ASSERT_TRUE(ServeSettingRow(fixed, fixed.ctx.resultLabel));
    EXPECT_EQ(rig.ctx.displayText, "4095 (No Edit)");
}

// Sync capture turns grey only when bit 3 of 0x68 is set and a painter is attached; without a
// canvas the same bit leaves the own colour. The send-status cell of the analogue NurvPmr channel
// is grey too.
TEST(SettingRows, GreyOnlyWhilePaintingAndOnlyWhenTheRuleHolds) {
    // A real painter on a small surface gives the cells a canvas; only the cases with paint set
    // receive it.
    QImage surface(40, 20, QImage::Format_RGB32);
    QPainter painter(&surface);
    struct Case {
        const char* category;
        const char* label;
        bool paint;
        int address;
        uint8_t bits;
        uint32_t colour;
    };
    const Case cases[] = {
        {"CT_Null", "CL_Comm_Scrm_SyncCapture", true, 0x68, 0x08, kGrey},
        {"CT_Null", "CL_Comm_Scrm_SyncCapture", true, 0x68, 0x00, kColourOwn},
        {"CT_Null", "CL_Comm_Scrm_SyncCapture", false, 0x68, 0x08, kColourOwn},
        {"CT_Mch", "CL_Mch_Msk_SendStatus", true, 0x3000, 0x00, kGrey},  // NurvPmr, analogue channel
    };
    for (const auto& c : cases) {
        CellRig rig(ModelType::NurvPmr, Overlay());
        StoreChannel(rig, 0, 0, 0x00);
        rig.image.SetByte(c.address, c.bits);
        CellCall& call = rig.Call(c.category, c.label, 0);
        if (c.paint) rig.ctx.canvas = &painter;
        ASSERT_TRUE(ServeSettingRow(call, call.ctx.resultLabel)) << c.label;
        EXPECT_EQ(rig.ctx.textColour, c.colour) << c.label;
    }
}

// Committing 12 to the two-tone beep repeat timer writes 0x90. The five-tone receive beep repeat
// timer reads that same byte back as 12.000.
TEST(SettingRows, SharedByteOfTheTwoBeepRepeatTimers) {
    CellRig rig(ModelType::Pmr256, Overlay());
    CellCall& edit = rig.Commit("12");
    rig.spec.label = FindLabelId("CL_2T_BeepRepeatTimer");
    rig.ctx.resultLabel = rig.spec.label;
    ASSERT_TRUE(ServeSettingRow(edit, rig.spec.label));
    EXPECT_EQ(rig.image.GetByte(0x90), 12);
    CellCall& other = rig.Call("CT_Null", "CL_5TRx_BeepRepeatTimer");
    ServeSettingRow(other, other.ctx.resultLabel);
    EXPECT_EQ(rig.ctx.displayText, " 12.000");
}

TEST(SettingRows, OneByteTwoScales) {
    CellRig rig(ModelType::Lmr128, Overlay());
    rig.image.SetByte(0x78, 50);
    CellCall& tenths = rig.Call("CT_Null", "CL_2T_1st_Period");
    ServeSettingRow(tenths, tenths.ctx.resultLabel);
    EXPECT_EQ(rig.ctx.displayText, "  5.000");
    CellCall& hundredths = rig.Call("CT_Null", "CL_5TTx_LongToneTimer");
    ServeSettingRow(hundredths, hundredths.ctx.resultLabel);
    EXPECT_EQ(rig.ctx.displayText, "  0.500");
}

// The shown value is the stored byte plus 11. Stored 1 shows 12, entering 23 stores 12, and 40 is
// clamped to 23, so it also stores 12.
TEST(SettingRows, DtcsDecodeShowsAndStoresWithItsBias) {
    CellRig rig(ModelType::Lmr128, Overlay());
    rig.image.SetByte(0x0B, 1);
    CellCall& paint = rig.Call("CT_Null", "CL_Maker_Dtcs_Decode");
    ServeSettingRow(paint, paint.ctx.resultLabel);
    EXPECT_EQ(rig.ctx.displayText, "12");
    CellCall& edit = rig.Commit("23");
    ServeSettingRow(edit, edit.ctx.resultLabel);
    EXPECT_EQ(rig.image.GetByte(0x0B), 12);
    CellCall& high = rig.Commit("40");  // clamped to the top of 12-23
    ServeSettingRow(high, high.ctx.resultLabel);
    EXPECT_EQ(rig.image.GetByte(0x0B), 12);
}

// On NurvPmr the value is split over bit 0 of 0x61 and bit 3 of 0x65. The pair 1 and 0 shows N1
// from the Nurv list; choosing N2 sets bit 3 of 0x65 and clears bit 0 of 0x61. An Lmr256 rig uses
// the 25-tone list and shows T0 on its default image.
TEST(SettingRows, TenkeySelectFromItsListSetsBothBytes) {
    CellRig rig(ModelType::NurvPmr, Overlay());
    rig.image.SetByte(0x61, rig.image.GetByte(0x61) | 0x01);
    rig.image.SetByte(0x65, 0x00);
    CellCall& paint = rig.Call("CT_Null", "CL_KeyDisp_Tenkey_Select");
    ServeSettingRow(paint, paint.ctx.resultLabel);
    EXPECT_EQ(rig.ctx.displayText, "N1");
    CellCall& pick = rig.Choose(1, 2);
    ASSERT_TRUE(ServeSettingRow(pick, pick.ctx.resultLabel));
    EXPECT_EQ(rig.image.GetByte(0x65) & 0x08, 0x08);
    EXPECT_EQ(rig.image.GetByte(0x61) & 0x01, 0);
    EXPECT_EQ(rig.ctx.displayText, "N2");

    CellRig other(ModelType::Lmr256, Overlay());
    CellCall& plain = other.Call("CT_Null", "CL_KeyDisp_Tenkey_Select");
    ServeSettingRow(plain, plain.ctx.resultLabel);
    EXPECT_EQ(other.ctx.displayText, "T0");
}

// Row 30 holds monitor 5 on a digital channel, which is a conflict, with the low option bits
// 0x0007 set. The first Choose result is discarded. The second is made after the spec names the
// Mch monitor cell of row 30; it must store 6 in the record, keep the low bits, clear the conflict
// and report both the record and other cells changed.
TEST(SettingRows, RecordChoiceFromAMarkedListStoresTheRecordAndRepaintsAll) {
    CellRig rig(ModelType::NurvPmr, Overlay());
    StoreChannel(rig, 30, Moni(5) | 0x0007, 0x01);
    CellCall& pick = rig.Choose(3, 6);
    rig.spec.category = FindCategoryId("CT_Mch");
    rig.spec.label = FindLabelId("CL_Mch_Moni");
    rig.spec.index = 30;
    CellCall& call = rig.Choose(3, 6);
    (void)pick;
    ASSERT_TRUE(ServeSettingRow(call, call.ctx.resultLabel));
    EXPECT_EQ(call.resultFlags & (kChangedOthers | kChangedRecord), kChangedOthers | kChangedRecord);
    ChannelRecord r(&rig.image);
    r.LoadRecord(kind::ChannelNurvPmr, 30);
    EXPECT_EQ((r.optionB >> 7) & 0x0F, 6);
    EXPECT_EQ(r.optionB & 0x0007, 0x0007);  // the other option bits stay
    EXPECT_EQ(rig.ctx.flags & kFlagConflict, 0);  // 6 is allowed on a digital channel
}

// The own-group start of 100 is stored big-endian at 0x3A00-0x3A01, and each case writes its value
// big-endian and expects four zero-padded digits. Killer 200 and status base 100 are flagged
// invalid against this plan; 50 and 99 are not. The ID group cases put row 3 at 0x3A24 + 27, and
// its 150 passes where row 0's 150 does not.
TEST(SettingRows, MskAddressesAgainstThePlan) {
    CellRig rig(ModelType::NurvPmr, Overlay());
    rig.image.SetByte(0x3A00, 0);
    rig.image.SetByte(0x3A01, 100);  // own-group start 100
    struct Case {
        const char* category;
        const char* label;
        int index;
        int address;  // BE pair the value is put in
        int value;
        uint8_t flags;
    };
    const Case cases[] = {
        {"CT_Null", "CL_Msk_AdrRange_Killer", 0, 0x3A04, 200, kFlagInvalid},
        {"CT_Null", "CL_Msk_AdrRange_Killer", 0, 0x3A04, 50, 0},
        {"CT_Null", "CL_Msk_Cfg_Status_FixBaseId", 0, 0x3B04, 100, kFlagInvalid},
        {"CT_Null", "CL_Msk_Cfg_Gps_FixBaseId", 0, 0x3B06, 99, 0},
        {"CT_MSK_IdGroup", "CL_Msk_IdGroup_Adr", 0, 0x3A24, 150, kFlagInvalid},
        {"CT_MSK_IdGroup", "CL_Msk_IdGroup_Adr", 3, 0x3A24 + 27, 150, 0},
    };
    for (const auto& c : cases) {
        rig.image.SetByte(c.address, static_cast<uint8_t>(c.value >> 8));
        rig.image.SetByte(c.address + 1, static_cast<uint8_t>(c.value));
        CellCall& call = rig.Call(c.category, c.label, c.index);
        ASSERT_TRUE(ServeSettingRow(call, call.ctx.resultLabel)) << c.label;
        EXPECT_EQ(rig.ctx.flags & (kFlagInvalid | kFlagConflict), c.flags) << c.label << " " << c.value;
        char text[8];
        std::snprintf(text, sizeof text, "%04d", c.value);
        EXPECT_EQ(rig.ctx.displayText, text);
        if (std::string(c.category) == "CT_MSK_IdGroup") {
            EXPECT_EQ(rig.ctx.digitHint, kMarkLeftEdge);
        }
    }

    // A new own-group start moves the plan and asks for a repaint of everything.
    CellCall& group = rig.Call("CT_MSK_AdrRange", "CL_Msk_AdrRange_Group", 0);
    // Committing the text 300 to the group start must store 0x01 0x2C big-endian at 0x3A00 and
    // mark other cells changed, since every address checked above is judged against that start.
    rig.Interactive();
    rig.ctx.commitMode = kCommitText;
    rig.ctx.inputText = "300";
    ASSERT_TRUE(ServeSettingRow(group, group.ctx.resultLabel));
    EXPECT_EQ((rig.image.GetByte(0x3A00) << 8) | rig.image.GetByte(0x3A01), 300);
    EXPECT_TRUE(group.resultFlags & kChangedOthers);
}

// Row 0 of the two-tone transmit kind holds the first tone. 1000.0 Hz shows with one decimal.
// Entering 1500.5 stores a value within 0.05 of 1500.0 and marks the record changed. Entering 9999
// is limited to a value between 3290 and 3310.
TEST(SettingRows, TwoToneTransmitFrequencyWorksInTenthsOfAHertz) {
    CellRig rig(ModelType::Pmr256, Overlay());
    ChannelRecord tone(&rig.image);
    tone.LoadRecord(kind::TwoToneTx, 0);
    tone.toneFrequency = 1000.0;
    tone.StoreRecord(0, 0);
    CellCall& paint = rig.Call("CT_Null", "CL_2T_1st_Freq");
    ASSERT_TRUE(ServeSettingRow(paint, paint.ctx.resultLabel));
    EXPECT_EQ(rig.ctx.displayText, "1000.0");

    CellCall& edit = rig.Commit("1500.5");
    ASSERT_TRUE(ServeSettingRow(edit, edit.ctx.resultLabel));
    tone.LoadRecord(kind::TwoToneTx, 0);
    // The period the radio keeps puts 1500.5 Hz on 1500.0 Hz.
    EXPECT_NEAR(tone.toneFrequency, 1500.0, 0.05);
    EXPECT_TRUE(edit.resultFlags & kChangedRecord);

    // Out of range is limited to the top of the cell.
    CellCall& high = rig.Commit("9999");
    ServeSettingRow(high, high.ctx.resultLabel);
    tone.LoadRecord(kind::TwoToneTx, 0);
    EXPECT_LT(tone.toneFrequency, 3310.0);
    EXPECT_GT(tone.toneFrequency, 3290.0);

    // The second tone exists only for code type 1; row 1 of kind 13 is its record.
    rig.image.SetByte(0x340, 0x01);
    tone.LoadRecord(kind::TwoToneTx, 1);
    tone.toneFrequency = 800.0;
    tone.StoreRecord(0, 1);
    CellCall& second = rig.Call("CT_Null", "CL_2T_2nd_Freq");
    ASSERT_TRUE(ServeSettingRow(second, second.ctx.resultLabel));
    EXPECT_EQ(rig.ctx.displayText, "800.0");
}

// Byte 0x3A0A = 255 shows 2.55 in hundredths, and one Space step past the top wraps it to 1
// (0.01). The notone timer of row 2 is at 0x193 + 2 = 0x195, where 4 shows 0.040 and BackSpace
// steps down by 2 to 2.
TEST(SettingRows, DecimalTimingCellsCycleWithinTheirRange) {
    CellRig rig(ModelType::NurvPmr, Overlay());
    rig.image.SetByte(0x3A0A, 255);
    CellCall& paint = rig.Call("CT_MSK_TimingErr", "CL_Msk_TimingErr_TAC");
    ServeSettingRow(paint, paint.ctx.resultLabel);
    EXPECT_EQ(rig.ctx.displayText, "  2.55");
    CellCall& up = rig.Key(kKeySpace);  // past 2.55 wraps to 0.01
    ServeSettingRow(up, up.ctx.resultLabel);
    EXPECT_EQ(rig.image.GetByte(0x3A0A), 1);
    EXPECT_EQ(rig.ctx.displayText, "  0.01");

    rig.image.SetByte(0x193 + 2, 4);
    CellCall& notone = rig.Call("CT_UserTone", "CL_UTone_NotoneTimer", 2);
    ServeSettingRow(notone, notone.ctx.resultLabel);
    EXPECT_EQ(rig.ctx.displayText, "  0.040");
    CellCall& down = rig.Key(kKeyBackSpace);  // step 2: 0.04 -> 0.02
    ServeSettingRow(down, down.ctx.resultLabel);
    EXPECT_EQ(rig.image.GetByte(0x195), 2);
}

// The nine tone periods fill 0x18A-0x192, and row 8 at 0x192 shows 100 as 0.100. Rows 9, 14, -1
// and 100000 must be served with empty text, and even a Space key on them must leave 0x193 at 7.
TEST(SettingRows, RowsPastTheirAreaShowNothingAndTouchNothing) {
    CellRig rig(ModelType::Pmr256, Overlay());
    rig.image.SetByte(0x18A + 8, 100);
    rig.image.SetByte(0x193, 7);  // the byte after the nine tone periods
    CellCall& last = rig.Call("CT_UserTone", "CL_UTone_TonePeriod", 8);
    ServeSettingRow(last, last.ctx.resultLabel);
    EXPECT_EQ(rig.ctx.displayText, "  0.100");
    for (int index : {9, 14, -1, 100000}) {
        CellCall& past = rig.Call("CT_Null", "CL_UTone_TonePeriod", index);
        rig.Interactive();
        rig.ctx.key = kKeySpace;
        ASSERT_TRUE(ServeSettingRow(past, past.ctx.resultLabel)) << index;
        EXPECT_EQ(rig.ctx.displayText, "") << index;
        EXPECT_EQ(rig.image.GetByte(0x193), 7) << index;
    }
}

// Row 23 of the status messages is the one held at 0x3AEC + 22. Painting it with Space pressed
// must give the colour 32896, return no result and leave that byte as it was.
TEST(SettingRows, TheRadiosOwnStatusRowIsShownInOliveAndIgnoresKeys) {
    QImage surface(40, 20, QImage::Format_RGB32);
    QPainter painter(&surface);
    CellRig rig(ModelType::NurvPmr, Overlay());
    const uint8_t before = rig.image.GetByte(0x3AEC + 22);
    CellCall& key = rig.Call("CT_MSK_Msg_Status", "CL_Msk_Msg_Status_Horn", 23);
    rig.Interactive();
    rig.ctx.key = kKeySpace;
    rig.ctx.canvas = &painter;
    ASSERT_TRUE(ServeSettingRow(key, key.ctx.resultLabel));
    EXPECT_EQ(rig.ctx.textColour, 32896u);
    EXPECT_EQ(key.result, kResultNone);
    EXPECT_EQ(rig.image.GetByte(0x3AEC + 22), before);
}

// ServeSettingRow returns false for labels with no setting row and for kLabelNone, which leaves
// them to the dispatcher.
TEST(SettingRows, LabelsWithoutARowAreLeftToTheDispatcher) {
    CellRig rig(ModelType::Lmr256, Overlay());
    for (const char* label : {"CL_Menu_File_Open", "CL_Check_Mch", "CL_Mch_No", "CL_Scrm_Type", "CL_Mch_Scrm_Code"}) {
        CellCall& call = rig.Call("CT_Mch", label, 0);
        EXPECT_FALSE(ServeSettingRow(call, call.ctx.resultLabel)) << label;
    }
    CellCall& none = rig.Call(0, kLabelNone, 0);
    EXPECT_FALSE(ServeSettingRow(none, kLabelNone));
}

// Every row on every model, painted and stepped: a defined result and no
// stop. The overlay offers every list the table names.
TEST(SettingRows, EveryRowOnEveryModelGivesADefinedResult) {
    // Built once and shared by the rig of every model.
    const auto overlay = OverlayWithEveryList();
    for (int m = 0; m < kModelCount; ++m) {
        CellRig rig(ModelFromInt(m), overlay);
        for (const auto& row : LabelRows()) {
            const int category = CategoryOfRow(row);
            for (int index : {0, 1, 23}) {
                for (int key : {kKeyNone, kKeySpace}) {
                    CellCall& c = rig.Call(category, row.label, index);
                    if (key) {
                        rig.Interactive();
                        rig.ctx.key = key;
                    }
                    const bool served = ServeSettingRow(c, row.label);
                    // Only codecs ordered before Codec::Frequency must claim their label, and the
                    // scrambler code row is exempt, as in the label walk. Every codec, served or
                    // not, must still end with no result, an editor or a dialog.
                    if (row.codec < Codec::Frequency && row.field != RecField::ScramblerCode) {
                        EXPECT_TRUE(served) << LabelName(row.label) << " on " << ModelName(rig.model);
                    }
                    EXPECT_TRUE(c.result == kResultNone || c.result == kResultEditor || c.result == kResultDialog);
                }
            }
        }
    }
}

}  // namespace
