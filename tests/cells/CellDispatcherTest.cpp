// The cell dispatcher: preparation, redirect of empty channels, pop-up row
// edits, commands reaching the host, item states, marks and the checks.
#include "cells/CellDispatcher.h"
#include "cells/CellLabels.h"
#include "cells/CellTestSupport.h"
#include "cells/LabelTable.h"
#include "definitions/NameTables.h"
#include "support/RecordTestSupport.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// A line array read by the store: app title, help file name, three model names, and the
// clone-information texts the tests expect. It ends with the lone "#" that EveryListOverlay
// removes before adding sections.
std::vector<std::string> Overlay() {
    return {
        "#GI_Sys_AppTitle",
        "KT-R3300 Programmer",
        "#GI_Sys_MyHelpFile",
        "manual.html",
        "#GI_AppInd_Model",
        "LMR 128",
        "LMR 256",
        "PMR 128",
        "#GI_Mess_CloneInfo_Option",
        "Options:",
        "Option A",
        "Option B",
        "Unit five",
        "Unit two",
        "Unit four",
        "Unit four plus",
        "Other unit",
        "#GI_Mess_CloneInfo_EEPROM",
        "EEPROM:",
        "Large EEPROM",
        "#GI_Mess_CloneInfo_OverVolt",
        "Over-voltage seen",
        "#",
    };
}

// The program's keys the cells look up, and a small list for every list
// key, so that only the dispatch itself is exercised.
std::vector<std::string> EveryListOverlay() {
    // The closing "#" is dropped so the new sections follow the last body.
    std::vector<std::string> lines = Overlay();
    lines.pop_back();
    // Ten list keys that are not in the label rows, plus every row's list and alternative list;
    // the set keeps each key once.
    std::set<std::string> keys = {"GI_Sheet_Sel_Keys_Lmr", "GI_Sheet_Sel_Keys_Nurv", "GI_Sheet_Sel_Keys_Pmr",
                                  "GI_Sheet_Sel_KeyDisp_KeyOpt_HL", "GI_Sheet_Sel_Mch_CTone",
                                  "GI_Sheet_Sel_RxC_AbcSel", "GI_Sheet_Sel_RxC_AbcCode", "GI_Sheet_Sel_Mch_Atr_Bank",
                                  "GI_Sheet_Sel_Mch_Atr_Free", "GI_Sheet_Sel_Bit_EeDebugWin"};
    for (const LabelRow& row : LabelRows()) {
        if (row.list) keys.insert(row.list);
        if (row.listAlt) keys.insert(row.listAlt);
    }
    for (const auto& key : keys) {
        // Every list gets a "_Cells" section of two rows, each with four entries that use the
        // pseudo-labels Flex0, Flex1, FlexMark and FlexKeyOpt.
        lines.push_back("#" + key + "_Cells");
        lines.push_back("{(%Flex0[0])}A|{(%Flex1[0])}B|{(%FlexMark[0])}C|{(%FlexKeyOpt[0])}D");
        lines.push_back("{(%Flex0[1])}E|{(%Flex1[1])}F|{(%FlexMark[1])}G|{(%FlexKeyOpt[1])}H");
        lines.push_back("#");
    }
    lines.push_back("#GI_AppInd_TimerOff");
    lines.push_back("OFF");
    lines.push_back("#GI_AppItem_Ctcss");
    // 53 tone entries from 670 in steps of 10, up to 1190.
    for (int i = 0; i < 53; ++i) lines.push_back(std::to_string(670 + i * 10));
    lines.push_back("#");
    return lines;
}

// Dispatches single cells against a fake host on the given model. The members are built in
// declaration order, so store_, choices_ and host_ exist before dispatcher_ takes them.
class Dispatch : public testing::Test {
protected:
    explicit Dispatch(ModelType m = ModelType::Lmr256) : host_(m) {}

    // Dispatches category.label[index] once; interactive calls get a grid.
    uint8_t Run(int category, int label, int index, int key = kKeyNone, bool fromEditor = false,
                bool interactive = false) {
        // def_ and ctx_ are reset on each call, so nothing from the previous dispatch carries
        // over; a grid pointer is what makes a call interactive.
        def_ = CellSpec();
        def_.category = category;
        def_.label = label;
        def_.index = index;
        ctx_ = CellContext();
        ctx_.definition = &def_;
        ctx_.key = key;
        ctx_.grid = interactive ? &gridDummy_ : nullptr;
        return dispatcher_.DispatchCell(ctx_, fromEditor);
    }
    void SetBankMode(bool bank) {
        // Bit 0x04 of image byte 0x61 clear means bank mode and set means free channel mode, as
        // BankSettingsTellTheHostToRebuildItsChannelViews confirms.
        uint8_t b = host_.image.GetByte(0x61);
        host_.image.SetByte(0x61, bank ? (b & ~0x04) : (b | 0x04));
    }

    RefusalCatcher refusals_;
    FakeHost host_;
    LineStore store_{EveryListOverlay()};
    ChoiceIndex choices_{&store_.Store()};
    CellDispatcher dispatcher_{host_, store_.Store(), choices_};
    CellSpec def_;
    CellContext ctx_;
    int gridDummy_ = 0;
};

TEST(CellLabelIds, MatchTheNameTables) {
    // Each label's id is its index in the name table; the lines after it spot-check the constants
    // against their names.
    for (int id = 0; id < kLabelCount; ++id) EXPECT_EQ(LabelId(kLabelNames[id]), id) << kLabelNames[id];
    EXPECT_EQ(cl::CL_Mch_Freq_R, LabelId("CL_Mch_Freq_R"));
    EXPECT_EQ(cl::CL_Scrm_Code, LabelId("CL_Scrm_Code"));
    EXPECT_EQ(ct::CT_MSK_Cfg, CategoryId("CT_MSK_Cfg"));
}

TEST(CategoryKinds, FollowTheModelForChannelsAndTheTableOtherwise) {
    // Channels take record kinds 1 to 4 by model; every other category has a fixed kind, and None
    // and the out-of-range 40 give 0.
    EXPECT_EQ(CategoryRecordKind(ct::CT_Mch, ModelType::Lmr128), 1);
    EXPECT_EQ(CategoryRecordKind(ct::CT_Mch, ModelType::Pmr256), 2);
    EXPECT_EQ(CategoryRecordKind(ct::CT_Mch, ModelType::NurvLmr), 3);
    EXPECT_EQ(CategoryRecordKind(ct::CT_Mch, ModelType::NurvPmr), 4);
    const int table[][2] = {{ct::CT_Null, 0}, {ct::CT_PopupMenu, 0}, {ct::CT_CEdit, 5}, {ct::CT_DTMF, 6},
                            {ct::CT_Scan, 7}, {ct::CT_CTone, 8}, {ct::CT_2T_Code, 9}, {ct::CT_RX_Code, 10},
                            {ct::CT_TX_Code, 11}, {ct::CT_UserTone, 12}, {ct::CT_2T_Tx, 13},
                            {ct::CT_MSK_AdrRange, 0}, {ct::CT_MSK_IdGroup, 14}, {ct::CT_MSK_CallList, 15},
                            {ct::CT_MSK_Msg_Status, 16}, {ct::CT_MSK_Msg_ShortTxt, 17},
                            {ct::CT_MSK_TimingErr, 0}, {ct::CT_MSK_Cfg, 0}, {ct::None, 0}, {40, 0}};
    for (const auto& row : table) EXPECT_EQ(CategoryRecordKind(row[0], ModelType::Lmr256), row[1]) << row[0];
    // Channel 255 exists on the 256-channel model and 128 does not on the 128-channel one;
    // negative indexes are never valid, and CT_Null takes any index.
    EXPECT_TRUE(CellIndexValid(ct::CT_Mch, 255, ModelType::Lmr256));
    EXPECT_FALSE(CellIndexValid(ct::CT_Mch, 128, ModelType::Lmr128));
    EXPECT_FALSE(CellIndexValid(ct::CT_Mch, -1, ModelType::Lmr256));
    EXPECT_TRUE(CellIndexValid(ct::CT_Null, 9999, ModelType::Lmr128));
}

// ------------------------------------------------------------ preparation

TEST_F(Dispatch, EveryCallClearsTheMarksAndCopiesTheCellIntoTheResult) {
    def_.category = ct::CT_Null;
    def_.label = cl::CL_Misc_ChNo_1Base;
    def_.index = 41;
    ctx_.definition = &def_;
    // Of the stale flags only the highlight survives; the conflict and invalid marks are cleared
    // before the cell is served.
    ctx_.flags = kCellHighlighted | kFlagConflict | kFlagInvalid;
    ctx_.displayText = "stale";
    dispatcher_.DispatchCell(ctx_, false);
    EXPECT_EQ(ctx_.flags, kCellHighlighted);
    // The 1-based channel number of index 41, replacing the stale text.
    EXPECT_EQ(ctx_.displayText, "42");
    EXPECT_EQ(ctx_.resultCategory, ct::CT_Null);
    EXPECT_EQ(ctx_.resultLabel, cl::CL_Misc_ChNo_1Base);
    EXPECT_EQ(ctx_.resultIndex, 41);
}

// A label with no case shows its number and " *Yet*", e.g. "386 *Yet*"; the null and None labels
// show nothing.
TEST_F(Dispatch, LabelsWithoutACaseSayYetAndTheEmptyLabelsShowNothing) {
    struct Case {
        int label;
        const char* text;
    } cases[] = {
        {cl::CL_Null, ""},
        {cl::None, ""},
        {386, "386 *Yet*"},
        {cl::CL_Misc_SubCategory, "79 *Yet*"},
        {cl::CL_CloneInfo_Esn, "49 *Yet*"},
    };
    for (const auto& c : cases) {
        Run(ct::CT_Null, c.label, 0);
        EXPECT_EQ(ctx_.displayText, c.text) << c.label;
    }
}

TEST_F(Dispatch, UnknownCategoryIsToldAndServedWithoutRecord) {
    // The scripted prompt records what would be asked; SetAppPrompt returns the previous prompt,
    // which is restored.
    ScriptedPrompt prompt;
    Prompt* previous = SetAppPrompt(&prompt);
    Run(23, cl::CL_Misc_ChNo_0Base, 7);
    SetAppPrompt(previous);
    ASSERT_EQ(prompt.Asked().size(), 1u);
    EXPECT_EQ(prompt.Asked()[0].text, "Unknown Cell Category. (23)");
    EXPECT_EQ(prompt.Asked()[0].caption, "KT-R3300 Programmer");
    EXPECT_EQ(prompt.Asked()[0].icon, PromptIcon::Error);
    // After the error the cell is still served without a record: the 0-based number of index 7 is
    // "7".
    EXPECT_EQ(ctx_.displayText, "7");
}

TEST_F(Dispatch, ARowTheModelDoesNotHaveIsShownEmptyInsteadOfStoppingTheProgram) {
    // Index 256 is past the model's last channel: even an interactive call with a key shows
    // nothing and does not redirect.
    Run(ct::CT_Mch, cl::CL_Mch_No, 256, 'x', true, true);
    EXPECT_EQ(ctx_.displayText, "");
    EXPECT_EQ(ctx_.redirect, 0);
    Run(ct::CT_DTMF, cl::CL_Dtmf_Text, -3);
    EXPECT_EQ(ctx_.displayText, "");
}

// ------------------------------------------------------------ empty channels

TEST_F(Dispatch, TypingIntoAnEmptyChannelMovesToItsReceiveFrequency) {
    // Channel 4 is used and channel 5 is empty, as its "-" name shows.
    PutChannel(host_, 4, 145000000, "USED");
    ASSERT_EQ(ChannelName(host_, 5), "-");
    struct Case {
        int channel;
        int label;
        int key;
        bool redirected;
    } cases[] = {
        {5, cl::CL_Mch_Text, '1', true},     {5, cl::CL_Mch_RfPo, kKeyEnter, true},
        {5, cl::CL_Mch_Text, kKeyNone, true},  // painting too: its text is empty
        {5, cl::CL_Mch_Freq_R, '1', false},  {5, cl::CL_Mch_CH_Atr, '1', false},
        {5, cl::CL_Mch_Text, 0x7200, false}, {4, cl::CL_Mch_Text, '1', false},
        {5, cl::CL_Mch_No, '1', true},       {5, cl::CL_Mch_No, kKeyNone, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << " label " << c.label << " key " << c.key);
        Run(ct::CT_Mch, c.label, c.channel, c.key, true, true);
        EXPECT_EQ(ctx_.redirect, c.redirected ? 1 : 0);
        if (c.redirected) {
            EXPECT_EQ(ctx_.resultLabel, cl::CL_Mch_Freq_R);
            EXPECT_EQ(ctx_.resultIndex, c.channel);
            EXPECT_EQ(ctx_.replayKey, c.key);
            EXPECT_EQ(ctx_.displayText, "");
        }
    }
    // An empty row still shows which channel it is.
    Run(ct::CT_Mch, cl::CL_Mch_No, 5, kKeyNone, false, false);
    EXPECT_FALSE(ctx_.displayText.empty());
}

// ------------------------------------------------------------ pop-up row edits

class PopupEdit : public Dispatch {
protected:
    void SetUp() override {
        // Channels 14 to 33 are used, each with its own frequency and the name "R" plus its
        // number.
        for (int ch = 14; ch <= 33; ++ch) PutChannel(host_, ch, 145000000 + 12500 * ch, "R" + std::to_string(ch));
    }
    void Apply(int command, int channel) {
        // Queues an Ok answer for the question the row edit asks before it acts.
        app_.prompt.Queue(PromptAnswer::Ok);
        def_ = CellSpec();
        def_.category = ct::CT_Mch;
        def_.label = cl::CL_Mch_Text;
        def_.index = channel;
        ctx_ = CellContext();
        ctx_.definition = &def_;
        ctx_.grid = &gridDummy_;
        ctx_.menuCommand = command;
        dispatcher_.DispatchCell(ctx_, true);
    }
    OverlayAndPrompt app_;  // the row edits ask and report through the program's overlay
};

// Banks hold 16 channels, so channel 20 lies in bank 1 (16 to 31): rows 20 to 30 move up, 31 is
// emptied, and 32 in bank 2 keeps its record. Each row edit schedules the warning and modified
// checks once.
TEST_F(PopupEdit, DeleteInBankModeActsOnlyOnTheBankOfTheCell) {
    SetBankMode(true);
    Apply(cl::CL_PMenu_Delete, 20);
    EXPECT_EQ(ChannelName(host_, 19), "R19");
    for (int ch = 20; ch <= 30; ++ch) EXPECT_EQ(ChannelName(host_, ch), "R" + std::to_string(ch + 1)) << ch;
    EXPECT_EQ(ChannelName(host_, 31), "-") << "the bank's last row is refilled";
    EXPECT_EQ(ChannelName(host_, 32), "R32") << "the next bank is untouched";
    EXPECT_EQ(ChannelName(host_, 15), "R15");
    EXPECT_EQ(host_.warningChecks, 1);
    EXPECT_EQ(host_.modifiedChecks, 1);
}

// In free channel mode rows move up through all channels; the empty channel 34 moves into 33.
TEST_F(PopupEdit, DeleteInFreeChannelModeActsOnAllChannels) {
    SetBankMode(false);
    Apply(cl::CL_PMenu_Delete, 20);
    EXPECT_EQ(ChannelName(host_, 31), "R32");
    EXPECT_EQ(ChannelName(host_, 32), "R33");
    EXPECT_EQ(ChannelName(host_, 33), "-");
}

// Copy puts an LMR channel record on the host's clipboard; paste writes it into channel 40,
// outside the filled range.
TEST_F(PopupEdit, CopyThenPasteGoesThroughTheHostsClipboard) {
    SetBankMode(true);
    Apply(cl::CL_PMenu_Copy, 14);
    EXPECT_TRUE(host_.clipboard.HoldsKind(kind::ChannelLmr));
    Apply(cl::CL_PMenu_Paste, 40);
    EXPECT_EQ(ChannelName(host_, 40), "R14");
}

// The Edit command turns into Enter on the cell and clears the menu command.
TEST_F(PopupEdit, EditCommandActsAsEnterOnTheCell) {
    Apply(cl::CL_PMenu_Edit, 14);
    EXPECT_EQ(ctx_.key, kKeyEnter);
    EXPECT_EQ(ctx_.menuCommand, 0);
}

// ------------------------------------------------------------ commands

TEST_F(Dispatch, CommandLabelsRunTheHostsCommandOnEnterOnly) {
    // Painting a command label (no key) runs nothing; Enter runs exactly one host command. Save
    // without a file name acts as SaveAs, the high-speed item turns a low speed on, and the model
    // items pass the model's index, 0 to 5.
    host_.recent = {"/data/a.dat", "/data/b.dat"};
    host_.canPrint = true;
    struct Case {
        int label;
        int index;
        std::string parameter;
        std::string logged;
    } cases[] = {
        {cl::CL_Menu_File_New, 0, "", "New"},
        {cl::CL_Menu_File_Open, 0, "", "Open"},
        {cl::CL_Menu_File_Save, 0, "", "SaveAs"},  // untitled
        {cl::CL_Menu_File_SaveAs, 0, "", "SaveAs"},
        {cl::CL_Menu_File_Print_Current, 0, "", "PrintCurrent"},
        {cl::CL_Menu_File_Print_All, 0, "", "PrintAll"},
        {cl::CL_Menu_File_Recent, 1, "", "OpenRecent 1"},
        {cl::CL_Menu_File_Exit, 0, "", "Exit"},
        {cl::CL_Menu_Edit_Top, 0, "", "RebuildEditMenu"},
        {cl::CL_Menu_View_FontSize, 125, "", "FontSize 125"},
        {cl::CL_Menu_View_ToolBar, 0, "", "ToggleToolBar"},
        {cl::CL_Menu_Port_Com, 3, "", "Port 3"},
        {cl::CL_Menu_Port_Usb, 0, "", "PortDialog"},
        {cl::CL_Menu_Port_SpeedHigh, 0, "", "HighSpeed on"},  // the host's speed is low
        {cl::CL_Menu_Clone_Read, 0, "", "CloneRead"},
        {cl::CL_Menu_Clone_Write, 0, "", "CloneWrite"},
        {cl::CL_Menu_Clone_Info, 0, "", "CloneInfo"},
        {cl::CL_Model_Lmr128, 0, "", "Model 0"},
        {cl::CL_Model_NurvPmr, 0, "", "Model 5"},
        {cl::CL_Help_About, 0, "", "About"},
        {cl::CallSheet, 0, "[St_Common]GI_Sheet_Common,x", "CallSheet [St_Common]GI_Sheet_Common,x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(LabelName(c.label));
        CellSpec item;
        item.label = c.label;
        item.index = c.index;
        item.parameter = c.parameter;
        host_.log.clear();
        dispatcher_.ExecuteLabel(item, kKeyNone);
        EXPECT_TRUE(host_.log.empty()) << "a state refresh runs nothing";
        dispatcher_.ExecuteLabel(item, kKeyEnter);
        ASSERT_EQ(host_.log.size(), 1u);
        EXPECT_EQ(host_.log[0], c.logged);
    }
    host_.hasFileName = true;
    CellSpec save;
    save.label = cl::CL_Menu_File_Save;
    host_.log.clear();
    // With a file name, Save runs as Save, and activation runs it as Enter does.
    dispatcher_.ExecuteLabel(save, kKeyActivate);
    EXPECT_EQ(host_.log, std::vector<std::string>{"Save"});

    CellSpec help;
    help.label = cl::CL_Help_Contents;
    host_.log.clear();
    dispatcher_.ExecuteLabel(help, kKeyEnter);
    ASSERT_EQ(host_.log.size(), 1u);
    EXPECT_EQ(host_.log[0].substr(0, 5), "Help ");
    // The help file comes from the overlay's help file key and is passed as a path ending in
    // "/manual.html".
    EXPECT_EQ(host_.log[0].substr(host_.log[0].size() - 12), "/manual.html");
}

// The dot size is 14 scaled by the font percentage, never below 14: 150 gives 21, 200 gives 28,
// and 75 would give 10.5 but stays 14.
TEST_F(Dispatch, DotEditorScalesWithTheViewFontSizeButNeverBelowBase) {
    const struct {
        int percent;
        int dotSize;
    } cases[] = {{100, 14}, {150, 21}, {200, 28}, {75, 14}, {50, 14}};
    for (const auto& c : cases) {
        host_.fontSize = c.percent;
        host_.dialogs.opened.clear();
        Run(ct::CT_Null, cl::CL_Pcg, 2, kKeyEnter, true, true);
        ASSERT_EQ(host_.dialogs.opened.size(), 1u) << c.percent;
        EXPECT_EQ(host_.dialogs.opened[0].what, "dots");
        EXPECT_EQ(host_.dialogs.opened[0].kind, c.dotSize) << c.percent;
    }
}

// A refresh without a key only sets item states: kOptFlag0 on the current font size, port, speed
// and model, and the USB item for port 6.
TEST_F(Dispatch, MenuItemStatesComeFromTheHost) {
    host_.fontSize = 125;
    host_.port = 6;
    host_.toolBar = false;
    host_.highSpeed = true;
    host_.recent = {"/data/a.dat"};
    struct Case {
        int label;
        int index;
        uint8_t flags;
        const char* caption;
    } cases[] = {
        {cl::CL_Menu_View_FontSize, 125, kOptFlag0, ""},
        {cl::CL_Menu_View_FontSize, 100, 0, ""},
        {cl::CL_Menu_View_ToolBar, 0, 0, ""},
        {cl::CL_Menu_Port_Com, 6, kOptFlag0, ""},
        {cl::CL_Menu_Port_Com, 1, 0, ""},
        {cl::CL_Menu_Port_Usb, 0, kOptFlag0, ""},  // above 4
        {cl::CL_Menu_Port_SpeedHigh, 0, kOptFlag0, ""},
        {cl::CL_Model_Lmr256, 0, kOptFlag0, ""},
        {cl::CL_Model_Pmr256, 0, 0, ""},
        {cl::CL_Menu_File_Recent, 0, kOptFlag3, "&1 /data/a.dat"},
        {cl::CL_Menu_File_Recent, 1, kOptFlag1 | kOptFlag2, ""},  // empty: disabled and hidden
        {cl::CL_Menu_File_Print_Current, 0, kOptFlag2, ""},
    };
    // Each item is first refreshed for its flags, then dispatched with its options cleared to
    // check the caption: "&1" plus the path for the filled recent entry, nothing otherwise.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << LabelName(c.label) << "[" << c.index << "]");
        CellSpec item;
        item.label = c.label;
        item.index = c.index;
        dispatcher_.ExecuteLabel(item, kKeyNone);
        EXPECT_EQ(item.options, c.flags);
        CellContext ctx;
        ctx.definition = &item;
        item.options = 0;
        dispatcher_.DispatchCell(ctx, false);
        EXPECT_EQ(ctx.displayText, c.caption);
    }
    // With no recent files, the first entry gets only kOptFlag2 rather than also flag 1 as entry 1
    // did, and Enter on it opens nothing.
    host_.recent.clear();
    CellSpec first;
    first.label = cl::CL_Menu_File_Recent;
    dispatcher_.ExecuteLabel(first, kKeyEnter);
    EXPECT_EQ(first.options, kOptFlag2) << "an empty first entry stays visible";
    EXPECT_TRUE(host_.log.empty()) << "an empty entry opens nothing";
}

// A pop-up item's kOptFlag2 follows the cell that opened the menu, reached through ctx.link: copy
// is refused on row 0 of the two-tone codes, delete on row 0 of the receive codes, and paste
// unless the clipboard holds the opener's record kind; the receive code's row 0 refuses paste even
// then.
TEST_F(Dispatch, PopupItemStatesFollowTheCellTheMenuWasOpenedOn) {
    CellSpec opener;
    CellContext openerCtx;
    openerCtx.definition = &opener;
    struct Case {
        int category;
        int row;
        int item;
        bool clipboardHolds;
        bool disabled;
    } cases[] = {
        {ct::CT_2T_Code, 0, cl::CL_PMenu_Copy, false, true},
        {ct::CT_2T_Code, 1, cl::CL_PMenu_Copy, false, false},
        {ct::CT_RX_Code, 0, cl::CL_PMenu_Delete, false, true},
        {ct::CT_Mch, 0, cl::CL_PMenu_Clear, false, false},
        {ct::CT_Mch, 3, cl::CL_PMenu_Paste, false, true},
        {ct::CT_Mch, 3, cl::CL_PMenu_Paste, true, false},
        {ct::CT_RX_Code, 0, cl::CL_PMenu_Paste, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.category << "[" << c.row << "] " << LabelName(c.item));
        host_.clipboard.ClearBuffer();
        if (c.clipboardHolds) host_.clipboard.CopyRange(host_.image, CategoryRecordKind(c.category, host_.model), 1, 1);
        opener.category = c.category;
        opener.index = c.row;
        CellSpec item;
        item.category = ct::CT_PopupMenu;
        item.label = c.item;
        CellContext ctx;
        ctx.definition = &item;
        ctx.link = &openerCtx;
        dispatcher_.DispatchCell(ctx, false);
        EXPECT_EQ((item.options & kOptFlag2) != 0, c.disabled);
    }
}

// ------------------------------------------------------------ notification sequence

namespace {
// Counts notify calls and keeps the flags of the last one; Fn fits the callback form with a data
// pointer.
struct NotifyLog {
    int calls = 0;
    int flags = 0;
    static void Fn(void* data, CellContext&, int resultFlags) {
        auto* self = static_cast<NotifyLog*>(data);
        ++self->calls;
        self->flags = resultFlags;
    }
};
}  // namespace

// Painting calls nothing. A call from the editor always notifies, and schedules the checks only
// with a key or a committed text; a menu command (Enter, not from the editor) schedules the checks
// without notifying.
TEST_F(Dispatch, EditCallsNotifyAndScheduleTheChecksPaintingDoesNot) {
    NotifyLog log;
    struct Case {
        int key;
        uint8_t commit;
        bool fromEditor;
        int notifies;
        int checks;
    } cases[] = {
        {kKeyNone, kCommitNone, false, 0, 0},  // painting
        {kKeyNone, kCommitNone, true, 1, 0},
        {kKeySpace, kCommitNone, true, 1, 1},
        {kKeyNone, kCommitText, true, 1, 1},
        {kKeyEnter, kCommitNone, false, 0, 1},  // a menu command
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " commit " << int(c.commit));
        log = NotifyLog();
        host_.warningChecks = host_.modifiedChecks = 0;
        def_ = CellSpec();
        def_.label = cl::CL_Misc_ChNo_0Base;
        ctx_ = CellContext();
        ctx_.definition = &def_;
        ctx_.key = c.key;
        ctx_.commitMode = c.commit;
        ctx_.notify = CellNotify{&NotifyLog::Fn, &log};
        dispatcher_.DispatchCell(ctx_, c.fromEditor);
        EXPECT_EQ(log.calls, c.notifies);
        if (c.notifies) {
            EXPECT_EQ(log.flags, kResultFlagsBase);
        }
        EXPECT_EQ(host_.warningChecks, c.checks);
        EXPECT_EQ(host_.modifiedChecks, c.checks);
    }
}

// ------------------------------------------------------------ bank and channel numbers

TEST_F(Dispatch, BankCountsAndChannelNumbers) {
    // Used channels 0 and 3 are in bank 0, 17 in bank 1 and 200 in bank 12.
    for (int ch : {0, 3, 17, 200}) PutChannel(host_, ch, 145000000, "C");
    struct Case {
        bool bank;
        int label;
        int index;
        const char* text;
    } cases[] = {
        {true, cl::CL_Bank_UsedQty, 0, "2"},     {true, cl::CL_Bank_UsedQty, 1, "1"},
        {true, cl::CL_Bank_UsedQty, 2, "0"},     {false, cl::CL_Bank_UsedQty, 0, "---"},
        {true, cl::CL_Bank_UsedTotal, 0, "4"},   {true, cl::CL_Bank_UsedLeft, 0, "252"},
        {true, cl::CL_Mch_No, 17, "1- 2"},       {true, cl::CL_Mch_No, 200, "12- 9"},
        {false, cl::CL_Mch_No, 17, "18"},        {true, cl::CL_Misc_ChNo_0Base, 9, "9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << LabelName(c.label) << "[" << c.index << "] bank " << c.bank);
        SetBankMode(c.bank);
        Run(c.label == cl::CL_Mch_No ? ct::CT_Mch : ct::CT_Null, c.label, c.index);
        EXPECT_EQ(ctx_.displayText, c.text);
    }
}

TEST_F(Dispatch, QuarterPillarFillsTheLowerPartOfTheCellWhilePainting) {
    QImage canvas(10, 20, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        def_ = CellSpec();
        def_.label = cl::CL_Misc_QuarterPillar;
        ctx_ = CellContext();
        ctx_.definition = &def_;
        ctx_.canvas = &painter;
        ctx_.cellRect = QRect(0, 0, 10, 20);
        dispatcher_.DispatchCell(ctx_, false);
    }
    // In a 20-pixel-high cell, rows 14 to 19 are filled gray and row 13 stays white.
    EXPECT_EQ(canvas.pixel(5, 19), qRgb(128, 128, 128));
    EXPECT_EQ(canvas.pixel(5, 14), qRgb(128, 128, 128));
    EXPECT_EQ(canvas.pixel(5, 13), qRgb(255, 255, 255));
}

// ------------------------------------------------------------ clone information

TEST_F(Dispatch, CloneInformationCells) {
    // With no clone information from a radio, the cells show nothing.
    Run(ct::CT_Null, cl::CL_CloneInfo_Revision, 0);
    EXPECT_EQ(ctx_.displayText, "") << "no radio asked yet";

    host_.hasInfo = true;
    host_.info.modelLine = 2;
    host_.info.revisionMajor = 2;
    host_.info.revisionMinor = 15;
    // The first comment is 16 bytes with control bytes after "Fleet 7"; both comments show without
    // their trailing blanks, and a third comment that does not exist shows nothing.
    host_.info.comments = {std::string("Fleet 7\x01\xFF      ", 16), "second line     "};
    host_.info.optionFlags = 0x30;
    host_.info.unitCode = 4;
    host_.info.unitFlags = 0x18;
    host_.info.eeprom = true;
    host_.info.overVoltage = true;
    struct Case {
        int label;
        int index;
        std::string text;
    } cases[] = {
        {cl::CL_CloneInfo_Model, 0, "PMR 128"},
        {cl::CL_CloneInfo_Revision, 0, "2.15"},
        {cl::CL_CloneInfo_Comment, 0, "Fleet 7"},
        {cl::CL_CloneInfo_Comment, 1, "second line"},
        {cl::CL_CloneInfo_Comment, 2, ""},
        {cl::CL_CloneInfo_Option, 0, "Option A\nOption B\nUnit four plus\nLarge EEPROM\n"},
        {cl::CL_CloneInfo_OverVolt, 0, "Over-voltage seen"},
    };
    for (const auto& c : cases) {
        Run(ct::CT_Null, c.label, c.index);
        EXPECT_EQ(ctx_.displayText, c.text) << LabelName(c.label);
    }
    // With no option flags and no EEPROM, only the unit line is left: code 4 names "Unit four"
    // with flag 0x10 and "Other unit" without it; code 7 shows nothing and code 1 shows "Other
    // unit".
    struct Unit {
        int code;
        uint8_t flags;
        const char* text;
    } units[] = {{5, 0, "Unit five\n"}, {2, 0, "Unit two\n"}, {4, 0x10, "Unit four\n"},
                 {4, 0, "Other unit\n"}, {7, 0, ""},         {1, 0, "Other unit\n"}};
    host_.info.optionFlags = 0;
    host_.info.eeprom = false;
    for (const auto& u : units) {
        host_.info.unitCode = u.code;
        host_.info.unitFlags = u.flags;
        Run(ct::CT_Null, cl::CL_CloneInfo_Option, 0);
        EXPECT_EQ(ctx_.displayText, u.text) << u.code;
    }
}

// ------------------------------------------------------------ EEPROM debug window

TEST_F(Dispatch, DebugWindowAddressesAndMovesToTheNextDifference) {
    // The address cell shows row × 16 in hexadecimal, four characters wide: row 0x2A gives " 2A0".
    Run(ct::CT_Null, cl::CL_EeDebugWin_Adr, 0x2A);
    EXPECT_EQ(ctx_.displayText, " 2A0");

    // The reference is a copy of the image, then three bytes differ: 0x105, 0x2FFF and 0x3000, the
    // last beyond the debug window.
    host_.hasReference = true;
    host_.reference = host_.image;
    host_.image.SetByte(0x105, host_.image.GetByte(0x105) ^ 0xFF);
    host_.image.SetByte(0x2FFF, host_.image.GetByte(0x2FFF) ^ 0xFF);
    host_.image.SetByte(0x3000, host_.image.GetByte(0x3000) ^ 0xFF);  // beyond the debug range
    // From byte 0x000, key 0x7200 moves to the next differing byte, 0x105 (row 0x10, column 5),
    // and from there to 0x2FFF; past 0x2FFF there is none. Key 0x7300 moves to the previous
    // difference, from 0x2FFF to 0x105, and finds none before 0x105.
    struct Case {
        int row, column, key;
        int redirect, label, index;
    } cases[] = {
        {0x00, 0x0, 0x7200, 1, cl::CL_EeDebugWin_5, 0x10},
        {0x10, 0x5, 0x7200, 1, cl::CL_EeDebugWin_F, 0x2FF},
        {0x2FF, 0xF, 0x7200, 0, 0, 0},
        {0x2FF, 0xF, 0x7300, 1, cl::CL_EeDebugWin_5, 0x10},
        {0x10, 0x5, 0x7300, 0, 0, 0},
    };
    // The byte itself: shown in hexadecimal, written as typed, and a written
    // byte refreshes the window.
    host_.image.SetByte(0x105, 0x0C);
    // The byte is shown as two uppercase hexadecimal digits.
    Run(ct::CT_Null, cl::CL_EeDebugWin_5, 0x10);
    EXPECT_EQ(ctx_.displayText, "0C");
    host_.log.clear();
    def_.label = cl::CL_EeDebugWin_5;
    ctx_ = CellContext();
    ctx_.definition = &def_;
    ctx_.grid = &gridDummy_;
    ctx_.commitMode = kCommitText;
    ctx_.inputText = "a5";
    // Committing "a5" writes 0xA5, shows "A5" and asks the host to refresh the debug window.
    dispatcher_.DispatchCell(ctx_, true);
    EXPECT_EQ(host_.image.GetByte(0x105), 0xA5);
    EXPECT_EQ(ctx_.displayText, "A5");
    EXPECT_EQ(host_.log, std::vector<std::string>{"RefreshDebugWindow"});
    Run(ct::CT_Null, cl::CL_EeDebugWin_F, 0x400);  // 0x400F: the image ends at 0x4000
    EXPECT_EQ(ctx_.displayText, "");

    for (const auto& c : cases) {
        // Traces the cell's byte address, row × 16 + column, in hexadecimal.
        SCOPED_TRACE(testing::Message() << std::hex << c.row * 16 + c.column << " key " << c.key);
        Run(ct::CT_Null, cl::CL_EeDebugWin_0 + c.column, c.row, c.key, true, true);
        EXPECT_EQ(ctx_.redirect, c.redirect);
        if (c.redirect) {
            EXPECT_EQ(ctx_.resultLabel, c.label);
            EXPECT_EQ(ctx_.resultIndex, c.index);
        }
    }
}

// ------------------------------------------------------------ pseudo-labels and marks

class NurvDispatch : public Dispatch {
protected:
    NurvDispatch() : Dispatch(ModelType::NurvPmr) {}  // digital channels are PMR only
    // Marks a channel used at one frequency and sets or clears bit 0 of its signal flags, which
    // makes it digital or analog.
    void SetDigital(int ch, bool digital) {
        ChannelRecord rec(&host_.image);
        rec.LoadRecord(kind::ChannelNurvPmr, ch);
        rec.used = true;
        rec.rxFrequency = rec.txFrequency = 440000000;
        rec.signalFlags = digital ? (rec.signalFlags | 1) : (rec.signalFlags & ~1);
        rec.StoreRecord(0, ch);
    }
    // Serves a FlexMark list entry of the given value as if in a list opened on the given cell;
    // the entry keeps its caption and returns its invalid and conflict marks.
    CellMarks Entry(int openerCategory, int openerLabel, int openerIndex, int value) {
        CellSpec opener;
        opener.category = openerCategory;
        opener.label = openerLabel;
        opener.index = openerIndex;
        CellContext openerCtx;
        openerCtx.definition = &opener;
        def_ = CellSpec();
        def_.label = cl::FlexMark;
        def_.index = value;
        def_.text = "entry";
        ctx_ = CellContext();
        ctx_.definition = &def_;
        ctx_.link = &openerCtx;
        dispatcher_.DispatchCell(ctx_, false);
        EXPECT_EQ(ctx_.displayText, "entry");
        return {(ctx_.flags & kFlagInvalid) != 0, (ctx_.flags & kFlagConflict) != 0};
    }
};

TEST_F(NurvDispatch, FlexMarkMarksTheEntriesTheOpeningCellWouldRefuse) {
    SetDigital(1, true);
    SetDigital(2, false);
    struct Case {
        int label;
        int channel;
        int value;
        bool invalid, conflict;
    } cases[] = {
        {cl::CL_Mch_Moni, 1, 5, false, true},   {cl::CL_Mch_Moni, 1, 6, false, false},
        {cl::CL_Mch_Moni, 1, 7, false, false},  {cl::CL_Mch_Moni, 2, 5, false, false},
        {cl::CL_Mch_Sel, 1, 0, true, false},    {cl::CL_Mch_Sel, 1, 1, false, false},
        {cl::CL_Mch_Call, 1, 1, true, false},   {cl::CL_Mch_Call, 1, 0, false, false},
        {cl::CL_Mch_Ptt, 1, 2, true, false},    {cl::CL_Mch_Ptt, 2, 2, false, false},
        {cl::CL_Mch_ChMute, 1, 0, true, false}, {cl::CL_Mch_ChMute, 1, 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << LabelName(c.label) << " ch " << c.channel << " v " << c.value);
        const CellMarks m = Entry(ct::CT_Mch, c.label, c.channel, c.value);
        EXPECT_EQ(m.invalid, c.invalid);
        EXPECT_EQ(m.conflict, c.conflict);
    }
}

TEST_F(NurvDispatch, FlexMarkRulesOnImageOptionBits) {
    struct Case {
        int category, label, byte, bits, value;
        bool invalid;
    } cases[] = {
        {ct::CT_Mch, cl::CL_Mch_Form, 0x64, 0x08, 0, true},
        {ct::CT_Mch, cl::CL_Mch_Form, 0x64, 0x00, 0, false},
        {ct::CT_Mch, cl::CL_Mch_Form, 0x64, 0x08, 1, false},
        {ct::CT_Null, cl::CL_KeyDisp_Light, 0x64, 0x02, 4, true},
        {ct::CT_Null, cl::CL_KeyDisp_Light, 0x64, 0x02, 2, false},
        {ct::CT_Null, cl::CL_KeyDisp_Light, 0x64, 0x00, 0, false},
        {ct::CT_Null, cl::CL_Comm_EmerIn, 0x65, 0x00, 3, true},
        {ct::CT_Null, cl::CL_Comm_EmerIn, 0x65, 0x02, 3, false},
        {ct::CT_Null, cl::CL_Comm_EmerIn, 0x65, 0x00, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << LabelName(c.label) << " bits " << c.bits << " v " << c.value);
        const uint8_t saved = host_.image.GetByte(c.byte);
        // The bits under test: 0x08 of byte 0x64 for the form, 0x02 of byte 0x64 for the light,
        // and the low two bits of byte 0x65 for the emergency input.
        const uint8_t mask = c.byte == 0x64 ? (c.label == cl::CL_Mch_Form ? 0x08 : 0x02) : 0x03;
        // The byte is restored after each case so the cases stay independent.
        host_.image.SetByte(c.byte, static_cast<uint8_t>((saved & ~mask) | c.bits));
        EXPECT_EQ(Entry(c.category, c.label, 0, c.value).invalid, c.invalid);
        host_.image.SetByte(c.byte, saved);
    }
}

TEST_F(Dispatch, FlexMarkMarksNothingOffNurvModelsAndPseudoLabelsShowTheirCaption) {
    // On the 256-channel LMR model no entry is marked, even for the emergency input with byte 0x65
    // cleared, and each pseudo-label shows its own text.
    for (int label : {cl::Flex0, cl::Flex1, cl::FlexDtcs, cl::FlexKeyOpt, cl::FlexMark}) {
        def_ = CellSpec();
        def_.label = label;
        def_.index = 0;
        def_.text = "caption";
        ctx_ = CellContext();
        ctx_.definition = &def_;
        CellSpec opener;
        opener.category = ct::CT_Null;
        opener.label = cl::CL_Comm_EmerIn;
        CellContext openerCtx;
        openerCtx.definition = &opener;
        ctx_.link = &openerCtx;
        host_.image.SetByte(0x65, 0);
        // Only this index reaches the dispatch; the 0 set above is overwritten.
        def_.index = 2;
        dispatcher_.DispatchCell(ctx_, false);
        EXPECT_EQ(ctx_.displayText, "caption") << label;
        EXPECT_EQ(ctx_.flags & (kFlagInvalid | kFlagConflict), 0) << label;
    }
}

TEST_F(NurvDispatch, OwnIdGroupCheckFindsAnAddressOutsideItsRange) {
    auto setGroup = [&](int g, int address) {
        ChannelRecord rec(&host_.image);
        rec.LoadRecord(kind::MskIdGroup, g);
        rec.address = address;
        rec.StoreRecord(0, g);
    };
    // Groups start at address 100; groups 1 to 7 sit at 100 + g.
    MskAddressPlan plan(host_.image);
    plan.SetGroupStart(100);
    setGroup(0, 10);
    for (int g = 1; g < 8; ++g) setGroup(g, 100 + g);
    EXPECT_FALSE(dispatcher_.EvaluateMarks(ct::CT_Null, cl::CL_Check_Msk_OwnIdGroup, 0).invalid);
    setGroup(0, 100);  // group 0 is individual: 0..99
    // Group 0 at 100 and group 5 at 50 each fall outside their ranges and mark the check invalid.
    EXPECT_TRUE(dispatcher_.EvaluateMarks(ct::CT_Null, cl::CL_Check_Msk_OwnIdGroup, 0).invalid);
    setGroup(0, 10);
    setGroup(5, 50);
    EXPECT_TRUE(dispatcher_.EvaluateMarks(ct::CT_Null, cl::CL_Check_Msk_OwnIdGroup, 0).invalid);
}

// The model comes from the test parameter, so it can reach Dispatch's constructor.
class UserToneCheck : public Dispatch, public testing::WithParamInterface<ModelType> {
protected:
    UserToneCheck() : Dispatch(GetParam()) {}
};

TEST_P(UserToneCheck, ConflictWhenADecodeWindowIsUpsideDownOnPmrModelsOnly) {
    ChannelRecord rec(&host_.image);
    // All 15 user tone rows get a decode window from 1000 to 1200, which marks nothing.
    for (int row = 0; row < 15; ++row) {
        rec.LoadRecord(kind::UserTone, row);
        rec.decodeLow[0] = 1000;
        rec.decodeHigh[0] = 1200;
        rec.StoreRecord(0, row);
    }
    EXPECT_FALSE(dispatcher_.EvaluateMarks(ct::CT_Null, cl::CL_Check_User_Tone_Encode, 0).conflict);
    // Row 14 gets a window whose high end lies below its low end, which is read back from the
    // image before the check.
    rec.LoadRecord(kind::UserTone, 14);
    rec.decodeLow[0] = 2000;
    rec.decodeHigh[0] = 1500;
    rec.StoreRecord(0, 14);
    rec.LoadRecord(kind::UserTone, 14);
    ASSERT_LT(rec.decodeHigh[0], rec.decodeLow[0]) << "the image keeps the upside-down window";
    EXPECT_EQ(dispatcher_.EvaluateMarks(ct::CT_Null, cl::CL_Check_User_Tone_Encode, 0).conflict,
              !IsLmrModel(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Models, UserToneCheck,
                         testing::Values(ModelType::Lmr256, ModelType::Pmr128, ModelType::NurvPmr));

TEST_F(Dispatch, ChecksMarkNothingOnModelsTheyDoNotApplyTo) {
    // On the 256-channel LMR model these checks mark nothing.
    for (int label : {cl::CL_Check_Mch, cl::CL_Check_KeyDisp, cl::CL_Check_Common, cl::CL_Check_Msk_IdRange,
                      cl::CL_Check_Msk_OwnIdGroup, cl::CL_Check_Msk_Config}) {
        const CellMarks m = dispatcher_.EvaluateMarks(ct::CT_Null, label, 0);
        EXPECT_FALSE(m.invalid || m.conflict) << LabelName(label);
    }
}

}  // namespace

// ------------------------------------------------------------ every label on every model

namespace {
// The labels the dispatcher leaves unserved ("%d *Yet*").
bool DocumentedUnserved(int label) {
    // Names are compared through LabelId, so the list follows the name table.
    static const char* const names[] = {
        "CL_Menu_Debug_Compare", "CL_Menu_Debug_CorrectComp", "CL_Menu_Debug_Window",
        "CL_Menu_Debug_EeWindow", "CL_CloneInfo_PllRef", "CL_CloneInfo_Esn", "CL_PMenu_Edit", "CL_PMenu_Insert",
        "CL_Misc_SubCategory", "CL_Mch_Msk_Log", "CL_Msk_Msg_ShortTxtTxMsg_2", "CL_Msk_Msg_ShortTxtTxMsg_3",
        "CL_Msk_TimingErr_ND", "CL_Msk_Cfg_Status_Send_Dim", "CL_Msk_Cfg_Gps_Enable", "CL_Msk_Cfg_Gps_Send_Call",
        "CL_Msk_Cfg_Gps_Send_Ack", "CL_KeyDisp_Hanger_ClearDown", "CL_2T_ExoTimer", "CL_FBits",
        "CL_Comm_RS232C_FFSK", "CL_Comm_SdmOut", "CL_Scrm_Type", "CL_Scrm_GroupCode", "CL_Scrm_SyncCapture",
        "CL_Scrm_ToneStartTiming", "CL_Scrm_Code",
        // Has a row, but the record loader keeps no scrambler code yet.
        "CL_Mch_Scrm_Code"};
    for (const char* n : names) {
        if (LabelId(n) == label) return true;
    }
    // CL_Msk_TimingErr_TOF through CL_Msk_TimingErr_T3
    return label >= LabelId("CL_Msk_TimingErr_TOF") && label <= LabelId("CL_Msk_TimingErr_T3");
}

int CategoryOfKind(int k) {
    // Maps a record kind back to its category: kinds 1 to 4 are all channels, and kinds outside 0
    // to 17 give CT_Null.
    static const int table[] = {ct::CT_Null, ct::CT_Mch, ct::CT_Mch, ct::CT_Mch, ct::CT_Mch, ct::CT_CEdit,
                                ct::CT_DTMF, ct::CT_Scan, ct::CT_CTone, ct::CT_2T_Code, ct::CT_RX_Code,
                                ct::CT_TX_Code, ct::CT_UserTone, ct::CT_2T_Tx, ct::CT_MSK_IdGroup,
                                ct::CT_MSK_CallList, ct::CT_MSK_Msg_Status, ct::CT_MSK_Msg_ShortTxt};
    return k >= 0 && k < 18 ? table[k] : ct::CT_Null;
}

// Dispatch's members on the model given as the test parameter; Run passes interactive as the
// from-editor flag.
class EveryLabel : public testing::TestWithParam<ModelType> {
protected:
    void Run(int category, int label, int index, int key, bool interactive) {
        def_ = CellSpec();
        def_.category = category;
        def_.label = label;
        def_.index = index;
        ctx_ = CellContext();
        ctx_.definition = &def_;
        ctx_.key = key;
        ctx_.grid = interactive ? &gridDummy_ : nullptr;
        dispatcher_.DispatchCell(ctx_, interactive);
    }
    RefusalCatcher refusals_;
    FakeHost host_{GetParam()};
    LineStore store_{EveryListOverlay()};
    ChoiceIndex choices_{&store_.Store()};
    CellDispatcher dispatcher_{host_, store_.Store(), choices_};
    CellSpec def_;
    CellContext ctx_;
    int gridDummy_ = 0;
};
}  // namespace

// Each label shows a defined text on every model (painting, then Enter and
// space as the grid sends them), and only the labels left unserved say so.
TEST_P(EveryLabel, IsServedOrDocumentedAsNotServed) {
    // One used channel at index 1 and present clone information give the record and information
    // cells something to show.
    PutChannel(host_, 1, 145000000, "ONE");
    host_.hasInfo = true;
    ScriptedPrompt prompt;
    Prompt* previous = SetAppPrompt(&prompt);
    // Every label id up to and including None.
    for (int label = 0; label <= cl::None; ++label) {
        const LabelRow* row = FindLabelRow(label);
        // Labels with a fixed row, or with no row, use CT_Null; others use their record kind's
        // category, with index 1 to reach the used channel.
        const int category = row ? CategoryOfKind(row->fixedRow >= 0 ? 0 : row->recordKind) : ct::CT_Null;
        const int index = category == ct::CT_Null ? 0 : 1;
        SCOPED_TRACE(testing::Message() << LabelName(label) << " in " << CategoryName(category));
        Run(category, label, index, kKeyNone, false);
        const std::string yet = std::to_string(label) + " *Yet*";
        if (DocumentedUnserved(label)) {
            EXPECT_EQ(ctx_.displayText, yet);
        } else {
            EXPECT_NE(ctx_.displayText, yet);
        }
        if (label >= cl::CL_Menu_File_New && label <= cl::CallSheet) continue;  // Enter would run commands
        // Enter, space, backspace and a typed digit as the grid sends them.
        Run(category, label, index, kKeyEnter, true);
        Run(category, label, index, kKeySpace, true);
        Run(category, label, index, kKeyBackSpace, true);
        Run(category, label, index, '7', true);
        // Typed texts of every shape reach every codec without harm.
        for (const char* typed : {"", "x", "-1", "99999999999999", "1.5.5", ":::", "\xff\xfe", "of", "12:34"}) {
            def_ = CellSpec();
            def_.category = category;
            def_.label = label;
            def_.index = index;
            ctx_ = CellContext();
            ctx_.definition = &def_;
            ctx_.grid = &gridDummy_;
            ctx_.commitMode = kCommitText;
            ctx_.inputText = typed;
            dispatcher_.DispatchCell(ctx_, true);
        }
        // And answers of every dialog, listed values or not.
        for (int answerLabel : {cl::Flex0, cl::FlexMark, cl::FlexDtcs, cl::FlexKeyOpt}) {
            for (int value : {1, 999, -1}) {
                CellSpec answer;
                answer.label = answerLabel;
                answer.index = value;
                CellContext link;
                link.definition = &answer;
                link.inputText = std::to_string(value);
                def_ = CellSpec();
                def_.category = category;
                def_.label = label;
                def_.index = index;
                ctx_ = CellContext();
                ctx_.definition = &def_;
                ctx_.grid = &gridDummy_;
                ctx_.commitMode = kCommitChoice;
                ctx_.link = &link;
                dispatcher_.DispatchCell(ctx_, true);
            }
        }
    }
    SetAppPrompt(previous);
    // The message is only built when the test fails, when at least one prompt was asked, so
    // Asked()[0] exists.
    EXPECT_TRUE(prompt.Asked().empty()) << prompt.Asked()[0].text;
}

// All six models.
INSTANTIATE_TEST_SUITE_P(Models, EveryLabel,
                         testing::Values(ModelType::Lmr128, ModelType::Lmr256, ModelType::Pmr128, ModelType::Pmr256,
                                         ModelType::NurvLmr, ModelType::NurvPmr));

// The checks of the warning list over the label rows: a digital channel
// whose selective call is not "1" makes the whole channel check invalid; in
// bank mode only the bank holding it.
TEST_F(NurvDispatch, ChannelCheckCollectsTheMarksOfEveryChannelOfItsRange) {
    // Channel 20 is digital and lies in bank 1 (16 to 31).
    SetBankMode(true);
    SetDigital(20, true);
    auto setSel = [&](int ch, int sel) {
        ChannelRecord rec(&host_.image);
        rec.LoadRecord(kind::ChannelNurvPmr, ch);
        // The selective call is kept in bits 11 and 12 of optionB.
        rec.optionB = static_cast<uint16_t>((rec.optionB & ~(3u << 11)) | (sel << 11));
        rec.StoreRecord(0, ch);
    };
    setSel(20, 1);
    const CellMarks sane = dispatcher_.EvaluateMarks(ct::CT_Mch, cl::CL_Mch_Sel, 20);
    ASSERT_FALSE(sane.invalid);
    setSel(20, 0);
    ASSERT_TRUE(dispatcher_.EvaluateMarks(ct::CT_Mch, cl::CL_Mch_Sel, 20).invalid);
    // The channel check at index 1 covers bank 1 and so holds channel 20; index 0 is bank 0; in
    // free channel mode index 0 covers all channels.
    EXPECT_TRUE(dispatcher_.EvaluateMarks(ct::CT_Null, cl::CL_Check_Mch, 1).invalid);
    EXPECT_FALSE(dispatcher_.EvaluateMarks(ct::CT_Null, cl::CL_Check_Mch, 0).invalid) << "another bank";
    SetBankMode(false);
    EXPECT_TRUE(dispatcher_.EvaluateMarks(ct::CT_Null, cl::CL_Check_Mch, 0).invalid) << "all channels";
    SetDigital(20, false);
    EXPECT_FALSE(dispatcher_.EvaluateMarks(ct::CT_Null, cl::CL_Check_Mch, 0).invalid);
}

TEST_F(NurvDispatch, KeyDisplayCheckFollowsTheLightRule) {
    // Light values 0 and 4 are refused while image 0x64 b1 is set.
    const LabelRow* light = FindLabelRow(cl::CL_KeyDisp_Light);
    ASSERT_NE(light, nullptr);
    host_.image.SetByte(0x64, host_.image.GetByte(0x64) | 0x02);
    // The light field's mask from its row, e.g. a width of 3 at shift 2 gives 0x1C; clearing it
    // stores value 0, which is refused.
    const uint8_t mask = static_cast<uint8_t>(((1u << light->width) - 1) << light->shift);
    host_.image.SetByte(light->address, static_cast<uint8_t>(host_.image.GetByte(light->address) & ~mask));
    EXPECT_TRUE(dispatcher_.EvaluateMarks(ct::CT_Null, cl::CL_Check_KeyDisp, 0).invalid);
    // Value 1 in the field passes the check.
    host_.image.SetByte(light->address,
                        static_cast<uint8_t>((host_.image.GetByte(light->address) & ~mask) | (1u << light->shift)));
    EXPECT_FALSE(dispatcher_.EvaluateMarks(ct::CT_Null, cl::CL_Check_KeyDisp, 0).invalid);
}

TEST_F(Dispatch, BankSettingsTellTheHostToRebuildItsChannelViews) {
    SetBankMode(true);
    // Space on the bank/free setting switches to free channel mode and asks the host to rebuild
    // its channel tree.
    Run(ct::CT_Null, cl::CL_Bank_SelBankFree, 0, kKeySpace, true, true);
    EXPECT_TRUE(host_.image.GetByte(0x61) & 0x04) << "free channel mode now";
    EXPECT_EQ(host_.log, std::vector<std::string>{"RebuildChannelTree"});
    host_.log.clear();
    SetBankMode(true);
    const uint8_t before = host_.image.GetByte(0x336);
    // Space on bank 2's setting toggles bit 0x20 of byte 0x336 and asks for the bank views to be
    // refreshed.
    Run(ct::CT_Null, cl::CL_Bank_SmarTrunk, 2, kKeySpace, true, true);
    EXPECT_EQ(host_.image.GetByte(0x336) ^ before, 0x20) << "bank 2 is bit 5 of the first byte";
    EXPECT_EQ(host_.log, std::vector<std::string>{"RefreshBankViews"});
    host_.log.clear();
    Run(ct::CT_Null, cl::CL_Bank_SmarTrunk, 2, kKeyNone);  // painting changes nothing
    EXPECT_TRUE(host_.log.empty());
}

TEST_F(Dispatch, AnEditOfTheDecodedRecordIsReportedToNotify) {
    PutChannel(host_, 9, 145000000, "NINE");
    NotifyLog log;
    def_ = CellSpec();
    def_.category = ct::CT_Mch;
    def_.label = cl::CL_Mch_Text;
    def_.index = 9;
    ctx_ = CellContext();
    ctx_.definition = &def_;
    ctx_.grid = &gridDummy_;
    ctx_.commitMode = kCommitText;
    // A committed text renames channel 9, notifies once with kChangedRecord set, and schedules the
    // modified check once.
    ctx_.inputText = "RENAMED";
    ctx_.notify = CellNotify{&NotifyLog::Fn, &log};
    dispatcher_.DispatchCell(ctx_, true);
    EXPECT_EQ(ChannelName(host_, 9), "RENAMED");
    EXPECT_EQ(log.calls, 1);
    EXPECT_TRUE(log.flags & kChangedRecord);
    EXPECT_EQ(host_.modifiedChecks, 1);
}
