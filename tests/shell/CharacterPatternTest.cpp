// The character editor's drawing tools on the 5 x 8 dot pattern.
#include "shell/CharacterPattern.h"

#include <gtest/gtest.h>

namespace {

// Rows of 5 dots, top to bottom.
std::string Rows(std::initializer_list<const char*> rows) {
    // Joins the rows top to bottom into one string; eight rows of five characters give the
    // 40-character dot string that CharacterPattern takes and shows.
    std::string out;
    for (const char* r : rows) out += r;
    return out;
}

// All 40 dots of the 5 x 8 pattern clear.
const std::string kBlank(40, '0');

// Each case starts a fresh pattern from its start dots, plays its strokes as press, moves and
// release, and compares the dots shown at the end. Rectangles span both corners whatever the drag
// direction: 3,2 to 1,3 sets x 1..3 on rows 2..3. Rectangles are also clamped to the grid: 3,6 to
// 9,20 keeps x 3..4 and rows 6..7.
TEST(CharacterPattern, ToolsPaintEraseAndShiftAsTheMouseMoves) {
    // left true means the left button drives the stroke and false means the right; from and to are
    // in dot coordinates.
    struct Stroke {
        CharacterPattern::Tool tool;
        bool left;
        int fromX, fromY, toX, toY;
    };
    struct Case {
        const char* name;
        std::string start;
        std::vector<Stroke> strokes;
        std::string expected;
    };
    // A 2 x 2 block in the top left and a single dot in the bottom right, so that erasing and
    // wrapping both show. Shifting it right turns the bottom row 00001 into 10000.
    const std::string corner = Rows({"11000", "11000", "00000", "00000", "00000", "00000", "00000", "00001"});
    const Case cases[] = {
        {"pen draws along the stroke", kBlank, {{CharacterPattern::kPen, true, 0, 0, 0, 2}},
         Rows({"10000", "10000", "10000", "00000", "00000", "00000", "00000", "00000"})},
        {"right pen erases", corner, {{CharacterPattern::kPen, false, 1, 1, 1, 1}},
         Rows({"11000", "10000", "00000", "00000", "00000", "00000", "00000", "00001"})},
        {"left rectangle sets the spanned dots", kBlank, {{CharacterPattern::kRectangle, true, 3, 2, 1, 3}},
         Rows({"00000", "00000", "01110", "01110", "00000", "00000", "00000", "00000"})},
        {"right rectangle erases them", corner, {{CharacterPattern::kRectangle, false, 0, 0, 0, 7}},
         Rows({"01000", "01000", "00000", "00000", "00000", "00000", "00000", "00001"})},
        {"rectangle dragged outside is clamped", kBlank, {{CharacterPattern::kRectangle, true, 3, 6, 9, 20}},
         Rows({"00000", "00000", "00000", "00000", "00000", "00000", "00011", "00011"})},
        {"shift one dot right wraps the last column to the first", corner,
         {{CharacterPattern::kShift, true, 2, 2, 3, 2}},
         Rows({"01100", "01100", "00000", "00000", "00000", "00000", "00000", "10000"})},
        {"shift one dot up wraps the top row to the bottom", corner, {{CharacterPattern::kShift, true, 2, 3, 2, 2}},
         Rows({"11000", "00000", "00000", "00000", "00000", "00000", "00001", "11000"})},
    };
    // A new pattern for every case, so no case sees another case's dots or tool.
    for (const Case& c : cases) {
        CharacterPattern p(5, 8, c.start);
        for (const Stroke& s : c.strokes) {
            p.SetTool(s.tool);
            // Exactly one of the two button flags is true, matching the stroke's button.
            p.ButtonDown(s.fromX, s.fromY, s.left, !s.left);
            // Through every dot between, as a mouse passes them.
            const int steps = std::max(std::abs(s.toX - s.fromX), std::abs(s.toY - s.fromY));
            for (int i = 1; i <= steps; ++i)
                p.Move(s.fromX + (s.toX - s.fromX) * i / steps, s.fromY + (s.toY - s.fromY) * i / steps, s.left,
                       !s.left);
            // Both flags false: every button is up at the release.
            p.ButtonUp(s.toX, s.toY, false, false);
        }
        EXPECT_EQ(p.ShownDots(), c.expected) << c.name;
    }
}

// The stroke starts with the pen, which is the tool until SetTool is called.
TEST(CharacterPattern, PressOutsideStartsNoStrokeAndASecondButtonCommitsTheFirst) {
    CharacterPattern p(5, 8, kBlank);
    // x is -1, left of the grid's first column.
    p.ButtonDown(-1, 3, true, false);
    p.Move(2, 3, true, false);
    EXPECT_EQ(p.ShownDots(), kBlank) << "the press outside started nothing";
    p.ButtonDown(0, 0, true, false);
    p.Move(7, 0, true, false);  // the pen leaves the grid
    p.ButtonUp(7, 0, false, false);
    // Only the press dot at 0,0 is set; the move to x 7 lies past the last column.
    EXPECT_EQ(p.ShownDots(), "1" + kBlank.substr(1)) << "moves outside draw nothing";
    // Cleared so the rectangle below starts on blank dots.
    p.Clear();

    p.SetTool(CharacterPattern::kRectangle);
    p.ButtonDown(0, 0, true, false);
    p.Move(1, 1, true, false);
    // The right button goes down while the left is held: the rectangle so
    // far is committed, then the right stroke erases from its own anchor.
    p.ButtonDown(1, 1, false, true);
    p.ButtonUp(1, 1, false, false);
    // The rectangle 0,0 to 1,1 set four dots, then the right stroke anchored at 1,1 erased just
    // that one dot.
    EXPECT_EQ(p.ShownDots(), Rows({"11000", "10000", "00000", "00000", "00000", "00000", "00000", "00000"}));
}

TEST(CharacterPattern, ClearEmptiesAndDamagedInputReadsAsClearDots) {
    // One dot too short and a character that is neither 0 nor 1.
    CharacterPattern p(5, 8, "1111x");
    // The x and the missing dots read as 0, so the first six are 111100.
    EXPECT_EQ(p.ShownDots().substr(0, 6), "111100");
    p.Clear();
    EXPECT_EQ(p.ShownDots(), kBlank);
    // The first take after Clear reports a change; taking empties it, so the second take finds
    // nothing.
    EXPECT_FALSE(p.TakeChanged().empty());
    EXPECT_TRUE(p.TakeChanged().empty());
}

}  // namespace
