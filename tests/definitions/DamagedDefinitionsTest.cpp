// Damaged and hand-edited definitions: whatever a line holds, the parsers
// either accept it or stop with one of their own messages (the overlay
// checker turns those into reports). Seeded, so a failure names its seed.
#include "definitions/CellSpec.h"
#include "definitions/ChoiceIndex.h"
#include "definitions/Outline.h"
#include "definitions/SheetLayout.h"
#include "base/TextStore.h"
#include "base/FatalStop.h"
#include "support/MarkupMutator.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// The exception thrown by the fatal handler that ThrowingStops installs; it carries the stop
// message out to ParsesOrStops.
struct Stopped {
    std::string message;
};

// Messages the definition parsers stop with; the ones that name a key or a
// name end in "'...'".
bool IsDefinedStop(const std::string& m) {
    // Messages that must match in full. The naming messages below are matched only by their fixed
    // start and end, because the name in between varies.
    static const char* const kExact[] = {"Ch No. Error", "Illegal Ch No.", "Overlapped Hash table.",
                                         "Overlapped Hash2 table.", "Illegal Cell assign", "Illegal Cell selection"};
    for (const char* e : kExact) {
        if (m == e) return true;
    }
    struct Naming {
        std::string head, tail;
    };
    static const Naming kNaming[] = {{"Cannot use the specified category.\n'", "'"},
                                     {"Cannot use the specified cell.\n'", "'"},
                                     {"TXBK Error !\nThe index '", "' was not found."},
                                     {"Cell model include is recursive.\n'", "'"},
                                     {"Cell model includes are too many.\n'", "'"},
                                     {"Outline nesting is too deep.\n'", "'"}};
    for (const auto& n : kNaming) {
        // The length check comes first. Without it, m.size() - n.tail.size() could underflow, and
        // the head and tail could overlap on a message that is too short.
        if (m.size() >= n.head.size() + n.tail.size() && m.compare(0, n.head.size(), n.head) == 0 &&
            m.compare(m.size() - n.tail.size(), n.tail.size(), n.tail) == 0)
            return true;
    }
    return false;
}

// Fatal stops throw while a test runs, as in the overlay checker.
class ThrowingStops {
public:
    // SetFatalHandler returns the handler it replaces. That handler is kept, and the destructor
    // puts it back, so the throwing behaviour lasts only as long as the fixture.
    ThrowingStops() : previous_(SetFatalHandler([](const std::string& m) { throw Stopped{m}; })) {}
    ~ThrowingStops() { SetFatalHandler(std::move(previous_)); }

private:
    FatalHandler previous_;
};

// Runs one parse; true when it finished or stopped with a defined message.
template <class F>
::testing::AssertionResult ParsesOrStops(F&& parse) {
    // Only Stopped is caught. A run that finishes, or that stops with a message IsDefinedStop
    // accepts, counts as success; any other stop message fails with that message.
    try {
        parse();
    } catch (const Stopped& s) {
        if (!IsDefinedStop(s.message)) return ::testing::AssertionFailure() << "undefined stop: " << s.message;
    }
    return ::testing::AssertionSuccess();
}

std::string Printable(const std::string& s) {
    std::string out;
    for (unsigned char c : s.substr(0, 300)) {
        if (c >= 32 && c < 127) out.push_back(static_cast<char>(c));
        else out += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
    }
    return s.size() > 300 ? out + "..." : out;
}

// The shipped overlay as the global store; the mark-up lines of its cells,
// basic cells, cell models and outlines are the material the tests damage.
class DamagedDefinitions : public ::testing::Test {
protected:
    // Loads the overlay both as raw bytes, for building damaged copies, and as the global text
    // store the parsers read. The previous store is saved so TearDown can put it back.
    void SetUp() override {
        shipped_ = ReadFileBytes(BuiltDataPath("KTR3300.OVL"));
        ASSERT_FALSE(shipped_.empty());
        ASSERT_TRUE(global_.SetSourceFile(BuiltDataPath("KTR3300.OVL")));
        previous_ = SetAppText(&global_);
        std::string section;
        for (const auto& line : SplitLines(shipped_)) {
            // A line starting with '#' opens a section; the lines after it belong to that section
            // until the next '#' line.
            if (!line.empty() && line[0] == '#') {
                section = line;
                continue;
            }
            // A section counts as mark-up when its name contains one of these parts, or when it
            // starts with "#CellModel_". Lines starting with ':' are left out of the material.
            const bool markup = section.find("_Cells") != std::string::npos ||
                                section.find("_BasicCell") != std::string::npos ||
                                section.find("_Body") != std::string::npos || section.rfind("#CellModel_", 0) == 0;
            if (markup && !line.empty() && line[0] != ':') markup_.push_back(line);
        }
        // Requires enough lines for the mutators to draw from; fewer would point to a wrong or
        // unreadable data file.
        ASSERT_GT(markup_.size(), 10u);
    }
    void TearDown() override { SetAppText(previous_); }

    // The shipped overlay with extra sections placed before its end.
    std::string ShippedWith(const std::string& sections) const {
        // The extra sections go in before the last end marker, and the marker is written again
        // after them. If the marker were missing, substr(0, npos) would keep the whole file and
        // the marker would be appended at the end.
        const size_t end = shipped_.rfind("#End_Of_Ovl");
        return shipped_.substr(0, end) + sections + "#End_Of_Ovl\n";
    }

    // Runs parse(store) with the shipped overlay plus sections as the global
    // store, which is put back whatever the outcome.
    template <class F>
    ::testing::AssertionResult ParsesOrStopsWith(const std::string& sections, F&& parse) const {
        // Each call writes its own temporary overlay and reads it into a fresh store. That store
        // replaces the global one only while parse runs, and the outer store is restored
        // afterwards.
        TempDir dir;
        WriteFileBytes(dir.File("F.OVL"), ShippedWith(sections));
        TextStore store;
        if (!store.SetSourceFile(dir.File("F.OVL"))) return ::testing::AssertionFailure() << "no overlay source";
        TextStore* outer = SetAppText(&store);
        ::testing::AssertionResult result = ParsesOrStops([&] { parse(store); });
        SetAppText(outer);
        return result;
    }

    std::string shipped_;
    std::vector<std::string> markup_;
    TextStore global_;
    TextStore* previous_ = nullptr;
    ThrowingStops stops_;
};

// The basic cell is parsed once and then serves as the model for the runs that use counters.
TEST_F(DamagedDefinitions, MutatedMarkupParsesOrStopsWithItsOwnMessage) {
    CellSpec basic;
    ParseCell(basic, "{($Basic)}", nullptr, nullptr, false);
    for (uint32_t seed : {1u, 2u, 3u}) {
        MarkupMutator mutate(seed);
        for (int i = 0; i < 1500; ++i) {
            // Occasionally a wholly random line is used; otherwise a shipped mark-up line is
            // mutated, so most inputs stay close to real definitions.
            const std::string line = mutate.Chance(15) ? mutate.RandomLine()
                                                       : mutate.MutateLine(markup_[mutate.Below(markup_.size())], 4);
            // Sheets parse with counters and the basic cell as model, menus
            // and basic cells without counters.
            const bool withCounters = mutate.Chance(70);
            CellCounters counters{};
            // One counter starts at the largest or the smallest int, so counter steps and
            // arithmetic are tried at both ends of the range.
            counters[mutate.Below(kCounterCount)] = mutate.Chance(50) ? INT_MAX : INT_MIN;
            CellSpec spec;
            ASSERT_TRUE(ParsesOrStops([&] {
                std::string_view rest = line;
                // Feeds the whole line cell by cell into one reused description, as a sheet row is
                // read, until nothing is left after the last bar.
                do {
                    rest = ParseCell(spec, rest, withCounters ? &basic : nullptr, withCounters ? &counters : nullptr,
                                     false);
                } while (!rest.empty());
            })) << "seed " << seed << " case " << i << ": " << Printable(line);
            // A stop in the middle of a cell leaves no counters attached.
            EXPECT_EQ(spec.counters, nullptr);
            // Applies the damaged line directly as attributes to a model that has counters
            // attached, without the cell splitting done by ParseCell.
            ASSERT_TRUE(ParsesOrStops([&] {
                CellSpec model;
                model.counters = &counters;
                ApplyAttributes(model, line);
            })) << "seed " << seed << " case " << i << ": " << Printable(line);
        }
    }
}

// Outline bodies are built from shipped mark-up lines that contain '+', indented by 0 to 3 spaces
// and sometimes mutated, under a basic cell that may itself be damaged.
TEST_F(DamagedDefinitions, MutatedOutlineBuildsOrStops) {
    std::vector<std::string> body;
    for (const auto& m : markup_) {
        if (m.find('+') != std::string::npos) body.push_back(m);
    }
    ASSERT_FALSE(body.empty());
    for (uint32_t seed : {11u, 12u}) {
        MarkupMutator mutate(seed);
        for (int i = 0; i < 120; ++i) {
            std::string sections = "#Fz_BasicCell\n" + mutate.MutateLine("{($Basic)(%CT_Null.CL_Null)}", 2) +
                                   "\n#Fz_Body\n";
            const size_t lines = 1 + mutate.Below(12);
            for (size_t k = 0; k < lines; ++k) {
                std::string line = std::string(mutate.Below(4), ' ') + body[mutate.Below(body.size())];
                if (mutate.Chance(40)) line = mutate.MutateLine(line, 3);
                sections += line + "\n";
            }
            // A body that runs into the next section or to the file's end.
            if (mutate.Chance(80)) sections += "#\n";
            // Building the outline and running both lookups must each finish or stop with a
            // defined message.
            ASSERT_TRUE(ParsesOrStopsWith(sections, [&](TextStore& store) {
                Outline outline(store, "Fz");
                outline.FindByLabel(LabelId("CL_PMenu_Edit"));
                outline.FindByParameter("GI_Sheet_Common");
            })) << "seed " << seed << " case " << i << ":\n" << Printable(sections);
        }
    }
}

// The rows include two bindings with explicit indexes, one bound through a counter that it also
// steps, and an empty row. The count of rows may be zero, so an empty list is tried too.
TEST_F(DamagedDefinitions, MutatedChoiceSheetIndexesOrStops) {
    const std::vector<std::string> rows = {"{($Ed)(%CT_Mch.CL_Mch_RfPo[0])}High",
                                           "{($Ed)(%CT_Mch.CL_Mch_RfPo[1])}Low2|{($Ed)(%CL_Mch_RfPo[2])}Low1",
                                           "{($Ed)(%CL_Mch_RfPo[@ch0])(@ch0++)}\\(@ch0+1)", ""};
    const int label = LabelId("CL_Mch_RfPo");
    for (uint32_t seed : {21u, 22u}) {
        MarkupMutator mutate(seed);
        for (int i = 0; i < 120; ++i) {
            std::string sections = "#Fz_Cells\n";
            const size_t lines = mutate.Below(8);
            for (size_t k = 0; k < lines; ++k) {
                std::string line = rows[mutate.Below(rows.size())];
                if (mutate.Chance(50)) line = mutate.MutateLine(line, 3);
                sections += line + "\n";
            }
            if (mutate.Chance(80)) sections += "#\n";
            ASSERT_TRUE(ParsesOrStopsWith(sections, [&](TextStore& store) {
                ChoiceIndex index(&store);
                // Extreme values and steps, INT_MAX and INT_MIN among them, exercise the
                // wrap-around of StepChoice and lookups of values that are not in the list.
                for (int value : {0, 1, 2, -1, INT_MAX, INT_MIN}) {
                    index.ChoiceText("Fz", label, value);
                    for (int step : {1, -1, 0, 2, INT_MAX, INT_MIN}) index.StepChoice("Fz", label, value, step);
                }
                // Asks for a label the rows never bind, which must be answered without touching
                // the RfPo list.
                index.ChoiceText("Fz", LabelId("CL_Null"), 0);
            })) << "seed " << seed << " case " << i << ":\n" << Printable(sections);
        }
    }
}

// The cell lines here are every non-section line of the whole overlay, not only the mark-up
// collected in SetUp.
TEST_F(DamagedDefinitions, MutatedSheetLaysOutOrStops) {
    std::vector<std::string> cells;
    for (const auto& line : SplitLines(shipped_)) {
        if (!line.empty() && line[0] != '#') cells.push_back(line);
    }
    const SheetKind kinds[] = {SheetKind::Plain, SheetKind::ProductMemoryChannel, SheetKind::ModelFiltered};
    for (uint32_t seed : {31u, 32u}) {
        MarkupMutator mutate(seed);
        for (int i = 0; i < 60; ++i) {
            std::string sections = "#Fz_Style\n" + mutate.MutateLine("(FixedCols=1)(FixedRows=1)(MultiSelect=Line)", 2) +
                                   "\n#Fz_BasicCell\n{($Basic)}\n#Fz_Cells\n";
            const size_t lines = mutate.Below(8);
            for (size_t k = 0; k < lines; ++k) {
                // Sometimes a ':' line of loop directives is used instead, with one LoopFrom that
                // has no number and one LoopTo that has no bound.
                std::string line = mutate.Chance(25) ? std::string(":(LoopFrom 3)(LoopTo)(Only_Pmr 1)(LoopFrom)")
                                                     : cells[mutate.Below(cells.size())];
                if (mutate.Chance(50)) line = mutate.MutateLine(line, 3);
                sections += line + "\n";
            }
            if (mutate.Chance(80)) sections += "#\n";
            ASSERT_TRUE(ParsesOrStopsWith(sections, [&](TextStore& store) {
                FixedWidthMeasurer measurer;
                SheetEnvironment env;
                env.measurer = &measurer;
                env.model = ModelFromInt(static_cast<int>(mutate.Below(kModelCount)));
                // Each case picks one of the three sheet kinds and one model at random, then gives
                // the layout damaged options before loading.
                auto layout = MakeSheetLayout(kinds[mutate.Below(3)], store, "Fz", env);
                layout->SetOptions(mutate.MutateLine("Bank 16,0,1", 2));
                layout->Load();
            })) << "seed " << seed << " case " << i << ":\n" << Printable(sections);
        }
    }
}

// Seed 21 (case 76) made a model name of some 8000 bytes: the stop message
// was cut at 2 KB and lost its closing text.
TEST_F(DamagedDefinitions, StopMessagesKeepLongNamesWhole) {
    // A 6000-byte name, far longer than the 2 KB cut, is tried in each of the three stops that
    // name a model, a cell or a category. Each message must still contain the name whole.
    const std::string name(6000, 'Q');
    for (const std::string& cell : {"{($" + name + ")}", "{(%CL_" + name + ")}", "{(%CT_" + name + ".CL_Null)}"}) {
        CellSpec spec;
        try {
            ParseCell(spec, cell, nullptr, nullptr, false);
            // Each of these cells names something that does not exist, so returning without a stop
            // is itself a failure.
            ADD_FAILURE() << "no stop";
        } catch (const Stopped& s) {
            EXPECT_TRUE(IsDefinedStop(s.message)) << s.message.substr(0, 80);
            EXPECT_NE(s.message.find(name), std::string::npos);
        }
    }
}

}  // namespace
