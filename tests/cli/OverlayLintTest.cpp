// The completeness checks of the overlay checker: each one fires on a copy
// of the shipped overlay broken in one place, and names what is wrong.
#include "support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::HasSubstr;

// Reads the overlay as built into the data folder. The first test copies this text before each
// break, and the second lints the shipped file itself.
std::string Shipped() { return ReadFileBytes(BuiltDataPath("KTR3300.OVL")); }

// Replaces the first occurrence of from; the test fails when it is missing,
// so a changed shipped overlay cannot make a case pass by accident.
bool Replace(std::string& text, const std::string& from, const std::string& to) {
    // Only the first occurrence is changed. A from text that appears several times in the overlay
    // therefore breaks just one place.
    const size_t at = text.find(from);
    if (at == std::string::npos) return false;
    text.replace(at, from.size(), to);
    return true;
}

// One way to break the overlay: the text to cut, what to put in its place, and a full line that
// lint must then print. The what field only labels failure messages.
struct BrokenCase {
    const char* what;
    const char* from;  // text of the shipped overlay ...
    const char* to;    // ... replaced by this
    const char* says;  // a line lint must print
};

// Each entry breaks exactly one check. An empty to deletes the text: the first case drops the key
// header together with its value 300. Other cases rename a header, so the name the program looks
// up is gone. Others change a conversion or an index inside a cell.
const BrokenCase kCases[] = {
    {"a key the program reads is missing", "#GI_Sys_TreeChangeDelay\n300\n", "",
     "GI_Sys_TreeChangeDelay: missing: the program asks for this key"},
    {"a sheet the program opens by name is missing", "#GI_Sheet_Sel_Text_Style\n", "#GI_Sheet_Sel_Txt_Style\n",
     "GI_Sheet_Sel_Text_Style: missing: the program asks for this key"},
    {"a message whose body is empty", "#GI_Mess_DataError\n", "#GI_Mess_DataError\n#\n",
     "GI_Mess_DataError: has 0 lines, the program reads 1"},
    {"fewer lines than the program reads", "(Nurv PMR, 256 channels)\n", "",
     "GI_AppInd_Model: has 5 lines, the program reads 6"},
    {"a format with a conversion the program does not fill", "Save the changes to %s?", "Save channel %d?",
     "GI_Mess_Confirm_WriteFile: line 0 has the conversions '%d'; the program fills it with '%s'"},
    {"a branch format whose conversions are out of order", "+Bank %d{", "+Bank %s{",
     "GI_Tree_Branch_Mch_Bank: line 0 has the conversions '%s%s%d%d%d'; the program fills it with '%d%s%d%d%d'"},
    {"a choice list is missing", "#GI_Sheet_Sel_ScanMode_Cells\n", "#GI_Sheet_Sel_ScanModes_Cells\n",
     "GI_Sheet_Sel_ScanMode: missing: the choice list of CL_ScanList_ScanMode"},
    {"a value wider than the setting's bit field", "(%Flex0[1])}Narrow", "(%Flex0[2])}Narrow",
     "GI_Sheet_Sel_Mch_Nar: value 2 does not fit the field of CL_Mch_Nar (0-1)"},
    {"a value listed twice", "(%Flex0[2])}Low 1", "(%Flex0[1])}Low 1",
     "GI_Sheet_Sel_Mch_RfPwr: value 1 is listed twice (line 2)"},
    {"a list of the wrong kind", "(%FlexKeyOpt[0])}Low (/L)\n{($Sel)(%FlexKeyOpt[1])}",
     "(%Flex0[0])}Low (/L)\n{($Sel)(%Flex0[1])}",
     "GI_Sheet_Sel_KeyDisp_KeyOpt_HL: no entry: its cells must carry FlexKeyOpt with the value as index"},
    {"a tree node opens a sheet that is not defined", "(%CallSheet:GI_Sheet_Expert)}", "(%CallSheet:GI_Sheet_Expertise)}",
     "GI_Tree_Main: node 'Expert settings' opens 'GI_Sheet_Expertise', which is not defined"},
    {"a tree node opens no sheet", "(%CallSheet:GI_Sheet_Expert)}", "}",
     "GI_Tree_Main: node 'Expert settings' opens no sheet (printing all sheets would stop on it)"},
    {"no tree node for the memory channel branches", "(%CallSheet:GI_Sheet_Mch_Top)}", "(%CallSheet:[St_Common]GI_Sheet_Mch_Top)}",
     "GI_Tree_Main: no node opens 'GI_Sheet_Mch_Top', the node the memory channel branches are added to"},
    {"a bank branch opens a sheet that is not defined", "[St_ChBank]GI_Sheet_Mch_%s,Bank %d,%d,%d",
     "[St_ChBank]GI_Sheet_Chan_%s,Bank %d,%d,%d", "node 'Bank 0' opens 'GI_Sheet_Chan_Lmr', which is not defined"},
    {"a warning check names a sheet no tree node opens", "CL_Check_Msk_Config:GI_Sheet_Msk_Cfg)",
     "CL_Check_Msk_Config:GI_Sheet_Msk_Config)",
     "GI_WarningCheckList: line 5 names 'GI_Sheet_Msk_Config', which no tree node opens"},
    {"a label no sheet places", "{($HdL)}External modulation|{($Ed)(%CL_Exp_ExtModuration)}",
     "{($HdL)}External modulation|{($Ed)(%CL_Null)}",
     "CL_Exp_ExtModuration: no sheet, menu, tool bar or tree places this label"},
    {"a label left out on purpose that a sheet places", "(%CL_Exp_ExtModuration)}", "(%CL_Mch_Msk_Log)}",
     "CL_Mch_Msk_Log: is listed as deliberately unplaced, but 'GI_Sheet_Expert_Cells' places it"},
};

TEST(OverlayLint, EachCheckFiresOnABrokenOverlay) {
    const std::string shipped = Shipped();
    ASSERT_FALSE(shipped.empty());
    TempDir dir;
    for (const auto& c : kCases) {
        // Each case starts from a fresh copy of the shipped text. Breaks never add up, so each
        // says line comes from that case's edit alone.
        std::string text = shipped;
        // An ASSERT ends the whole test at the first case whose from text is not found, and the
        // message names that case.
        ASSERT_TRUE(Replace(text, c.from, c.to)) << c.what << ": '" << c.from << "' is not in the shipped overlay";
        // Every case reuses the same file name, so each write replaces the previous case's
        // overlay.
        const std::string path = dir.File("B.OVL");
        WriteFileBytes(path, text);
        // --overlay makes lint check the broken copy instead of the shipped overlay.
        const CommandResult r = RunCli({"--overlay", path, "lint"});
        // Exit 1 is lint's status for an overlay with errors.
        EXPECT_EQ(r.exitCode, 1) << c.what << "\n" << r.out << r.err;
        // The appended newline makes nothing follow the expected text on the same line.
        EXPECT_THAT(r.out, HasSubstr(std::string(c.says) + "\n")) << c.what;
        // The closing summary must not report zero errors when a check fired.
        EXPECT_THAT(r.out, testing::Not(HasSubstr("lint: 0 errors"))) << c.what;
    }
}

// The overlay the program ships passes every check, so a technician never
// meets a missing text or list.
TEST(OverlayLint, ShippedOverlayIsComplete) {
    // Without --overlay, lint checks the overlay shipped with the program.
    const CommandResult r = RunCli({"lint"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr("lint: 0 errors in "));
    // Warnings must be absent as well, not only errors.
    EXPECT_THAT(r.out, testing::Not(HasSubstr("warning:")));
}

}  // namespace
