/*
 * Routes one cell of a definition-driven grid to the code that serves its label, working on the
 * host's working EEPROM image. DispatchCell clears the cell's output and loads the record of the
 * cell's row, or of the row a pop-up menu was opened on. It runs pop-up row edits, builds a
 * CellCall and hands it to ServeLabel, which chooses by label among menu commands, check cells,
 * clone information, pop-up item states, debug bytes, fixed cells and setting rows. Afterwards it
 * raises changed-record flags, asks the host to redo views, warnings and the modified state, and
 * returns the codec's result. Check cells re-dispatch other cells through EvaluateMarks to read
 * their marks.
 */
#include "cells/CellDispatcher.h"

#include "base/AppPaths.h"
#include "base/FatalStop.h"
#include "base/Prompt.h"
#include "base/TextStore.h"
#include "cells/CellHost.h"
#include "cells/CellLabels.h"
#include "cells/DomainCodecs.h"
#include "cells/GenericCodecs.h"
#include "cells/MskAddressPlan.h"
#include "cells/SettingRows.h"
#include "definitions/CellSpec.h"
#include "definitions/ChoiceIndex.h"
#include "radio/ChannelRecord.h"
#include "radio/EepromImage.h"
#include "radio/RecordListBuffer.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <string>

namespace {

constexpr int kBankModeByte = 0x61;    // b2 set: free channel mode
constexpr int kOptionByte64 = 0x64;
constexpr int kOptionByte65 = 0x65;
// Highest address the difference search in ServeDebug visits, even when both images are larger.
constexpr int kDebugLastAddress = 0x2FFF;
// This key and the next one ask a debug cell to jump to the next or previous byte that differs
// from the reference image.
constexpr int kKeyNextDifference = 0x7200;
constexpr int kKeyPreviousDifference = 0x7300;
// Number of user tone rows the encode check compares, counted from the first user tone row.
constexpr int kUserTones = 15;
// Option bits that command and pop-up cells set on their definition through Mark; they stay on the
// CellSpec after the call.
constexpr uint8_t kChecked = kOptFlag0;
constexpr uint8_t kHidden = kOptFlag1;
constexpr uint8_t kDisabled = kOptFlag2;
constexpr uint8_t kOwnCaption = kOptFlag3;
// Packed colour; the quarter pillar takes its lowest byte as red, the next as green and the next
// as blue.
constexpr uint32_t kPillarGrey = 8421504;

// Record kind by category; the channel row depends on the model.
int KindOfCategory(int category, ModelType model) {
    // Any category not listed here, including an out-of-range one, gives kind::None, and then no
    // record is loaded for the cell.
    switch (category) {
        case ct::CT_Mch: return ChannelKindOf(model);
        case ct::CT_CEdit: return kind::CharEdit;
        case ct::CT_DTMF: return kind::Dtmf;
        case ct::CT_Scan: return kind::ScanList;
        case ct::CT_CTone: return kind::ToneTable;
        case ct::CT_2T_Code: return kind::TwoToneCode;
        case ct::CT_RX_Code: return kind::FiveToneRx;
        case ct::CT_TX_Code: return kind::FiveToneTx;
        case ct::CT_UserTone: return kind::UserTone;
        case ct::CT_2T_Tx: return kind::TwoToneTx;
        case ct::CT_MSK_IdGroup: return kind::MskIdGroup;
        case ct::CT_MSK_CallList: return kind::MskCallList;
        case ct::CT_MSK_Msg_Status: return kind::MskStatus;
        case ct::CT_MSK_Msg_ShortTxt: return kind::MskShortText;
        default: return kind::None;
    }
}

// A cell without a record kind always counts as existing; otherwise its row must lie between 0 and
// the model's LastRow for that kind.
bool RowExists(int k, int row, ModelType model) {
    return k == kind::None || (row >= 0 && row <= LastRow(k, model));
}

// Only the pop-up labels that edit rows map to a RowEdit; Edit is handled apart, because it acts
// as Enter on the cell.
bool PopupEdit(int label, RowEdit& edit) {
    switch (label) {
        case cl::CL_PMenu_Copy: edit = RowEdit::Copy; return true;
        case cl::CL_PMenu_Paste: edit = RowEdit::Paste; return true;
        case cl::CL_PMenu_CarryUp: edit = RowEdit::CarryUp; return true;
        case cl::CL_PMenu_CarryDown: edit = RowEdit::CarryDown; return true;
        case cl::CL_PMenu_Clear: edit = RowEdit::Clear; return true;
        case cl::CL_PMenu_Delete: edit = RowEdit::Delete; return true;
        case cl::CL_PMenu_Insert: edit = RowEdit::Insert; return true;
        default: return false;
    }
}

// Formats into 64 bytes, so a longer result is cut off; the format must take exactly the ints
// given.
std::string Format(const char* format, int a) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, a);
    return buf;
}

std::string Format(const char* format, int a, int b) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf;
}

// With no definition the bits are dropped. Nothing here clears bits set by an earlier call.
void Mark(CellContext& ctx, uint8_t bits) {
    if (ctx.definition != nullptr) ctx.definition->options |= bits;
}

// Bit number bit (0 is the lowest) of the image byte at address.
bool Bit(const EepromImage& image, int address, int bit) { return (image.GetByte(address) >> bit) & 1; }

}  // namespace

// Public wrappers, so that other code uses the same category-to-kind and row rules as the
// dispatcher.
int CategoryRecordKind(int category, ModelType model) { return KindOfCategory(category, model); }

bool CellIndexValid(int category, int index, ModelType model) {
    return RowExists(KindOfCategory(category, model), index, model);
}

// Category, row and key of one call; key is copied only after Edit may have turned into Enter.
struct CellDispatcher::Prepared {
    int category = 0;
    int index = 0;
    int key = 0;
};

CellDispatcher::CellDispatcher(CellHost& host, TextStore& text, ChoiceIndex& choices)
    : host_(host), text_(text), choices_(choices) {}

// fromEditor marks a call from the grid's editor; only such calls tell the context's notify
// callback about result flags.
uint8_t CellDispatcher::DispatchCell(CellContext& ctx, bool fromEditor) {
    // Every later step reads the definition, so a missing one goes straight to FatalStop.
    if (ctx.definition == nullptr) FatalStop("Cell dispatched without a definition.");
    CellSpec& def = *ctx.definition;
    EepromImage& image = host_.WorkingImage();
    const ModelType model = host_.Model();

    // 1-2: the per-call records and the model facts.
    ChannelRecord record(&image);
    // Record and address plan are built afresh on each call over the working image, so nothing
    // loaded survives between calls.
    MskAddressPlan plan(image);
    Prepared p;
    p.category = def.category;
    p.index = def.index;
    // An unknown category is only reported. Dispatch goes on, and the category maps to kind::None.
    if (p.category < 0 || p.category > ct::None) {
        AppPrompt().Ask(Format("Unknown Cell Category. (%d)", p.category), text_.GetText("GI_Sys_AppTitle"),
                        PromptIcon::Error, PromptButtons::Ok);
    }
    int k = KindOfCategory(p.category, model);
    ModelFacts facts;
    facts.model = model;
    facts.isLmr = IsLmrModel(model);
    facts.is128 = Is128Model(model);
    facts.isNurv = IsNurvModel(model);
    facts.bankMode = !Bit(image, kBankModeByte, 2);

    // 3: fresh output.
    ctx.displayText.clear();
    ctx.editorMaxLength = 0;
    // Text, editor limit and the invalid and conflict marks are reset, so a serve that sets
    // nothing leaves an empty, unmarked cell; other flag bits are kept.
    ctx.flags &= static_cast<uint8_t>(~(kFlagConflict | kFlagInvalid));

    // 4: the row the cell belongs to. A row the model does not have (a
    // damaged definition or a typed index) is shown empty, never loaded.
    bool handled = false;
    const bool rowExists = RowExists(k, p.index, model);
    if (k != kind::None && rowExists) record.LoadRecord(k, p.index);
    if (!rowExists) handled = true;

    // 5-6
    ctx.resultCategory = p.category;
    ctx.resultLabel = def.label;
    ctx.resultIndex = p.index;
    // From here on, Activate is handled exactly like Enter.
    if (ctx.key == kKeyActivate) ctx.key = kKeyEnter;
    // Input presence is captured before the pop-up step clears menuCommand; step 14 decides on
    // these values.
    const bool keyPresent = ctx.key != kKeyNone;
    const bool commitPresent = ctx.commitMode != kCommitNone;
    const bool popupPresent = ctx.menuCommand != 0;
    const int popupCommand = ctx.menuCommand;
    // Rows a pop-up command reports, with both ends counted: a selection from row 5 to row 2 gives
    // 4. Without a selection it is 1.
    int popupRows = (ctx.selectionFlags & kSelectionExists) ? std::abs(ctx.selectionLast - ctx.selectionFirst) + 1 : 1;

    // 7: pop-up menu commands.
    RowEdit edit;
    // Edit becomes Enter on the same cell, so the label's codec opens its editor as if the key had
    // been pressed.
    if (ctx.menuCommand == cl::CL_PMenu_Edit) {
        ctx.key = kKeyEnter;
        ctx.menuCommand = 0;
    } else if (PopupEdit(ctx.menuCommand, edit)) {
        // A row edit marks the call handled, so ServeLabel is skipped for it.
        ctx.menuCommand = 0;
        handled = true;
        if (k != kind::None && rowExists) {
            int first = FirstRow(k);
            int last = LastRow(k, model);
            // In bank mode a channel edit stays inside the row's bank: row 37 gives first 32 and
            // last 47, cut to the model's last row.
            if (p.category == ct::CT_Mch && facts.bankMode) {
                first = p.index / 16 * 16;
                last = std::min(first + 15, last);
            }
            RowSelection selection;
            selection.selectionFlags = ctx.selectionFlags;
            selection.selectionFirst = ctx.selectionFirst;
            selection.selectionLast = ctx.selectionLast;
            // RunRowEdit works on rows first..last of the loaded record's kind, with the host's
            // clipboard and initial image, and it may move the selection.
            RunRowEdit(edit, selection, record, first, last, host_.Clipboard(), host_.InitialImage());
            ctx.selectionFlags = selection.selectionFlags;
            ctx.selectionFirst = selection.selectionFirst;
            ctx.selectionLast = selection.selectionLast;
            // Paste selects what it pasted: that is the count worth naming.
            if (edit == RowEdit::Paste) popupRows = std::abs(selection.selectionLast - selection.selectionFirst) + 1;
            // When the edit wants the focus moved, the grid is sent to the index it returned.
            if (selection.redirect) {
                ctx.redirect = 1;
                ctx.resultIndex = selection.resultIndex;
            }
        }
    }

    // 8: pop-up items work on the record of the cell the menu was opened on.
    int linkKind = kind::None;
    int linkIndex = 0;
    if (p.category == ct::CT_PopupMenu && ctx.link != nullptr && ctx.link->definition != nullptr) {
        linkKind = KindOfCategory(ctx.link->definition->category, model);
        linkIndex = ctx.link->definition->index;
        // The call switches to the opener's kind only when that row exists; otherwise k keeps the
        // kind of the pop-up cell itself.
        if (linkKind != kind::None && RowExists(linkKind, linkIndex, model)) {
            record.LoadRecord(linkKind, linkIndex);
            k = linkKind;
        }
    }
    // Nurv channel facts come from the loaded record's signal flags. Bit 0 marks a digital
    // channel, and bit 2 the digital option, which counts only on non-LMR models.
    if (IsChannelKind(k) && (k == kind::ChannelNurvLmr || k == kind::ChannelNurvPmr)) {
        facts.digital = record.signalFlags & 0x01;
        facts.analogue = !facts.digital;
        facts.digitalOption = (record.signalFlags & 0x04) && !facts.isLmr;
    }

    // 9: typing into an empty channel starts at its receive frequency. The
    // channel number is still shown on an empty row (a sheet of blank rows
    // would not tell the user which channel is which); a key on it moves on
    // to the frequency like any other cell of the row.
    const bool showsNumber = def.label == cl::CL_Mch_No && ctx.key == kKeyNone && ctx.commitMode == kCommitNone;
    // Only key values up to 127 take this path. On the receive frequency cell the text is only
    // cleared and the cell is still served. From any other cell, the grid is sent to that cell
    // with the key to replay.
    if (p.category == ct::CT_Mch && !handled && !record.used && def.label != cl::CL_Mch_CH_Atr && !showsNumber &&
        ctx.key <= 127) {
        ctx.displayText.clear();
        if (def.label != cl::CL_Mch_Freq_R) {
            ctx.redirect = 1;
            ctx.resultLabel = cl::CL_Mch_Freq_R;
            ctx.replayKey = ctx.key;
            handled = true;
        }
    }

    CellCall call{ctx, image, record, plan, text_, choices_, host_.DialogsFor(ctx), facts, k};
    // A cell without a grid, whether it is display only or being evaluated, never gets dialogs,
    // whatever the host would offer.
    if (!call.Interactive()) call.dialogs = nullptr;
    call.fontPercent = host_.FontSize();
    // Taken now, so an Edit command that became Enter reaches ServeLabel as Enter.
    p.key = ctx.key;

    // 10-11
    if (!handled) ServeLabel(call, def.label, p);

    // The shell's views that follow the value just changed.
    if (call.shellEvents & kShellRebuildChannelTree) host_.RebuildChannelTree();
    if (call.shellEvents & kShellRefreshBankViews) host_.RefreshBankViews();

    // 12-13
    if (record.StoredChanges()) call.resultFlags |= kChangedRecord;
    // The callback is told only when some result flag is set.
    if (fromEditor && call.resultFlags != 0 && ctx.notify) ctx.notify(ctx, call.resultFlags);

    // 14
    if (keyPresent || commitPresent || popupPresent) {
        host_.RequestWarningCheck();
        host_.UpdateModified();
        host_.CellActionDone(ctx, popupCommand, popupRows);
    }
    return call.result;
}

// Fixed labels are tried first, then label ranges in a fixed order. The range tests depend on each
// group of labels staying contiguous in the enum.
void CellDispatcher::ServeLabel(CellCall& call, int label, Prepared& p) {
    CellContext& ctx = call.ctx;
    CellSpec& def = *ctx.definition;
    const int n = p.index;
    switch (label) {
        case cl::CL_Null:
        case cl::None:
            return;
        // Flex labels only show their definition's own text.
        case cl::Flex0:
        case cl::Flex1:
        case cl::FlexDtcs:
        case cl::FlexKeyOpt:
            ctx.displayText = def.Text();
            return;
        case cl::FlexMark:
            ServeFlexMark(call);
            return;
        default:
            break;
    }
    // Menu commands occupy the labels from CL_Menu_File_New up to CallSheet.
    if (label >= cl::CL_Menu_File_New && label <= cl::CallSheet) {
        ServeCommand(call, label, p.key);
        return;
    }
    if (label >= cl::CL_Check_Mch && label <= cl::CL_Check_Msk_Config) {
        ServeCheck(call, label);
        return;
    }
    if (label >= cl::CL_CloneInfo_Model && label <= cl::CL_CloneInfo_Esn && label != cl::CL_CloneInfo_PllRef &&
        label != cl::CL_CloneInfo_Esn) {
        ServeCloneInfo(call, label);
        return;
    }
    if (label >= cl::CL_PMenu_NoItem && label <= cl::CL_PMenu_Insert && label != cl::CL_PMenu_Edit &&
        label != cl::CL_PMenu_Insert) {
        // The item's state follows the kind of the record this call works on and the row of the
        // cell the menu was opened on.
        ServePopupState(call, label, call.recordKind, ctx.link && ctx.link->definition ? ctx.link->definition->index : 0);
        return;
    }
    switch (label) {
        case cl::CL_EeDebugWin_Adr: {
            char buf[32];
            // Address column of the debug view: 16 bytes per row, in hex padded to 4 places, so
            // row 3 shows "  30".
            std::snprintf(buf, sizeof buf, "%4llX", static_cast<unsigned long long>(static_cast<unsigned>(n)) * 16);
            ctx.displayText = buf;
            return;
        }
        case cl::CL_Misc_ChNo_0Base:
            NoEditCell(call, std::to_string(n));
            return;
        case cl::CL_Misc_ChNo_1Base:
            NoEditCell(call, std::to_string(static_cast<long long>(n) + 1));
            return;
        case cl::CL_Misc_QuarterPillar:
            // The grey bar is drawn only while painting: a cell 20 pixels high gets a bar 6 pixels
            // high along its bottom edge.
            if (call.Painting()) {
                const QRect& r = ctx.cellRect;
                const int h = r.height() * 30 / 100;
                const QColor grey(kPillarGrey & 0xFF, (kPillarGrey >> 8) & 0xFF, (kPillarGrey >> 16) & 0xFF);
                ctx.canvas->fillRect(QRect(r.left(), r.top() + r.height() - h, r.width(), h), grey);
                ctx.drawnByServer = true;
            }
            return;
        case cl::CL_Bank_UsedQty:
            if (!call.facts.bankMode) {
                DashCell(call, "---");
            } else {
                // Bank 16 starts at row 256, past the last row UsedChannels will visit, so the
                // count is 0.
                const int bank = n < 0 || n > 15 ? 16 : n;  // no bank there: nothing used
                NoEditCell(call, std::to_string(UsedChannels(call.facts, bank * 16, bank * 16 + 15)));
            }
            return;
        case cl::CL_Bank_UsedTotal:
            NoEditCell(call, std::to_string(UsedChannels(call.facts, 0, call.facts.is128 ? 127 : 255)));
            return;
        case cl::CL_Bank_UsedLeft: {
            // Left is all channels minus the used ones: 256 channels with 40 in use show 216.
            const int total = call.facts.is128 ? 128 : 256;
            NoEditCell(call, std::to_string(total - UsedChannels(call.facts, 0, total - 1)));
            return;
        }
        case cl::CL_Mch_No:
            // In bank mode the cell shows the bank and the place from 1, so row 37 shows "2- 6";
            // otherwise it shows the row plus 1 ("38").
            if (call.facts.bankMode) NoEditCell(call, Format("%d-%2d", n / 16, n % 16 + 1));
            else NoEditCell(call, std::to_string(static_cast<long long>(n) + 1));
            return;
        default:
            break;
    }
    // The byte cells of the debug view follow its address label in the enum.
    if (label > cl::CL_EeDebugWin_Adr && label <= cl::CL_EeDebugWin_F) {
        ServeDebug(call, label);
        return;
    }
    // Any label still left is tried as a setting row; a label no setting row takes shows its
    // number followed by "*Yet*".
    if (label >= 0 && label < cl::None && ServeSettingRow(call, label)) return;
    ctx.displayText = Format("%d *Yet*", label);
}

// Loads each channel row from first to last into a fresh record and counts the used ones. last is
// cut to the model's last row, and a negative first starts at 0. The call's own record is left
// untouched.
int CellDispatcher::UsedChannels(const ModelFacts& facts, int first, int last) {
    EepromImage& image = host_.WorkingImage();
    const int k = ChannelKindOf(facts.model);
    const int lastRow = LastRow(k, facts.model);
    if (last > lastRow) last = lastRow;
    ChannelRecord rec(&image);
    int used = 0;
    for (int ch = first < 0 ? 0 : first; ch <= last; ++ch) {
        rec.LoadRecord(k, ch);
        if (rec.used) ++used;
    }
    return used;
}

// Menu cells report their state through Mark (checked, disabled, hidden, own caption) on every
// call, and run their action only when the key is Enter.
void CellDispatcher::ServeCommand(CellCall& call, int label, int key) {
    CellContext& ctx = call.ctx;
    const CellSpec& def = *ctx.definition;
    const int n = def.index;
    const bool run = key == kKeyEnter;
    switch (label) {
        case cl::CL_Menu_File_New:
            if (run) host_.FileNew();
            return;
        case cl::CL_Menu_File_Open:
            if (run) host_.FileOpen();
            return;
        case cl::CL_Menu_File_Save:
            if (run) {
                // Save without a file name acts as Save As.
                if (host_.HasFileName()) host_.FileSave();
                else host_.FileSaveAs();
            }
            return;
        case cl::CL_Menu_File_SaveAs:
            if (run) host_.FileSaveAs();
            return;
        case cl::CL_Menu_File_Print_Current:
            if (!host_.CanPrintCurrent()) Mark(ctx, kDisabled);
            else if (run) host_.PrintCurrent();
            return;
        case cl::CL_Menu_File_Print_All:
            if (run) host_.PrintAll();
            return;
        case cl::CL_Menu_File_Recent: {
            // An empty entry disables the item and hides it unless it is the first, so an empty
            // list still shows one disabled item. Otherwise the caption is "&" plus n+1 plus the
            // path, so entry 0 reads "&1 path".
            const std::string path = host_.RecentFile(n);
            if (path.empty()) {
                Mark(ctx, kDisabled);
                if (n > 0) Mark(ctx, kHidden);
                return;
            }
            char prefix[32];
            std::snprintf(prefix, sizeof prefix, "&%d ", n + 1);
            ctx.displayText = prefix + path;
            Mark(ctx, kOwnCaption);
            if (run) host_.OpenRecent(n);
            return;
        }
        case cl::CL_Menu_File_Exit:
            if (run) host_.Exit();
            return;
        case cl::CL_Menu_Edit_Top:
            if (run) host_.RebuildEditMenu();
            return;
        case cl::CL_Menu_View_FontSize:
            if (host_.FontSize() == n) Mark(ctx, kChecked);
            if (run) host_.SetFontSize(n);
            return;
        case cl::CL_Menu_View_ToolBar:
            if (host_.ToolBarShown()) Mark(ctx, kChecked);
            if (run) host_.ToggleToolBar();
            return;
        case cl::CL_Menu_Port_Com:
            if (host_.Port() == n) Mark(ctx, kChecked);
            if (run) host_.SelectPort(n);
            return;
        case cl::CL_Menu_Port_SpeedHigh:
            if (host_.HighSpeed()) Mark(ctx, kChecked);
            if (run) host_.SetHighSpeed(!host_.HighSpeed());
            return;
        case cl::CL_Menu_Port_Usb:
            // Port numbers above 4 show this item as checked.
            if (host_.Port() > 4) Mark(ctx, kChecked);
            if (run) host_.PortDialog();
            return;
        case cl::CL_Menu_Clone_Read:
            if (run) host_.CloneRead();
            return;
        case cl::CL_Menu_Clone_Write:
            if (run) host_.CloneWrite();
            return;
        case cl::CL_Menu_Clone_Info:
            if (run) host_.CloneInformation();
            return;
        case cl::CL_Model_Lmr128:
        case cl::CL_Model_Lmr256:
        case cl::CL_Model_Pmr128:
        case cl::CL_Model_Pmr256:
        case cl::CL_Model_NurvLmr:
        case cl::CL_Model_NurvPmr: {
            // The model is the label's offset from CL_Model_Lmr128, so the model labels must stay
            // in ModelType's order.
            const auto model = static_cast<ModelType>(label - cl::CL_Model_Lmr128);
            if (host_.Model() == model) Mark(ctx, kChecked);
            if (run) host_.ChangeModel(model);
            return;
        }
        case cl::CL_Help_About:
            if (run) host_.About();
            return;
        case cl::CL_Help_Contents:
            // The help file path is the data folder joined to the overlay's help file text.
            if (run) host_.HelpContents(DataFolder() + text_.GetText("GI_Sys_MyHelpFile"));
            return;
        case cl::CallSheet:
            if (run) host_.CallSheet(def.parameter);
            return;
        default:
            // The debug commands have no action.
            ctx.displayText = Format("%d *Yet*", label);
            return;
    }
}

// Dispatches a throwaway definition with no key, grid or canvas, and returns only the marks its
// serve left. With no input and fromEditor false, nothing is notified or reported to the host. The
// nested call builds its own record and plan.
CellMarks CellDispatcher::EvaluateMarks(int category, int label, int index) {
    CellSpec def;
    def.category = category;
    def.label = label;
    def.index = index;
    CellContext ctx;
    ctx.definition = &def;
    DispatchCell(ctx, false);
    return {(ctx.flags & kFlagInvalid) != 0, (ctx.flags & kFlagConflict) != 0};
}

// Summary cells set a mark when any cell or row they cover would show it. All checks except the
// user tone check apply only to Nurv models.
void CellDispatcher::ServeCheck(CellCall& call, int label) {
    CellContext& ctx = call.ctx;
    const ModelFacts& f = call.facts;
    const int n = ctx.definition->index;
    bool invalid = false;
    bool conflict = false;
    switch (label) {
        case cl::CL_Check_Mch: {
            if (!f.isNurv) break;
            int first = 0;
            int last = f.is128 ? 127 : 255;
            // In bank mode the check covers only its own bank: index 2 checks rows 32 to 47.
            if (f.bankMode) {
                first = n * 16;
                last = std::min(first + 15, last);
            }
            static constexpr int kInvalidLabels[] = {cl::CL_Mch_Form, cl::CL_Mch_Sel, cl::CL_Mch_Call, cl::CL_Mch_Ptt,
                                                     cl::CL_Mch_ChMute};
            // Once one row is invalid no more labels are evaluated, and the scan ends when both
            // marks are set.
            for (int ch = first < 0 ? 0 : first; ch <= last && !(invalid && conflict); ++ch) {
                for (int l : kInvalidLabels) {
                    if (invalid) break;
                    invalid = EvaluateMarks(ct::CT_Mch, l, ch).invalid;
                }
                if (!conflict) conflict = EvaluateMarks(ct::CT_Mch, cl::CL_Mch_Moni, ch).conflict;
            }
            break;
        }
        case cl::CL_Check_KeyDisp:
            if (f.isNurv) invalid = EvaluateMarks(ct::CT_Null, cl::CL_KeyDisp_Light, 0).invalid;
            break;
        case cl::CL_Check_Common:
            if (f.isNurv) invalid = EvaluateMarks(ct::CT_Null, cl::CL_Comm_EmerIn, 0).invalid;
            break;
        case cl::CL_Check_Msk_IdRange:
            if (f.isNurv) invalid = EvaluateMarks(ct::CT_MSK_AdrRange, cl::CL_Msk_AdrRange_Killer, 0).invalid;
            break;
        case cl::CL_Check_Msk_Config:
            if (f.isNurv) {
                invalid = EvaluateMarks(ct::CT_MSK_Cfg, cl::CL_Msk_Cfg_Status_FixBaseId, 0).invalid ||
                          EvaluateMarks(ct::CT_MSK_Cfg, cl::CL_Msk_Cfg_Gps_FixBaseId, 0).invalid;
            }
            break;
        case cl::CL_Check_User_Tone_Encode: {
            if (f.isLmr) break;
            ChannelRecord tone(&call.image);
            // The check stops at the first user tone whose first decode high value is below its
            // low value.
            for (int row = FirstRow(kind::UserTone); row < FirstRow(kind::UserTone) + kUserTones && !conflict; ++row) {
                tone.LoadRecord(kind::UserTone, row);
                conflict = tone.decodeHigh[0] < tone.decodeLow[0];
            }
            break;
        }
        case cl::CL_Check_Msk_OwnIdGroup: {
            if (!f.isNurv) break;
            ChannelRecord group(&call.image);
            // A group is invalid when its stored address lies outside the range the address plan
            // gives for that group.
            for (int g = 0; g < MskAddressPlan::kIdGroups && !invalid; ++g) {
                group.LoadRecord(kind::MskIdGroup, FirstRow(kind::MskIdGroup) + g);
                invalid = !call.plan.IdGroup(g).Contains(group.address);
            }
            break;
        }
        default:
            break;
    }
    if (invalid) ctx.flags |= kFlagInvalid;
    if (conflict) ctx.flags |= kFlagConflict;
}

// With no clone information from the host, every cell of the sheet stays empty.
void CellDispatcher::ServeCloneInfo(CellCall& call, int label) {
    CellContext& ctx = call.ctx;
    const CloneInfo* info = host_.LastCloneInfo();
    if (info == nullptr) return;
    const int n = ctx.definition->index;
    switch (label) {
        case cl::CL_CloneInfo_Model:
            ctx.displayText = text_.GetLine("GI_AppInd_Model", info->modelLine);
            return;
        case cl::CL_CloneInfo_Revision:
            ctx.displayText = Format("%d.%d", info->revisionMajor, info->revisionMinor);
            return;
        case cl::CL_CloneInfo_Comment: {
            // An index past the stored comments leaves the cell empty.
            if (n < 0 || n >= static_cast<int>(info->comments.size())) return;
            // As the comment codec shows it: printable ASCII only, no trailing blanks.
            std::string text = info->comments[static_cast<size_t>(n)].substr(0, 16);
            for (char& c : text) {
                if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = ' ';
            }
            while (!text.empty() && text.back() == ' ') text.pop_back();
            NoEditCell(call, text);
            return;
        }
        case cl::CL_CloneInfo_Option: {
            std::string text;
            // Appends the numbered overlay line plus a newline.
            auto line = [&](const char* key, int l) { text += text_.GetLine(key, l) + "\n"; };
            if (info->optionFlags & 0x20) line("GI_Mess_CloneInfo_Option", 1);
            if (info->optionFlags & 0x10) line("GI_Mess_CloneInfo_Option", 2);
            switch (info->unitCode & 7) {
                case 5: line("GI_Mess_CloneInfo_Option", 3); break;
                case 2: line("GI_Mess_CloneInfo_Option", 4); break;
                case 7: break;
                case 4:
                    if (info->unitFlags & 0x10) {
                        line("GI_Mess_CloneInfo_Option", (info->unitFlags & 0x08) ? 6 : 5);
                        break;
                    }
                    [[fallthrough]];
                default: line("GI_Mess_CloneInfo_Option", 7); break;
            }
            if (info->eeprom) line("GI_Mess_CloneInfo_EEPROM", 1);
            ctx.displayText = text;
            return;
        }
        case cl::CL_CloneInfo_OverVolt:
            if (info->overVoltage) ctx.displayText = text_.GetLine("GI_Mess_CloneInfo_OverVolt", 0);
            return;
        default:
            return;
    }
}

// The byte address is row*16 plus the column, so row 3 column 5 is 0x35; cells beyond the image
// show nothing.
void CellDispatcher::ServeDebug(CellCall& call, int label) {
    CellContext& ctx = call.ctx;
    const EepromImage* reference = host_.ReferenceImage();
    const long long row = ctx.definition->index;
    const long long wide = row * 16 + (label - cl::CL_EeDebugWin_0);
    if (wide < 0 || wide >= call.image.Size()) return;  // beyond the image: nothing to show
    const int address = static_cast<int>(wide);
    // A non-zero return from the byte codec makes the host refresh the debug window.
    if (DebugByteCell(call, address, reference) != 0) host_.RefreshDebugWindow();
    if (reference == nullptr || !call.Interactive()) return;
    const int key = ctx.key;
    if (key != kKeyNextDifference && key != kKeyPreviousDifference) return;
    const int step = key == kKeyNextDifference ? 1 : -1;
    // The search stays inside both images and below kDebugLastAddress. The first differing byte
    // becomes the redirect target with no key to replay; when no byte differs, the focus stays
    // where it is.
    const int limit = std::min(kDebugLastAddress, std::min(call.image.Size(), reference->Size()) - 1);
    for (int a = address + step; a >= 0 && a <= limit; a += step) {
        if (call.image.GetByte(a) != reference->GetByte(a)) {
            ctx.redirect = 1;
            // For example, address 0x123 gives column 3 of row 0x12.
            ctx.resultLabel = cl::CL_EeDebugWin_0 + a % 16;
            ctx.resultIndex = a / 16;
            ctx.replayKey = kKeyNone;
            return;
        }
    }
}

void CellDispatcher::ServePopupState(CellCall& call, int label, int linkKind, int linkIndex) {
    CellContext& ctx = call.ctx;
    // Row edits are disabled on row 0 of the two-tone code and five-tone receive tables. Paste
    // also needs the clipboard to hold rows of the same kind.
    const bool firstCodeRow = (linkKind == kind::TwoToneCode || linkKind == kind::FiveToneRx) && linkIndex == 0;
    switch (label) {
        case cl::CL_PMenu_Copy:
        case cl::CL_PMenu_CarryUp:
        case cl::CL_PMenu_CarryDown:
        case cl::CL_PMenu_Clear:
        case cl::CL_PMenu_Delete:
            if (firstCodeRow) Mark(ctx, kDisabled);
            return;
        case cl::CL_PMenu_Paste:
            if (firstCodeRow || !host_.Clipboard().HoldsKind(linkKind)) Mark(ctx, kDisabled);
            return;
        default:  // CL_PMenu_NoItem: the placeholder of an empty menu
            return;
    }
}

// Marks a choice in a list opened from another cell, on Nurv models only; v is the choice's value,
// taken from the definition's index. The digital flag is read only when the opener is an existing
// Nurv channel row.
void CellDispatcher::ServeFlexMark(CellCall& call) {
    CellContext& ctx = call.ctx;
    ctx.displayText = ctx.definition->Text();
    const CellContext* opener = ctx.link;
    if (!call.facts.isNurv || opener == nullptr || opener->definition == nullptr) return;
    const int v = ctx.definition->index;
    const int openerLabel = opener->definition->label;
    const ModelType model = call.facts.model;
    bool digital = false;
    const int k = KindOfCategory(opener->definition->category, model);
    if ((k == kind::ChannelNurvLmr || k == kind::ChannelNurvPmr) && RowExists(k, opener->definition->index, model)) {
        ChannelRecord rec(&call.image);
        rec.LoadRecord(k, opener->definition->index);
        digital = rec.signalFlags & 0x01;
    }
    const EepromImage& image = call.image;
    bool invalid = false;
    bool conflict = false;
    switch (openerLabel) {
        // On a digital channel, monitor choices other than 6 and 7 conflict, and the other channel
        // labels refuse the values shown.
        case cl::CL_Mch_Moni: conflict = digital && v != 6 && v != 7; break;
        case cl::CL_Mch_Sel: invalid = digital && v != 1; break;
        case cl::CL_Mch_Call:
        case cl::CL_Mch_Ptt: invalid = digital && v != 0; break;
        case cl::CL_Mch_ChMute: invalid = digital && v == 0; break;
        // These labels depend on bits of option bytes 0x64 and 0x65, not on the channel kind.
        case cl::CL_Mch_Form: invalid = v == 0 && Bit(image, kOptionByte64, 3); break;
        case cl::CL_KeyDisp_Light: invalid = (v == 0 || v == 4) && Bit(image, kOptionByte64, 1); break;
        case cl::CL_Comm_EmerIn:
            invalid = (v == 2 || v == 3) && !Bit(image, kOptionByte65, 0) && !Bit(image, kOptionByte65, 1);
            break;
        default: break;
    }
    if (invalid) ctx.flags |= kFlagInvalid;
    if (conflict) ctx.flags |= kFlagConflict;
}

// Runs a definition as if the key were pressed on a cell with no grid or canvas, so dialogs are
// never offered. A key other than kKeyNone still makes the host check warnings, update the
// modified state and report the action.
uint8_t CellDispatcher::ExecuteLabel(CellSpec& definition, int key) {
    CellContext ctx;
    ctx.definition = &definition;
    ctx.key = key;
    return DispatchCell(ctx, false);
}
