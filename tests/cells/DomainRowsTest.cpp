// Domain label rows served through ServeSettingRow: the value reaches its
// place in the image and the row's flags and shell events come back.
#include "cells/CellRig.h"
#include "cells/CellTestSupport.h"
#include "cells/SettingRows.h"
#include "definitions/NameTables.h"

#include <gtest/gtest.h>

namespace {

// Names for the repeater list (255 shows "Repeater"), the second repeater list and the two-tone
// code type, read by the rows under test.
std::vector<std::string> Overlay() {
    return {
        "#GI_Sheet_Sel_Mch_Msk_Rpt_1st_Pmr_Cells",
        "{(%Flex0[0])}Off|{(%Flex0[255])}Repeater",
        "{(%Flex0[5])}Code...",
        "#",
        "#GI_Sheet_Sel_Mch_Msk_Rpt_2nd_Cells",
        "{(%Flex1[5])}5|{(%Flex1[40])}40",
        "#",
        "#GI_Sheet_Sel_2T_Code_Type_Cells",
        "{(%Flex0[0])}Single|{(%Flex0[1])}Double",
        "#",
    };
}

// Each test works on a fresh Pmr256 rig built from Overlay.
class DomainRows : public testing::Test {
protected:
    RefusalCatcher refusals_;
    CellRig rig_{ModelType::Pmr256, Overlay()};

    // Opens the row's call, makes it interactive with a text commit and serves it. The returned
    // call is owned by the rig.
    CellCall& Commit(const char* category, const char* label, int index, const std::string& text) {
        CellCall& call = rig_.Call(category, label, index);
        rig_.Interactive();
        rig_.ctx.commitMode = kCommitText;
        rig_.ctx.inputText = text;
        EXPECT_TRUE(ServeSettingRow(call, FindLabelId(label)));
        return call;
    }
    // Serves the row without making it interactive and returns the rendered text.
    std::string Show(const char* category, const char* label, int index) {
        CellCall& call = rig_.Call(category, label, index);
        EXPECT_TRUE(ServeSettingRow(call, FindLabelId(label)));
        return rig_.ctx.displayText;
    }
};

TEST_F(DomainRows, NamesInTheImageAndInHalvesOfARecordName) {
    Commit("CT_Null", "CL_KeyDisp_OpeningText", 0, "WELCOME");
    // The opening text is 32 bytes at 0x1BA0, padded with spaces after "WELCOME".
    std::string opening(32, ' ');
    rig_.image.ReadBlock(0x1BA0, reinterpret_cast<uint8_t*>(opening.data()), 32);
    EXPECT_EQ(opening, "WELCOME" + std::string(25, ' '));

    // A status message keeps its receive text in characters 1-16 and its
    // transmit text in 17-32.
    Commit("CT_MSK_Msg_Status", "CL_Msk_Msg_Status_Text_Rx", 3, "RX TEXT");
    Commit("CT_MSK_Msg_Status", "CL_Msk_Msg_Status_Text_Tx", 3, "TX TEXT");
    EXPECT_EQ(Show("CT_MSK_Msg_Status", "CL_Msk_Msg_Status_Text_Rx", 3), "RX TEXT");
    EXPECT_EQ(Show("CT_MSK_Msg_Status", "CL_Msk_Msg_Status_Text_Tx", 3), "TX TEXT");
    // Message 3's transmit text is read from 0x3840 + 16 * 3 = 0x3870, 16 bytes, space-padded.
    std::string tx(16, ' ');
    rig_.image.ReadBlock(0x3840 + 16 * 3, reinterpret_cast<uint8_t*>(tx.data()), 16);
    EXPECT_EQ(tx, "TX TEXT         ");
}

TEST_F(DomainRows, SevenNumberSetOfADigitalChannelKeepsItsTopBit) {
    // A digital channel: the MSK receive code set uses b0-b6, number 1 in b6.
    CellCall& setup = rig_.Call("CT_Mch", "CL_Mch_Msk_RxCNo", 7);
    setup.record.used = true;
    setup.record.rxFrequency = setup.record.txFrequency = 446006250;
    setup.record.signalFlags = 0x01;
    setup.record.rxCodeSetPmr = 0x80;
    setup.record.StoreRecord(0, 7);

    // "1,7" sets b6 for number 1 and b0 for number 7, while the preset top bit 0x80 survives. The
    // seven positions show with '_' for absent numbers.
    Commit("CT_Mch", "CL_Mch_Msk_RxCNo", 7, "1,7");
    CellCall& check = rig_.Call("CT_Mch", "CL_Mch_Msk_RxCNo", 7);
    EXPECT_EQ(check.record.rxCodeSetPmr, 0x80 | 0x40 | 0x01);
    EXPECT_EQ(Show("CT_Mch", "CL_Mch_Msk_RxCNo", 7), "1_____7\n");
}

TEST_F(DomainRows, TheRepeaterValue255IsAFlagBesideTheCode) {
    CellCall& setup = rig_.Call("CT_Mch", "CL_Mch_Msk_Rpt", 2);
    setup.record.used = true;
    setup.record.rxFrequency = setup.record.txFrequency = 446006250;
    setup.record.signalFlags = 0x01;
    setup.record.repeaterCode = 12;
    setup.record.StoreRecord(0, 2);
    EXPECT_EQ(Show("CT_Mch", "CL_Mch_Msk_Rpt", 2), "12");

    CellCall& choose = rig_.Call("CT_Mch", "CL_Mch_Msk_Rpt", 2);
    rig_.Interactive();
    // A list choice is simulated through a linked context whose definition carries the chosen
    // index 255.
    CellSpec chosen;
    chosen.label = 1;
    chosen.index = 255;
    CellContext link;
    link.definition = &chosen;
    rig_.ctx.link = &link;
    rig_.ctx.commitMode = kCommitChoice;
    EXPECT_TRUE(ServeSettingRow(choose, FindLabelId("CL_Mch_Msk_Rpt")));
    CellCall& check = rig_.Call("CT_Mch", "CL_Mch_Msk_Rpt", 2);
    // Choosing 255 sets flag 0x04 and leaves repeater code 12 in place. Typing a code later clears
    // the flag and stores 40.
    EXPECT_EQ(check.record.signalFlags & 0x04, 0x04);
    EXPECT_EQ(check.record.repeaterCode, 12);
    EXPECT_EQ(Show("CT_Mch", "CL_Mch_Msk_Rpt", 2), "Repeater");

    Commit("CT_Mch", "CL_Mch_Msk_Rpt", 2, "40");
    CellCall& back = rig_.Call("CT_Mch", "CL_Mch_Msk_Rpt", 2);
    EXPECT_EQ(back.record.signalFlags & 0x04, 0);
    EXPECT_EQ(back.record.repeaterCode, 40);
}

// Space on the two-tone code type reports kChangedOthers. A frequency commit reports
// kChangedRecord only.
TEST_F(DomainRows, ChangesReportTheirFlagsAndShellEvents) {
    CellCall& type = rig_.Call("CT_Null", "CL_2T_Code_Type", 0);
    rig_.Interactive();
    rig_.ctx.key = kKeySpace;
    EXPECT_TRUE(ServeSettingRow(type, FindLabelId("CL_2T_Code_Type")));
    EXPECT_TRUE(type.resultFlags & kChangedOthers);

    CellCall& freq = Commit("CT_Mch", "CL_Mch_Freq_R", 9, "446.00625");
    EXPECT_TRUE(freq.resultFlags & kChangedRecord);
    EXPECT_FALSE(freq.resultFlags & kChangedOthers);

    CellCall& attr = rig_.Call("CT_Mch", "CL_Mch_CH_Atr", 9);
    rig_.Interactive();
    CellSpec chosen;
    chosen.label = 1;
    chosen.index = 1;
    CellContext link;
    link.definition = &chosen;
    rig_.ctx.link = &link;
    rig_.ctx.commitMode = kCommitChoice;
    // Choosing an attribute reports kChangedAttribute and asks the shell to refresh bank views.
    // Byte 0x49 ends up holding the served channel index 9.
    EXPECT_TRUE(ServeSettingRow(attr, FindLabelId("CL_Mch_CH_Atr")));
    EXPECT_TRUE(attr.resultFlags & kChangedAttribute);
    EXPECT_TRUE(attr.shellEvents & kShellRefreshBankViews);
    EXPECT_EQ(rig_.image.GetByte(0x49), 9);
}

TEST_F(DomainRows, RefusedEntriesLeaveTheImageAlone) {
    // Three refused entries on different rows must each leave one message and not a single changed
    // byte.
    const std::vector<uint8_t> before(rig_.image.Data(), rig_.image.Data() + 0x4000);
    Commit("CT_Mch", "CL_Mch_Freq_R", 4, "145.503");
    Commit("CT_Null", "CL_Maker_IfFreq", 0, "21.71");
    Commit("CT_Null", "CL_5TTx_SpTone_Group", 0, "F");
    EXPECT_EQ(std::vector<uint8_t>(rig_.image.Data(), rig_.image.Data() + 0x4000), before);
    EXPECT_EQ(refusals_.messages.size(), 3u);
}

}  // namespace
