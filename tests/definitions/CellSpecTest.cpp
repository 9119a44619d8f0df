#include "definitions/CellSpec.h"
#include "support/LineStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>

namespace {

// Cell models the definitions use; installed as the global store.
std::vector<std::string> ModelLines() {
    std::vector<std::string> lines = CommonCellModelLines();
    lines.insert(lines.end(), {
        "#CellModel_Loop",
        "($Loop)",
        // Each includes the next eight times: 8^7 includes for Fan1.
        "#CellModel_Fan1", "($Fan2)($Fan2)($Fan2)($Fan2)($Fan2)($Fan2)($Fan2)($Fan2)",
        "#CellModel_Fan2", "($Fan3)($Fan3)($Fan3)($Fan3)($Fan3)($Fan3)($Fan3)($Fan3)",
        "#CellModel_Fan3", "($Fan4)($Fan4)($Fan4)($Fan4)($Fan4)($Fan4)($Fan4)($Fan4)",
        "#CellModel_Fan4", "($Fan5)($Fan5)($Fan5)($Fan5)($Fan5)($Fan5)($Fan5)($Fan5)",
        "#CellModel_Fan5", "($Fan6)($Fan6)($Fan6)($Fan6)($Fan6)($Fan6)($Fan6)($Fan6)",
        "#CellModel_Fan6", "($Fan7)($Fan7)($Fan7)($Fan7)($Fan7)($Fan7)($Fan7)($Fan7)",
        "#CellModel_Fan7", "($Fan8)($Fan8)($Fan8)($Fan8)($Fan8)($Fan8)($Fan8)($Fan8)",
        "#CellModel_Fan8", "S",
    });
    return lines;
}

class CellParse : public testing::Test {
protected:
    LineStore models_{ModelLines(), true};
    CellCounters counters_{};

    CellSpec Parse(const std::string& source, const CellSpec* model = nullptr, bool withCounters = true) {
        CellSpec s;
        ParseCell(s, source, model, withCounters ? &counters_ : nullptr, false);
        return s;
    }
};

// One line per CellSpec so that a table row can state all of it.
std::string Describe(const CellSpec& s) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "cat=%d lab=%d idx=%d par='%s' img=%d fmt=%02X opt=%02X col=%08X pop='%s' text=%s%s%s",
                  s.category, s.label, s.index, s.parameter.c_str(), s.imageIndex, s.format, s.options, s.colour,
                  s.EffectivePopupMenu().c_str(), s.text ? "'" : "", s.text ? s.text->c_str() : "none",
                  s.text ? "'" : "");
    return buf;
}

struct ParseCase {
    const char* source;
    const char* expected;
};

TEST_F(CellParse, CellsParseToTheirDescription) {
    const ParseCase cases[] = {
        // The bit dialog's bit cell: eWh (S<_WHB), then centred, then the binding.
        {"{($eWh)^(%CL_FBits[1])}9", "cat=19 lab=299 idx=1 par='' img=-1 fmt=B9 opt=01 col=80000005 pop='' text='9'"},
        // A menu line's mark-up: the tab before the braces is trimmed away.
        {"Edit...\t{(%CT_PopupMenu.CL_PMenu_Edit:Enter)}",
         "cat=1 lab=68 idx=0 par='Enter' img=-1 fmt=00 opt=00 col=80000005 pop='' text='Edit...'"},
        {"{(%CT_PopupMenu.)}", "cat=1 lab=385 idx=0 par='' img=-1 fmt=00 opt=00 col=80000005 pop='' text=none"},
        {"{(%CL_FBits[3])}", "cat=19 lab=299 idx=3 par='' img=-1 fmt=00 opt=00 col=80000005 pop='' text=none"},
        {"{($iQp)}", "cat=0 lab=78 idx=0 par='' img=-1 fmt=00 opt=00 col=80000005 pop='' text=none"},
        // The include sets the pop-up menu, the later property wins.
        {"{($Basic)(PopupMenu=GI_PMenu_NoItem)}",
         "cat=19 lab=385 idx=0 par='' img=-1 fmt=04 opt=00 col=80000005 pop='GI_PMenu_NoItem' text=none"},
        // "!" switches the flag off; "!<" is plain "<".
        {"{($eWh)!S}", "cat=19 lab=385 idx=0 par='' img=-1 fmt=B8 opt=00 col=80000005 pop='' text=none"},
        {"{>!<}", "cat=19 lab=385 idx=0 par='' img=-1 fmt=00 opt=00 col=80000005 pop='' text=none"},
        {"{WH+BST!W!T}", "cat=19 lab=385 idx=0 par='' img=-1 fmt=E0 opt=01 col=80000005 pop='' text=none"},
        {"{>~}{_}x", "cat=19 lab=385 idx=0 par='' img=-1 fmt=0A opt=00 col=80000005 pop='' text='x'"},
        // Blank texts: none; "\_" keeps a blank that trimming would remove.
        {"   \t ", "cat=19 lab=385 idx=0 par='' img=-1 fmt=00 opt=00 col=80000005 pop='' text=none"},
        {" \\_x\\_ ", "cat=19 lab=385 idx=0 par='' img=-1 fmt=00 opt=00 col=80000005 pop='' text=' x '"},
        // Trimming takes bytes as unsigned: the UTF-8 bytes of a character at an end stay.
        {" \xC3\xA9 ", "cat=19 lab=385 idx=0 par='' img=-1 fmt=00 opt=00 col=80000005 pop='' text='\xC3\xA9'"},
        {"A\\nB\\Nc\\q", "cat=19 lab=385 idx=0 par='' img=-1 fmt=00 opt=00 col=80000005 pop='' text='A\nB\ncq'"},
        {"a\\|b", "cat=19 lab=385 idx=0 par='' img=-1 fmt=00 opt=00 col=80000005 pop='' text='a|b'"},
        // Colours: a misspelt name changes nothing; the table's own spelling works.
        {"{(Color=clHighlightText)}", "cat=19 lab=385 idx=0 par='' img=-1 fmt=00 opt=00 col=80000005 pop='' text=none"},
        {"{(Color=clHightlightText)}", "cat=19 lab=385 idx=0 par='' img=-1 fmt=00 opt=00 col=8000000E pop='' text=none"},
        {"{(Color=clRed)}", "cat=19 lab=385 idx=0 par='' img=-1 fmt=00 opt=00 col=000000FF pop='' text=none"},
        // Unknown properties and flag characters are ignored.
        {"{(Bogus=1)Zq(ImageIndex=7)}", "cat=19 lab=385 idx=0 par='' img=7 fmt=00 opt=00 col=80000005 pop='' text=none"},
        {"{(Flag2=1)(Flag0=1)(Flag0=0)(Flag4=1)(Flag1=x)}",
         "cat=19 lab=385 idx=0 par='' img=-1 fmt=00 opt=10 col=80000005 pop='' text=none"},
        // "\" in attributes hides the next byte; in a parameter it is removed.
        {"{\\S(%CL_Null:a\\:b\\\\c)}", "cat=19 lab=0 idx=0 par='a:b\\c' img=-1 fmt=00 opt=00 col=80000005 pop='' text=none"},
        // An escaped "." is no category separator.
        {"{(%CL_Null:x\\.y)}", "cat=19 lab=0 idx=0 par='x.y' img=-1 fmt=00 opt=00 col=80000005 pop='' text=none"},
        // Braces do not nest; several groups are joined.
        {"a{S}b{^}c", "cat=19 lab=385 idx=0 par='' img=-1 fmt=01 opt=01 col=80000005 pop='' text='abc'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Describe(Parse(c.source)), c.expected) << c.source;
    }
}

TEST_F(CellParse, RowsSplitAtUnescapedBars) {
    const std::string row = "|A||B|";
    std::vector<std::string> texts;
    std::string_view rest = row;
    CellSpec s;
    do {
        rest = ParseCell(s, rest, nullptr, nullptr, false);
        texts.push_back(s.Text());
    } while (!rest.empty());
    EXPECT_EQ(texts, (std::vector<std::string>{"", "A", "", "B"}));
    EXPECT_EQ(CountCells(row), 4);
    EXPECT_EQ(CountCells(""), 1);
    EXPECT_EQ(CountCells("x\\|y|z"), 2);
    EXPECT_EQ(CountCells("{(%CL_Null:a\\|b)}|c"), 2);
}

TEST_F(CellParse, CountersStepAndShowInText) {
    Parse("{(@ch2=5)}");
    Parse("{(@ch2++)}");
    EXPECT_EQ(counters_[2], 6);
    EXPECT_EQ(Parse("\\(@ch2+10)").Text(), "16");
    EXPECT_EQ(Parse("No.\\( @ch2 + 1 )\\(@ch0)").Text(), "No.70");
    EXPECT_EQ(Parse("{(@ch3= 12)(%CL_Mch_No[@ch3])}").index, 12);
    counters_[4] = -1234567;
    EXPECT_EQ(Parse("\\(@ch4)").Text(), "-12345");  // cut to six characters
    // A counter at the top of the int range wraps, as a 32-bit counter does.
    Parse("{(@ch5=2147483647)}");
    Parse("{(@ch5++)}");
    EXPECT_EQ(counters_[5], INT_MIN);
}

TEST_F(CellParse, ResetCarriesCategoryAndIndexOnlyWithoutModel) {
    CellSpec s;
    ParseCell(s, "{(%CT_Mch.CL_Mch_No[5]:p)S}x", nullptr, nullptr, false);
    ParseCell(s, "y", nullptr, nullptr, false);
    EXPECT_EQ(Describe(s), "cat=2 lab=385 idx=5 par='' img=-1 fmt=00 opt=00 col=80000005 pop='' text='y'");

    CellSpec model;
    ParseCell(model, "{(%CT_DTMF.CL_Dtmf_Code[2]:q)S(ImageIndex=3)}m", nullptr, nullptr, false);
    ParseCell(s, "", &model, nullptr, false);
    EXPECT_EQ(Describe(s), "cat=4 lab=228 idx=2 par='q' img=3 fmt=00 opt=01 col=80000005 pop='' text=none");
    ParseCell(s, "{(Font=,,clRed,,,,)}", &model, nullptr, true);  // layout only: reset, no parse
    EXPECT_FALSE(s.font.has_value());
    EXPECT_EQ(s.Text(), "m");
}

TEST_F(CellParse, FontsInheritFromTheModelAndFollowTheFontFields) {
    const CellSpec basic = Parse("{($Basic)}", nullptr, false);
    ASSERT_TRUE(basic.font);
    EXPECT_EQ(basic.font->height, -17);
    EXPECT_EQ(basic.font->colour, kClWindowText);
    EXPECT_EQ(basic.font->charset, 1);

    const CellSpec plain = Parse("x", &basic);
    EXPECT_FALSE(plain.font);
    EXPECT_EQ(plain.EffectiveFont(), &*basic.font);

    const CellSpec head = Parse("{($iChI)}0", &basic);
    ASSERT_TRUE(head.font);
    EXPECT_EQ(head.font->height, -17);
    EXPECT_EQ(head.font->colour, 0x00FFFFFFu);
    EXPECT_EQ(head.font->style, kFsBold);
    EXPECT_EQ(head.colour, 0x00808080u);

    // A new font starts from the direct model's own font; a model without a
    // font of its own gives the default font even when its model has one.
    CellSpec mid;
    ParseCell(mid, "m", &basic, nullptr, false);
    EXPECT_FALSE(mid.font);
    EXPECT_EQ(mid.EffectiveFont(), &*basic.font);
    const CellSpec red = Parse("{(Font=,,clRed,,,,)}", &mid);
    ASSERT_TRUE(red.font);
    EXPECT_EQ(*red.font, [] {
        FontDesc f;
        f.colour = 0x000000FFu;
        return f;
    }());

    struct FontCase {
        const char* fields;
        int height;
        int size;
        uint8_t style;
        const char* face;
        int charset;
        FontPitch pitch;
    };
    const FontCase cases[] = {
        {",,,%50,,,", -8, 6, kFsBold, "", 1, FontPitch::Default},
        {",,,%1,,,", 1, -1, kFsBold, "", 1, FontPitch::Default},  // 0 becomes 1
        {",,,0,,,", -17, 13, kFsBold, "", 1, FontPitch::Default},
        // Only a "%" in the field's first byte scales; " %50" reads as the number 0.
        {",,, %50,,,", -17, 13, kFsBold, "", 1, FontPitch::Default},
        {",,, -12,,,", -12, 9, kFsBold, "", 1, FontPitch::Default},
        {",,,,12,,", -16, 12, kFsBold, "", 1, FontPitch::Default},
        {",,,,%200,,", -35, 26, kFsBold, "", 1, FontPitch::Default},
        // Huge values (a damaged definition) stay in range and keep their sign.
        {",,,,99999999999,,", -INT_MAX, INT_MAX, kFsBold, "", 1, FontPitch::Default},
        {",,,,,fsItalic+fsUnderline,", -17, 13, kFsItalic | kFsUnderline, "", 1, FontPitch::Default},
        {",,,,,fsHeavy,", -17, 13, kFsBold, "", 1, FontPitch::Default},
        {",,,,,fsHeavy+fsStrikeOut,", -17, 13, kFsStrikeOut, "", 1, FontPitch::Default},
        {" SHIFTJIS_CHARSET , \tDejaVu Sans,,,,,fpFixed,extra", -17, 13, kFsBold, "DejaVu Sans", 128, FontPitch::Fixed},
        {"NO_CHARSET,,,,,,fpWobbly", -17, 13, kFsBold, "", 1, FontPitch::Default},
        {"", -17, 13, kFsBold, "", 1, FontPitch::Default},
    };
    for (const auto& c : cases) {
        FontDesc f = *head.font;
        ApplyFontSpec(f, c.fields);
        EXPECT_EQ(f.height, c.height) << c.fields;
        EXPECT_EQ(f.size, c.size) << c.fields;
        EXPECT_EQ(f.style, c.style) << c.fields;
        EXPECT_EQ(f.face, c.face) << c.fields;
        EXPECT_EQ(f.charset, c.charset) << c.fields;
        EXPECT_EQ(f.pitch, c.pitch) << c.fields;
        EXPECT_EQ(f.colour, 0x00FFFFFFu) << c.fields;
    }
}

TEST_F(CellParse, BrokenMarkupStopsWithItsMessage) {
    struct FatalCase {
        const char* source;
        bool counters;
        const char* message;
    };
    const FatalCase cases[] = {
        {"{(%CT_Bogus.CL_Null)}", true, "Cannot use the specified category.\n'CT_Bogus'"},
        {"{(%CL_Bogus[1])}", true, "Cannot use the specified cell.\n'CL_Bogus'"},
        {"{(%CT_Mch)}", true, "Cannot use the specified cell.\n'CT_Mch'"},
        {"{(@ch1++)}", false, "Ch No. Error"},
        {"{(%CL_Null[@ch1])}", false, "Ch No. Error"},
        {"{(%CL_Null[@ch1x])}", true, "Ch No. Error"},
        {"{(@ch12=3)}", true, "Ch No. Error"},
        {"{(@cx1=3)}", true, "Ch No. Error"},
        {"\\(@ch)", true, "Ch No. Error"},
        {"\\(@ch1+2", true, "Illegal Ch No."},
        {"{($Missing)}", true, "TXBK Error !\nThe index 'CellModel_Missing' was not found."},
        {"{($Loop)}", true, "Cell model include is recursive."},
        {"{($Fan1)}", true, "Cell model includes are too many.\n'CellModel_Fan"},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(Parse(c.source, nullptr, c.counters), testing::ExitedWithCode(3), testing::HasSubstr(c.message))
            << c.source;
    }
}

// The include limit counts the includes nested in one written include: a
// cell may write many includes of a model that itself includes others.
TEST_F(CellParse, IncludeLimitCountsPerCell) {
    std::string row;
    for (int i = 0; i < 300; ++i) row += "($Fan7)";  // 300 x 9 includes
    row = "{" + row + "}x";
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Parse(row).Selectable());
}

// A counter stepped past the largest value wraps to the smallest (found by
// the damaged-definition tests under the undefined-behaviour checker).
TEST_F(CellParse, CounterStepWrapsAtTheLargestValue) {
    Parse("{(@ch4=2147483647)(@ch4++)}");
    EXPECT_EQ(counters_[4], INT32_MIN);
    EXPECT_EQ(Parse("\\(@ch4+1)").Text(), "-21474");  // cut to six characters
}

}  // namespace
