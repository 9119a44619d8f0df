/*
 * Checks the name hashing and the fixed name tables: bucket numbers worked out by hand, every
 * category and label name mapping back to its position, colour, charset, font style and pitch
 * lookups, and the exit on a duplicate insert. Lookups match names exactly, case included.
 */
#include "definitions/NameTables.h"

#include <gtest/gtest.h>

// The worked sums show s starting at half the table size (50 for 101, 515 for 1031) and each byte
// adding s and itself to twice the running h: "A" gives 50 + 65 = 115, and 115 mod 101 = 14.
TEST(NameTables, HashBucketsMatchHandComputedValues) {
    EXPECT_EQ(NameHashTable::BucketOf("A", 101), 14);      // 50 + 65
    EXPECT_EQ(NameHashTable::BucketOf("ab", 1031), 806);   // (515 + 97) * 2 + 515 + 98
    EXPECT_EQ(NameHashTable::BucketOf("ca", 1031), 551);   // odd next byte halves s to 257
    EXPECT_EQ(NameHashTable::BucketOf("aaa", 4), 3);       // s runs 2, 1, 0 -> back to 2
    EXPECT_EQ(NameHashTable::BucketOf("\xC3", 101), 57);   // signed byte: h wraps below 0
    EXPECT_EQ(NameHashTable::BucketOf("", 0), 0);
    // h: 149, 456, 1044 (then "e" is odd: s 50 -> 25), 2214, 4553; 4553 mod 101.
    EXPECT_EQ(NameHashTable::BucketOf("clRed", 101), 8);
    // h reaches 135547823112 and must wrap at 32 bits (unwrapped it would give 377).
    EXPECT_EQ(NameHashTable::BucketOf("CL_Msk_Cfg_Status_Send_PrioA", 1031), 638);
}

TEST(NameTables, EveryNameResolvesToItsPosition) {
    EXPECT_EQ(CategoryId(""), kCategoryNone);
    EXPECT_EQ(LabelId(""), kLabelNone);
    // Round trip over both tables: each listed name must come back as its own index.
    for (int i = 0; i < kCategoryCount; ++i) EXPECT_EQ(CategoryId(kCategoryNames[i]), i);
    for (int i = 0; i < kLabelCount; ++i) EXPECT_EQ(LabelId(kLabelNames[i]), i) << kLabelNames[i];
    // Landmarks the definitions and other modules depend on.
    EXPECT_EQ(CategoryId("CT_PopupMenu"), 1);
    EXPECT_EQ(CategoryId("CT_MSK_Cfg"), 18);
    EXPECT_EQ(LabelId("CL_Menu_Edit_Top"), 14);
    EXPECT_EQ(LabelId("CL_PMenu_Edit"), 68);
    EXPECT_EQ(LabelId("CL_Misc_QuarterPillar"), 78);
    EXPECT_EQ(LabelId("CL_Mch_Freq_R"), 88);
    EXPECT_EQ(LabelId("CL_FBits"), 299);
    EXPECT_EQ(LabelId("CL_Scrm_Code"), 384);
    // Categories and labels share a table but not their name spaces.
    EXPECT_EQ(FindLabelId("CT_Mch"), -1);
    EXPECT_EQ(FindCategoryId("CL_Null"), -1);
    EXPECT_EQ(FindLabelId("cl_null"), -1);
}

TEST(NameTables, ColoursAndFontNames) {
    struct C {
        const char* name;
        uint32_t value;
    };
    const C colours[] = {{"clAqua", 0x00FFFF00}, {"clBlack", 0},          {"clGray", 0x00808080},
                         {"clDkGray", 0x00808080}, {"clRed", 0x000000FF}, {"clWindow", 0x80000005},
                         {"clHightlightText", 0x8000000E}, {"clBtnHighlight", 0x80000014},
                         {"clGrayText", 0x80000011}};
    for (const auto& c : colours) {
        // Seeded with 1 so a hit that leaves v untouched cannot pass for clBlack's 0.
        uint32_t v = 1;
        EXPECT_TRUE(ColourByName(c.name, v)) << c.name;
        EXPECT_EQ(v, c.value) << c.name;
    }
    uint32_t keep = 42;
    // Spelling and case must match a table entry exactly; on a miss the output is left as it was.
    EXPECT_FALSE(ColourByName("clHighlightText", keep));
    EXPECT_FALSE(ColourByName("clwindow", keep));
    EXPECT_EQ(keep, 42u);

    int cs = -1;
    EXPECT_TRUE(CharsetByName("OEM_CHARSET", cs));
    EXPECT_EQ(cs, 255);
    EXPECT_TRUE(CharsetByName("MAC_CHARSET", cs));
    EXPECT_EQ(cs, 77);
    EXPECT_FALSE(CharsetByName("ansi_charset", cs));
    uint8_t bit = 0;
    EXPECT_TRUE(FontStyleByName("fsStrikeOut", bit));
    EXPECT_EQ(bit, kFsStrikeOut);
    FontPitch p = FontPitch::Default;
    EXPECT_TRUE(FontPitchByName("fpVariable", p));
    EXPECT_EQ(p, FontPitch::Variable);
}

TEST(NameTables, InsertingANameTwiceStops) {
    EXPECT_EXIT(
        {
            NameHashTable t(101);
            t.Insert("clRed", 1);
            t.Insert("clRed", 2);
        },
        testing::ExitedWithCode(3), "Overlapped Hash table.");
    // A small table of 7 buckets still holds distinct names; Find gives a pointer to the stored
    // value or nullptr.
    NameHashTable t(7);
    t.Insert("a", 1);
    t.Insert("b", 2);
    ASSERT_TRUE(t.Find("b"));
    EXPECT_EQ(*t.Find("b"), 2);
    EXPECT_EQ(t.Find("c"), nullptr);
}
