// ktr3300-cli print: the sheets of a clone data file into a PDF without a
// display, through the program's own sheet pages.
#include "radio/ChannelRecord.h"
#include "radio/CloneFile.h"
#include "radio/CloneFileRules.h"
#include "support/RecordTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Runs pdftotext on the file and gathers its standard output. The result is empty when popen
// fails. The path is wrapped in single quotes, which is enough for the test's temporary paths.
std::string PdfText(const std::string& pdf) {
    std::string out;
    if (FILE* p = popen(("pdftotext -layout '" + pdf + "' - 2>/dev/null").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// The print command writes the page count at the start of its output. atoi reads that leading
// number and gives 0 when there is none.
int Pages(const std::string& stdoutText) { return std::atoi(stdoutText.c_str()); }

TEST(PrintCommand, EverySheetOfAFileGoesIntoThePdfWithTheChannelsFrequency) {
    TempDir dir;
    const std::string file = dir.File("radio.dat");
    const std::string set = dir.File("set.dat");
    // Writes a copy of the sample file with index 5, the sixth channel, set to receive on
    // 145.5125.
    ASSERT_EQ(RunCli({"set", BuiltDataPath("KTR3300_Lmr128.dat"), "-o", set, "CT_Mch.CL_Mch_Freq_R[5]=145.5125"})
                  .exitCode,
              0);
    const std::string all = dir.File("all.pdf");
    // Clearing QT_QPA_PLATFORM and DISPLAY shows that printing needs no display.
    const CommandResult r = RunCli({"print", set, "-o", all}, {"QT_QPA_PLATFORM=", "DISPLAY="});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const int pages = Pages(r.out);
    EXPECT_GT(pages, 10) << r.out;
    const std::string text = PdfText(all);
    EXPECT_NE(text.find("145.51250"), std::string::npos) << "channel 6's receive frequency is printed";
    // pdftotext ends every page with a form feed, so the count of form feeds equals the page
    // count.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), pages) << "one form feed per page";

    const std::string one = dir.File("bank0.pdf");
    // --sheet prints only the sheet of one bank node, so the page count must fall between one and
    // the full print.
    const CommandResult bank = RunCli({"print", set, "-o", one, "--sheet", "[St_ChBank]GI_Sheet_Mch_Lmr,Bank 16,0,0"});
    ASSERT_EQ(bank.exitCode, 0) << bank.err;
    EXPECT_GE(Pages(bank.out), 1);
    EXPECT_LT(Pages(bank.out), pages);
    EXPECT_NE(PdfText(one).find("145.51250"), std::string::npos);
}

TEST(PrintCommand, BadArgumentsAndFilesAreRefused) {
    TempDir dir;
    EXPECT_EQ(RunCli({"print", BuiltDataPath("KTR3300_Lmr128.dat")}).exitCode, 64) << "no -o";
    // Exit 21 is for an input file that cannot be opened, and 25 for an output path whose folder
    // does not exist. 64 is the usage status.
    EXPECT_EQ(RunCli({"print", dir.File("missing.dat"), "-o", dir.File("x.pdf")}).exitCode, 21);
    EXPECT_EQ(RunCli({"print", BuiltDataPath("KTR3300_Lmr128.dat"), "-o", dir.Path() + "/no/such/x.pdf"}).exitCode,
              25);
}

}  // namespace
