// Images compared by setting: the sheets of the tree laid out on a small
// overlay of the test's own, each bound cell served for both images.
#include "shell/ImageCompare.h"

#include "definitions/NameTables.h"
#include "radio/ChannelRecord.h"
#include "radio/EepromImage.h"
#include "support/LineStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The common cell model lines are followed by the test's own tree: a Radio sheet with two settings
// rows, a Maker only node carrying Flag0, the memory branch templates whose %d and %s are filled
// in per model and bank, and an M_Lmr sheet that loops one row per channel.
std::vector<std::string> CompareOverlay() {
    std::vector<std::string> lines = CommonCellModelLines();
    const std::vector<std::string> own = {
        "#GI_Tree_Main_BasicCell", "{($Basic)(%CT_Null.CL_Null)}",
        "#GI_Tree_Main_Body",
        "+Radio {(%CallSheet:GI_Sheet_S)}",
        " +Memory{(%CallSheet:GI_Sheet_Mch_Top)}",
        " +Maker only{(Flag0=1)(%CallSheet:GI_Sheet_Maker)}",
        "#GI_Tree_Branch_Mch_BankOperation", "+Banks{(%%CallSheet:B%d,%d)}",
        "#GI_Tree_Branch_Mch_Bank", "+Bank %d{(%%CallSheet:[St_ChBank]M_%s,Bank %d,%d,%d)}",
        "#GI_Tree_Branch_Mch_Free", "+All{(%%CallSheet:[St_ChBank]M_%s,Bank %d,%d,0)}",
        "#GI_Sheet_S_Style", "(FixedCols=1)(FixedRows=1)",
        "#GI_Sheet_S_BasicCell", "{($Basic)}",
        "#GI_Sheet_S_Cells",
        "Setting|Value",
        "Contrast|{(%CT_Null.CL_KeyDisp_Contrast)}88",
        "Used|{(%CT_Null.CL_Bank_UsedTotal)}888",
        "#GI_Sheet_Maker_Style", "(FixedRows=1)",
        "#GI_Sheet_Maker_BasicCell", "{($Basic)}",
        "#GI_Sheet_Maker_Cells",
        "Value",
        "{(%CT_Null.CL_KeyDisp_Contrast)}88",
        "#M_Lmr_Style", "(FixedCols=1)(FixedRows=1)",
        "#M_Lmr_BasicCell", "{($Basic)}",
        "#M_Lmr_Cells",
        "No.|RX freq",
        ":(LoopFrom)",
        "{(%CT_Mch.CL_Mch_No[@ch0])}n|{(%CT_Mch.CL_Mch_Freq_R[@ch0])}000.00000",
        ":(LoopTo)",
    };
    // The test's lines go after the common lines.
    lines.insert(lines.end(), own.begin(), own.end());
    return lines;
}

// Two images that start byte for byte equal; each test changes only the after image, so every
// difference comes from that change.
class ImageCompareTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fill is 0xFF, then the bytes the sheets read are set. Byte 0x53 is what the Contrast
        // cell shows: the expected lists read 16 from it.
        before.Resize(0x4001);
        before.Fill(0xFF);
        before.SetByte(0x61, 0x00);  // bank mode
        before.SetByte(0x53, 16);
        // Every one of the 128 channels is cleared first, so only channel 3 is in use, at 145 MHz.
        // The Used cell therefore starts at 1.
        for (int ch = 0; ch < 128; ++ch) SetChannel(before, ch, false, 0);
        SetChannel(before, 3, true, 145000000);
        // Copied only after all setup, so the two images are equal.
        after.Assign(before);
    }
    // Load, change, then store, so every field of the record other than used and the two
    // frequencies stays as it was in the image.
    static void SetChannel(EepromImage& image, int ch, bool used, int hz) {
        ChannelRecord rec(&image);
        rec.LoadRecord(ChannelKindOf(ModelType::Lmr128), ch);
        rec.used = used;
        rec.rxFrequency = hz;
        rec.txFrequency = hz;
        rec.StoreRecord(ChannelKindOf(ModelType::Lmr128), ch);
    }
    // Each difference is flattened to caption|cell|old|new, so that a whole result can be compared
    // in one EXPECT_EQ; maker is passed on to CompareImages.
    std::vector<std::string> Lines(bool maker = false) {
        std::vector<std::string> out;
        for (const CellDifference& d : CompareImages(store.Store(), ModelType::Lmr128, before, after, maker))
            out.push_back(d.sheetCaption + "|" + d.cell + "|" + d.oldText + "|" + d.newText);
        return out;
    }

    LineStore store{CompareOverlay(), true};
    EepromImage before;
    EepromImage after;
};

TEST_F(ImageCompareTest, EqualImagesHaveNoDifference) { EXPECT_TRUE(Lines().empty()); }

// Channel index 3 is shown as channel 4 on Bank 0. Adding index 20 raises Used from 1 to 2, and
// that channel appears on Bank 1 as channel 21 with empty old text, because it was unused before.
TEST_F(ImageCompareTest, ListsExactlyTheChangedSettingsByTheirHeadings) {
    after.SetByte(0x53, 5);
    SetChannel(after, 3, true, 146520000);
    SetChannel(after, 20, true, 446006250);
    const std::vector<std::string> expected = {
        "Radio|Contrast|16|5",
        "Radio|Used|1|2",
        "Bank 0|RX freq of channel 4|145.00000|146.52000",
        "Bank 1|RX freq of channel 21||446.00625",
    };
    EXPECT_EQ(Lines(), expected);
}

// The maker sheet binds the same contrast cell, so in maker mode the one change is listed twice,
// once under each sheet's caption.
TEST_F(ImageCompareTest, MakerSheetsCountOnlyInMakerMode) {
    after.SetByte(0x53, 5);
    EXPECT_EQ(Lines(false), std::vector<std::string>{"Radio|Contrast|16|5"});
    EXPECT_EQ(Lines(true), (std::vector<std::string>{"Radio|Contrast|16|5", "Maker only|Value|16|5"}));
}

TEST_F(ImageCompareTest, SheetsOfEitherImagesBankModeAreWalked) {
    // Bank-free memory in the new image: its one all-channels sheet joins the bank sheets of the old.
    after.SetByte(0x61, 0x04);
    // The sheet list is taken from the after image alone, and it ends with the All sheet.
    const std::vector<TreeSheet> sheets = TreeSheets(store.Store(), ModelType::Lmr128, after, false);
    ASSERT_FALSE(sheets.empty());
    EXPECT_EQ(sheets.back().caption, "All");
    SetChannel(after, 20, true, 446006250);
    bool inAll = false, inBank = false;
    // Channel index 20 must be reported under the after image's All sheet and under the before
    // image's Bank 1, with the same text, label and zero-based index both times.
    for (const CellDifference& d : CompareImages(store.Store(), ModelType::Lmr128, before, after)) {
        if (d.cell != "RX freq of channel 21") continue;
        inAll |= d.sheetCaption == "All";
        inBank |= d.sheetCaption == "Bank 1";
        EXPECT_EQ(d.newText, "446.00625");
        EXPECT_EQ(d.label, LabelId("CL_Mch_Freq_R"));
        EXPECT_EQ(d.index, 20);
    }
    EXPECT_TRUE(inAll);
    EXPECT_TRUE(inBank);
}

}  // namespace
