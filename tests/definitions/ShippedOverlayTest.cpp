// The shipped overlay as the program uses it: every sheet the tree offers
// lays out on every model, the tone lists hold the standard tones and codes,
// and the manual the Help menu opens is complete.
#include "definitions/CellSpec.h"
#include "definitions/ChoiceIndex.h"
#include "definitions/NameTables.h"
#include "definitions/Outline.h"
#include "definitions/SheetLayout.h"
#include "base/FatalStop.h"
#include "base/TextStore.h"
#include "radio/EepromImage.h"
#include "radio/MemoryMap.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {

// Thrown by the fatal handler that SetUp installs, so a fatal stop inside the overlay code unwinds
// to a catch in the test and carries its message into the failure report.
struct Stopped {
    std::string message;
};

// Each test runs against the shipped overlay, installed as the application text, with fatal stops
// turned into Stopped exceptions; TearDown puts back the previous handler and text in the reverse
// order of SetUp.
class ShippedOverlay : public testing::Test {
protected:
    void SetUp() override {
        // A missing overlay file fails SetUp here, before the application text and the fatal
        // handler are swapped.
        ASSERT_TRUE(store_.SetSourceFile(BuiltDataPath("KTR3300.OVL")));
        // SetAppText hands back the store it replaces, kept so TearDown can restore it.
        previous_ = SetAppText(&store_);
        previousFatal_ = SetFatalHandler([](const std::string& m) { throw Stopped{m}; });
    }
    void TearDown() override {
        SetFatalHandler(std::move(previousFatal_));
        SetAppText(previous_);
    }
    TextStore store_;
    TextStore* previous_ = nullptr;
    FatalHandler previousFatal_;
};

// A tree node as a test sees it: its caption and its parameter, which names a sheet, optionally
// preceded by a bracketed style and followed by a comma and options.
struct Node {
    std::string caption;
    std::string ref;
};

// The tree as the program builds it for a model: nodes flagged for another
// family, for Nurv or (without maker mode) for the maker are left out, and
// the memory channel node gets its bank or bank-free branches.
std::vector<Node> TreeFor(TextStore& store, ModelType model, bool maker, bool bankFree) {
    std::vector<Node> nodes;
    Outline tree(store, "GI_Tree_Main");
    std::vector<const OutlineItem*> stack;
    // Items are pushed in reverse so that popping from the back visits them in their written
    // order, parents before their children (depth first).
    for (auto it = tree.Items().rbegin(); it != tree.Items().rend(); ++it) stack.push_back(&*it);
    while (!stack.empty()) {
        const OutlineItem* item = stack.back();
        stack.pop_back();
        const CellSpec& c = *item->cell;
        // Flag 0 keeps a node only in maker mode, flag 1 only on LMR models, flag 2 only on
        // non-LMR models and flag 3 only on Nurv models.
        if ((c.Flag(0) && !maker) || (c.Flag(1) && !IsLmrModel(model)) || (c.Flag(2) && IsLmrModel(model)) ||
            (c.Flag(3) && !IsNurvModel(model))) {
            // Children are pushed only after this check, so a skipped node takes its whole subtree
            // with it.
            continue;
        }
        nodes.push_back({c.Text(), c.parameter});
        for (auto it = item->children.rbegin(); it != item->children.rend(); ++it) stack.push_back(&*it);
    }
    const char* family = IsLmrModel(model) ? "Lmr" : "Pmr";
    // Models for which Is128Model holds get 8 banks, all others 16; the bank-free branch below
    // covers 128 or 256 channels to match.
    const int banks = Is128Model(model) ? 8 : 16;
    std::vector<std::string> lines;
    char line[1024];
    // Each branch template is filled with snprintf into a 1024-byte buffer, so a longer result is
    // cut short.
    std::snprintf(line, sizeof line, store.GetText("GI_Tree_Branch_Mch_BankOperation").c_str(), banks, 17);
    lines.push_back(line);
    if (bankFree) {
        std::snprintf(line, sizeof line, store.GetText("GI_Tree_Branch_Mch_Free").c_str(), family,
                      Is128Model(model) ? 128 : 256, 17);
        lines.push_back(line);
    } else {
        for (int b = 0; b < banks; ++b) {
            // One branch per bank of 16 channels; the last argument is the bank's first channel,
            // e.g. bank 3 starts at 48.
            std::snprintf(line, sizeof line, store.GetText("GI_Tree_Branch_Mch_Bank").c_str(), b, family, 16, b,
                          b * 16);
            lines.push_back(line);
        }
    }
    for (const auto& l : lines) {
        CellSpec c;
        // The cell definition is whatever follows the first '+'; a line without '+' gives npos +
        // 1, which wraps to 0, so the whole line is parsed.
        ParseCell(c, std::string_view(l).substr(l.find('+') + 1), nullptr, nullptr, false);
        nodes.push_back({c.Text(), c.parameter});
    }
    return nodes;
}

TEST_F(ShippedOverlay, EverySheetTheTreeOffersLaysOutOnEveryModel) {
    for (int m = 0; m < kModelCount; ++m) {
        const ModelType model = ModelFromInt(m);
        for (bool bankFree : {false, true}) {
            // Every model and bank mode is run twice, on blank images that differ only in the byte
            // at 0x10.
            for (uint8_t sacc : {0x00, 0x08}) {
                EepromImage image;
                image.Resize(map::kMapSize);
                image.SetByte(0x10, sacc);
                int channelSheets = 0;
                std::vector<Node> nodes;
                try {
                    // Maker mode is on, so maker-only nodes are laid out too; a fatal stop while
                    // building the tree ends the test for good.
                    nodes = TreeFor(store_, model, true, bankFree);
                } catch (const Stopped& s) {
                    FAIL() << "model " << m << ": " << s.message;
                }
                for (const Node& node : nodes) {
                    const std::string what = "model " + std::to_string(m) + " node '" + node.caption + "' " + node.ref;
                    // A node without a reference stops the whole test, since the parsing below
                    // indexes ref[0].
                    ASSERT_FALSE(node.ref.empty()) << what;
                    std::string ref = node.ref, style, options;
                    // For "[S]R,O" the style is S, the reference R and the options O; options keep
                    // any later commas, because only the first comma after the style is split off.
                    if (ref[0] == '[') {
                        style = ref.substr(1, ref.find(']') - 1);
                        ref = ref.substr(ref.find(']') + 1);
                    }
                    if (ref.find(',') != std::string::npos) {
                        options = ref.substr(ref.find(',') + 1);
                        ref.resize(ref.find(','));
                    }
                    // Each node gets a fresh measurer and environment pointing at the shared
                    // image, so no layout sees another's state.
                    FixedWidthMeasurer measurer;
                    SheetEnvironment env;
                    env.model = model;
                    env.image = &image;
                    env.measurer = &measurer;
                    try {
                        auto layout = MakeSheetLayout(SheetKindOfStyle(style), store_, ref, env);
                        layout->SetOptions(options);
                        layout->Load();
                        // Every sheet must have at least one row below its fixed rows.
                        EXPECT_GT(layout->RowCount(), layout->FixedRows()) << what;
                        if (style == "St_ChBank") {
                            ++channelSheets;
                            // One row per channel of the bank, or of the whole memory.
                            const int channels = bankFree ? (Is128Model(model) ? 128 : 256) : 16;
                            // The extra row is the one beyond the channels, as with a 16-channel
                            // bank laid out as 17 rows.
                            EXPECT_EQ(layout->RowCount(), channels + 1) << what;
                        }
                    } catch (const Stopped& s) {
                        // ADD_FAILURE, not FAIL, so one broken sheet does not hide the nodes after
                        // it.
                        ADD_FAILURE() << what << ": " << s.message;
                    }
                }
                // One St_ChBank sheet per branch: a single one when bank-free, otherwise one per
                // bank.
                EXPECT_EQ(channelSheets, bankFree ? 1 : (Is128Model(model) ? 8 : 16)) << "model " << m;
            }
        }
    }
}

// The 50 tones of the standard CTCSS table.
const char* const kStandardCtcss[] = {
    "67.0",  "69.3",  "71.9",  "74.4",  "77.0",  "79.7",  "82.5",  "85.4",  "88.5",  "91.5",
    "94.8",  "97.4",  "100.0", "103.5", "107.2", "110.9", "114.8", "118.8", "123.0", "127.3",
    "131.8", "136.5", "141.3", "146.2", "151.4", "156.7", "159.8", "162.2", "165.5", "167.9",
    "171.3", "173.8", "177.3", "179.9", "183.5", "186.2", "189.9", "192.8", "196.6", "199.5",
    "203.5", "206.5", "210.7", "218.1", "225.7", "229.1", "233.6", "241.8", "250.3", "254.1"};

// The 104 standard DTCS codes.
const char* const kStandardDtcs[] = {
    "023", "025", "026", "031", "032", "036", "043", "047", "051", "053", "054", "065", "071", "072", "073",
    "074", "114", "115", "116", "122", "125", "131", "132", "134", "143", "145", "152", "155", "156", "162",
    "165", "172", "174", "205", "212", "223", "225", "226", "243", "244", "245", "246", "251", "252", "255",
    "261", "263", "265", "266", "271", "274", "306", "311", "315", "325", "331", "332", "343", "346", "351",
    "356", "364", "365", "371", "411", "412", "413", "423", "431", "432", "445", "446", "452", "454", "455",
    "462", "464", "465", "466", "503", "506", "516", "523", "526", "532", "546", "565", "606", "612", "624",
    "627", "631", "632", "654", "662", "664", "703", "712", "723", "731", "732", "734", "743", "754"};

// Values 0-51 are 52 tones in ascending order: the 50 standard tones and
// two more; 52 is "off". The typed-tone items name the same tones in the
// same order, so typing a tone stores the index the list shows.
TEST_F(ShippedOverlay, CtcssListHoldsTheStandardTonesInOrder) {
    ChoiceIndex index(&store_);
    const int flex0 = LabelId("Flex0");
    std::vector<double> tones;
    std::vector<std::string> texts;
    // Values 0 to 51 must all have text; ASSERT_NE stops at the first "error" because std::stod
    // would throw on it.
    for (int v = 0; v < 52; ++v) {
        const std::string text = index.ChoiceText("GI_Sheet_Sel_Mch_CTone", flex0, v);
        ASSERT_NE(text, "error") << v;
        texts.push_back(text);
        tones.push_back(std::stod(text));
        if (v > 0) {
            EXPECT_LT(tones[v - 1], tones[v]) << "value " << v << " is not above the one before";
        }
    }
    EXPECT_EQ(index.ChoiceText("GI_Sheet_Sel_Mch_CTone", flex0, 52), "Off");
    EXPECT_EQ(index.ChoiceText("GI_Sheet_Sel_Mch_CTone", flex0, 53), "error");
    // Because the set must hold all 50 standard tones and have exactly 52 members, the list has no
    // duplicates and just two tones beyond the standard ones.
    const std::set<std::string> listed(texts.begin(), texts.end());
    for (const char* t : kStandardCtcss) EXPECT_TRUE(listed.count(t)) << t << " is missing";
    EXPECT_EQ(listed.size(), 52u);

    std::vector<std::string> items;
    std::string line;
    // Reads the section line by line until a line beginning with '#' or the end of the store;
    // empty lines are read through, and each line is split at commas.
    for (int n = 0; store_.TryGetLine("GI_AppItem_Ctcss", n, line) && (line.empty() || line[0] != '#'); ++n) {
        std::stringstream in(line);
        for (std::string item; std::getline(in, item, ',');) items.push_back(item);
    }
    // 53 items: the 52 tones in list order and then "Off".
    ASSERT_EQ(items.size(), 53u);
    for (int v = 0; v < 52; ++v) EXPECT_EQ(items[v], texts[v]) << v;
    EXPECT_EQ(items[52], "Off");
}

TEST_F(ShippedOverlay, DtcsListHoldsThe104StandardCodes) {
    const int flexDtcs = LabelId("FlexDtcs");
    std::map<int, std::string> codes;
    // One set of counters serves every cell parsed from the section, so counter-based cells keep
    // counting across lines.
    CellCounters counters{};
    std::string line;
    for (int n = 0; store_.TryGetLine("GI_Sheet_Sel_Mch_CTone_Cells", n, line) && (line.empty() || line[0] != '#');
         ++n) {
        std::string_view rest = line;
        // Parses the cells of a line one after another; the continue still reaches the loop test,
        // so a non-DTCS cell only skips the recording.
        do {
            CellSpec cell;
            rest = ParseCell(cell, rest, nullptr, &counters, false);
            if (cell.label != flexDtcs) continue;
            // emplace reports false when the index is already taken, which flags a code listed
            // twice.
            EXPECT_TRUE(codes.emplace(cell.index, cell.Text()).second) << cell.Text() << " twice";
        } while (!rest.empty());
    }
    std::map<int, std::string> standard;
    // Base 8: "023" becomes 2 * 8 + 3 = 19, the same index the sheet's cells carry.
    for (const char* c : kStandardDtcs) standard[std::stoi(c, nullptr, 8)] = c;
    ASSERT_EQ(standard.size(), 104u);
    // The index is the code as the tone record stores it: three octal digits.
    EXPECT_EQ(codes, standard);
}

// The Help menu opens the file GI_Sys_MyHelpFile names, next to the program;
// every page and picture it links to, directly or through other pages, is
// shipped with it.
TEST_F(ShippedOverlay, ManualAndEveryPageItLinksExist) {
    namespace fs = std::filesystem;
    // The help file name comes from the overlay text and is looked up among the built data files.
    const fs::path start = BuiltDataPath(store_.GetText("GI_Sys_MyHelpFile"));
    ASSERT_TRUE(fs::is_regular_file(start)) << start;
    // Captures the double-quoted value of href or src; single-quoted or unquoted values are not
    // matched.
    const std::regex link(R"re((href|src)\s*=\s*"([^"]*)")re");
    // Pages are kept as canonical paths, so one page reached by different relative paths is read
    // only once.
    std::set<fs::path> seen{fs::canonical(start)};
    std::vector<fs::path> pages{fs::canonical(start)};
    int links = 0;
    while (!pages.empty()) {
        const fs::path page = pages.back();
        pages.pop_back();
        const std::string html = ReadFileBytes(page.string());
        for (std::sregex_iterator it(html.begin(), html.end(), link), end; it != end; ++it) {
            std::string target = (*it)[2];
            // Links with a scheme and mailto links lead outside the manual and are not checked.
            if (target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0) continue;
            // The fragment is dropped: "page.html#top" checks page.html, and a bare "#top" becomes
            // empty and is skipped.
            target = target.substr(0, target.find('#'));
            if (target.empty()) continue;
            ++links;
            // Targets are relative to the directory of the page that links to them.
            const fs::path file = page.parent_path() / target;
            // Checked before fs::canonical, which needs the file to exist.
            ASSERT_TRUE(fs::exists(file)) << page.filename() << " links to missing " << target;
            const fs::path real = fs::canonical(file);
            // Only HTML pages are followed further; pictures and other files just have to exist.
            if (real.extension() == ".html" && seen.insert(real).second) pages.push_back(real);
        }
    }
    // More than one page seen means the manual links to at least one other page.
    EXPECT_GT(seen.size(), 1u);
    EXPECT_GT(links, 0);
}

}  // namespace
