#pragma once
// The request record between a cell's viewer (grid, menu, tree, warning list,
// sheet window) and whatever serves the cell (the cell dispatcher in the
// program, fakes in tests). One per call: the caller names the cell and says
// what happens to it; the server answers with the text to show, the marks,
// and what the viewer must do next.
#include "definitions/CellSpec.h"

#include <QRect>

#include <cstdint>
#include <string>

class QPainter;
class QWidget;

// Key codes a cell receives besides the typed characters 33-126.
constexpr int kKeyNone = 0;
constexpr int kKeyBackSpace = 8;
constexpr int kKeyEnter = 13;
constexpr int kKeySpace = 32;
constexpr int kKeyActivate = 256;  // double click, click in a pop-up; served as Enter
// Function keys and arrows that could not move arrive as the virtual-key code
// shifted left by 8 (for example 0x7200 and 0x7300).

// CellContext::flags
enum : uint8_t {
    kCellHighlighted = 0x01,  // owned by the grid
    kCellPrinting = 0x02,     // owned by the grid
    kFlagConflict = 0x04,     // set by the server: drawn as a warning mark
    kFlagInvalid = 0x08,      // set by the server: drawn as a cross
};

// CellContext::commitMode
enum : uint8_t {
    kCommitNone = 0,
    kCommitText = 1,    // inputText was committed from the in-place editor
    kCommitChoice = 2,  // a value was chosen in a dialog; it is in `link`
};

// CellContext::digitHint: where the grid draws the marks.
enum : uint8_t { kMarkDefault = 0, kMarkLeftEdge = 1, kMarkAfterText = 3 };

// Result byte of a dispatch.
enum : uint8_t {
    kResultNone = 0,
    kResultDialog = 1,  // a dialog opened and will report back (for the grid: clear the multi-selection)
    kResultEditor = 2,  // open the in-place editor with displayText and the caret
};

// Result flags handed to `notify` after an edit.
enum : int {
    kResultFlagsBase = 1,
    kChangedAttribute = 4,  // the channel attribute (bank/free) changed
    kChangedRecord = 8,     // the decoded record was modified
    kChangedOthers = 0x20,  // other cells depend on this value: repaint them all
};

// CellContext::selectionFlags
enum : uint8_t { kSelectionExists = 0x01, kSelectionSetByCommand = 0x02 };

// Colour value meaning "the cell's own colour" in CellContext::textColour.
constexpr uint32_t kColourOwn = 0xFFFFFFFFu;

struct CellContext;

// Method pointers (function plus object), as the callers hold them.
struct CellNotify {
    void (*fn)(void* data, CellContext& context, int resultFlags) = nullptr;
    void* data = nullptr;
    explicit operator bool() const { return fn != nullptr; }
    void operator()(CellContext& context, int resultFlags) const { fn(data, context, resultFlags); }
};
// Hands a text (with its caret) to the in-place editor that is open on the cell.
struct EditorFeedback {
    void (*fn)(void* data, const std::string& text, int caretStart, int caretLength, int flags) = nullptr;
    void* data = nullptr;
    explicit operator bool() const { return fn != nullptr; }
    void operator()(const std::string& text, int caretStart, int caretLength, int flags) const {
        fn(data, text, caretStart, caretLength, flags);
    }
};

struct CellContext {
    // For a pop-up menu command: the cell the menu was opened on. For a value
    // from a dialog: a temporary context whose definition carries the list's
    // pseudo-label (or the chosen cell) and the value as its index.
    CellContext* link = nullptr;
    QWidget* window = nullptr;      // owner of dialogs opened from the cell
    void* grid = nullptr;           // the grid showing the cell; null = display only
    CellSpec* definition = nullptr; // the server may set its display-mode bits
    QPainter* canvas = nullptr;     // set while the cell is painted (screen or printer)
    QRect cellRect;                 // the cell's rectangle on the canvas

    int caretStart = 0;
    int caretLength = 0;
    int key = kKeyNone;
    int menuCommand = 0;            // a CL_PMenu_* label id, or 0
    std::string inputText;          // valid when commitMode is kCommitText
    std::string displayText;        // output

    uint8_t flags = 0;
    uint8_t digitHint = kMarkDefault;
    uint8_t commitMode = kCommitNone;

    // Output: move the focus to another cell and replay a key there.
    int redirect = 0;
    int resultCategory = 0;
    int resultLabel = 0;
    int resultIndex = 0;
    int replayKey = 0;

    // Output with kResultEditor: the most characters the in-place editor
    // takes; 0 leaves the editor's own limit.
    int editorMaxLength = 0;

    // Multi-row selection, set by the grid and the row edit commands.
    uint8_t selectionFlags = 0;
    int selectionFirst = 0;
    int selectionLast = 0;

    CellNotify notify;              // called after an edit with the result flags
    EditorFeedback editorFeedback;  // hands a list choice back to the open editor

    // Painting outputs: a colour the text must take (kColourOwn: the cell's
    // own), and whether the server drew the cell's content itself.
    uint32_t textColour = kColourOwn;
    bool drawnByServer = false;
};

// What serves cells. `fromEditor` is true for every call made because the
// user acts on the cell, false for painting and menu refreshes.
class CellServer {
public:
    virtual ~CellServer() = default;
    virtual uint8_t DispatchCell(CellContext& context, bool fromEditor) = 0;
};
