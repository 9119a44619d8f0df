// ktr3300-cli get and set, run as the built program on the shipped initial
// images and on files made from them.
#include "radio/ChannelRecord.h"
#include "radio/CloneFileRules.h"
#include "support/RecordTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Listed in model order: the loops below use one index both to pick the file and as the ModelType
// value, and the saved-model check in the set test holds only if the two agree. Entries 0 and 2
// are the 128-channel files.
const char* const kShipped[] = {"KTR3300_Lmr128.dat", "KTR3300_Lmr256.dat", "KTR3300_Pmr128.dat",
                                "KTR3300_Pmr256.dat", "KTR3300_NurvLmr.dat", "KTR3300_NurvPmr.dat"};

// A copy of model m's initial image with channels in use, saved to path.
void SaveWithChannels(const std::string& path, ModelType m, std::initializer_list<int> rows, bool bankMode = true) {
    // The shipped image holds no channels (the first get test reads a used total of 0), so the
    // listed rows are the only channels in the saved file.
    EepromImage image = ShippedInitialImage(m);
    for (int row : rows) {
        // Each row is loaded for the model's channel kind, filled by MakeChannel and stored back
        // at the same row; row 17, for example, gets 145000000 + 12500 * 17 = 145212500 Hz and the
        // name CH17.
        ChannelRecord rec(&image);
        rec.LoadRecord(ChannelKindOf(m), row);
        MakeChannel(rec, 145000000 + 12500 * row, "CH" + std::to_string(row));
        rec.StoreRecord(0, row);
    }
    // Bit 0x04 of byte 0x61 is the bank-free switch: it is cleared for bank mode and set for free
    // numbering, and the byte's other bits are kept.
    const uint8_t b = image.GetByte(0x61);
    image.SetByte(0x61, bankMode ? (b & ~0x04) : (b | 0x04));
    ASSERT_EQ(SaveCloneDataFile(path, image, m, false), FileError::None);
}

// None of the six shipped images holds a channel. The used total is therefore 0, and the count
// left for CT_Null index 0 equals the channel count: 128 for the two 128-channel files and 256 for
// the others.
TEST(GetCommand, CountsAndNumbersOnEveryShippedImage) {
    for (int m = 0; m < 6; ++m) {
        SCOPED_TRACE(kShipped[m]);
        const bool is128 = m == 0 || m == 2;
        const CommandResult r =
            RunCli({"get", BuiltDataPath(kShipped[m]), "CL_Bank_UsedTotal", "CT_Null.CL_Bank_UsedLeft[0]"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // Each cell comes back on its own line, in the order asked, as label, tab, shown text, tab
        // and '-'.
        EXPECT_EQ(r.out, std::string("CL_Bank_UsedTotal\t0\t-\n") + "CT_Null.CL_Bank_UsedLeft[0]\t" +
                             (is128 ? "128" : "256") + "\t-\n");
    }
}

TEST(GetCommand, ChannelCellsFollowTheFilesBankMode) {
    TempDir dir;
    const std::string bank = dir.File("bank.dat");
    const std::string free = dir.File("free.dat");
    // The same four rows go into two files that differ only in the mode bit, so any difference in
    // the output comes from the mode.
    SaveWithChannels(bank, ModelType::Pmr256, {0, 17, 18, 255}, true);
    SaveWithChannels(free, ModelType::Pmr256, {0, 17, 18, 255}, false);
    CommandResult r = RunCli({"get", bank, "CT_Mch.CL_Mch_No[17]", "CL_Bank_UsedQty[1]", "CL_Bank_UsedTotal",
                              "CT_Mch.CL_Mch_No[16]"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Banks hold 16 rows. Row 16 is the first of bank 1 and row 17 its second, shown as '1- 1' and
    // '1- 2'. Bank 1 holds rows 17 and 18, hence 2, and all four rows count in the total.
    EXPECT_EQ(r.out, "CT_Mch.CL_Mch_No[17]\t1- 2\t-\n"
                     "CL_Bank_UsedQty[1]\t2\t-\n"
                     "CL_Bank_UsedTotal\t4\t-\n"
                     "CT_Mch.CL_Mch_No[16]\t1- 1\t-\n");  // an empty channel still shows its number
    r = RunCli({"get", free, "CT_Mch.CL_Mch_No[17]", "CL_Bank_UsedQty[1]"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Without banks the number is the row plus one (row 17 shows 18), and a bank count is shown as
    // ---.
    EXPECT_EQ(r.out, "CT_Mch.CL_Mch_No[17]\t18\t-\nCL_Bank_UsedQty[1]\t---\t-\n");
}

TEST(GetCommand, WrongCommandLinesAndFilesAreToldWithTheirExitStatus) {
    TempDir dir;
    const std::string lmr128 = BuiltDataPath("KTR3300_Lmr128.dat");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* err;  // part of the message
    } cases[] = {
        {{"get"}, 64, "a file and at least one cell"},
        {{"get", lmr128}, 64, "a file and at least one cell"},
        {{"get", lmr128, "CL_NoSuchLabel"}, 64, "unknown label 'CL_NoSuchLabel'"},
        {{"get", lmr128, "CT_Nope.CL_Mch_No[1]"}, 64, "unknown category 'CT_Nope'"},
        {{"get", lmr128, "CT_Mch.CL_Mch_No[x]"}, 64, "the index must be a number"},
        {{"get", lmr128, "CT_Mch.CL_Mch_No[1"}, 64, "the index must be written [N]"},
        {{"get", lmr128, "CT_Mch.CL_Mch_No[128]"}, 64, "the model has no row 128"},
        {{"get", lmr128, "Flex0"}, 0, ""},
        {{"get", "--sheet", "GI_Sheet_Nope", lmr128}, 64, "no section 'GI_Sheet_Nope_Style'"},
        {{"get", "--sheet", lmr128}, 64, "--sheet takes"},
    };
    // An empty expected message matches any stderr, since find of an empty string returns 0, so
    // the Flex0 case checks only that the cell is accepted with exit 0. Every other case is a
    // usage error with exit 64, including row 128, one past the last row of a 128-channel model.
    for (const auto& c : cases) {
        std::string line;
        // The arguments joined with spaces name the failing case in the trace.
        for (const auto& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        const CommandResult r = RunCli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // A missing file: 20 + the file error of opening it.
    const CommandResult missing = RunCli({"get", dir.File("none.dat"), "CL_Bank_UsedTotal"});
    // Only the band 21-29 is checked, so the test holds whatever file error the open reports.
    // stdout must start with 'error ': rfind at position 0 is a prefix test.
    EXPECT_GT(missing.exitCode, 20);
    EXPECT_LT(missing.exitCode, 30);
    EXPECT_TRUE(missing.out.rfind("error ", 0) == 0) << missing.out;
}

// A small overlay of its own: the keys opening a file needs, and one sheet.
std::string SheetOverlay(const TempDir& dir) {
    // Sections open with '#key' lines, and the text ends with '#' and '#End_Of_Ovl'. The
    // GI_Sheet_T cells bind two single cells on a fixed row, then a row between LoopFrom and
    // LoopTo that repeats with @ch0 taking each loop value. Text outside the {(%...)} bindings is
    // not printed by get --sheet. The initial-file key lists one file name per model, in model
    // order.
    const std::string path = dir.File("sheet.ovl");
    WriteFileBytes(path,
                   "#GI_Sys_AppTitle\nTest\n"
                   "#GI_App_InitialFile\nKTR3300_Lmr128.dat\nKTR3300_Lmr256.dat\nKTR3300_Pmr128.dat\n"
                   "KTR3300_Pmr256.dat\nKTR3300_NurvLmr.dat\nKTR3300_NurvPmr.dat\n"
                   "#CellModel_Basic\n<-(Color=clWindow)\n"
                   "#GI_Sheet_T_Style\n(FixedCols=1)\n"
                   "#GI_Sheet_T_BasicCell\n{($Basic)}\n"
                   "#GI_Sheet_T_Cells\n"
                   "{(%CT_Null.CL_Bank_UsedTotal)}x|heading|{(%CT_Null.CL_KeyDisp_Contrast)}y\n"
                   ":(LoopFrom)\n"
                   "{(%CT_Mch.CL_Mch_No[@ch0])}n|{(%CL_Misc_ChNo_1Base[@ch0])}\n"
                   ":(LoopTo)\n"
                   "#\n#End_Of_Ovl\n");
    return path;
}

TEST(GetCommand, SheetPrintsEveryBoundCellInRowOrder) {
    TempDir dir;
    const std::string file = dir.File("bank.dat");
    // Rows 1 and 2 get channels in bank mode, so row 0 appears on the sheet as an empty but
    // numbered channel.
    SaveWithChannels(file, ModelType::Lmr256, {1, 2});
    const std::string overlay = SheetOverlay(dir);
    // --overlay comes before the command name, and --sheet takes one argument holding the sheet
    // reference; with this reference the loop runs for @ch0 = 0, 1 and 2.
    const CommandResult r = RunCli({"--overlay", overlay, "get", "--sheet", "[St_ChBank]GI_Sheet_T,Bank 3,0,0", file});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // A cell bound without an index prints with [0]. The fixed row comes first, then each loop row
    // with its cells in column order. The 16 is the contrast as held by the shipped image.
    EXPECT_EQ(r.out, "CT_Null.CL_Bank_UsedTotal[0]\t2\t-\n"
                     "CT_Null.CL_KeyDisp_Contrast[0]\t16\t-\n"
                     "CT_Mch.CL_Mch_No[0]\t0- 1\t-\n"
                     "CL_Misc_ChNo_1Base[0]\t1\t-\n"
                     "CT_Mch.CL_Mch_No[1]\t0- 2\t-\n"
                     "CL_Misc_ChNo_1Base[1]\t2\t-\n"
                     "CT_Mch.CL_Mch_No[2]\t0- 3\t-\n"
                     "CL_Misc_ChNo_1Base[2]\t3\t-\n");
}

TEST(SetCommand, ARefusedAssignmentWritesNothingAndExits65) {
    TempDir dir;
    const std::string in = dir.File("in.dat");
    const std::string out = dir.File("out.dat");
    // Row 3 gets a channel and row 4 stays empty, so the text assignment below targets an empty
    // channel.
    SaveWithChannels(in, ModelType::Lmr256, {3});
    // Typing into an empty channel's cell: the program would move to its
    // receive frequency instead; here that is a refusal.
    const CommandResult r = RunCli({"set", in, "-o", out, "CT_Mch.CL_Mch_Text[4]=HELLO"});
    // A refused value exits 65. stdout still shows the cell with its current, empty text, and the
    // output file reads back as empty.
    EXPECT_EQ(r.exitCode, 65) << r.err;
    EXPECT_NE(r.err.find("CT_Mch.CL_Mch_Text[4]=HELLO refused: the channel is empty"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "CT_Mch.CL_Mch_Text[4]\t\t-\n");
    EXPECT_EQ(ReadFileBytes(out), "");
}

// Typed values on every model: an integer, a timer, a receive frequency and
// a channel name; the result is saved, opens again and reads back the same.
TEST(SetCommand, EditsEveryShippedImageAndSavesAFileThatReadsBack) {
    TempDir dir;
    for (int m = 0; m < 6; ++m) {
        SCOPED_TRACE(kShipped[m]);
        const std::string out = dir.File(std::string("out") + std::to_string(m) + ".dat");
        const CommandResult r =
            RunCli({"set", BuiltDataPath(kShipped[m]), "-o", out, "CL_KeyDisp_Contrast=12",
                    "CL_Scan_Common_StopTimer=2.5 s", "CT_Mch.CL_Mch_Freq_R[7]=145.5", "CT_Mch.CL_Mch_Text[7]=Depot"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // Each cell formats its own value: 2.5 s becomes '  2.500' (width 7, three decimals) and
        // 145.5 becomes '145.50000' (five decimals).
        const std::string expected = "CL_KeyDisp_Contrast\t12\t-\n"
                                     "CL_Scan_Common_StopTimer\t  2.500\t-\n"
                                     "CT_Mch.CL_Mch_Freq_R[7]\t145.50000\t-\n"
                                     "CT_Mch.CL_Mch_Text[7]\tDepot\t-\n";
        EXPECT_EQ(r.out, expected);

        // Reading the saved file back must give the same lines plus the channels left. Row 7 is
        // now in use, so the count is 127 or 255.
        const CommandResult back = RunCli({"get", out, "CL_KeyDisp_Contrast", "CL_Scan_Common_StopTimer",
                                           "CT_Mch.CL_Mch_Freq_R[7]", "CT_Mch.CL_Mch_Text[7]", "CL_Bank_UsedLeft"});
        ASSERT_EQ(back.exitCode, 0) << back.err;
        const bool is128 = m == 0 || m == 2;
        EXPECT_EQ(back.out, expected + "CL_Bank_UsedLeft\t" + (is128 ? "127" : "255") + "\t-\n")
            << "the model stays that of the file";

        // The file is opened directly to check the raw store: the contrast set to 12 lands in byte
        // 0x53, and the file still opens as the model it came from.
        EepromImage saved;
        saved.Resize(map::kMapSize);
        ASSERT_EQ(OpenCloneDataFile(out, saved, false), FileError::None);
        EXPECT_EQ(saved.GetByte(0x53), 12);
        EXPECT_EQ(ModelOfImage(saved), static_cast<ModelType>(m));
    }
}

TEST(SetCommand, RefusedTextsAndChoicesLeaveTheImageAsItWas) {
    TempDir dir;
    const std::string in = BuiltDataPath("KTR3300_Lmr256.dat");
    const std::string out = dir.File("out.dat");
    const CommandResult before = RunCli({"get", in, "CL_KeyDisp_Contrast"});
    ASSERT_EQ(before.exitCode, 0);
    struct Case {
        const char* assignment;
        const char* why;
    } cases[] = {
        {"CL_KeyDisp_Contrast=abc", "Not a number"},
        {"CL_KeyDisp_Contrast=@3", "no list to choose from"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.assignment);
        // The timer assignment before the refused one is valid, so each case shows that a single
        // refusal also drops changes accepted earlier on the same command line.
        const CommandResult r = RunCli({"set", in, "-o", out, "CL_Scan_Common_StopTimer=1", c.assignment});
        EXPECT_EQ(r.exitCode, 65) << r.err;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
        // stdout lists every cell as it stands: the accepted timer as 1.000 and the refused
        // contrast as before, matching the earlier get.
        EXPECT_EQ(r.out, "CL_Scan_Common_StopTimer\t  1.000\t-\n" + before.out) << "shown unchanged";
        EXPECT_EQ(ReadFileBytes(out), "") << "nothing is written after a refusal";
    }
}

TEST(SetCommand, AnOutputThatCannotBeWrittenIsAFileError) {
    TempDir dir;
    // A folder that does not exist makes the save fail, and that failure falls in the same
    // file-error band as a failed open.
    const CommandResult r = RunCli({"set", BuiltDataPath("KTR3300_Pmr128.dat"), "-o",
                                    dir.File("no/such/folder/out.dat"), "CL_KeyDisp_Contrast=3"});
    EXPECT_GT(r.exitCode, 20) << r.err;
    EXPECT_LT(r.exitCode, 30);
    EXPECT_NE(r.out.find("error "), std::string::npos) << r.out;
}

TEST(SetCommand, WrongCommandLinesExit64BeforeAnythingIsRead) {
    TempDir dir;
    const std::string in = BuiltDataPath("KTR3300_Pmr128.dat");
    const std::string out = dir.File("out.dat");
    struct Case {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{"set", in, "CL_Comm_Tot=30"}, "-o OUT"},
        {{"set", in, "-o", out}, "at least one CELL=TEXT"},
        {{"set", in, "-o"}, "-o needs a file name"},
        {{"set", in, "-o", out, "CL_Comm_Tot"}, "is not CELL=TEXT"},
        {{"set", in, "-o", out, "CL_Menu_File_Exit=1"}, "not a setting"},
        {{"set", in, "-o", out, "CL_Bank_UsedTotal=1"}, "not a setting"},
        {{"set", in, "-o", out, "CT_Mch.CL_Mch_Nar[3]=@x"}, "@ takes a list value"},
        {{"set", in, "-o", out, "CT_Mch.CL_Mch_Nar[200]=@1"}, "the model has no row 200"},
    };
    // Every case is refused as a usage error before the input is read. A label that is only
    // computed, such as the used total, is refused like a menu label, and row 200 lies past the
    // last row of this 128-channel model.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const CommandResult r = RunCli(c.args);
        EXPECT_EQ(r.exitCode, 64) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_EQ(ReadFileBytes(out), "");
    }
}

}  // namespace
