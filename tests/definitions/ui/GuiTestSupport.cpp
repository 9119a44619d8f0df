/*
 * Supports widget tests of the sheets. EnsureGuiApp, run by a gtest global environment, creates
 * one QApplication before the tests. ImageCellServer records every dispatch and keeps each cell's
 * text in an 8-byte slot of an EepromImage. DispatchCell checks its cases in a fixed order, so an
 * earlier match hides later ones: display calls feed painting, while editor calls commit,
 * redirect, open dialogs or start in-place editing. ChannelSheetLines builds the definition text
 * for a test sheet.
 */
#include "definitions/ui/GuiTestSupport.h"

#include "definitions/CellDialogs.h"
#include "definitions/NameTables.h"
#include "support/LineStore.h"

#include <QApplication>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstring>

void EnsureGuiApp() {
    // Returns early when any application already exists, so repeated calls leave it alone.
    if (QCoreApplication::instance() != nullptr) return;
    // Offscreen is set only when the variable is unset or empty, so a platform chosen by the
    // caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // These are static because QApplication keeps references to argc and argv for its whole
    // lifetime.
    static int argc = 1;
    static char name[] = "test_definitions";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

namespace {
class GuiAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override { EnsureGuiApp(); }
};
// Registering during static initialisation makes gtest run SetUp before the first test.
[[maybe_unused]] ::testing::Environment* const kGuiEnv = ::testing::AddGlobalTestEnvironment(new GuiAppEnvironment);
}  // namespace

// From 0x1000 up to 0x4001 there is room for 1536 whole 8-byte slots.
ImageCellServer::ImageCellServer() { image.Resize(0x4001); }

int ImageCellServer::Address(int label, int index) {
    // The map is static, so all servers share it and a pair keeps its slot across tests in one
    // process.
    static std::map<std::pair<int, int>, int> cellSlots;
    auto it = cellSlots.find({label, index});
    // The size is read before insertion, so the slot depends on first-request order: the third
    // distinct pair gets 0x1000 + 2*8 = 0x1010.
    if (it == cellSlots.end()) it = cellSlots.emplace(std::make_pair(label, index), 0x1000 + static_cast<int>(cellSlots.size()) * 8).first;
    return it->second;
}

std::string ImageCellServer::Value(int label, int index) const {
    std::string out;
    const int a = Address(label, index);
    // Reading stops at the first zero byte; an 8-character text has no terminator and uses the
    // whole slot.
    for (int i = 0; i < 8; ++i) {
        const uint8_t b = image.GetByte(a + i);
        if (b == 0) break;
        out.push_back(static_cast<char>(b));
    }
    return out;
}

void ImageCellServer::SetValue(int label, int index, const std::string& text) {
    const int a = Address(label, index);
    // All 8 bytes are always written, so text past 8 characters is dropped and a shorter text
    // erases the old tail.
    for (int i = 0; i < 8; ++i)
        image.SetByte(a + i, i < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[static_cast<size_t>(i)]) : 0);
}

int ImageCellServer::PaintCount(int label, int index) const {
    int n = 0;
    // Only display calls count; calls from the editor are skipped.
    for (const Call& c : calls)
        if (!c.fromEditor && c.label == label && c.index == index) ++n;
    return n;
}

uint8_t ImageCellServer::DispatchCell(CellContext& ctx, bool fromEditor) {
    CellSpec& cell = *ctx.definition;
    // Each call is recorded before any branch, including those that return early.
    calls.push_back({cell.label, cell.index, ctx.key, ctx.menuCommand, ctx.commitMode, fromEditor, ctx.inputText,
                     ctx.selectionFlags, ctx.selectionFirst, ctx.selectionLast});
    // A menuFlags entry for the label ends handling for both display and editor calls.
    if (auto it = menuFlags.find(cell.label); it != menuFlags.end()) {
        cell.options |= it->second;
        return kResultNone;
    }
    if (cell.category == 1 || cell.label < 6 || cell.label == 14) {  // menu items and pseudo-labels
        if (fromEditor && ctx.menuCommand == rangeCommand) {
            ctx.selectionFlags |= kSelectionSetByCommand;
            ctx.selectionFirst = rangeLo;
            ctx.selectionLast = rangeHi;
        }
        return kResultNone;
    }
    const auto key = std::make_pair(cell.label, cell.index);
    if (!fromEditor) {
        // A self-drawn cell is filled and marked drawnByServer, so its text, marks and hint are
        // not supplied.
        if (ctx.canvas != nullptr && selfDrawn.count(key) != 0) {
            ctx.canvas->fillRect(ctx.cellRect, ctx.canvas->pen().color());
            ctx.drawnByServer = true;
            return kResultNone;
        }
        ctx.displayText = Value(cell.label, cell.index);
        auto m = marks.find(key);
        if (m != marks.end()) ctx.flags |= m->second;
        auto h = hints.find(key);
        if (h != hints.end()) ctx.digitHint = h->second;
        return kResultNone;
    }
    // The check for a non-negative command keeps the default of -1 from ever matching.
    if (ctx.menuCommand == rangeCommand && rangeCommand >= 0) {
        ctx.selectionFlags |= kSelectionSetByCommand;
        ctx.selectionFirst = rangeLo;
        ctx.selectionLast = rangeHi;
        return kResultNone;
    }
    if (ctx.commitMode == kCommitText) {
        SetValue(cell.label, cell.index, ctx.inputText);
        if (ctx.notify) ctx.notify(ctx, kResultFlagsBase | kChangedRecord);
        return kResultNone;
    }
    // An empty link text falls back to the chosen index, so choosing index 7 stores "7"; unlike a
    // text commit, no changed record is reported.
    if (ctx.commitMode == kCommitChoice && ctx.link && ctx.link->definition) {
        const CellSpec& chosen = *ctx.link->definition;
        if (chosen.label != 1) return kResultNone;  // answers come as Flex0 (kind 1) only
        const std::string text = ctx.link->inputText.empty() ? std::to_string(chosen.index) : ctx.link->inputText;
        SetValue(cell.label, cell.index, text);
        if (ctx.notify) ctx.notify(ctx, kResultFlagsBase);
        return kResultNone;
    }
    // Only key codes 1 to 127 redirect; the target keeps the cell's category and index and
    // receives the key again.
    if (cell.label == redirectFrom && ctx.key > 0 && ctx.key < 128) {
        ctx.redirect = 1;
        ctx.resultCategory = cell.category;
        ctx.resultLabel = redirectLabel;
        ctx.resultIndex = cell.index;
        ctx.replayKey = ctx.key;
        return kResultNone;
    }
    if (dialogs != nullptr && (ctx.key == 'c' || ctx.key == 'f' || ctx.key == 'b' || ctx.key == 't')) {
        const std::string v = Value(cell.label, cell.index);
        if (ctx.key == 'c') dialogs->OpenChoiceList(ctx, "GI_Sheet_Sel_Pw", 1, v.empty() ? 0 : std::stoi(v));
        if (ctx.key == 'f') dialogs->OpenChoiceList(ctx, "GI_Sheet_Sel_Freq", 1, v.empty() ? 0 : std::stoi(v));
        if (ctx.key == 'b') dialogs->OpenBitDialog(ctx, v.empty() ? 0u : static_cast<uint32_t>(std::stoul(v)), 1, 16, 2, 0, "");
        if (ctx.key == 't') dialogs->OpenTextEntry(ctx, v, 16, patterns, false);
        return kResultDialog;
    }
    // The editor starts with the typed digit and the caret after it, at 1, with nothing selected.
    if (ctx.key >= '0' && ctx.key <= '9') {
        ctx.displayText = std::string(1, static_cast<char>(ctx.key));
        ctx.caretStart = 1;
        ctx.caretLength = 0;
        if (auto limit = editorLimits.find(key); limit != editorLimits.end()) ctx.editorMaxLength = limit->second;
        return kResultEditor;
    }
    // The whole current text is selected, so for "ABC" the caret starts at 0 with length 3.
    if (ctx.key == kKeyEnter || ctx.key == kKeyActivate) {
        ctx.displayText = Value(cell.label, cell.index);
        ctx.caretStart = 0;
        ctx.caretLength = static_cast<int>(ctx.displayText.size());
        return kResultEditor;
    }
    return kResultNone;
}

std::vector<std::string> ChannelSheetLines(const std::string& style) {
    std::vector<std::string> lines = {
        "#T_Style",
        style,
        "#T_BasicCell",
        "{($Basic)}",
        "#T_Cells",
        "{^-WH(Color=clBtnFace)}No|{^-WH(Color=clBtnFace)}Freq|{^-WH(Color=clBtnFace)}Name",
        ":(LoopFrom 8)",
        "{>-WH(%CT_Mch.CL_Mch_No[1])(Color=clBtnFace)}  9|{S<-WHB(%CT_Mch.CL_Mch_Freq_R[1])}000.00000|"
        "{S<-WHB(%CT_Mch.CL_Mch_Text[1])}NNNNNNNN",
        ":(LoopTo)",
        "{WH}x||{S<-WHB(%CT_Mch.CL_Mch_Tot[1])}",
        "#",
        "#GI_PMenu_Edit_BasicCell",
        "{($Basic)(%CT_PopupMenu.)}",
        "#GI_PMenu_Edit_Body",
        "+Edit...\t{(%CT_PopupMenu.CL_PMenu_Edit:Enter)}",
        "+Clear\t{(%CT_PopupMenu.CL_PMenu_Clear)}",
        "#",
    };
    // The common models come after the sheet's closing "#" line.
    const std::vector<std::string> models = CommonCellModelLines();
    lines.insert(lines.end(), models.begin(), models.end());
    return lines;
}
