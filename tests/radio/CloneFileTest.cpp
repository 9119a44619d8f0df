/*
 * Tests a reader and writer for a line-based hex text format of an EEPROM image. Each file starts
 * with an eight-digit header holding a four-digit model code and a four-digit revision, followed
 * by comment lines beginning with '#' and data lines. Each data line holds a four-digit address, a
 * two-digit byte count and the bytes, all in hex. The CloneFileTest fixture swaps in the built
 * overlay text and a scripted prompt around every test, so each test can check the exact message
 * shown. The tests cover loading, saving, error reports and the application's open and
 * initial-file rules, ending with a randomized damage run.
 */
#include "radio/CloneFile.h"
#include "radio/CloneFileRules.h"
#include "radio/EepromImage.h"
#include "base/TextStore.h"
#include "base/Prompt.h"
#include "support/CloneFileSamples.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The overlay as built and a scripted prompt, so reports can be inspected.
class CloneFileTest : public testing::Test {
protected:
    // Installs the fixture's text store and prompt as the application's own and keeps the previous
    // ones; TearDown needs them to restore global state, so later tests do not see this test's
    // prompt records.
    void SetUp() override {
        text_.SetSourceFile(BuiltDataPath("KTR3300.OVL"));
        oldText_ = SetAppText(&text_);
        oldPrompt_ = SetAppPrompt(&prompt_);
    }
    // Restores the process-wide text and prompt in the opposite order to SetUp; without this, a
    // later test would write into a destroyed fixture's prompt.
    void TearDown() override {
        SetAppText(oldText_);
        SetAppPrompt(oldPrompt_);
    }

    // Writes the content as raw bytes into the test's temporary folder, so NUL bytes and lone line
    // ends reach the reader unchanged, and returns the full path for Load.
    std::string Put(const std::string& name, const std::string& content) {
        const std::string path = dir_.File(name);
        WriteFileBytes(path, content);
        return path;
    }

    // The one message a failure must show, as the overlay words it.
    std::string MessageFor(FileError e) {
        // Builds the two-part text the scripted prompt is expected to record: the headline, a
        // blank line, then the message selected by FileErrorKey for the code.
        return text_.GetText("GI_Mess_FileErr_Headline") + "\n\n" + text_.GetText(FileErrorKey(e));
    }

    // Checks that a call left exactly one prompt, or none at all for FileError::None, so double
    // reports and silent failures both fail the test.
    void ExpectReportedOnce(FileError e) {
        if (e == FileError::None) {
            EXPECT_TRUE(prompt_.Asked().empty());
            return;
        }
        // ASSERT rather than EXPECT, because indexing Asked()[0] on an empty record would be out
        // of range.
        ASSERT_EQ(prompt_.Asked().size(), 1u);
        EXPECT_EQ(prompt_.Asked()[0].text, MessageFor(e));
    }

    // Per-test temporary folder; the tests count its entries to prove that no temporary file is
    // left behind.
    TempDir dir_;
    TextStore text_;
    ScriptedPrompt prompt_;
    // Previous global text and prompt, saved by SetUp and put back by TearDown.
    TextStore* oldText_ = nullptr;
    Prompt* oldPrompt_ = nullptr;
};

// Returns a full-size image whose every byte is 0xA5 XOR the low byte of its address, so for
// example address 0x12 holds 0xB7. A failed load must leave exactly this pattern, which is
// unlikely to match any loaded data.
EepromImage Patterned() {
    EepromImage image;
    image.Resize(map::kMapSize);
    for (int a = 0; a < image.Size(); ++a) image.SetByte(a, static_cast<uint8_t>(0xA5 ^ a));
    return image;
}

// Splits on the given line end, with no empty element after a final line end, so "A\r\nB\r\n"
// gives {"A","B"}, "A\r\nB" gives the same, and an empty string gives no lines.
std::vector<std::string> SplitLines(const std::string& text, const std::string& eol = "\r\n") {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(eol, start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + eol.size();
    }
    return lines;
}

// Inverse of SplitLines: every line, including the last, gets the line end appended, so an empty
// vector gives an empty string.
std::string Join(const std::vector<std::string>& lines, const std::string& eol = "\r\n") {
    std::string s;
    for (const auto& l : lines) s += l + eol;
    return s;
}

// ---------------------------------------------------------------------------
// Load: a table of files and the code each gives. Every failing load must
// leave the image exactly as it was.

enum class HeaderRule { Codes, App };   // SetCodes(0x2140, 0x0200), or the application's acceptance
// Sentinel for LoadCase::acceptRevision, meaning that no revision callback is installed; with the
// keyed style this makes any #MapRev line unacceptable.
constexpr int kNoRevisionCheck = -100;  // keyed style without a map revision callback

// One row of the parameterized load table; the defaults describe a plain-style file with the
// 2140/0200 codes and no coverage list.
struct LoadCase {
    std::string name;
    std::string content;
    FileError want;
    HeaderRule header = HeaderRule::Codes;
    bool keyed = false;
    int acceptRevision = kNoRevisionCheck;
    // nullptr passes no range list to Load; the coverage rows set ImageRange8K or ImageRange16K
    // instead.
    AddressRangeList ranges = nullptr;
};

// Readable test names in ctest and failure output.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

// Builds a plain-style file: header line, one comment line, then the given data lines, all ending
// in CRLF.
std::string Plain(const std::vector<std::string>& dataLines, const std::string& header = "21400200") {
    std::vector<std::string> lines = {header, "#comment"};
    lines.insert(lines.end(), dataLines.begin(), dataLines.end());
    return Join(lines);
}

// Longest legal data line: count 0xFF followed by 255 bytes, giving 6 + 510 = 516 characters;
// appending one more byte makes the 518-character over-long case.
std::string Line516() {
    std::string s = "0000FF";
    for (int i = 0; i < 255; ++i) s += "5A";
    return s;
}

// Text of a full 16 KiB save from the shared helper; dropLast removes that many lines from the
// end, so Full16K(1) loses only the last data line because SplitLines yields no empty trailing
// element.
std::string Full16K(int dropLast = 0, const std::string& eol = "\r\n") {
    std::string text = CloneFileText(MakeModelImage(ModelType::Lmr256, 3), ImageRange16K, "", "21400200", eol);
    auto lines = SplitLines(text, eol);
    lines.resize(lines.size() - static_cast<size_t>(dropLast));
    return Join(lines, eol);
}

// Each row gives a file and the code Load must return. The rows go by the header (Format for any
// shape error, Model for the first four digits, Extra for the revision), by the data-line syntax,
// by the keyed header style and by coverage against a range list.
std::vector<LoadCase> LoadCases() {
    const std::string ok = "000002AABB";
    // In the coverage rows, Data wins over Coverage: MissingAndExtra both lacks bytes and has one
    // at 0x2000 outside the 8K ranges, and it is expected to give Data.
    std::vector<LoadCase> c = {
        // Header line.
        {"HeaderOk", Plain({ok}), FileError::None},
        {"HeaderSevenDigits", Plain({ok}, "2140020"), FileError::Format},
        {"HeaderNineDigits", Plain({ok}, "214002000"), FileError::Format},
        {"HeaderHexLetter", Plain({ok}, "2140A200"), FileError::Format},
        {"HeaderLeadingBlank", Plain({ok}, " 21400200"), FileError::Format},
        {"HeaderRevision0300", Plain({ok}, "21400300"), FileError::Extra},
        {"HeaderModel2141", Plain({ok}, "21410200"), FileError::Model},
        {"HeaderRevision0100WithoutAppRule", Plain({ok}, "21400100"), FileError::Extra},
        {"EmptyFile", "", FileError::Format},
        {"OnlyLineEnd", "\r\n", FileError::Format},
        {"BinaryJunk", std::string("\x89PNG\r\n\x1a\n\0\0", 10), FileError::Format},
        {"AppRuleRevision0100", Plain({ok}, "21400100"), FileError::None, HeaderRule::App},
        {"AppRuleRevision0300", Plain({ok}, "21400300"), FileError::Extra, HeaderRule::App},
        {"AppRuleModel2141", Plain({ok}, "21410100"), FileError::Model, HeaderRule::App},
        {"HeaderOnlyNoLineEnd", "21400200", FileError::None},
        // Data lines.
        {"CountZero", Plain({"000000"}), FileError::Format},
        {"Longest516", Plain({Line516()}), FileError::None},
        {"TooLong518", Plain({Line516() + "00"}), FileError::Format},
        {"SevenChars", Plain({"0000011"}), FileError::Format},
        {"LastTwoBytesOfImage", Plain({"3FFF02AAAA"}), FileError::None},
        {"PastTheImage", Plain({"400002AAAA"}), FileError::Data},
        {"LastAddress", Plain({"FFFF01AA"}), FileError::Data},
        {"LowerCaseHex", Plain({"0000020a0b"}), FileError::None},
        {"NotHex", Plain({"00000G0A0B"}), FileError::Format},
        {"CountTooBig", Plain({"000003AABB"}), FileError::Format},
        {"CountTooSmall", Plain({"000001AABB"}), FileError::Format},
        {"OddLength", Plain({"000002AABBC"}), FileError::Format},
        {"InnerBlank", Plain({"0000 2AABB"}), FileError::Format},
        {"TrailingBlank", Plain({"000002AABB "}), FileError::Format},
        {"HugeDataLine", Plain({std::string(100000, '0')}), FileError::Format},
        {"HugeCommentLineIsIgnored", Plain({"#" + std::string(100000, 'x'), ok}), FileError::None},
        {"EmptyLineBetween", Plain({ok, "", "001002CCDD"}), FileError::Format},
        {"NulByte", Plain({std::string("0000\0002AABB", 10)}), FileError::Format},
        {"LoneCarriageReturn", Plain({"000002AA\rBB"}), FileError::Format},
        {"CommentsAnywhere", Plain({"#x", ok, "#", "#MapRev=3", "001002CCDD", "#end"}), FileError::None},
        {"LastLineWithoutLineEnd", Plain({ok}) + "001002CCDD", FileError::None},
        {"LfLineEnds", "21400200\n#c\n000002AABB\n001002CCDD\n", FileError::None},
        // Keyed header style.
        {"KeyedWithoutCheck", Join({"21400200", "#Comment=x", "#MapRev=2", ok}), FileError::MapRev, HeaderRule::Codes,
         true},
        {"KeyedAccepted", Join({"21400200", "#Comment=x", "#MapRev=2", ok}), FileError::None, HeaderRule::Codes, true, 2},
        {"KeyedRefused", Join({"21400200", "#Comment=x", "#MapRev=3", ok}), FileError::MapRev, HeaderRule::Codes, true,
         2},
        // The revision is judged before the first data line, so a later one is too late.
        {"KeyedRevisionAfterData", Join({"21400200", ok, "#MapRev=2"}), FileError::MapRev, HeaderRule::Codes, true, 2},
        {"KeyedNoDataLines", Join({"21400200", "#Comment=x"}), FileError::None, HeaderRule::Codes, true},
        // Coverage.
        {"Full16K", Full16K(), FileError::None, HeaderRule::Codes, false, kNoRevisionCheck, ImageRange16K},
        {"Full16KLf", Full16K(0, "\n"), FileError::None, HeaderRule::Codes, false, kNoRevisionCheck, ImageRange16K},
        {"LastLineMissing", Full16K(1), FileError::Coverage, HeaderRule::Codes, false, kNoRevisionCheck, ImageRange16K},
        {"DataAt2000Against8K", Full16K(), FileError::Data, HeaderRule::Codes, false, kNoRevisionCheck, ImageRange8K},
        {"MissingAndExtra", Plain({"200001AA"}), FileError::Data, HeaderRule::Codes, false, kNoRevisionCheck,
         ImageRange8K},
        {"NothingLoaded", Plain({}), FileError::Coverage, HeaderRule::Codes, false, kNoRevisionCheck, ImageRange8K},
        {"Byte4000IsNotExpected", Full16K() + "400001AA\r\n", FileError::Data, HeaderRule::Codes, false,
         kNoRevisionCheck, ImageRange16K},
    };
    // Returned by value so ValuesIn can copy the table once when the suite is instantiated.
    return c;
}

// Fixture for the table: the CloneFileTest setup plus one LoadCase parameter per test.
class CloneFileLoad : public CloneFileTest, public testing::WithParamInterface<LoadCase> {};

// Configures a CloneFile from the row, loads a file written from its content and checks three
// things: the code, an unchanged image after any failure, and exactly one report for that code.
TEST_P(CloneFileLoad, GivesTheCodeAndKeepsTheImageOnFailure) {
    const LoadCase& c = GetParam();
    EepromImage image = Patterned();
    const EepromImage before = Patterned();
    CloneFile file;
    file.Attach(image);
    file.SetKeyedHeader(c.keyed);
    // Plain header checking compares against these codes; with HeaderRule::App the application's
    // acceptance function takes over, which is why revision 0100 passes only in the App rows.
    file.SetCodes(0x2140, 0x0200);
    if (c.header == HeaderRule::App) file.SetHeaderCheck(&AcceptCloneFileHeader);
    if (c.acceptRevision != kNoRevisionCheck)
        file.SetMapRevisionCheck([want = c.acceptRevision](int rev) { return rev == want; });

    // A fresh file per row; the same name is reused because each parameterized test has its own
    // temporary folder.
    const FileError got = file.Load(Put("in.dat", c.content), c.ranges);
    EXPECT_EQ(ToInt(got), ToInt(c.want));
    if (c.want != FileError::None) EXPECT_TRUE(image.Equals(before)) << "image changed by a failed load";
    ExpectReportedOnce(got);
}

// The name generator lets ctest and failure output show each row by its name rather than by its
// index.
INSTANTIATE_TEST_SUITE_P(Files, CloneFileLoad, testing::ValuesIn(LoadCases()),
                         [](const auto& info) { return info.param.name; });

// Lines are applied in file order, so a byte written twice keeps the later value, and bytes never
// named keep their old value.
TEST_F(CloneFileTest, LoadStoresBytesAndLaterLinesWin) {
    EepromImage image = Patterned();
    CloneFile file;
    file.Attach(image);
    file.SetKeyedHeader(false);
    file.SetCodes(0x2140, 0x0200);
    // The first line runs to address 0x4000, which shows that the image reaches one byte past
    // 0x3FFF; the last line uses lower-case hex.
    ASSERT_EQ(file.Load(Put("a.dat", Plain({"3FFE03010203", "001002AABB", "001101CC", "3FFF01ff"}))),
              FileError::None);
    EXPECT_EQ(image.GetByte(0x3FFE), 0x01);
    EXPECT_EQ(image.GetByte(0x3FFF), 0xFF);
    EXPECT_EQ(image.GetByte(0x4000), 0x03);
    EXPECT_EQ(image.GetByte(0x0010), 0xAA);
    EXPECT_EQ(image.GetByte(0x0011), 0xCC);
    EXPECT_EQ(image.GetByte(0x0012), Patterned().GetByte(0x0012));  // untouched bytes stay
}

// CloneFile keeps a reference to the attached image rather than a snapshot of its size, so Load
// and CheckCoverage see resizes made after Attach.
TEST_F(CloneFileTest, AnImageResizedAfterAttachIsReadAndCheckedAtItsNewSize) {
    EepromImage image;
    image.Resize(16);
    CloneFile file;
    file.Attach(image);
    file.SetKeyedHeader(false);
    file.SetCodes(0x2140, 0x0200);
    image.Resize(map::kMapSize);
    // A range list ends with an entry whose start is greater than its end, here {1, 0}.
    const AddressRange tail[] = {{0x3FF0, 0x3FFF}, {1, 0}};
    // 32 'A' characters give 16 bytes of 0xAA, exactly filling 0x3FF0 to 0x3FFF.
    ASSERT_EQ(file.Load(Put("big.dat", Plain({"3FF010" + std::string(32, 'A')})), tail), FileError::None);
    EXPECT_EQ(image.GetByte(0x3FFF), 0xAA);
    // Shrinking to 8 bytes leaves the loaded bytes at 0x3FF0 outside the image, so a later
    // coverage check reports Data rather than Coverage.
    image.Resize(8);
    EXPECT_EQ(file.CheckCoverage(ImageRange8K), FileError::Data) << "bytes loaded beyond the image now";
}

// The #MapRev value is read as a decimal number: digits stop at the first non-digit, an empty
// value gives 0, a leading minus is kept, an overflow saturates at INT_MAX, and a line not
// starting exactly with "#MapRev=" leaves 0.
TEST_F(CloneFileTest, MapRevisionLinesSetTheKeyedRevision) {
    struct {
        const char* line;
        int want;
    } cases[] = {{"#MapRev=3", 3},   {"#MapRev=12x", 12}, {"#MapRev=", 0},
                 {"#MapRev=-4", -4}, {"#xMapRev=3", 0},   {"#MapRev=99999999999", 2147483647}};
    // A new CloneFile per case, so the revision of one case cannot leak into the next.
    for (const auto& c : cases) {
        EepromImage image = Patterned();
        CloneFile file;
        file.Attach(image);
        file.SetKeyedHeader(false);
        file.SetCodes(0x2140, 0x0200);
        // Anywhere after the header, also after the data; no other effect in plain style.
        ASSERT_EQ(file.Load(Put("r.dat", Plain({"000002AABB", c.line}))), FileError::None) << c.line;
        EXPECT_EQ(file.KeyedRevision(), c.want) << c.line;
    }
}

// Three opens that cannot succeed, each reported once, which gives three prompts in total; the
// image stays untouched throughout.
TEST_F(CloneFileTest, MissingFileAndFolderGiveFileOpen) {
    EepromImage image = Patterned();
    CloneFile file;
    file.Attach(image);
    EXPECT_EQ(file.Load(dir_.File("none.dat")), FileError::FileOpen);
    EXPECT_EQ(file.Load(dir_.Path()), FileError::FileOpen);  // a folder is no file
    EXPECT_EQ(file.Load(""), FileError::FileOpen);
    EXPECT_TRUE(image.Equals(Patterned()));
    EXPECT_EQ(prompt_.Asked().size(), 3u);
}

TEST_F(CloneFileTest, ReadErrorGivesFileAccess) {
    // Opens like a file, but reading it fails (EIO): not "end of file".
    if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc";
    EepromImage image = Patterned();
    CloneFile file;
    file.Attach(image);
    // /proc/self/mem opens as a regular-looking file, but reading at offset zero fails, which must
    // map to FileAccess and not to a short or empty file.
    EXPECT_EQ(file.Load("/proc/self/mem"), FileError::FileAccess);
    EXPECT_TRUE(image.Equals(Patterned()));
    ExpectReportedOnce(FileError::FileAccess);
}

// ---------------------------------------------------------------------------
// Save.

TEST_F(CloneFileTest, Save8KWrites512AlignedLinesWithCrLf) {
    // Lmr128 with seed 9 gives deterministic content, so the saved text can be compared byte for
    // byte with the helper's own rendering.
    EepromImage image = MakeModelImage(ModelType::Lmr128, 9);
    CloneFile file;
    file.Attach(image);
    file.SetKeyedHeader(false);
    file.SetCodes(0x2140, 0x0200);
    file.SetComment("Base station 1");
    const std::string path = dir_.File("out.dat");
    // A successful save shows no prompt at all, which ExpectReportedOnce(None) checks.
    ASSERT_EQ(file.Save(path, ImageRange8K), FileError::None);
    ExpectReportedOnce(FileError::None);

    const std::string text = ReadFileBytes(path);
    // Written independently by the test helper: must be identical.
    EXPECT_EQ(text, CloneFileText(image, ImageRange8K, "Base station 1"));
    const auto lines = SplitLines(text);
    // 8 KiB at 16 bytes per line gives 512 data lines, plus the header and comment lines: 514.
    ASSERT_EQ(lines.size(), 514u);
    EXPECT_EQ(lines[0], "21400200");
    EXPECT_EQ(lines[1], "#Base station 1");
    EXPECT_EQ(lines[2].substr(0, 6), "000010");
    // The last aligned line starts at 0x1FF0 and holds 0x10 bytes, ending at 0x1FFF.
    EXPECT_EQ(lines[513].substr(0, 6), "1FF010");
    for (size_t i = 2; i < lines.size(); ++i) {
        // 6 characters of address and count plus 16 bytes times 2 hex digits gives 38.
        ASSERT_EQ(lines[i].size(), 38u) << i;
        ASSERT_EQ(lines[i].find_first_not_of("0123456789ABCDEF"), std::string::npos) << i;  // upper case
    }
    // Equal counts of CR and LF mean that no line ended with a bare LF.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(text.begin(), text.end(), '\r'));
}

// 16 KiB gives 1024 data lines plus the two leading lines; without SetComment the comment line is
// a lone '#'.
TEST_F(CloneFileTest, Save16KWrites1024Lines) {
    EepromImage image = MakeModelImage(ModelType::NurvPmr, 4);
    CloneFile file;
    file.Attach(image);
    file.SetKeyedHeader(false);
    file.SetCodes(0x2140, 0x0200);
    ASSERT_EQ(file.Save(dir_.File("o.dat"), ImageRange16K), FileError::None);
    const auto lines = SplitLines(ReadFileBytes(dir_.File("o.dat")));
    ASSERT_EQ(lines.size(), 1026u);
    EXPECT_EQ(lines[1], "#");  // empty comment
    EXPECT_EQ(lines[1025].substr(0, 6), "3FF010");
}

// Lines break at 16-byte boundaries: 0x0005 to 0x0022 becomes 0005 with 0x0B bytes up to 0x000F,
// then 0010 with 0x10 bytes, then 0020 with 3 bytes; the one-byte range at 0x0100 adds a fourth
// line.
TEST_F(CloneFileTest, UnalignedRangeStartsWithAShortLine) {
    EepromImage image = Patterned();
    CloneFile file;
    file.Attach(image);
    file.SetKeyedHeader(false);
    // No SetCodes call, so the header is written from zero codes as "00000000".
    const AddressRange ranges[] = {{0x0005, 0x0022}, {0x0100, 0x0100}, {1, 0}};
    ASSERT_EQ(file.Save(dir_.File("u.dat"), ranges), FileError::None);
    const auto lines = SplitLines(ReadFileBytes(dir_.File("u.dat")));
    // Two leading lines (header and comment) plus four data lines.
    ASSERT_EQ(lines.size(), 2u + 4u);
    EXPECT_EQ(lines[0], "00000000");
    EXPECT_EQ(lines[2].substr(0, 6), "00050B");
    EXPECT_EQ(lines[2].size(), 6u + 22u);
    EXPECT_EQ(lines[3].substr(0, 6), "001010");
    EXPECT_EQ(lines[4].substr(0, 6), "002003");
    // The single byte at 0x0100 gives count 01 and two hex digits, 8 characters in all.
    EXPECT_EQ(lines[5], "010001" + std::string(lines[5].substr(6)));
    EXPECT_EQ(lines[5].size(), 8u);
}

// The second range reaches 0x4010, past the image; the save writes the first range only, skips the
// third as well and still returns None.
TEST_F(CloneFileTest, SaveStopsQuietlyAtARangeOutsideTheImage) {
    EepromImage image = Patterned();
    CloneFile file;
    file.Attach(image);
    file.SetKeyedHeader(false);
    const AddressRange ranges[] = {{0x0000, 0x000F}, {0x3FF0, 0x4010}, {0x0020, 0x002F}, {1, 0}};
    ASSERT_EQ(file.Save(dir_.File("s.dat"), ranges), FileError::None);
    // Header, comment and the single line of 0x0000 to 0x000F give three lines.
    EXPECT_EQ(SplitLines(ReadFileBytes(dir_.File("s.dat"))).size(), 3u);
}

// The keyed style is the default here, since SetKeyedHeader is not called; it writes the comment
// and revision as #Comment= and #MapRev= lines and reads them back through the revision callback.
TEST_F(CloneFileTest, KeyedStyleWritesCommentAndMapRevisionAndReadsBack) {
    EepromImage image = MakeModelImage(ModelType::Pmr256, 2);
    CloneFile out;
    out.Attach(image);
    out.SetCodes(0x2140, 0x0200);
    // Each CR and each LF in the comment becomes a space, giving "two  lines" with two spaces.
    out.SetComment("two\r\nlines");  // a line end must not break the file
    out.SetKeyedRevision(7);
    const std::string path = dir_.File("k.dat");
    ASSERT_EQ(out.Save(path, ImageRange16K), FileError::None);
    const auto lines = SplitLines(ReadFileBytes(path));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1], "#Comment=two  lines");
    EXPECT_EQ(lines[2], "#MapRev=7");
    EXPECT_EQ(lines[3].substr(0, 6), "000010");

    EepromImage back;
    back.Resize(map::kMapSize);
    CloneFile in;
    in.Attach(back);
    in.SetCodes(0x2140, 0x0200);
    int seen = -1;
    // The callback records the revision it is given and accepts every value, so the test can check
    // that 7 arrived.
    in.SetMapRevisionCheck([&seen](int rev) {
        seen = rev;
        return true;
    });
    ASSERT_EQ(in.Load(path, ImageRange16K), FileError::None);
    EXPECT_EQ(seen, 7);
    // ImageRange16K stops at 0x3FFF, so back keeps zero at 0x4000; the original is set to match
    // before the whole images are compared.
    image.SetByte(0x4000, 0);  // the last byte is never saved
    EXPECT_TRUE(back.Equals(image));
}

// Each failing save is reported once as FileOpen, and the folder ends up holding only "adir", so
// no partial or temporary file is left.
TEST_F(CloneFileTest, SaveFailuresGiveFileOpenAndLeaveNoTrace) {
    EepromImage image = Patterned();
    CloneFile file;
    file.Attach(image);
    EXPECT_EQ(file.Save(dir_.File("no/such/folder/x.dat"), ImageRange8K), FileError::FileOpen);
    fs::create_directory(dir_.File("adir"));
    // Saving onto a folder must fail without removing or replacing the folder.
    EXPECT_EQ(file.Save(dir_.File("adir"), ImageRange8K), FileError::FileOpen);
    EXPECT_TRUE(fs::is_directory(dir_.File("adir")));
    EXPECT_EQ(file.Save("", ImageRange8K), FileError::FileOpen);
    ASSERT_EQ(prompt_.Asked().size(), 3u);
    EXPECT_EQ(prompt_.Asked()[0].text, MessageFor(FileError::FileOpen));
    // The single entry is the "adir" folder made above.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), fs::directory_iterator()), 1);
}

// In a child process: no file may grow beyond limit bytes; saves a 16 KiB
// image and exits with the result code.
[[noreturn]] void SaveWithFileSizeLimit(const std::string& path, rlim_t limit) {
    // Soft and hard limits are both set, so the child cannot raise its limit again.
    struct rlimit r;
    r.rlim_cur = limit;
    r.rlim_max = limit;
    std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
    // Applies to every file the child writes, the temporary file included, so a 16 KiB save of
    // about 40 KiB of text cannot complete.
    setrlimit(RLIMIT_FSIZE, &r);
    EepromImage image = MakeModelImage(ModelType::Lmr256, 2);
    CloneFile file;
    file.Attach(image);
    file.SetReporting(false);
    // The exit status carries the FileError code to EXPECT_EXIT in the parent; reporting is off so
    // the child shows no prompt.
    std::exit(ToInt(file.Save(path, ImageRange16K)));
}

// A plain file with one name is replaced as a whole, so a save that fails part-way must leave the
// old bytes readable.
TEST_F(CloneFileTest, InterruptedSaveLeavesThePreviousFileIntact) {
    // The child may write only 4 KiB per file: the 16 KiB image (about 40 KiB
    // of text) fails part-way, as on a full disk.
    const std::string path = Put("keep.dat", CloneFileText(MakeModelImage(ModelType::Lmr128, 1), ImageRange8K, "old"));
    const std::string previous = ReadFileBytes(path);
    // The parent's temporary folder and file are visible to the child, and the failure must give
    // FileAccess.
    EXPECT_EXIT(SaveWithFileSizeLimit(path, 4096), testing::ExitedWithCode(ToInt(FileError::FileAccess)), "");
    // Compared byte for byte with the content read before the child ran.
    EXPECT_EQ(ReadFileBytes(path), previous);
    // No temporary file left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), fs::directory_iterator()), 1);
}

// Saving through a symlink writes the file it points to, keeping the link itself, the target's
// permission bits and the folder's entry count.
TEST_F(CloneFileTest, SaveReplacesAnExistingFileKeepingItsModeAndLinks) {
    const std::string target = Put("real.dat", "old");
    ::chmod(target.c_str(), 0640);
    // The link holds the absolute target path, so it resolves no matter what the working directory
    // is.
    fs::create_symlink(target, dir_.File("link.dat"));
    EepromImage image = MakeModelImage(ModelType::Lmr128, 3);
    CloneFile file;
    file.Attach(image);
    file.SetKeyedHeader(false);
    file.SetCodes(0x2140, 0x0200);
    // The save goes through the link, not to the target path directly.
    ASSERT_EQ(file.Save(dir_.File("link.dat"), ImageRange8K), FileError::None);
    EXPECT_TRUE(fs::is_symlink(dir_.File("link.dat")));
    EXPECT_EQ(ReadFileBytes(target), CloneFileText(image, ImageRange8K));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Only real.dat and link.dat remain, so no temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), fs::directory_iterator()), 2);
}

// Write permission on the file itself decides: a replacement is refused even though the folder is
// writable.
TEST_F(CloneFileTest, ReadOnlyFileIsNotReplaced) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write every file";
    const std::string target = Put("ro.dat", "old");
    ::chmod(target.c_str(), 0444);
    EepromImage image = Patterned();
    CloneFile file;
    file.Attach(image);
    // The failing open is reported as FileOpen, and the old bytes stay in place.
    EXPECT_EQ(file.Save(target, ImageRange8K), FileError::FileOpen);
    EXPECT_EQ(ReadFileBytes(target), "old");
    ExpectReportedOnce(FileError::FileOpen);
}

// ---------------------------------------------------------------------------
// Inputs that are no regular file, and saves the file system allows.

TEST_F(CloneFileTest, AnythingButARegularFileIsRefusedAtOnce) {
    // A FIFO without a writer blocks a plain open for ever; each load runs in
    // a child that is killed after a few seconds, so a hang fails the case.
    ASSERT_EQ(::mkfifo(dir_.File("fifo").c_str(), 0600), 0);
    // A link to the FIFO must be refused as well, so the check looks at what the path resolves to.
    fs::create_symlink(dir_.File("fifo"), dir_.File("to-fifo"));
    EepromImage good = MakeModelImage(ModelType::Lmr128, 5);
    Put("good.dat", CloneFileText(good, ImageRange8K));
    fs::create_symlink("good.dat", dir_.File("to-good"));
    // The link to good.dat shows that a symlink to a regular file is still accepted.
    struct Case {
        std::string path;
        FileError want;
    } const cases[] = {
        {dir_.File("fifo"), FileError::FileOpen},
        {dir_.File("to-fifo"), FileError::FileOpen},
        {"/dev/null", FileError::FileOpen},  // a device reads as empty: still no file
        {dir_.File("to-good"), FileError::None},
    };
    // The clock measures the whole child run, so even a load that stays within the five-second
    // kill limit but waits fails the one-second check.
    for (const auto& c : cases) {
        const auto started = std::chrono::steady_clock::now();
        // Each load runs in a child process, so a blocked open can be killed without hanging the
        // test binary.
        const ChildResult r = RunInChild(
            [&] {
                EepromImage image = Patterned();
                CloneFile file;
                file.Attach(image);
                file.SetKeyedHeader(false);
                file.SetCodes(0x2140, 0x0200);
                file.SetReporting(false);
                const FileError e = file.Load(c.path, ImageRange8K);
                // The image changes only with a successful load.
                if (e != FileError::None && !image.Equals(Patterned())) return 99;
                // The child's exit code is the FileError value, or 99 if a failed load changed the
                // image.
                return ToInt(e);
            },
            5);
        // A timeout is checked first, because a killed child has no meaningful exit code.
        EXPECT_FALSE(r.timedOut) << c.path << " hangs the load";
        EXPECT_EQ(r.exitCode, ToInt(c.want)) << c.path;
        // One second, well below the five-second kill limit, separates refusing at once from
        // waiting on the FIFO.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1)) << c.path;
    }
}

// Cases: a writable file in a folder that forbids new entries is written in place; a new file in
// that folder fails; a read-only file in a writable folder fails.
TEST_F(CloneFileTest, UnprivilegedSavesDoWhatTheFileSystemAllows) {
    // Root may write anywhere, so the saves run in a child that has become
    // an ordinary user; the files are that user's.
    ASSERT_EQ(::chmod(dir_.Path().c_str(), 0755), 0);
    // Only root can change owners, so the chown calls run only then; an unprivileged run already
    // owns the files it made.
    const bool root = ::geteuid() == 0;
    // ASSERT inside a lambda returns only from the lambda, so a failed chown is recorded but the
    // test carries on.
    auto own = [root](const std::string& path) {
        if (root) {
            ASSERT_EQ(::chown(path.c_str(), kUnprivilegedId, kUnprivilegedId), 0) << path;
        }
    };
    const std::string locked = dir_.File("locked"), open = dir_.File("open");
    ASSERT_EQ(::mkdir(locked.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(open.c_str(), 0755), 0);
    own(open);
    const std::string inLocked = locked + "/mine.dat", readOnly = open + "/ro.dat";
    WriteFileBytes(inLocked, "old");
    WriteFileBytes(readOnly, "old");
    own(inLocked);
    own(readOnly);
    ASSERT_EQ(::chmod(inLocked.c_str(), 0640), 0);
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    // Locked last: the files inside it were created and given their mode while the folder was
    // still writable.
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);

    const EepromImage image = MakeModelImage(ModelType::Lmr128, 6);
    // Exit code for a child that cannot drop privileges, so the parent can skip the test instead
    // of failing it.
    constexpr int kCannotDrop = 98;
    struct Case {
        std::string path;
        FileError want;
        std::string content;  // of path afterwards
    } const cases[] = {
        // The folder refuses the temporary file: written in place.
        {inLocked, FileError::None, CloneFileText(image, ImageRange8K)},
        // Nor can a new file be made there.
        {locked + "/new.dat", FileError::FileOpen, ""},
        // A file the user may not write stays as it was, although its folder would allow a replacement.
        {readOnly, FileError::FileOpen, "old"},
    };
    // The cases run in order against the same folders.
    for (const auto& c : cases) {
        const ChildResult r = RunInChild(
            [&] {
                // Dropping to the unprivileged user before touching CloneFile makes the kernel's
                // permission checks apply to every open, create and rename.
                if (!DropToUnprivilegedUser()) return kCannotDrop;
                EepromImage copy;
                copy.Assign(image);
                CloneFile file;
                file.Attach(copy);
                file.SetKeyedHeader(false);
                file.SetCodes(0x2140, 0x0200);
                file.SetReporting(false);
                return ToInt(file.Save(c.path, ImageRange8K));
            },
            20);
        // GTEST_SKIP ends the whole test at the first case that cannot run.
        if (r.exitCode == kCannotDrop) GTEST_SKIP() << "cannot become an unprivileged user here";
        EXPECT_EQ(r.exitCode, ToInt(c.want)) << c.path;
        EXPECT_EQ(ReadFileBytes(c.path), c.content) << c.path;
    }
    // Unchanged permission bits on the in-place file show that it is the same file, not a new one.
    struct stat st {};
    ASSERT_EQ(::stat(inLocked.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "written in place: the same file";
    // Only mine.dat in the locked folder and only ro.dat in the open one: no temporary file was
    // left in either.
    EXPECT_EQ(std::distance(fs::directory_iterator(locked), fs::directory_iterator()), 1) << "nothing left behind";
    EXPECT_EQ(std::distance(fs::directory_iterator(open), fs::directory_iterator()), 1);
}

// A file with a second hard link is written in place, so both names keep one inode and both show
// the new text.
TEST_F(CloneFileTest, SaveOverAFileWithASecondHardLinkKeepsBothNamesTogether) {
    const std::string first = Put("first.dat", "old"), second = dir_.File("second.dat");
    // link() gives the file a second name in the same folder, so its link count becomes 2.
    ASSERT_EQ(::link(first.c_str(), second.c_str()), 0);
    EepromImage image = MakeModelImage(ModelType::Lmr128, 7);
    CloneFile file;
    file.Attach(image);
    file.SetKeyedHeader(false);
    file.SetCodes(0x2140, 0x0200);
    ASSERT_EQ(file.Save(first, ImageRange8K), FileError::None);
    EXPECT_EQ(ReadFileBytes(first), CloneFileText(image, ImageRange8K));
    EXPECT_EQ(ReadFileBytes(second), CloneFileText(image, ImageRange8K));
    struct stat a {}, b {};
    ASSERT_EQ(::stat(first.c_str(), &a), 0);
    ASSERT_EQ(::stat(second.c_str(), &b), 0);
    // The same inode under both names proves that the file was not replaced by a new one.
    EXPECT_EQ(a.st_ino, b.st_ino);
    // A link count of 2 shows that neither name was unlinked or recreated.
    EXPECT_EQ(a.st_nlink, 2u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), fs::directory_iterator()), 2);
}

// With a second hard link the save writes into the existing file; when the size limit stops it
// part-way, the earlier bytes must be written back so both names read the old text.
TEST_F(CloneFileTest, InPlaceSaveThatFailsPartWayPutsTheOldContentBack) {
    // A second name forces the in-place write; the child may write only
    // 4 KiB per file, so the 40 KiB text fails part-way.
    const std::string path = Put("keep.dat", "old content\r\n"), other = dir_.File("other.dat");
    // The second name is what sends the save down the in-place path rather than the replace path.
    ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
    // The same child helper and 4096-byte limit as the replace case; the failure must still give
    // FileAccess.
    EXPECT_EXIT(SaveWithFileSizeLimit(path, 4096), testing::ExitedWithCode(ToInt(FileError::FileAccess)), "");
    EXPECT_EQ(ReadFileBytes(path), "old content\r\n");
    EXPECT_EQ(ReadFileBytes(other), "old content\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), fs::directory_iterator()), 2);
}

// Cases: a 240-character file name saves; relative and absolute links that point to missing files
// create their targets and stay links; a chain of links resolves; a loop of links fails with
// FileOpen.
TEST_F(CloneFileTest, FileNamesNearTheLimitAndLinksThatPointNowhereSave) {
    EepromImage image = MakeModelImage(ModelType::Lmr128, 8);
    const std::string text = CloneFileText(image, ImageRange8K);
    fs::create_directory(dir_.File("sub"));
    // Relative link: "made.dat" resolves against the link's own folder, not the working directory.
    fs::create_symlink("made.dat", dir_.File("relative-link"));
    // The target inside sub does not exist yet; the save must create it there.
    fs::create_symlink(dir_.File("sub/made.dat"), dir_.File("absolute-link"));
    // A link to a link, used after made.dat is removed, to check that the chain resolves to a new
    // file.
    fs::create_symlink("relative-link", dir_.File("link-to-link"));
    struct Case {
        std::string save;     // the path saved to
        std::string written;  // where the content must land
    } const cases[] = {
        {dir_.File(std::string(236, 'n') + ".dat"), dir_.File(std::string(236, 'n') + ".dat")},
        {dir_.File("relative-link"), dir_.File("made.dat")},
        {dir_.File("absolute-link"), dir_.File("sub/made.dat")},
    };
    // A fresh CloneFile per case, so no state passes from one save to the next.
    for (const auto& c : cases) {
        CloneFile file;
        file.Attach(image);
        file.SetKeyedHeader(false);
        file.SetCodes(0x2140, 0x0200);
        EXPECT_EQ(file.Save(c.save, ImageRange8K), FileError::None) << c.save;
        EXPECT_EQ(ReadFileBytes(c.written), text) << c.save;
    }
    // Saving through the links must leave the links themselves in place, not replace them with
    // plain files.
    EXPECT_TRUE(fs::is_symlink(dir_.File("relative-link")));
    EXPECT_TRUE(fs::is_symlink(dir_.File("absolute-link")));
    // A chain of links reaches the same file; a loop of links is refused.
    fs::remove(dir_.File("made.dat"));
    // A new CloneFile for the chain and loop checks, after the loop above has gone out of scope.
    CloneFile file;
    file.Attach(image);
    file.SetKeyedHeader(false);
    file.SetCodes(0x2140, 0x0200);
    EXPECT_EQ(file.Save(dir_.File("link-to-link"), ImageRange8K), FileError::None);
    EXPECT_EQ(ReadFileBytes(dir_.File("made.dat")), text);
    // Two links pointing at each other never resolve to a file.
    fs::create_symlink("loop-b", dir_.File("loop-a"));
    fs::create_symlink("loop-a", dir_.File("loop-b"));
    // Earlier saves in this test succeeded without prompts, but clearing makes sure that only the
    // loop's report is counted.
    prompt_.Clear();
    // The loop of links is refused with FileOpen and reported once.
    EXPECT_EQ(file.Save(dir_.File("loop-a"), ImageRange8K), FileError::FileOpen);
    ExpectReportedOnce(FileError::FileOpen);
    // Only the files and links made here: no temporary file left.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), fs::directory_iterator()), 8);
}

// ---------------------------------------------------------------------------
// Reports.

TEST_F(CloneFileTest, ReportShowsHeadlineAndMessageAsAWarning) {
    // Codes 1 to 9 each show one warning with the headline plus message, the application title as
    // caption and an OK button.
    for (int code = 1; code <= 9; ++code) {
        prompt_.Clear();
        CloneFile::ReportFileError(static_cast<FileError>(code));
        ASSERT_EQ(prompt_.Asked().size(), 1u) << code;
        const PromptRecord& r = prompt_.Asked()[0];
        EXPECT_EQ(r.text, MessageFor(static_cast<FileError>(code)));
        EXPECT_EQ(r.caption, text_.GetText("GI_Sys_AppTitle"));
        EXPECT_EQ(r.icon, PromptIcon::Warning);
        EXPECT_EQ(r.buttons, PromptButtons::Ok);
    }
    // None and the out-of-range code 10 both show nothing.
    prompt_.Clear();
    CloneFile::ReportFileError(FileError::None);
    // A code outside 1 to 9 is built by cast, to check that the reporter ignores values it has no
    // message for.
    CloneFile::ReportFileError(static_cast<FileError>(10));
    EXPECT_TRUE(prompt_.Asked().empty());
}

// With reporting off, a failure still returns its code but leaves no prompt record.
TEST_F(CloneFileTest, ReportingCanBeSwitchedOff) {
    EepromImage image = Patterned();
    CloneFile file;
    file.Attach(image);
    file.SetReporting(false);
    EXPECT_EQ(file.Load(dir_.File("none.dat")), FileError::FileOpen);
    EXPECT_TRUE(prompt_.Asked().empty());
}

// Plain TEST without the fixture: the process exits before any prompt or text would be needed.
TEST(CloneFileFatal, UseWithoutAnImageStops) {
    CloneFile file;
    // Load with no attached image ends the process with exit status 3 and prints a message
    // matching "no image".
    EXPECT_EXIT(file.Load("x"), testing::ExitedWithCode(3), "no image");
}

// ---------------------------------------------------------------------------
// The application's rules.

struct OpenCase {
    // Name shown by the test generator and by PrintTo.
    std::string name;
    // Builds the file text lazily, when the test runs rather than when the table is made.
    std::function<std::string()> content;
    FileError want;
};

// Readable test names in ctest and failure output.
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

// Renders a model's sample image (seed 11), after an optional change, over the model's own file
// range unless ranges overrides it, with an empty comment and the given header.
std::string AppFile(ModelType m, const std::function<void(EepromImage&)>& change = {},
                    AddressRangeList ranges = nullptr, const std::string& header = "21400200") {
    EepromImage image = MakeModelImage(m, 11);
    if (change) change(image);
    // FileRangeOf(m) picks 8 KiB or 16 KiB from the model; an explicit range gives the short- and
    // long-file cases.
    return CloneFileText(image, ranges ? ranges : FileRangeOf(m), "", header);
}

// Each row checks one rule of OpenCloneDataFile: the header, the signatures, the image revision,
// and agreement between the model bit and the file's length.
std::vector<OpenCase> OpenCases() {
    return {
        {"Lmr128", [] { return AppFile(ModelType::Lmr128); }, FileError::None},
        {"NurvPmr", [] { return AppFile(ModelType::NurvPmr); }, FileError::None},
        {"OldRevision0100", [] { return AppFile(ModelType::Pmr256, {}, nullptr, "21400100"); }, FileError::None},
        {"Revision0300", [] { return AppFile(ModelType::Pmr256, {}, nullptr, "21400300"); }, FileError::Extra},
        {"OtherModelCode", [] { return AppFile(ModelType::Pmr256, {}, nullptr, "21420200"); }, FileError::Model},
        {"NoSignature",
         [] { return AppFile(ModelType::Lmr128, [](EepromImage& i) { i.SetByte(map::kAddrSignature1, 0); }); },
         FileError::Data},
        {"NoSecondSignature",
         [] { return AppFile(ModelType::Lmr256, [](EepromImage& i) { i.SetByte(map::kAddrSignature2 + 3, 0); }); },
         FileError::Data},
        {"ImageRevision3",
         [] { return AppFile(ModelType::Lmr256, [](EepromImage& i) { i.SetByte(map::kAddrRevision, 3); }); },
         FileError::Data},
        // Bit 4 set but only 8 KiB in the file: the second signature is missing first.
        {"BigModelShortFile", [] { return AppFile(ModelType::Lmr256, {}, ImageRange8K); }, FileError::Data},
        {"BigModelLastLineMissing",
         [] {
             // Dropping the last element removes the final data line, since SplitLines adds no
             // empty line after the last CRLF.
             auto lines = SplitLines(AppFile(ModelType::Lmr256));
             lines.pop_back();
             return Join(lines);
         },
         FileError::Coverage},
        // Bit 4 clear but 16 KiB in the file.
        {"SmallModelLongFile", [] { return AppFile(ModelType::Lmr128, {}, ImageRange16K); }, FileError::Data},
        {"BadLine", [] { return AppFile(ModelType::Lmr128) + "XYZ\r\n"; }, FileError::Format},
    };
}

// Fixture for the OpenCloneDataFile table: CloneFileTest setup plus one OpenCase.
class OpenCloneDataFileCase : public CloneFileTest, public testing::WithParamInterface<OpenCase> {};

// On success the working image is replaced by the file's data on a zeroed background; on any
// failure it keeps its earlier pattern.
TEST_P(OpenCloneDataFileCase, AdoptsOnlyAGoodFile) {
    const OpenCase& c = GetParam();
    const std::string path = Put("open.dat", c.content());
    EepromImage working = Patterned();
    // Default arguments: reporting on, no extra image predicate.
    const FileError got = OpenCloneDataFile(path, working);
    EXPECT_EQ(ToInt(got), ToInt(c.want));
    ExpectReportedOnce(got);
    if (got != FileError::None) {
        EXPECT_TRUE(working.Equals(Patterned()));
        return;
    }
    // The working image now is the file's image on a zeroed background.
    EXPECT_TRUE(CheckImage(working, true));
    // Bit 0x10 at kAddrModelBits marks a 16 KiB model; a clear bit means only 8 KiB came from the
    // file.
    const bool big = working.GetByte(map::kAddrModelBits) & 0x10;
    // 0x4000 is never in a file range, so it must hold the zeroed background.
    EXPECT_EQ(working.GetByte(0x4000), 0);
    // For a small model 0x2000 is the first byte past its 8 KiB, so it must also be zero.
    if (!big) EXPECT_EQ(working.GetByte(0x2000), 0);
    EXPECT_EQ(working.Size(), map::kMapSize);
}

INSTANTIATE_TEST_SUITE_P(Files, OpenCloneDataFileCase, testing::ValuesIn(OpenCases()),
                         [](const auto& info) { return info.param.name; });

// The fourth argument is a predicate on the loaded image; returning false gives Newer, reported or
// not as the third argument says.
TEST_F(CloneFileTest, OpenReportsNewerImagesWithCode9) {
    const std::string path = Put("n.dat", AppFile(ModelType::Lmr256));
    EepromImage working = Patterned();
    // Newer is a failure like the others: reported once, with the working image left as it was.
    EXPECT_EQ(OpenCloneDataFile(path, working, true, [](const EepromImage&) { return false; }), FileError::Newer);
    ExpectReportedOnce(FileError::Newer);
    EXPECT_TRUE(working.Equals(Patterned()));
    prompt_.Clear();
    // The same refusal with reporting off: the code is still Newer, but no prompt appears.
    EXPECT_EQ(OpenCloneDataFile(path, working, false, [](const EepromImage&) { return false; }), FileError::Newer);
    EXPECT_TRUE(prompt_.Asked().empty());
}

// For every model, the application save writes the 2140/0200 header, the comment taken from the
// image and the model's line count, and opening the file restores each covered byte and the model.
TEST_F(CloneFileTest, ApplicationSaveAndOpenRoundTripEveryModel) {
    for (int m = 0; m < kModelCount; ++m) {
        const ModelType model = static_cast<ModelType>(m);
        EepromImage image = MakeModelImage(model, 100 + static_cast<uint32_t>(m));
        const std::string path = dir_.File("m" + std::to_string(m) + ".dat");
        ASSERT_EQ(SaveCloneDataFile(path, image, model), FileError::None);
        const auto lines = SplitLines(ReadFileBytes(path));
        EXPECT_EQ(lines[0], "21400200");
        EXPECT_EQ(lines.size(), Is128Model(model) ? 514u : 1026u) << m;
        EXPECT_EQ(lines[1], "#" + CloneFileComment(image));

        EepromImage working;
        working.Resize(map::kMapSize);
        ASSERT_EQ(OpenCloneDataFile(path, working), FileError::None) << m;
        // Only the model's covered range is compared, because bytes beyond it are zero after the
        // open.
        const int covered = Is128Model(model) ? 0x2000 : 0x4000;
        for (int a = 0; a < covered; ++a) ASSERT_EQ(working.GetByte(a), image.GetByte(a)) << m << " @" << a;
        // The model read back from the opened image must match the one used for the save.
        EXPECT_EQ(ModelOfImage(working), model);
    }
    EXPECT_TRUE(prompt_.Asked().empty());
}

// The comment joins the two 16-byte fields after dropping each field's trailing blanks and NULs;
// control and non-ASCII bytes become spaces, and leading blanks are kept.
TEST(CloneFileComment, IsBuiltFromTheTwoFields) {
    struct {
        std::string first, second, want;
    } cases[] = {
        {"Hello           ", "World           ", "HelloWorld"},
        {"Base 1          ", "  north site    ", "Base 1  north site"},
        {"                ", "X               ", "X"},
        {std::string("AB\x01" "CD\x7F\x80\xff", 8) + "        ", "                ", "AB CD"},
        {std::string(16, '\0'), std::string(16, '\0'), ""},
        {"0123456789ABCDEF", "0123456789abcdef", "0123456789ABCDEF0123456789abcdef"},
    };
    // A zero-sized image is resized for each case, so only the two comment fields hold data.
    for (const auto& c : cases) {
        EepromImage image;
        image.Resize(map::kMapSize);
        // Exactly 16 bytes per field, so the NUL bytes in the binary cases are written as data.
        image.WriteBlock(map::kAddrComment1, reinterpret_cast<const uint8_t*>(c.first.data()), 16);
        image.WriteBlock(map::kAddrComment2, reinterpret_cast<const uint8_t*>(c.second.data()), 16);
        // In the fourth case 0x01 becomes the one space in "AB CD", while the trailing 0x7F, 0x80
        // and 0xFF become spaces that are then dropped.
        EXPECT_EQ(CloneFileComment(image), c.want);
    }
}

// The initial-file load accepts images without a signature, checks coverage against the requested
// model's range, and reports only reader failures.
TEST_F(CloneFileTest, InitialFileUsesTheLenientCheckAndModelCoverage) {
    EepromImage source = MakeModelImage(ModelType::Pmr128, 8);
    source.SetByte(map::kAddrSignature1, 0);  // no signature needed for an initial file
    const std::string path = Put("init.dat", CloneFileText(source, ImageRange8K));
    EepromImage initial;
    initial.Resize(map::kMapSize);
    // The file holds only 8 KiB, which is enough for Pmr128.
    EXPECT_EQ(LoadInitialImageFile(path, initial, ModelType::Pmr128), FileError::None);
    EXPECT_EQ(initial.GetByte(0x100), source.GetByte(0x100));

    EepromImage other = Patterned();
    // The same 8 KiB file falls short of Pmr256's 16 KiB range, giving Coverage and no change to
    // the image.
    EXPECT_EQ(LoadInitialImageFile(path, other, ModelType::Pmr256), FileError::Coverage);
    EXPECT_TRUE(other.Equals(Patterned()));

    // A reader failure is reported by the reader; a file that reads but fails
    // the lenient check shows nothing here: the caller's fatal "Cannot open"
    // stop is the one message.
    prompt_.Clear();
    // A missing file fails in the reader, so the reader's own FileOpen report is the one prompt.
    EXPECT_EQ(LoadInitialImageFile(dir_.File("none.dat"), other, ModelType::Pmr128), FileError::FileOpen);
    ExpectReportedOnce(FileError::FileOpen);

    // An image revision of 9 fails the lenient check even though the file reads correctly.
    source.SetByte(map::kAddrRevision, 9);
    const std::string bad = Put("bad.dat", CloneFileText(source, ImageRange8K));
    prompt_.Clear();
    // Data comes back with no prompt, and the target keeps its pattern.
    EXPECT_EQ(LoadInitialImageFile(bad, other, ModelType::Pmr128), FileError::Data);
    EXPECT_TRUE(other.Equals(Patterned()));
    EXPECT_TRUE(prompt_.Asked().empty());
}

// ---------------------------------------------------------------------------
// Robustness: many randomly damaged copies of a valid file. Each load either
// succeeds with a valid image or fails with a code and leaves the image as it was.

std::string Damage(std::string text, std::mt19937& rng) {
    // pick(n) gives a uniform index below n, and 0 when n is 0, which keeps the distribution from
    // being built with n - 1 wrapping around.
    auto pick = [&rng](size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0; };
    // One to three damage steps per copy.
    const int steps = 1 + static_cast<int>(pick(3));
    // Stops early once truncation or erasing has emptied the text, since every step indexes into
    // it.
    for (int s = 0; s < steps && !text.empty(); ++s) {
        // Nine kinds of damage, chosen uniformly.
        switch (pick(9)) {
        // Any byte, including NUL, CR and LF, replaces one character.
        case 0: text[pick(text.size())] = static_cast<char>(rng()); break;                 // any byte
        case 1: text[pick(text.size())] = "0123456789ABCDEFabcdef"[pick(22)]; break;       // plausible digit
        // std::string::erase clamps a count that runs past the end, so up to 40 bytes are lost.
        case 2: text.erase(pick(text.size()), 1 + pick(40)); break;                         // lose bytes
        case 3: text.insert(pick(text.size()), std::string(1 + pick(5), static_cast<char>(rng()))); break;
        // pick(size) is always less than size, so the text always gets shorter, possibly to empty.
        case 4: text.resize(pick(text.size())); break;                                     // truncated
        case 5: {                                                                          // duplicate a line
            auto lines = SplitLines(text);
            // Non-empty text always splits into at least one line, so both picks are valid
            // indices.
            lines.insert(lines.begin() + static_cast<long>(pick(lines.size())), lines[pick(lines.size())]);
            text = Join(lines);
            break;
        }
        case 6: {                                                                          // swap lines
            auto lines = SplitLines(text);
            // Both indices may be equal, in which case the step leaves the text unchanged.
            std::swap(lines[pick(lines.size())], lines[pick(lines.size())]);
            text = Join(lines);
            break;
        }
        // Splits one line into two.
        case 7: text.insert(pick(text.size()), "\r\n"); break;                             // extra line end
        case 8: {                                                                          // remove a line
            auto lines = SplitLines(text);
            // Removing the only line leaves an empty text.
            lines.erase(lines.begin() + static_cast<long>(pick(lines.size())));
            text = Join(lines);
            break;
        }
        }
    }
    return text;
}

// Each damaged copy goes through both the application's open and the plain reader with 16 KiB
// coverage; either path must succeed or return a code of at most 9 and leave its image unchanged.
TEST_F(CloneFileTest, RandomlyDamagedFilesFailCleanly) {
    const std::string valid = CloneFileText(MakeModelImage(ModelType::NurvLmr, 21), ImageRange16K, "damaged");
    // A fixed seed makes every run damage the file the same way, so a failing round can be
    // repeated.
    std::mt19937 rng(20261212);
    const std::string path = dir_.File("damaged.dat");
    // Count of each code from the application open, indexed by code value.
    int outcomes[10] = {};
    // Each round writes the damaged copy over the same path.
    for (int round = 0; round < 1500; ++round) {
        const std::string text = Damage(valid, rng);
        WriteFileBytes(path, text);

        EepromImage working = Patterned();
        const FileError e = OpenCloneDataFile(path, working, false);
        // Also keeps the following index within the ten-element outcomes array.
        ASSERT_LE(ToInt(e), 9);
        ++outcomes[ToInt(e)];
        if (e == FileError::None) {
            ASSERT_TRUE(CheckImage(working, true)) << "round " << round;
        } else {
            // Any failing code must leave the pattern byte for byte.
            ASSERT_TRUE(working.Equals(Patterned())) << "round " << round << " code " << ToInt(e);
        }

        // The plain format reader with coverage, on its own.
        EepromImage image = Patterned();
        CloneFile file;
        file.Attach(image);
        file.SetKeyedHeader(false);
        file.SetCodes(0x2140, 0x0200);
        file.SetReporting(false);
        // The same damaged file read directly, without the application's signature and model
        // checks.
        const FileError f = file.Load(path, ImageRange16K);
        ASSERT_LE(ToInt(f), 9);
        // The plain reader's codes are not counted; only the unchanged image is checked.
        if (f != FileError::None) ASSERT_TRUE(image.Equals(Patterned())) << "round " << round;
    }
    // The damage must reach both outcomes, or the test proves nothing.
    EXPECT_GT(outcomes[0], 0);
    // Some copies must break the line syntax.
    EXPECT_GT(outcomes[ToInt(FileError::Format)], 0);
    // Some copies must parse but hold missing or misplaced data.
    EXPECT_GT(outcomes[ToInt(FileError::Coverage)] + outcomes[ToInt(FileError::Data)], 0);
    // Reporting was off in every call, so no prompt may have been recorded.
    EXPECT_TRUE(prompt_.Asked().empty());
}

}  // namespace
