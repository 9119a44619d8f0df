#pragma once
// Widget tests of the sheets: a QApplication for the whole program, a cell
// server that keeps its values in a small image, and the sheet definitions
// the tests build on.
#include "definitions/CellContext.h"
#include "radio/EepromImage.h"

#include <map>
#include <set>
#include <string>
#include <vector>

// Creates the QApplication (offscreen) before any test runs.
void EnsureGuiApp();

// Serves cells from an EepromImage: each cell (label, index) owns 8 bytes
// from 0x1000 on, holding its text (zero padded).
// Digits open the in-place editor seeded with the digit; Enter opens it
// with the current text; a commit stores the text and reports a changed record.
class ImageCellServer : public CellServer {
public:
    EepromImage image;
    struct Call {
        int label, index, key, menuCommand, commitMode;
        bool fromEditor;
        std::string inputText;
        uint8_t selectionFlags;
        int selectionFirst, selectionLast;
    };
    std::vector<Call> calls;
    // Marks asked for while painting, by (label, index).
    std::map<std::pair<int, int>, uint8_t> marks;
    std::map<std::pair<int, int>, uint8_t> hints;
    // Cells that paint themselves: filled with the pen's colour, as the radio's
    // character drawings ink their dots.
    std::set<std::pair<int, int>> selfDrawn;
    // Editor length limits the cell asks for when a digit opens its editor, by (label, index).
    std::map<std::pair<int, int>, int> editorLimits;
    // Menu item states by label: Flag bits to set on display calls.
    std::map<int, uint8_t> menuFlags;
    // One redirect: typing into (label, index) moves to redirectLabel and replays the key.
    int redirectFrom = -1, redirectLabel = -1;
    // Range request answered to a pop-up menu command.
    int rangeCommand = -1, rangeLo = 0, rangeHi = 0;

    // Keys that open the sheet windows on any cell: 'c' the choice list
    // "GI_Sheet_Sel_Pw" (kind 1), 'f' the list "GI_Sheet_Sel_Freq" whose cells
    // are bound to the frequency's own label, 'b' the built-in bit dialog (members 1-16,
    // 10 shown as 0), 't' the text entry of a 16-character field.
    class CellDialogs* dialogs = nullptr;
    uint8_t patterns[80] = {};

    ImageCellServer();
    static int Address(int label, int index);
    std::string Value(int label, int index) const;
    void SetValue(int label, int index, const std::string& text);
    uint8_t DispatchCell(CellContext& ctx, bool fromEditor) override;
    // Display calls since the last Clear, by (label, index).
    int PaintCount(int label, int index) const;
    void ClearCalls() { calls.clear(); }
};

// A channel-like sheet "T": a fixed header row and number column, 8 rows of
// (number, frequency, name), a row whose only selectable cell is in the
// last column, and the Edit pop-up menu; the common cell models follow.
std::vector<std::string> ChannelSheetLines(const std::string& style = "(FixedRows=1)(FixedCols=1)(MultiSelect=Line)");
