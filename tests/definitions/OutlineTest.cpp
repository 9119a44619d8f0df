#include "definitions/CellSpec.h"
#include "definitions/Outline.h"
#include "support/LineStore.h"
#include "support/TestSupport.h"

#include <cstdio>

#include <gtest/gtest.h>

namespace {

std::vector<std::string> OutlineLines(const std::vector<std::string>& body) {
    std::vector<std::string> lines = {"#CellModel_Basic",
                                      "<-(Color=clWindow)(Font=DEFAULT_CHARSET,,clWindowText,-17,,,)",
                                      "#M_BasicCell", "{($Basic)(%CT_PopupMenu.)}", "#M_Body"};
    lines.insert(lines.end(), body.begin(), body.end());
    lines.push_back("#");
    return lines;
}

// The tree as text: captions, children in brackets.
std::string Shape(const std::vector<OutlineItem>& items) {
    std::string out;
    for (const auto& i : items) {
        if (!out.empty()) out += ",";
        out += i.cell->Text();
        if (!i.children.empty()) out += "[" + Shape(i.children) + "]";
    }
    return out;
}

TEST(Outline, DepthDecidesTheLevels) {
    struct Case {
        std::vector<std::string> body;
        const char* shape;
        int consumed;
    };
    const Case cases[] = {
        {{"+A", " +A1", " +A2", "+B"}, "A[A1,A2],B", 4},
        // A first line of depth 2 and a later one of depth 0: the level ends.
        {{"  +A", "+B", "+C"}, "A", 1},
        {{"+A", "  +A1", "    +A1a", "  +A2", "+B", "\t+B1"}, "A[A1[A1a],A2],B[B1]", 6},
        // A line shallower than its sub-level but deeper than the level opens a new sub-level.
        {{"+A", "    +x", "  +y", "+B"}, "A[x,y],B", 4},
        {{}, "", 0},
    };
    for (const auto& c : cases) {
        LineStore store(OutlineLines(c.body), true);
        Outline o(store.Store(), "M");
        EXPECT_EQ(Shape(o.Items()), c.shape) << c.shape;
        EXPECT_EQ(o.LinesConsumed(), c.consumed) << c.shape;
    }
}

TEST(Outline, ItemsAreCellsModelledOnTheBasicCell) {
    LineStore store(OutlineLines({"+Edit...\t{(%CT_PopupMenu.CL_PMenu_Edit:Enter)}",
                                  " +Copy{(%CL_PMenu_Copy:Ctrl+C)(ImageIndex=4)}",
                                  "+Sheet{(%CL_Null:[St_ChBank]GI_Sheet_Mch,Bank 16,0,1)}"}),
                     true);
    Outline o(store.Store(), "M");
    ASSERT_EQ(o.Items().size(), 2u);
    const CellSpec& edit = *o.Items()[0].cell;
    EXPECT_EQ(edit.Text(), "Edit...");
    EXPECT_EQ(edit.category, 1);
    EXPECT_EQ(edit.label, 68);
    EXPECT_EQ(edit.parameter, "Enter");
    EXPECT_EQ(edit.model, &o.BasicCell());
    ASSERT_NE(edit.EffectiveFont(), nullptr);
    EXPECT_EQ(edit.EffectiveFont()->height, -17);

    const CellSpec& copy = *o.Items()[0].children.at(0).cell;
    EXPECT_EQ(copy.category, 1);  // from the basic cell
    EXPECT_EQ(copy.parameter, "Ctrl+C");
    EXPECT_EQ(copy.imageIndex, 4);

    EXPECT_EQ(o.FindByLabel(LabelId("CL_PMenu_Copy")), &o.Items()[0].children[0]);
    EXPECT_EQ(o.FindByLabel(LabelId("CL_PMenu_Paste")), nullptr);
    ASSERT_NE(o.FindByParameter("[St_ChBank]GI_Sheet_Mch,Bank 16,0,1"), nullptr);
    EXPECT_EQ(o.FindByParameter("GI_Sheet_Mch"), nullptr);
}

TEST(Outline, CountersAreNotAllowed) {
    LineStore store(OutlineLines({"+A{(@ch1++)}"}), true);
    EXPECT_EXIT(Outline(store.Store(), "M"), testing::ExitedWithCode(3), "Ch No. Error");
    LineStore text(OutlineLines({"+A\\(@ch1)"}), true);
    EXPECT_EXIT(Outline(text.Store(), "M"), testing::ExitedWithCode(3), "Ch No. Error");
}

// Ever deeper lines nest one level each: 256 levels build, a deeper body is
// a broken definition instead of a recursion thousands of levels deep.
TEST(Outline, NestingIsBounded) {
    auto Staircase = [](int lines) {
        std::vector<std::string> body;
        for (int k = 0; k < lines; ++k) body.push_back(std::string(static_cast<size_t>(k), ' ') + "+x");
        return OutlineLines(body);
    };
    LineStore ok(Staircase(Outline::kMaxNesting), true);
    Outline outline(ok.Store(), "M");
    const std::vector<OutlineItem>* level = &outline.Items();
    int levels = 0;
    for (; !level->empty(); level = &level->front().children) ++levels;
    EXPECT_EQ(levels, Outline::kMaxNesting);

    LineStore deep(Staircase(Outline::kMaxNesting + 1), true);
    EXPECT_EXIT(Outline(deep.Store(), "M"), testing::ExitedWithCode(3), "Outline nesting is too deep.\n'M_Body'");
}

// Channel numbers count from 0: the sheet of bank b starts at channel b x 16,
// so "Bank count,bank,first" in a bank branch needs first = bank x count. The
// bank nodes are made at run time from the branch format, filled as the tree
// fills it: (bank, family, 16, bank, bank x 16).
TEST(Outline, ShippedBankBranchesStartAtTheirBanksFirstChannel) {
    TextStore store;
    ASSERT_TRUE(store.SetSourceFile(BuiltDataPath("KTR3300.OVL")));
    TextStore* previous = SetAppText(&store);
    const std::string format = store.GetText("GI_Tree_Branch_Mch_Bank");
    for (const char* family : {"Lmr", "Pmr"}) {
        for (int b = 0; b < 16; ++b) {
            char line[512];
            std::snprintf(line, sizeof line, format.c_str(), b, family, 16, b, b * 16);
            CellSpec node;
            ParseCell(node, line, nullptr, nullptr, false);
            const std::string& ref = node.parameter;
            const size_t at = ref.find(",Bank ");
            ASSERT_EQ(ref.rfind("[St_ChBank]GI_Sheet_Mch_", 0), 0u) << ref;
            ASSERT_NE(at, std::string::npos) << ref;
            int count = -1, bank = -1, first = -1;
            ASSERT_EQ(std::sscanf(ref.c_str() + at, ",Bank %d,%d,%d", &count, &bank, &first), 3) << ref;
            EXPECT_EQ(count, 16) << ref;
            EXPECT_EQ(bank, b) << ref;
            EXPECT_EQ(first, bank * count) << ref;
            EXPECT_TRUE(store.HasKey(ref.substr(11, at - 11) + "_Cells")) << ref;
        }
    }
    SetAppText(previous);
}

}  // namespace
