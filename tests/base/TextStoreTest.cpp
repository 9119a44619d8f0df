/*
 * Tests the overlay text store, which looks up keyed sections of an overlay read from a file with
 * LF or CR LF line ends, or from an array of C strings. A Source helper builds one store per text
 * and kind, so the look-up table runs against all three kinds. Further tests mix the order of
 * look-ups to exercise the cursor, move-to-front and cache, and compare random overlays with a
 * plain line-by-line reading. The remaining tests cover the 8191-byte line split, setting the
 * source, missing and non-regular files, fatal exits with code 3, and the shipped overlay.
 */
#include "base/TextStore.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ostream>

#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// Overlay text with "\n" line ends; the sources below turn it into a file
// (LF or CR LF) or a line array.
enum class Kind { FileLf, FileCrLf, Lines };
// Gives the name used both in failure output and in the generated test names; each name is only
// letters, as gtest requires of parameter names.
const char* KindText(Kind k) { return k == Kind::FileLf ? "FileLf" : k == Kind::FileCrLf ? "FileCrLf" : "Lines"; }
// Found by gtest through argument-dependent lookup, so a failing case prints "FileCrLf" and not
// the enum's raw value.
void PrintTo(Kind k, std::ostream* os) { *os << KindText(k); }

// Only the CR LF kind changes the text: each '\n' gets a '\r' before it, so "#A\nx\n" becomes
// "#A\r\nx\r\n"; the LF file and the line array take the text as it is.
std::string WithEol(const std::string& text, Kind kind) {
    if (kind != Kind::FileCrLf) return text;
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// One store over the given overlay text, of the given kind.
class Source {
public:
    Source(const std::string& text, Kind kind) {
        // The line array is split on '\n' alone; a final "\n" adds no empty entry because the loop
        // ends once start reaches the size, while "\n\n" inside the text yields an empty entry.
        if (kind == Kind::Lines) {
            size_t start = 0;
            while (start < text.size()) {
                size_t lf = text.find('\n', start);
                if (lf == std::string::npos) lf = text.size();
                lines_.push_back(text.substr(start, lf - start));
                start = lf + 1;
            }
            // The pointers are taken only after every line is in lines_, since adding more strings
            // could move the buffers that c_str() points into.
            for (const auto& l : lines_) pointers_.push_back(l.c_str());
            // The null pointer ends the array for SetSourceLines;
            // LineArrayIsNeverReadPastItsEndMarker passes an array without one.
            pointers_.push_back(nullptr);
            EXPECT_TRUE(store.SetSourceLines(pointers_.data()));
        } else {
            // The file takes the overlay's usual name inside a temporary directory, which removes
            // it with the Source.
            path_ = dir_.File("KTR3300.OVL");
            WriteFileBytes(path_, WithEol(text, kind));
            EXPECT_TRUE(store.SetSourceFile(path_));
        }
    }
    // Public so each test calls the store directly; the private members keep the temporary file
    // and the line array alive for as long as the Source exists.
    TextStore store;

private:
    TempDir dir_;
    std::string path_;
    std::vector<std::string> lines_;
    std::vector<const char*> pointers_;
};

// A std::string form of KindText, so the name generators can join it with '+'.
std::string KindName(Kind k) { return KindText(k); }

// ---------------------------------------------------------------------------
// Table of look-ups: each runs against an LF file, a CR LF file and a line array.

enum class Op { Line, Message };

// One look-up: the overlay text (with "\n" line ends), whether a single line or the whole message
// is read, the key, the line number for Op::Line, and the expected text.
struct LookupCase {
    const char* name;
    const char* overlay;
    Op op;
    const char* key;
    int n;                             // for Op::Line
    std::optional<std::string> want;   // nullopt: the key is missing
};

// Readable test names in ctest and failure output.
void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

const LookupCase kLookups[] = {
    {"FirstDefinitionWins", "#A\nfirst\n#A\nsecond\n#End_Of_Ovl\n", Op::Line, "A", 0, "first"},
    {"FirstDefinitionWinsForMessage", "#A\n1\n2\n#A\n3\n#End_Of_Ovl\n", Op::Message, "A", 0, "1\n2"},
    {"KeyAfterEndIsMissing", "#A\na\n#End_Of_Ovl\n#B\nb\n", Op::Line, "B", 0, std::nullopt},
    {"TrailingBlanksBelongToTheKey", "#Key  \nv\n#End_Of_Ovl\n", Op::Line, "Key  ", 0, "v"},
    {"KeyWithoutTheBlanksIsMissing", "#Key  \nv\n#End_Of_Ovl\n", Op::Line, "Key", 0, std::nullopt},
    {"KeysAreCaseSensitive", "#GI_Sys_AppTitle\nT\n#End_Of_Ovl\n", Op::Line, "gi_sys_apptitle", 0, std::nullopt},
    {"LoneHashIsNotAHeader", "#A\nx\n#\ny\n#End_Of_Ovl\n", Op::Line, "A", 2, "y"},
    {"MessageEndsAtLoneHash", "#A\nx\ny\n#\nz\n#End_Of_Ovl\n", Op::Message, "A", 0, "x\ny"},
    {"MessageEndsAtNextHeader", "#A\nx\ny\n#B\nz\n#End_Of_Ovl\n", Op::Message, "A", 0, "x\ny"},
    {"MessageKeepsBlankLines", "#A\nx\n\ny\n#End_Of_Ovl\n", Op::Message, "A", 0, "x\n\ny"},
    {"MessageOfEmptyBody", "#A\n#B\nb\n#End_Of_Ovl\n", Op::Message, "A", 0, ""},
    {"LinePastBodyReadsNextSection", "#A\na0\n#B\nb0\n#End_Of_Ovl\n", Op::Line, "A", 2, "b0"},
    {"LinePastBodyReturnsTheHeaderLine", "#A\na0\n#B\nb0\n#End_Of_Ovl\n", Op::Line, "A", 1, "#B"},
    {"LinePastEndOfFileFails", "#A\na0\n#End_Of_Ovl\n", Op::Line, "A", 5, std::nullopt},
    {"EmptyLineInsideBody", "#A\n\nx\n#End_Of_Ovl\n", Op::Line, "A", 0, ""},
    {"Utf8CaptionPassesThrough", "#A\nK\xc3\xa4nal \xe2\x82\xac\n#End_Of_Ovl\n", Op::Line, "A", 0,
     "K\xc3\xa4nal \xe2\x82\xac"},
    {"HashInsideTextIsNoHeader", "#A\nx#y\n#End_Of_Ovl\n", Op::Line, "A", 0, "x#y"},
};

// Combined with the three kinds, the 17 cases give 51 tests.
class TextStoreLookup : public testing::TestWithParam<std::tuple<LookupCase, Kind>> {};

TEST_P(TextStoreLookup, GivesTheExpectedText) {
    const auto& [c, kind] = GetParam();
    Source src(c.overlay, kind);
    std::string got;
    // Set on both branches below before it is read.
    bool found;
    if (c.op == Op::Line) {
        // Only the line look-up has a Try form; GetMessage on a missing key ends the process (see
        // TextStoreFatal), so HasKey guards it.
        found = src.store.TryGetLine(c.key, c.n, got);
    } else {
        found = src.store.HasKey(c.key);
        if (found) got = src.store.GetMessage(c.key);
    }
    if (!c.want) {
        // Printing got shows which text came back when a key that should be missing was found.
        EXPECT_FALSE(found) << "got '" << got << "'";
    } else {
        // ASSERT stops the test so the text of a failed look-up is never compared.
        ASSERT_TRUE(found);
        EXPECT_EQ(got, *c.want);
    }
}

// Names join the case and the kind, e.g. "FirstDefinitionWins_FileCrLf".
INSTANTIATE_TEST_SUITE_P(Cases, TextStoreLookup,
                         testing::Combine(testing::ValuesIn(kLookups),
                                          testing::Values(Kind::FileLf, Kind::FileCrLf, Kind::Lines)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    KindName(std::get<1>(info.param));
                         });

// ---------------------------------------------------------------------------
// Cursor, move-to-front and cache: texts must not depend on the order of
// the look-ups.

std::string ManySections(int sections, int linesEach) {
    // ManySections(3, 8) gives "#S0\ns0l0\n...s0l7\n#S1\n..." and ends with "#End_Of_Ovl\n", so
    // every body line tells its section and line number.
    std::string text;
    for (int s = 0; s < sections; ++s) {
        text += "#S" + std::to_string(s) + "\n";
        for (int l = 0; l < linesEach; ++l) text += "s" + std::to_string(s) + "l" + std::to_string(l) + "\n";
    }
    return text + "#End_Of_Ovl\n";
}

// Body line l of section s as ManySections writes it, e.g. Expected(1, 5) is "s1l5".
std::string Expected(int s, int l) { return "s" + std::to_string(s) + "l" + std::to_string(l); }

class TextStoreOrder : public testing::TestWithParam<Kind> {};

TEST_P(TextStoreOrder, CursorRestartsForAnEarlierLine) {
    Source src(ManySections(3, 8), GetParam());
    TextStore& t = src.store;
    EXPECT_EQ(t.GetLine("S1", 5), Expected(1, 5));
    EXPECT_EQ(t.GetLine("S1", 2), Expected(1, 2));
    EXPECT_EQ(t.GetLine("S1", 3), Expected(1, 3));
    EXPECT_EQ(t.GetLine("S1", 3), Expected(1, 3));
    EXPECT_EQ(t.GetLine("S1", 0), Expected(1, 0));
    // Another section in between keeps each cursor its own.
    EXPECT_EQ(t.GetLine("S2", 4), Expected(2, 4));
    // S1 after S2 must still give S1's own lines, not lines counted from S2's position.
    EXPECT_EQ(t.GetLine("S1", 1), Expected(1, 1));
    EXPECT_EQ(t.GetLine("S2", 5), Expected(2, 5));
}

TEST_P(TextStoreOrder, MoveToFrontKeepsEveryKeyReachable) {
    // Section 12 is the tail of the list when it is found at position 12,
    // so moving it to the front must leave a correct tail for later appends.
    Source src(ManySections(40, 3), GetParam());
    TextStore& t = src.store;
    EXPECT_EQ(t.GetText("S12"), Expected(12, 0));
    EXPECT_EQ(t.GetLine("S12", 1), Expected(12, 1));
    EXPECT_EQ(t.GetText("S25"), Expected(25, 0));
    EXPECT_EQ(t.GetText("S13"), Expected(13, 0));
    EXPECT_EQ(t.GetText("S20"), Expected(20, 0));
    // Walking the sections backwards after the move-to-front look-ups reaches every key once more.
    for (int s = 39; s >= 0; --s) EXPECT_EQ(t.GetLine("S" + std::to_string(s), 2), Expected(s, 2)) << s;
    for (int s = 0; s < 40; s += 3) EXPECT_EQ(t.GetLine("S" + std::to_string(s), 1), Expected(s, 1)) << s;
}

TEST_P(TextStoreOrder, LinesBeyondTheCacheReadBackAlike) {
    // 200 lines: more than the 64 cached ones, read forwards, backwards and
    // interleaved with another section.
    Source src(ManySections(2, 200), GetParam());
    TextStore& t = src.store;
    // ASSERT ends the test at the first wrong line rather than reporting up to 200 failures.
    for (int l = 0; l < 200; ++l) ASSERT_EQ(t.GetLine("S0", l), Expected(0, l));
    for (int l = 199; l >= 0; --l) ASSERT_EQ(t.GetLine("S0", l), Expected(0, l));
    for (int l = 0; l < 200; l += 7) {
        ASSERT_EQ(t.GetLine("S1", l), Expected(1, l));
        ASSERT_EQ(t.GetLine("S0", 199 - l), Expected(0, 199 - l));
    }
}

// The order tests run on all three kinds, as the lookup table does.
INSTANTIATE_TEST_SUITE_P(Sources, TextStoreOrder, testing::Values(Kind::FileLf, Kind::FileCrLf, Kind::Lines),
                         [](const auto& info) { return KindName(info.param); });

// ---------------------------------------------------------------------------
// Random overlays and random look-up orders against a plain reading of the
// whole file: the cursor, the cache and the move-to-front must never change
// a text.

// The file read as a list of lines the simple way: CR LF counts as LF, a
// piece of 8191 bytes without its line end is a line of its own; headers are
// indexed up to "#End_Of_Ovl", the first definition of a key wins.
struct PlainOverlay {
    // The file's lines after CR LF is turned into LF and long runs are split.
    std::vector<std::string> lines;
    // Only the first header of a key is kept, since emplace leaves an existing entry as it is.
    std::map<std::string, size_t> header;  // key -> index of its header line

    explicit PlainOverlay(const std::string& file) {
        std::string text;
        for (size_t i = 0; i < file.size(); ++i) {
            // A '\r' is dropped only right before '\n'; a lone CR stays in the line.
            if (file[i] == '\r' && i + 1 < file.size() && file[i + 1] == '\n') continue;
            text += file[i];
        }
        size_t at = 0;
        while (at < text.size()) {
            const size_t lf = text.find('\n', at);
            const size_t end = lf == std::string::npos ? text.size() : lf;
            // A run of 8191 bytes or more gives an 8191-byte line and leaves its line end unread:
            // 8191 'L' then "\n" gives the 8191-byte line, then at stands on the '\n', end - at is
            // 0, and an empty line follows, as ExactlyTheLimit expects.
            if (end - at >= 8191) {
                lines.push_back(text.substr(at, 8191));
                at += 8191;
            } else {
                lines.push_back(text.substr(at, end - at));
                at = end + 1;
            }
        }
        for (size_t i = 0; i < lines.size(); ++i) {
            // Lines shorter than two bytes or without a leading '#' are no headers, so a lone "#"
            // is skipped.
            if (lines[i].size() < 2 || lines[i][0] != '#') continue;
            const std::string key = lines[i].substr(1);
            header.emplace(key, i);
            // "End_Of_Ovl" itself is indexed before the scan stops, so it can be looked up while
            // later headers cannot.
            if (key == "End_Of_Ovl") break;
        }
    }
    std::optional<std::string> Line(const std::string& key, int n) const {
        auto it = header.find(key);
        // Line n of a key is the line at header index + 1 + n, wherever that falls: past the body
        // into later sections or past the end marker, failing only beyond the last line.
        if (it == header.end() || it->second + 1 + static_cast<size_t>(n) >= lines.size()) return std::nullopt;
        return lines[it->second + 1 + static_cast<size_t>(n)];
    }
};

std::string RandomOverlay(std::mt19937& rng) {
    // pick(n) gives a value from 0 to n - 1.
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::string text;
    // Between 20 and 79 sections.
    const int sections = 20 + pick(60);
    // One overlay in four has no end marker; otherwise the marker takes the place of a random
    // section's header.
    const int endAt = pick(4) == 0 ? -1 : pick(sections);  // sometimes no end marker
    for (int s = 0; s < sections; ++s) {
        const std::string eol = pick(2) ? "\r\n" : "\n";
        // Keys K0 to K29 repeat across sections, which tests that the first definition wins; one
        // header in eight gets a trailing blank and so becomes a key the look-ups never ask for.
        text += s == endAt ? "#End_Of_Ovl" : "#K" + std::to_string(pick(30)) + (pick(8) == 0 ? " " : "");
        text += eol;
        // Bodies of 0 to 5 lines, each line end chosen separately as CR LF or LF.
        const int body = pick(6);
        for (int l = 0; l < body; ++l) {
            switch (pick(10)) {
            case 0: text += ""; break;
            case 1: text += "#"; break;
            // "#x0" to "#x8" inside a body are headers for the keys x0, x1 and x2 that the
            // look-ups ask for.
            case 2: text += "#x" + std::to_string(pick(9)); break;                    // a header in a body
            // Lengths from 8185 to 8196 bytes land on either side of the 8191-byte split.
            case 3: text += std::string(8185 + static_cast<size_t>(pick(12)), 'L'); break;  // near the split
            default: text += "s" + std::to_string(s) + "l" + std::to_string(l) + "#" + std::to_string(pick(99)); break;
            }
            text += pick(2) ? "\r\n" : "\n";
        }
    }
    // One overlay in three ends without a line end, which tests the last partial line.
    if (pick(3) == 0) text += "tail without line end";
    return text;
}

// 60 overlays with 400 look-ups each; the fixed seed repeats the same overlays on every run, so a
// failure can be traced.
TEST(TextStoreRandom, AgreesWithAPlainReadingInAnyOrder) {
    std::mt19937 rng(20261212);
    TempDir dir;
    for (int round = 0; round < 60; ++round) {
        const std::string file = RandomOverlay(rng);
        const PlainOverlay plain(file);
        const std::string path = dir.File("o" + std::to_string(round) + ".ovl");
        WriteFileBytes(path, file);
        TextStore store;
        ASSERT_TRUE(store.SetSourceFile(path));
        for (int op = 0; op < 400; ++op) {
            // k of 0 to 29 asks for K keys, 30 to 32 for x0 to x2, and 33 for the end marker.
            const int k = static_cast<int>(rng() % 34);
            const std::string key = k == 33 ? "End_Of_Ovl" : k >= 30 ? "x" + std::to_string(k - 30)
                                                                     : "K" + std::to_string(k);
            // Line numbers up to 8 reach past bodies of at most 5 lines into the following
            // sections.
            const int n = static_cast<int>(rng() % 9);
            std::string got;
            const bool found = store.TryGetLine(key, n, got);
            const std::optional<std::string> want = plain.Line(key, n);
            ASSERT_EQ(found, want.has_value()) << "round " << round << " key " << key << " line " << n;
            if (found) ASSERT_EQ(got, *want) << "round " << round << " key " << key << " line " << n;
        }
    }
}

// ---------------------------------------------------------------------------
// Long lines: split after 8191 bytes, the same for both line ends.

struct LongLineCase {
    // One long line of the given length and the lines the store should cut it into.
    const char* name;
    int length;
    std::vector<int> parts;  // lengths of the lines the store sees
};

// Readable test names in ctest and failure output.
void PrintTo(const LongLineCase& c, std::ostream* os) { *os << c.name; }

class TextStoreLongLine : public testing::TestWithParam<std::tuple<LongLineCase, Kind>> {};

TEST_P(TextStoreLongLine, IsSplitAt8191Bytes) {
    const auto& [c, kind] = GetParam();
    std::string body;
    // The letters cycle a to z, so a split at the wrong place yields a different text.
    for (int i = 0; i < c.length; ++i) body += static_cast<char>('a' + i % 26);
    // The long line sits in section "L" before "next", so after the parts the next line must be
    // "next", proving no extra piece was made.
    Source src("#L\n" + body + "\nnext\n#End_Of_Ovl\n", kind);
    size_t at = 0;
    int n = 0;
    for (int part : c.parts) {
        std::string got;
        ASSERT_TRUE(src.store.TryGetLine("L", n, got)) << n;
        EXPECT_EQ(got, body.substr(at, static_cast<size_t>(part))) << "line " << n;
        at += static_cast<size_t>(part);
        ++n;
    }
    EXPECT_EQ(src.store.GetLine("L", n), "next");
}

// 10000 = 8191 + 1809; 8190 fits in one line; a line of exactly 8191 or 16382 bytes ends in an
// empty piece because its line end follows the split, as in PlainOverlay.
const LongLineCase kLongLines[] = {
    {"TenThousand", 10000, {8191, 1809}},
    {"JustFits", 8190, {8190}},
    {"ExactlyTheLimit", 8191, {8191, 0}},
    {"TwiceTheLimit", 16382, {8191, 8191, 0}},
};

// Only file sources are split; ArrayLineIsCutAt8191Bytes shows the line array drops the rest
// instead.
INSTANTIATE_TEST_SUITE_P(Files, TextStoreLongLine,
                         testing::Combine(testing::ValuesIn(kLongLines), testing::Values(Kind::FileLf, Kind::FileCrLf)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    KindName(std::get<1>(info.param));
                         });

TEST(TextStoreLongLine, ArrayLineIsCutAt8191Bytes) {
    std::string body(10000, 'x');
    Source src("#L\n" + body + "\nnext\n#End_Of_Ovl\n", Kind::Lines);
    EXPECT_EQ(src.store.GetLine("L", 0).size(), 8191u);
    EXPECT_EQ(src.store.GetLine("L", 1), "next");
}

// ---------------------------------------------------------------------------
// Sources and failures.

TEST(TextStoreSource, IsSetOnlyOnce) {
    // The first source stays: a second SetSourceFile and a later SetSourceLines both return false,
    // and texts still come from a.ovl.
    TempDir dir;
    WriteFileBytes(dir.File("a.ovl"), "#K\nfrom a\n#End_Of_Ovl\n");
    WriteFileBytes(dir.File("b.ovl"), "#K\nfrom b\n#End_Of_Ovl\n");
    TextStore t;
    EXPECT_TRUE(t.SetSourceFile(dir.File("a.ovl")));
    EXPECT_FALSE(t.SetSourceFile(dir.File("b.ovl")));
    const char* lines[] = {"#K", "from lines", "#End_Of_Ovl", nullptr};
    EXPECT_FALSE(t.SetSourceLines(lines));
    EXPECT_EQ(t.GetText("K"), "from a");
}

TEST(TextStoreSource, FileIsOpenedOnFirstNeed) {
    // The name is only recorded: a file that appears after SetSourceFile is read.
    TempDir dir;
    TextStore t;
    ASSERT_TRUE(t.SetSourceFile(dir.File("late.ovl")));
    WriteFileBytes(dir.File("late.ovl"), "#K\nv\n#End_Of_Ovl\n");
    EXPECT_EQ(t.GetText("K"), "v");
}

// A missing file, an empty name and a store never given a source all fail look-ups quietly;
// SetSourceFile's result is ignored here.
TEST(TextStoreSource, MissingFileOrEmptyNameFailsEveryLookup) {
    TempDir dir;
    TextStore missing;
    missing.SetSourceFile(dir.File("none.ovl"));
    std::string out;
    EXPECT_FALSE(missing.TryGetLine("GI_Sys_AppTitle", 0, out));
    EXPECT_FALSE(missing.HasKey("GI_Sys_AppTitle"));
    TextStore empty;
    empty.SetSourceFile("");
    EXPECT_FALSE(empty.TryGetLine("GI_Sys_AppTitle", 0, out));
    TextStore none;
    EXPECT_FALSE(none.TryGetLine("GI_Sys_AppTitle", 0, out));
}

TEST(TextStoreSource, OverlayThatIsNoRegularFileFailsAtOnce) {
    // A FIFO in the overlay's place would block the open for ever: the
    // look-up runs in a child that is killed after a few seconds.
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("KTR3300.OVL").c_str(), 0600), 0);
    // Three paths that are no regular file: the FIFO, a character device and the directory itself.
    for (const std::string& path : {dir.File("KTR3300.OVL"), std::string("/dev/null"), dir.Path()}) {
        const ChildResult r = RunInChild(
            [&] {
                TextStore t;
                t.SetSourceFile(path);
                std::string out;
                // The child's exit code is the look-up's result, so 0 means it failed without
                // blocking.
                return t.TryGetLine("GI_Sys_AppTitle", 0, out) ? 1 : 0;
            },
            5);
        EXPECT_FALSE(r.timedOut) << path;
        EXPECT_EQ(r.exitCode, 0) << path;
    }
}

// Without an end marker, the headers are indexed to the end of the file, and a last line without
// '\n' still counts.
TEST(TextStoreSource, FileWithoutEndMarkerEndsAtEndOfFile) {
    Source src("#A\na\nb", Kind::FileLf);
    EXPECT_EQ(src.store.GetMessage("A"), "a\nb");
    EXPECT_EQ(src.store.GetLine("A", 1), "b");
    std::string out;
    EXPECT_FALSE(src.store.TryGetLine("A", 2, out));
    EXPECT_FALSE(src.store.HasKey("B"));
}

// "End_Of_Ovl" is a key whose lines run on past it, but "#B" after it is not indexed.
TEST(TextStoreSource, EndSectionIsRecordedButNothingAfterIt) {
    Source src("#A\na\n#End_Of_Ovl\nafter\n#B\nb\n", Kind::FileLf);
    EXPECT_EQ(src.store.GetText("End_Of_Ovl"), "after");
    EXPECT_EQ(src.store.GetLine("End_Of_Ovl", 1), "#B");
    EXPECT_FALSE(src.store.HasKey("B"));
}

TEST(TextStoreSource, LineArrayIsNeverReadPastItsEndMarker) {
    // The array has no entry after "#End_Of_Ovl": reading on must fail, even
    // after the cursor stands right behind the marker.
    const char* lines[] = {"#A", "a", "#End_Of_Ovl"};
    TextStore t;
    // The array has no null terminator, so the store must stop at "#End_Of_Ovl".
    t.SetSourceLines(lines);
    std::string out;
    ASSERT_TRUE(t.TryGetLine("A", 1, out));
    EXPECT_EQ(out, "#End_Of_Ovl");
    EXPECT_FALSE(t.TryGetLine("A", 2, out));
    EXPECT_FALSE(t.TryGetLine("A", 3, out));
    EXPECT_FALSE(t.HasKey("B"));
    EXPECT_EQ(t.GetText("A"), "a");
}

// A missing key ends the process with code 3 and a message naming the key; the regex escapes the
// final '.'. A line past the end of the file is fatal too.
TEST(TextStoreFatal, MissingKeyStopsWithTheKeyInTheMessage) {
    Source src("#A\na\n#End_Of_Ovl\n#B\nb\n", Kind::FileLf);
    EXPECT_EXIT(src.store.GetText("B"), testing::ExitedWithCode(3),
                "TXBK Error !\nThe index 'B' was not found\\.");
    EXPECT_EXIT(src.store.GetMessage("Nope"), testing::ExitedWithCode(3), "The index 'Nope' was not found");
    EXPECT_EXIT(src.store.GetLine("A", 9), testing::ExitedWithCode(3), "The index 'A' was not found");
}

// Without an overlay file the first text asked for is fatal, naming that key.
TEST(TextStoreFatal, MissingOverlayFileStopsAtTheFirstKey) {
    TempDir dir;
    TextStore t;
    t.SetSourceFile(dir.File("KTR3300.OVL"));
    EXPECT_EXIT(t.GetText("GI_Sys_AppTitle"), testing::ExitedWithCode(3),
                "TXBK Error !\nThe index 'GI_Sys_AppTitle' was not found\\.");
}

TEST(TextStoreFatal, NoGlobalStoreIsFatal) {
    // SetAppText returns the previous global store, which is restored afterwards for later tests.
    TextStore* old = SetAppText(nullptr);
    EXPECT_EXIT(AppText(), testing::ExitedWithCode(3), "overlay");
    SetAppText(old);
}

// The shipped overlay has the keys this program needs at start-up and for
// clone data file messages.
TEST(ShippedOverlay, HasTheFileErrorTexts) {
    // Reads the overlay shipped with the build. A first line that is neither empty nor a header
    // shows each listed key has a body, since an empty body would return the next header.
    TextStore t;
    t.SetSourceFile(BuiltDataPath("KTR3300.OVL"));
    for (const char* key : {"GI_Sys_AppTitle", "GI_Mess_FileErr_Headline", "GI_Mess_FileErr_FileOpen",
                            "GI_Mess_FileErr_FileAccess", "GI_Mess_FileErr_Model", "GI_Mess_FileErr_Extra",
                            "GI_Mess_FileErr_MapRev", "GI_Mess_FileErr_Format", "GI_Mess_FileErr_Coverage",
                            "GI_Mess_FileErr_Data", "GI_Mess_FileErr_Newer"}) {
        std::string text;
        ASSERT_TRUE(t.TryGetLine(key, 0, text)) << key;
        EXPECT_FALSE(text.empty()) << key;
        EXPECT_NE(text[0], '#') << key;
    }
    EXPECT_TRUE(t.HasKey("End_Of_Ovl"));
}

}  // namespace
