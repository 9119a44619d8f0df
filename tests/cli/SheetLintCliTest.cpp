/*
 * Tests the sheet and lint commands against overlays made from the shipped overlay with test
 * sections appended. The sheet command prints a sheet's size line and then one line per row, with
 * cells joined by " | ". Lint prints each error with its key, warnings, and a closing error count.
 * Wrong command lines must end with the usage status 64, a message and usage line on stderr, and
 * nothing on stdout.
 */
#include "support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::HasSubstr;
using testing::Not;

class CliOverlay : public testing::Test {
protected:
    TempDir dir_;
    // Cuts the shipped overlay at its last "#End_Of_Ovl", appends the body and then the marker
    // again. This places the test sections inside an overlay that is otherwise complete.
    std::string Write(const std::string& body) {
        const std::string path = dir_.File("T.OVL");
        // The shipped overlay, complete and clean, with the test's sections.
        std::string shipped = ReadFileBytes(BuiltDataPath("KTR3300.OVL"));
        shipped.resize(shipped.rfind("#End_Of_Ovl"));
        WriteFileBytes(path, shipped + body + "#End_Of_Ovl\n");
        return path;
    }
};

TEST_F(CliOverlay, SheetPrintsTheGrid) {
    // These sections use \r\n line ends, unlike the other tests' bodies.
    const std::string path = Write(
        "#S_Style\r\n(FixedRows=9)(FixedCols=1)\r\n#S_BasicCell\r\n{($Basic)}\r\n#S_Cells\r\n"
        "|No.|Two\\nlines\r\n:(LoopFrom)\r\n{(@ch1++)}\\(@ch1)|{(%CT_Mch.CL_Mch_No[@ch0])}|{S(%CL_Mch_Freq_R[@ch0])}f\r\n"
        ":(LoopTo)\r\n#\r\n");
    // --bank COUNT,BANK,FIRST of 3,0,10 repeats the loop body three times with @ch0 = 10, 11 and
    // 12. That gives the header row plus three channel rows, so rows 4.
    auto r = RunCli({"--overlay", path, "sheet", "S", "--style", "St_ChBank", "--bank", "3,0,10"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "columns 3 rows 4 fixed-columns 1 fixed-rows 3\n"
              " | No. | Two\\nlines\n"
              "1 | CL_Mch_No[10] | CL_Mch_Freq_R[10]*\n"
              "1 | CL_Mch_No[11] | CL_Mch_Freq_R[11]*\n"
              "1 | CL_Mch_No[12] | CL_Mch_Freq_R[12]*\n");
    // As a plain sheet the bare "LoopFrom" is no loop.
    auto plain = RunCli({"--overlay", path, "sheet", "S"});
    // Laid out once without a loop, the sheet has just the header row and one body row, so rows 2.
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_THAT(plain.out, HasSubstr("columns 3 rows 2 "));
}

// A wrong command line is a usage error (64) with a message naming the
// fault, never the layout's fatal stop (exit 3) or a crash.
TEST_F(CliOverlay, SheetRefusesBadArguments) {
    const std::string path =
        Write("#S_Style\n\n#S_BasicCell\n{($Basic)}\n#S_Cells\n:(LoopFrom)\n{(%CL_Mch_No[@ch0])}\n:(LoopTo)\n#\n");
    // Extra arguments after "sheet" and a text that stderr must contain.
    struct BadCase {
        std::vector<std::string> args;
        const char* says;
    };
    // The cases cover an unknown sheet, a missing key, and a model outside 0-5 or with no value.
    // They also cover an unknown or empty style, a bank value with too few, too many or
    // non-numeric fields, a count of zero, below zero or too large, and a stray argument.
    const BadCase cases[] = {
        {{"GI_Sheet_Nope"}, "no section 'GI_Sheet_Nope_Style'"},
        {{}, "a sheet key is needed"},
        {{"S", "--model", "6"}, "--model takes a model number 0-5"},
        {{"S", "--model", "-1"}, "--model takes a model number 0-5"},
        {{"S", "--model"}, "unexpected argument '--model'"},
        {{"S", "--style", "St_Bogus"}, "--style takes St_ChBank or St_Common, not 'St_Bogus'"},
        {{"S", "--style", ""}, "--style takes St_ChBank or St_Common"},
        {{"S", "--style", "St_ChBank", "--bank", "abc"}, "--bank takes COUNT,BANK,FIRST"},
        {{"S", "--style", "St_ChBank", "--bank", "3,0"}, "--bank takes COUNT,BANK,FIRST"},
        {{"S", "--style", "St_ChBank", "--bank", "3,0,1,2"}, "--bank takes COUNT,BANK,FIRST"},
        {{"S", "--style", "St_ChBank", "--bank", "0,0,1"}, "--bank takes COUNT,BANK,FIRST"},
        {{"S", "--style", "St_ChBank", "--bank", "-3,0,1"}, "--bank takes COUNT,BANK,FIRST"},
        // A count no sheet can hold used to end in the layout's fatal stop.
        {{"S", "--style", "St_ChBank", "--bank", "99999999999,0,1"}, "--bank takes COUNT,BANK,FIRST"},
        {{"S", "--style", "St_ChBank", "--bank", "2000,0,1"}, "--bank takes COUNT,BANK,FIRST"},
        {{"S", "extra"}, "unexpected argument 'extra'"},
    };
    for (const auto& c : cases) {
        // The overlay option comes before the command and the case's arguments follow it.
        std::vector<std::string> args = {"--overlay", path, "sheet"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = RunCli(args);
        // PrintToString names the case's arguments in each failure message.
        const std::string what = testing::PrintToString(c.args);
        EXPECT_EQ(r.exitCode, 64) << what << "\n" << r.err;
        EXPECT_THAT(r.err, HasSubstr(c.says)) << what;
        EXPECT_THAT(r.err, HasSubstr("usage: ktr3300-cli sheet KEY")) << what;
        // An empty stdout shows that no partial grid was printed before the refusal.
        EXPECT_EQ(r.out, "") << what;
    }
    // The largest accepted count lays out.
    const auto big = RunCli({"--overlay", path, "sheet", "S", "--style", "St_ChBank", "--bank", "1024,0,1"});
    // 1024 is accepted while 2000 is refused. With FIRST 1 the last row holds channel 1024.
    EXPECT_EQ(big.exitCode, 0) << big.err;
    EXPECT_THAT(big.out, HasSubstr("CL_Mch_No[1024]\n"));
    // Lint refuses stray arguments with the same usage status.
    EXPECT_EQ(RunCli({"--overlay", path, "lint", "extra"}).exitCode, 64);
}

TEST(CliShipped, MemoryChannelSheetHidesMskColumnsWithoutNurv) {
    // Model 0 and model 4 lay out the same bank. Only model 4 gives the Msk_Sig cells the '*' that
    // the frequency cells carry.
    auto lmr = RunCli({"sheet", "GI_Sheet_Mch_Lmr", "--style", "St_ChBank", "--bank", "2,0,1", "--model", "0"});
    ASSERT_EQ(lmr.exitCode, 0) << lmr.err;
    EXPECT_THAT(lmr.out, HasSubstr("CL_Mch_Msk_Sig[2] |"));
    EXPECT_THAT(lmr.out, Not(HasSubstr("CL_Mch_Msk_Sig[2]*")));
    EXPECT_THAT(lmr.out, HasSubstr("CL_Mch_Freq_R[2]*"));
    auto nurv = RunCli({"sheet", "GI_Sheet_Mch_Lmr", "--style", "St_ChBank", "--bank", "2,0,1", "--model", "4"});
    ASSERT_EQ(nurv.exitCode, 0) << nurv.err;
    EXPECT_THAT(nurv.out, HasSubstr("CL_Mch_Msk_Sig[2]*"));
    // With model 4 the sheet has 57 columns.
    EXPECT_THAT(nurv.out, HasSubstr("columns 57 rows 3 fixed-columns 2 fixed-rows 1\n"));
}

TEST(CliShipped, ShippedOverlayLintsClean) {
    // Checks only the summary line for the shipped overlay.
    auto r = RunCli({"lint"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr("lint: 0 errors"));
}

TEST_F(CliOverlay, LintReportsEveryErrorWithItsKey) {
    // Each section is built to raise exactly one error: an unknown cell, a bad channel cell, a
    // sheet with no cells, Cells without Style, an unknown category, a missing cell model and a
    // tree node opening an undefined sheet. The repeated A_Style header adds a warning.
    const std::string path = Write(
        "#A_Style\n\n#A_BasicCell\n{($Basic)}\n#A_Cells\n{(%CL_Bogus)}x\n#\n"
        "#B_Style\n\n#B_BasicCell\n{($Basic)(@ch1++)}\n#B_Cells\nok\n#\n"
        "#C_Style\n\n#C_BasicCell\n{($Basic)}\n#C_Cells\n#\n"
        "#D_Cells\nfine\n#\n"
        "#CellModel_Bad\n(%CT_Nope.CL_Null)\n"
        "#M_BasicCell\n{($Basic)}\n#M_Body\n+Item{($Missing)}\n#\n"
        "#T_BasicCell\n{($Basic)}\n#T_Body\n+Node{(%CallSheet:[St_Common]GI_Sheet_Gone,x)}\n#\n"
        "#A_Style\n(again)\n");
    auto r = RunCli({"--overlay", path, "lint"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.out, HasSubstr("A: Cannot use the specified cell. 'CL_Bogus'\n"));
    EXPECT_THAT(r.out, HasSubstr("B: Ch No. Error\n"));
    EXPECT_THAT(r.out, HasSubstr("C: Illegal Cell assign\n"));
    EXPECT_THAT(r.out, HasSubstr("D: TXBK Error ! The index 'D_Style' was not found.\n"));
    EXPECT_THAT(r.out, HasSubstr("CellModel_Bad: Cannot use the specified category. 'CT_Nope'\n"));
    EXPECT_THAT(r.out, HasSubstr("M: TXBK Error ! The index 'CellModel_Missing' was not found.\n"));
    EXPECT_THAT(r.out, HasSubstr("GI_Sheet_Gone: TXBK Error ! The index 'GI_Sheet_Gone_Style' was not found.\n"));
    // The warning is not counted among the seven errors in the summary.
    EXPECT_THAT(r.out, HasSubstr("warning: 'A_Style' is defined again"));
    EXPECT_THAT(r.out, HasSubstr("lint: 7 errors in "));
}

// Lines longer than the store's 8191 bytes are read as several lines; lint
// checks the sections as the store sees them.
TEST_F(CliOverlay, LintSeesHeadersAsTheStoreSplitsLongLines) {
    // A key of 9010 bytes, longer than the store's 8191-byte line.
    const std::string longKey = "CellModel_" + std::string(9000, 'Q');
    // The Caption body is 8191 bytes with no newline before "#CellModel_Hidden". The store ends
    // its line there, so that header starts a line of its own and is checked.
    const std::string path = Write("#Caption\n" + std::string(8191, 'x') + "#CellModel_Hidden\n(%CL_Bogus)\n#" +
                                   longKey + "\n(%CL_Gone)\n");
    auto r = RunCli({"--overlay", path, "lint"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.out, HasSubstr("CellModel_Hidden: Cannot use the specified cell. 'CL_Bogus'\n"));
    // The store's key is the first 8190 bytes after the "#", and the rest of
    // the header line is its body line 0: no "index not found" for it.
    EXPECT_THAT(r.out, Not(HasSubstr("TXBK")));
    // Only the hidden section's error counts. The long-key section gives none.
    EXPECT_THAT(r.out, HasSubstr("lint: 1 error in "));
}

}  // namespace
