// ktr3300-cli diff, run as the built program on a small overlay of its own
// and on files made from the shipped initial images.
#include "radio/ChannelRecord.h"
#include "radio/CloneFileRules.h"
#include "support/RecordTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds a small overlay whose tree has a "Radio" node opening a one-cell sheet with the Contrast
// cell, and a "Channels" node opening a looping sheet that shows the channel number and name per
// row. Each diff line reads tree node, cell label, old value and new value, separated by tabs.
std::string DiffOverlay(const TempDir& dir) {
    const std::string path = dir.File("diff.ovl");
    WriteFileBytes(path,
                   "#GI_Sys_AppTitle\nTest\n"
                   "#GI_App_InitialFile\nKTR3300_Lmr128.dat\nKTR3300_Lmr256.dat\nKTR3300_Pmr128.dat\n"
                   "KTR3300_Pmr256.dat\nKTR3300_NurvLmr.dat\nKTR3300_NurvPmr.dat\n"
                   "#GI_AppInd_Model\nL128\nL256\nP128\nP256\nNL\nNP\n"
                   "#CellModel_Basic\n<-(Color=clWindow)\n"
                   "#GI_Tree_Main_BasicCell\n{($Basic)(%CT_Null.CL_Null)}\n"
                   "#GI_Tree_Main_Body\n+Radio{(%CallSheet:GI_Sheet_S)}\n"
                   " +Channels{(%CallSheet:[St_ChBank]GI_Sheet_M,Bank 256,17,0)}\n"
                   "#GI_Sheet_S_Style\n(FixedCols=1)\n"
                   "#GI_Sheet_S_BasicCell\n{($Basic)}\n"
                   "#GI_Sheet_S_Cells\nContrast|{(%CT_Null.CL_KeyDisp_Contrast)}88\n"
                   "#GI_Sheet_M_Style\n(FixedCols=1)(FixedRows=1)\n"
                   "#GI_Sheet_M_BasicCell\n{($Basic)}\n"
                   "#GI_Sheet_M_Cells\nNo.|Name\tand tab\n"
                   ":(LoopFrom)\n"
                   "{(%CT_Mch.CL_Mch_No[@ch0])}n|{(%CT_Mch.CL_Mch_Text[@ch0])}WWWW\n"
                   ":(LoopTo)\n"
                   "#\n#End_Of_Ovl\n");
    return path;
}

// Makes a clone file of model m from its shipped initial image with byte 0x53 set to contrast.
// When namedRow is 0 or more, that row also becomes a channel named "NEW"; pass -1 to leave every
// channel as shipped.
void Save(const std::string& path, ModelType m, int contrast, int namedRow) {
    EepromImage image = ShippedInitialImage(m);
    image.SetByte(0x53, static_cast<uint8_t>(contrast));
    if (namedRow >= 0) {
        ChannelRecord rec(&image);
        rec.LoadRecord(ChannelKindOf(m), namedRow);
        MakeChannel(rec, 145000000, "NEW");
        rec.StoreRecord(0, namedRow);
    }
    // A failed ASSERT here returns only from Save, so the calling test goes on with a file that
    // may be missing.
    ASSERT_EQ(SaveCloneDataFile(path, image, m, false), FileError::None);
}

TEST(DiffCommand, PrintsEachChangedSettingAndExitsByTheResult) {
    TempDir dir;
    const std::string overlay = DiffOverlay(dir);
    const std::string a = dir.File("a.dat"), b = dir.File("b.dat"), c = dir.File("c.dat");
    Save(a, ModelType::Lmr256, 10, -1);
    // Row 200 counts from zero and appears in the diff as channel 201; the shipped name there is
    // empty, so the old-value column is blank.
    Save(b, ModelType::Lmr256, 12, 200);
    Save(c, ModelType::Pmr256, 10, -1);

    // Exit 0 with no output means the files are equal; exit 1 means at least one setting differs.
    const CommandResult same = RunCli({"--overlay", overlay, "diff", a, a});
    EXPECT_EQ(same.exitCode, 0) << same.err;
    EXPECT_EQ(same.out, "");

    const CommandResult differ = RunCli({"--overlay", overlay, "diff", a, b});
    EXPECT_EQ(differ.exitCode, 1) << differ.err;
    EXPECT_EQ(differ.out, "Radio\tContrast\t10\t12\n"
                          "Channels\tName and tab of channel 201\t\tNEW\n");

    // Files of different models are not compared; the error names each model by its
    // GI_AppInd_Model code.
    const CommandResult models = RunCli({"--overlay", overlay, "diff", a, c});
    EXPECT_EQ(models.exitCode, 1);
    EXPECT_NE(models.err.find("different models (L256 and P256)"), std::string::npos) << models.err;

    // Usage errors must exit with 64, and an unreadable file with a status from 21 to 29.
    struct Case {
        std::vector<std::string> args;
        int low, high;
    } cases[] = {
        {{"diff", a}, 64, 64},
        {{"diff", a, b, c}, 64, 64},
        {{"diff", "--x", a}, 64, 64},
        {{"diff", a, dir.File("none.dat")}, 21, 29},
        {{"diff", dir.File("none.dat"), a}, 21, 29},
    };
    // The program's own overlay: it holds the file error messages.
    for (const Case& k : cases) {
        const CommandResult r = RunCli(k.args);
        // The last argument labels each failure, since it is the one that differs between most
        // cases.
        EXPECT_GE(r.exitCode, k.low) << k.args.back();
        EXPECT_LE(r.exitCode, k.high) << k.args.back();
    }
}

}  // namespace
