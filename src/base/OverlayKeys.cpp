/*
 * Holds the program's overlay key table and its choice-list table as function-local statics built
 * on first use, and derives from them the set of every key name the program may ask for.
 * ProgramKeys and ChoiceLists return references to tables that live until exit. IsKnownKey expands
 * each table entry into the section names its use implies, then answers by exact match.
 * KindLabelName maps a choice-list kind to its pseudo-label, and Conversions reduces a printf
 * format to its sequence of conversions so that a format line can be compared with an entry's
 * format field.
 */
#include "base/OverlayKeys.h"

#include <set>

namespace overlay {

namespace {
// These one-letter aliases keep the many Text and Message rows of the table below short; the rarer
// uses are spelled out in full.
constexpr KeyUse T = KeyUse::Text;
constexpr KeyUse M = KeyUse::Message;
}  // namespace

// The table is built once, on the first call, and kept for the life of the program, so the
// returned reference and the key pointers in it stay valid; C++ runs that first-call
// initialization only once, even with concurrent callers.
const std::vector<ProgramKey>& ProgramKeys() {
    static const std::vector<ProgramKey> keys = {
        // Main window, start-up, About box, status bar.
        {"GI_Sys_AppTitle", T, 1, -1, ""},
        {"GI_Form_Main_BasicCell", T, 1, -1, ""},
        {"GI_App_About_Caption", T, 1, -1, ""},
        {"GI_App_About_Button", T, 1, -1, ""},
        {"GI_StatusPanel_Maker", T, 1, -1, ""},
        {"GI_App_InitialFile", T, 6, -1, ""},  // one file per model, in ModelType order
        {"GI_AppInd_Model", T, 6, -1, ""},     // one caption per model
        {"GI_Sys_MyHelpFile", T, 1, -1, ""},
        {"GI_Sys_TreeChangeDelay", T, 1, -1, ""},
        {"GI_Sys_Dialog_FOpen", T, 2, -1, ""},  // default extension, filter
        // Printing.
        {"GI_Sys_Printer_Margins", T, 1, -1, ""},
        {"GI_Sys_Printer_FontPoints", T, 1, -1, ""},
        {"GI_Sys_Printer_FrameFont", T, 1, -1, ""},
        {"GI_Sys_AppTitleRev", T, 1, -1, ""},
        {"GI_Sys_Maker", T, 1, -1, ""},
        {"GI_Sys_Printer_PrintingDialog", T, 3, -1, ""},  // caption, text, button
        {"GI_Sys_Printer_NoPrinter", M, 0, -1, ""},
        // Document commands.
        {"GI_Mess_Confirm_WriteFile", T, 1, 0, "%s"},
        {"GI_Mess_Confirm_WriteAnother", T, 1, -1, ""},
        {"GI_Mess_Confirm_CloneWrite", M, 0, -1, ""},
        {"GI_Mess_CloneWrite_Succeeded", M, 0, -1, ""},
        {"GI_Mess_DataError", M, 0, -1, ""},
        {"GI_Mess_Maker_Caution", M, 0, -1, ""},
        {"GI_AppMess_CloneErr_NoActualCh", M, 0, -1, ""},
        {"GI_AppMess_ChangeModel", M, 0, -1, ""},
        {"GI_AppMess_ChangeModel_2", M, 0, -1, ""},
        // Clone data file errors (headline and codes 1-9).
        {"GI_Mess_FileErr_Headline", T, 1, -1, ""},
        {"GI_Mess_FileErr_FileOpen", T, 1, -1, ""},
        {"GI_Mess_FileErr_FileAccess", T, 1, -1, ""},
        {"GI_Mess_FileErr_Model", T, 1, -1, ""},
        {"GI_Mess_FileErr_Extra", T, 1, -1, ""},
        {"GI_Mess_FileErr_MapRev", T, 1, -1, ""},
        {"GI_Mess_FileErr_Format", T, 1, -1, ""},
        {"GI_Mess_FileErr_Coverage", T, 1, -1, ""},
        {"GI_Mess_FileErr_Data", T, 1, -1, ""},
        {"GI_Mess_FileErr_Newer", T, 1, -1, ""},
        // Clone errors: one head line per result code 0-17 (line 2 takes the
        // port number and device path), the check lines, the write refusals.
        {"GI_Mess_CloneErr_Head", T, 18, 2, "%d%s"},
        {"GI_Mess_CloneErr_Check", T, 8, -1, ""},
        {"GI_Mess_CloneErr2215_Head", T, 3, -1, ""},
        // Clone information window.
        {"GI_Mess_CloneInfo_Option", T, 8, -1, ""},
        {"GI_Mess_CloneInfo_EEPROM", T, 2, -1, ""},
        {"GI_Mess_CloneInfo_OverVolt", T, 1, -1, ""},
        // Dialogs.
        {"GI_AppInd_Button_OkCancel", T, 2, -1, ""},
        {"GI_AppInd_CharacterEditorCaption", T, 1, -1, ""},
        {"GI_AppMess_Confirm_CEdit_Clear", M, 0, -1, ""},
        {"GI_AppInd_Opt_ComSel_Caption", T, 1, -1, ""},
        {"GI_AppInd_Opt_ComSel_Notice", M, 0, -1, ""},
        {"GI_AppInd_Opt_ComSel_Buttons", T, 2, -1, ""},
        {"GI_AppInd_Opt_ComSel_SizeOfButtons", T, 1, -1, ""},
        {"GI_AppInd_Opt_ComSel_OutofRange", M, 0, -1, ""},
        // Cells and sheets.
        {"GI_AppInd_TimerOff", T, 1, -1, ""},
        {"GI_AppItem_Ctcss", T, 1, -1, ""},
        {"GI_AppInd_MchSheet_Printer_Head", T, 1, -1, ""},
        {"GI_AppInd_MchSheet_Printer_SmarTrunk", T, 1, -1, ""},
        // Row edit commands.
        {"GI_AppMess_Conv_Overwrite", M, 0, -1, ""},
        {"GI_AppMess_Conv_Clear", M, 0, -1, ""},
        {"GI_AppMess_Conv_Delete", M, 0, -1, ""},
        {"GI_AppMess_Conv_Overflow", M, 0, -1, ""},
        {"GI_AppMess_S_Copy", T, 1, -1, ""},
        {"GI_AppMess_S_Paste", T, 1, -1, ""},
        {"GI_AppMess_S_Clear", T, 1, -1, ""},
        {"GI_AppMess_S_Delete", T, 1, -1, ""},
        {"GI_AppMess_S_Insert", T, 1, -1, ""},
        // The tree's bank branches: formats filled with (banks, 17),
        // (bank, family, 16, bank, first channel) and (family, channels, 17).
        {"GI_Tree_Branch_Mch_BankOperation", T, 1, 0, "%d%d"},
        {"GI_Tree_Branch_Mch_Bank", T, 1, 0, "%d%s%d%d%d"},
        {"GI_Tree_Branch_Mch_Free", T, 1, 0, "%s%d%d"},
        {"GI_WarningCheckList", M, 0, -1, ""},
        // Sheets the program opens by name.
        {"GI_Sheet_Mch_Top", KeyUse::Sheet, 0, -1, ""},
        {"GI_Sheet_CloneInfo", KeyUse::Sheet, 0, -1, ""},
        {"GI_Sheet_EeDebugWin", KeyUse::Sheet, 0, -1, ""},
        {"GI_Sheet_Sel_Text", KeyUse::Sheet, 0, -1, ""},
        {"GI_Sheet_Sel_Bit_EeDebugWin", KeyUse::Sheet, 0, -1, ""},
        // The bit dialog's own sheet: its lines are built in, only its models
        // and pop-up menus come from the overlay.
        {"GI_Sheet_FBitsR", KeyUse::BuiltIn, 0, -1, ""},
        // Outlines.
        {"GI_Menu_Main", KeyUse::Outline, 0, -1, ""},
        {"GI_ToolBar_Main", KeyUse::Outline, 0, -1, ""},
        {"GI_ToolBar_CEdit", KeyUse::Outline, 0, -1, ""},
        {"GI_Tree_Main", KeyUse::Outline, 0, -1, ""},
        {"GI_PMenu_Edit", KeyUse::Outline, 0, -1, ""},
        {"GI_PMenu_NoItem", KeyUse::Outline, 0, -1, ""},
        // Models the built-in bit dialog sheet includes from the overlay.
        {"Basic", KeyUse::Model, 0, -1, ""},
        {"iChI", KeyUse::Model, 0, -1, ""},
        {"eWh", KeyUse::Model, 0, -1, ""},
        {"iQp", KeyUse::Model, 0, -1, ""},
    };
    return keys;
}

// This table has the same lifetime as ProgramKeys. The kind picks the pseudo-label through
// KindLabelName, so a row of kind 3, such as GI_Sheet_Sel_Mch_Moni, is answered by cells carrying
// FlexMark.
const std::vector<ChoiceList>& ChoiceLists() {
    // The values each list may hold come from the label table (the fields
    // of the labels that name it); here only the answering pseudo-label.
    static const std::vector<ChoiceList> lists = {
        {"GI_Sheet_Sel_Misc_OnOff", 1},
        {"GI_Sheet_Sel_Misc_OnOff2", 1},
        {"GI_Sheet_Sel_Misc_OnOff_I", 1},
        {"GI_Sheet_Sel_Misc_Enable", 1},
        {"GI_Sheet_Sel_Misc_Enable2", 1},
        {"GI_Sheet_Sel_Misc_Enable_I", 1},
        {"GI_Sheet_Sel_Bank_SelBankFree", 1},
        {"GI_Sheet_Sel_Mch_Atr_Bank", 1},
        {"GI_Sheet_Sel_Mch_Atr_Free", 1},
        {"GI_Sheet_Sel_Mch_ChInh", 1},
        {"GI_Sheet_Sel_Mch_CH_TxInh", 1},
        {"GI_Sheet_Sel_Mch_Nar", 1},
        {"GI_Sheet_Sel_Mch_RfPwr", 1},
        {"GI_Sheet_Sel_Mch_Lockout_Lmr", 1},
        {"GI_Sheet_Sel_Mch_Lockout_Pmr", 1},
        {"GI_Sheet_Sel_Mch_ScanInc", 1},
        {"GI_Sheet_Sel_Mch_AutoReset_Lmr", 1},
        {"GI_Sheet_Sel_Mch_AutoReset_Pmr", 1},
        {"GI_Sheet_Sel_Mch_Log_Lmr", 1},
        {"GI_Sheet_Sel_Mch_Log_Pmr", 1},
        {"GI_Sheet_Sel_Mch_Moni", 3},
        {"GI_Sheet_Sel_Mch_Sel", 3},
        {"GI_Sheet_Sel_Mch_Call", 3},
        {"GI_Sheet_Sel_Mch_Ptt", 3},
        {"GI_Sheet_Sel_Mch_ChMute", 3},
        {"GI_Sheet_Sel_Mch_Form", 3},
        {"GI_Sheet_Sel_Mch_LTone", 1},
        {"GI_Sheet_Sel_Mch_Pos", 1},
        {"GI_Sheet_Sel_Mch_Msk_Signal_Lmr", 1},
        {"GI_Sheet_Sel_Mch_Msk_Signal_Pmr", 1},
        {"GI_Sheet_Sel_Mch_SendStatus", 3},
        {"GI_Sheet_Sel_Mch_ScramOn", 1},
        {"GI_Sheet_Sel_Mch_CTone", 1},  // DTCS codes as FlexDtcs
        {"GI_Sheet_Sel_Mch_2Tone", 1},
        {"GI_Sheet_Sel_RxC_AbcCode", 2},
        {"GI_Sheet_Sel_RxC_AbcSel", 1},
        {"GI_Sheet_Sel_Mch_Msk_Rpt_1st_Pmr", 1},
        {"GI_Sheet_Sel_Mch_Msk_Rpt_2nd", 2},
        {"GI_Sheet_Sel_Mch_Msk_ID", 1},
        {"GI_Sheet_Sel_MSK_Country_Code", 1},
        {"GI_Sheet_Sel_Msk_IdGroup_Bell", 1},
        {"GI_Sheet_Sel_Msk_StatusMessPrio", 1},
        {"GI_Sheet_Sel_Msk_PreEmphasis", 1},
        {"GI_Sheet_Sel_Msk_PttSideTone", 1},
        {"GI_Sheet_Sel_Msk_GpsSentence", 1},
        {"GI_Sheet_Sel_RxC_Beep", 1},
        {"GI_Sheet_Sel_RxC_Bell", 1},
        {"GI_Sheet_Sel_RxC_Aud", 1},
        {"GI_Sheet_Sel_RxC_Stun", 1},
        {"GI_Sheet_Sel_RxC_Scan", 1},
        {"GI_Sheet_Sel_KeyDisp_BeepVol", 1},
        {"GI_Sheet_Sel_KeyDisp_BeepLev", 1},
        {"GI_Sheet_Sel_KeyDisp_Light", 3},
        {"GI_Sheet_Sel_KeyDisp_RfPoSel", 1},
        {"GI_Sheet_Sel_KeyDisp_MrCode_Pmr", 1},
        {"GI_Sheet_Sel_KeyDisp_Tenkey_Sel_Nurv", 1},
        {"GI_Sheet_Sel_KeyDisp_Tenkey_Sel_25Tone", 1},
        {"GI_Sheet_Sel_KeyDisp_Tenkey_SmarTrunk", 1},
        {"GI_Sheet_Sel_KeyDisp_KeyOpt_HL", 5},
        {"GI_Sheet_Sel_Keys_Lmr", 1},
        {"GI_Sheet_Sel_Keys_Pmr", 1},
        {"GI_Sheet_Sel_Keys_Nurv", 1},
        {"GI_Sheet_Sel_Comm_EmergencyIn", 3},
        {"GI_Sheet_Sel_Comm_SetModeAccess", 1},
        {"GI_Sheet_Sel_Comm_RS232C_SPEED", 1},
        {"GI_Sheet_Sel_Comm_RS232C_Mode", 1},
        {"GI_Sheet_Sel_Comm_Scrm_SyncCapture", 1},
        {"GI_Sheet_Sel_Comm_Scrm_ToneStartTiming", 1},
        {"GI_Sheet_Sel_Comm_Scrm_Type", 1},
        {"GI_Sheet_Sel_Comm_Scrm_GroupCode", 1},
        {"GI_Sheet_Sel_Exp_DtcsInv", 1},
        {"GI_Sheet_Sel_Exp_MoniCtcss", 1},
        {"GI_Sheet_Sel_Exp_ExtMod", 1},
        {"GI_Sheet_Sel_Maker_DtcsPolar", 1},
        {"GI_Sheet_Sel_Maker_CtcssToneBurst", 1},
        {"GI_Sheet_Sel_Maker_SetModeAccess", 1},
        {"GI_Sheet_Sel_ScanMode", 1},
        {"GI_Sheet_Sel_2T_Group_Call", 1},
        {"GI_Sheet_Sel_2T_Code_Type", 1},
    };
    return lists;
}

// Only kinds 1 to 5 have a name. Any other value, including zero and negatives, falls to the
// default and gives an empty string, which callers test instead of a null pointer. The returned
// literals have static storage, so the pointer never dangles.
const char* KindLabelName(int kind) {
    switch (kind) {
    case 1: return "Flex0";
    case 2: return "Flex1";
    case 3: return "FlexMark";
    case 4: return "FlexDtcs";
    case 5: return "FlexKeyOpt";
    default: return "";
    }
}

// Scans once from left to right. At each '%' it skips the flag, width and precision characters in
// the set below, then copies '%' plus the one character after them. Trace for "COM%d (%s)": the
// '%' at index 3 is followed by 'd', giving "%d"; the '%' at index 7 is followed by 's', giving
// "%d%s". For "%-5.2f" it skips "-5.2" and gives "%f".
std::string Conversions(std::string_view format) {
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        // A doubled percent is literal text. The ++i here and the loop's own ++i step over both
        // characters, so "100%%" yields an empty string and the second '%' never starts a
        // conversion.
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        // Only these characters are skipped; anything else, including a length modifier or '*', is
        // taken as the conversion character.
        while (j < format.size() && std::string_view("-+ #0123456789.").find(format[j]) != std::string_view::npos) {
            ++j;
        }
        out += '%';
        if (j < format.size()) out += format[j];
        // Leaving i on the copied character lets the loop's ++i resume just past it, and the text
        // up to the next '%' is plain. When j reached the end, i becomes the size and the loop
        // ends.
        i = j;
    }
    return out;
}

// The set is built once, by a lambda run on the first call, from both tables; later calls only
// search it. The transparent std::less<> comparator lets find take the string_view directly,
// without building a std::string. A name produced by more than one entry is stored only once.
bool IsKnownKey(std::string_view key) {
    static const std::set<std::string, std::less<>> known = [] {
        std::set<std::string, std::less<>> s;
        for (const auto& k : ProgramKeys()) {
            // Each use expands to the names the program composes from that key. For example, the
            // Outline GI_Menu_Main adds GI_Menu_Main, GI_Menu_Main_BasicCell and
            // GI_Menu_Main_Body, but not GI_Menu_Main_Style or GI_Menu_Main_Cells.
            switch (k.use) {
            case KeyUse::Sheet:
                s.insert(std::string(k.key));
                s.insert(std::string(k.key) + std::string(kStyleSuffix));
                s.insert(std::string(k.key) + std::string(kBasicCellSuffix));
                s.insert(std::string(k.key) + std::string(kCellsSuffix));
                break;
            case KeyUse::Outline:
                s.insert(std::string(k.key));
                s.insert(std::string(k.key) + std::string(kBasicCellSuffix));
                s.insert(std::string(k.key) + std::string(kBodySuffix));
                break;
            // A Model row adds only the prefixed name: "CellModel_Basic" is known, but the bare
            // "Basic" is not.
            case KeyUse::Model:
                s.insert(std::string(kCellModelPrefix) + k.key);
                break;
            // A built-in sheet gets the same four names as an overlay sheet.
            case KeyUse::BuiltIn:
                s.insert(k.key);
                s.insert(std::string(k.key) + std::string(kStyleSuffix));
                s.insert(std::string(k.key) + std::string(kBasicCellSuffix));
                s.insert(std::string(k.key) + std::string(kCellsSuffix));
                break;
            // Text and Message keys are looked up as written, with no suffix.
            default:
                s.insert(k.key);
            }
        }
        // Every choice list is known by its own key and with the _Cells suffix, but never with
        // _Style or _BasicCell.
        for (const auto& l : ChoiceLists()) {
            s.insert(l.key);
            s.insert(std::string(l.key) + std::string(kCellsSuffix));
        }
        return s;
    }();
    // The match is exact and case-sensitive; an empty key, or one with trailing blanks, is not
    // found.
    return known.find(key) != known.end();
}

}  // namespace overlay
