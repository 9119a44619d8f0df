/*
 * Runs the check and dump commands of the built program on clone files generated in the test and
 * on special files, and compares their one-line verdict or hex listing with what each file should
 * give. CheckCases builds each file text lazily through File(), which fills a model image, applies
 * an optional change and renders it with a chosen address range, header and line end. The
 * parameterised test writes the text, runs check and expects either 'ok MODEL' or 'error N: ' plus
 * the overlay message for that file error. The remaining tests cover --overlay, special files that
 * must not block, usage errors, help text and the dump layout.
 */
#include "base/TextStore.h"
#include "radio/CloneFile.h"
#include "support/CloneFileSamples.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

#include <chrono>
#include <functional>
#include <sys/stat.h>
#include <sstream>

namespace {

// Reads the shipped overlay directly, so each expected message is the text the program prints when
// no --overlay is given.
std::string OverlayText(const std::string& key) {
    TextStore t;
    t.SetSourceFile(BuiltDataPath("KTR3300.OVL"));
    return t.GetText(key);
}

// Replaces the first occurrence only. part must be present, because find would otherwise return
// npos and replace would throw std::out_of_range.
std::string Replace(const std::string& text, const std::string& part, const std::string& by) {
    std::string s = text;
    s.replace(s.find(part), part.size(), by);
    return s;
}

// A null content means no file is written, which is the missing-file case with error 1. code is
// both the expected exit status and the file error, and model is compared only when code is 0.
struct CheckCase {
    std::string name;
    std::function<std::string()> content;  // empty: no file at all
    int code;
    std::string model;                     // for code 0
};

// Readable test names in ctest and failure output.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

// Builds a clone file text for model m from an image filled with seed 77, after an optional
// change. A null range list means the model's own file range, and the header and line end default
// to the accepted form with CR LF.
std::string File(ModelType m, const std::function<void(EepromImage&)>& change = {},
                 AddressRangeList ranges = nullptr, const std::string& header = "21400200",
                 const std::string& eol = "\r\n") {
    EepromImage image = MakeModelImage(m, 77);
    if (change) change(image);
    return CloneFileText(image, ranges ? ranges : FileRangeOf(m), "cli", header, eol);
}

std::vector<CheckCase> CheckCases() {
    return {
        {"Lmr128", [] { return File(ModelType::Lmr128); }, 0, "Lmr128"},
        {"Pmr128LfLineEnds", [] { return File(ModelType::Pmr128, {}, nullptr, "21400200", "\n"); }, 0, "Pmr128"},
        {"Lmr256", [] { return File(ModelType::Lmr256); }, 0, "Lmr256"},
        {"Pmr256", [] { return File(ModelType::Pmr256); }, 0, "Pmr256"},
        {"NurvLmr", [] { return File(ModelType::NurvLmr); }, 0, "NurvLmr"},
        {"NurvPmrOldRevision", [] { return File(ModelType::NurvPmr, {}, nullptr, "21400100"); }, 0, "NurvPmr"},
        {"Missing", nullptr, 1, ""},
        {"OtherModelCode", [] { return File(ModelType::Lmr256, {}, nullptr, "21410200"); }, 3, ""},
        {"UnknownRevision", [] { return File(ModelType::Lmr128, {}, nullptr, "21400300"); }, 4, ""},
        {"BadHeader", [] { return File(ModelType::Lmr128, {}, nullptr, "2140020"); }, 6, ""},
        {"BadDataLine8K", [] { return Replace(File(ModelType::Lmr128), "\r\n000010", "\r\n000011"); }, 6, ""},
        {"BadDataLine16K", [] { return File(ModelType::Lmr256) + "00102\r\n"; }, 6, ""},
        {"LineMissing16K",
         [] {
             const std::string f = File(ModelType::NurvLmr);
             return f.substr(0, f.size() - 40);  // the last data line with its CR LF
         },
         7, ""},
        {"LineMissing8K",
         [] {
             const std::string f = File(ModelType::Lmr128);
             // The data line whose text starts with 0100 is cut out with its 40 bytes, leaving a
             // gap inside the file rather than at its end.
             const size_t at = f.find("\r\n0100");
             return f.substr(0, at) + f.substr(at + 40);
         },
         7, ""},
        {"NoSignature8K", [] { return File(ModelType::Pmr128, [](EepromImage& i) { i.SetByte(0x1FF8, 0); }); }, 8, ""},
        {"NoSignature16K", [] { return File(ModelType::Pmr256, [](EepromImage& i) { i.SetByte(0x33FF, 0); }); }, 8, ""},
        {"Data16KIn8KFile", [] { return File(ModelType::Lmr128, {}, ImageRange16K); }, 8, ""},
    };
}

class CliCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(CliCheck, PrintsOneLineAndExitsWithTheFileError) {
    const CheckCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.File("radio.dat");
    // The file is written only when content is set, so the Missing case runs check on a path that
    // does not exist.
    if (c.content) WriteFileBytes(path, c.content());
    const CommandResult r = RunCli({"check", path});
    EXPECT_EQ(r.exitCode, c.code) << r.out << r.err;
    if (c.code == 0) {
        EXPECT_EQ(r.out, "ok " + c.model + "\n");
    } else {
        // On failure, stdout is 'error N: ' plus that error's overlay message, and every code
        // listed must have a key.
        const char* key = FileErrorKey(static_cast<FileError>(c.code));
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(r.out, "error " + std::to_string(c.code) + ": " + OverlayText(key) + "\n");
    }
}

// The generator names each test after its case, so case names must stay valid gtest test-name
// characters.
INSTANTIATE_TEST_SUITE_P(Files, CliCheck, testing::ValuesIn(CheckCases()),
                         [](const auto& info) { return info.param.name; });

TEST(CliCheck, UsesTheOverlayNamedByTheOption) {
    TempDir dir;
    WriteFileBytes(dir.File("custom.ovl"),
                   "#GI_Sys_AppTitle\nT\n#GI_Mess_FileErr_FileOpen\nDatei fehlt.\n#End_Of_Ovl\n");
    // --overlay before the command replaces the message text for this run.
    const CommandResult r = RunCli({"--overlay", dir.File("custom.ovl"), "check", dir.File("none.dat")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "error 1: Datei fehlt.\n");
}

TEST(CliCheck, OverlayWithoutTheMessageIsAFatalStop) {
    TempDir dir;
    WriteFileBytes(dir.File("thin.ovl"), "#GI_Sys_AppTitle\nT\n#End_Of_Ovl\n");
    const CommandResult r = RunCli({"--overlay", dir.File("thin.ovl"), "check", dir.File("none.dat")});
    // An overlay lacking a message the run needs stops with exit 3 and names the missing key on
    // stderr.
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("The index 'GI_Mess_FileErr_FileOpen' was not found."), std::string::npos) << r.err;
}

TEST(CliCheck, SpecialFilesAreRefusedAtOnce) {
    // A FIFO without a writer: a plain open would wait for ever.
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
    const auto started = std::chrono::steady_clock::now();
    // Bounded to 10 s so a blocking open cannot hang the suite; the check must also end within a
    // second.
    const BoundedResult r = RunCliBounded({"check", dir.File("pipe")}, 10);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.result.exitCode, 1) << r.result.out << r.result.err;
    EXPECT_EQ(r.result.out, "error 1: " + OverlayText("GI_Mess_FileErr_FileOpen") + "\n");
    // The same for a device, and for a FIFO in the overlay's place, which
    // ends as a missing overlay does once a message is needed (the fatal stop).
    EXPECT_EQ(RunCliBounded({"dump", "/dev/zero"}, 10).result.exitCode, 1);
    const BoundedResult overlay = RunCliBounded({"--overlay", dir.File("pipe"), "check", dir.File("none.dat")}, 10);
    EXPECT_FALSE(overlay.timedOut);
    EXPECT_EQ(overlay.result.exitCode, 3) << overlay.result.err;
}

TEST(CliCheck, WrongArgumentsAreAUsageError) {
    // Each wrong argument count is refused with exit 64, 'usage' on stderr and nothing on stdout.
    for (const auto& args : std::vector<std::vector<std::string>>{{"check"}, {"check", "a", "b"}, {"dump"}}) {
        const CommandResult r = RunCli(args);
        EXPECT_EQ(r.exitCode, 64) << args.size();
        EXPECT_NE(r.err.find("usage"), std::string::npos);
        EXPECT_TRUE(r.out.empty());
    }
}

TEST(CliHelp, DescribesCheckAndDump) {
    const CommandResult r = RunCli({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("check FILE"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("dump FILE"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("--overlay PATH"), std::string::npos) << r.out;
    // The help must name exit status 130 for the clone commands stopped by a signal.
    EXPECT_NE(r.out.find("Exit status 130: info, read or write stopped by Ctrl+C (SIGINT) or SIGTERM"),
              std::string::npos)
        << r.out;
}

TEST(CliDump, PrintsSixteenBytesALineAfterTheAddress) {
    for (ModelType m : {ModelType::Pmr128, ModelType::NurvPmr}) {
        TempDir dir;
        // The image is filled with seed 5 and written with the model's own range; the dump must
        // show exactly these bytes.
        EepromImage image = MakeModelImage(m, 5);
        WriteFileBytes(dir.File("d.dat"), CloneFileText(image, FileRangeOf(m)));
        const CommandResult r = RunCli({"dump", dir.File("d.dat")});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::istringstream in(r.out);
        std::string line;
        int address = 0;
        while (std::getline(in, line)) {
            char want[80];
            // The expected line is four hex digits of the address and a colon, then sixteen bytes,
            // each as a space and two hex digits.
            int n = std::snprintf(want, sizeof want, "%04X:", address);
            for (int i = 0; i < 16; ++i) n += std::snprintf(want + n, sizeof want - static_cast<size_t>(n), " %02X",
                                                            image.GetByte(address + i));
            ASSERT_EQ(line, want);
            address += 16;
        }
        // The loop counts the lines printed, so this fixes the length: 0x2000 bytes for a
        // 128-channel model and 0x4000 otherwise.
        EXPECT_EQ(address, Is128Model(m) ? 0x2000 : 0x4000);
    }
}

TEST(CliDump, BadFileIsReportedAsByCheck) {
    TempDir dir;
    // As in the UnknownRevision check case, this header gives file error 4; dump reports it with
    // the same line and exit status as check.
    WriteFileBytes(dir.File("bad.dat"), "21400300\r\n#\r\n");
    const CommandResult r = RunCli({"dump", dir.File("bad.dat")});
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_EQ(r.out, "error 4: " + OverlayText("GI_Mess_FileErr_Extra") + "\n");
}

}  // namespace
