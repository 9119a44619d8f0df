#pragma once
// The consistency check over the whole image: the check cells of the
// overlay's GI_WarningCheckList plus one generated per memory bank (or one
// for bank-free memory), each dispatched through a cell server. A cell
// whose dispatch sets the invalid flag names an error sheet, else the
// conflict flag a warning sheet. One error blocks the clone write.
#include "base/OneShotTimer.h"
#include "radio/MemoryMap.h"

#include <string>
#include <vector>

class CellServer;
class EepromImage;
class TextStore;
class QWidget;

struct WarningCheckResult {
    std::vector<std::string> errors;    // sheet references, in the order found
    std::vector<std::string> warnings;  // duplicates allowed
    int errorCount = 0;
    int warningCount = 0;
    // Whether the last check cell had a sheet reference: the tree is only
    // marked then.
    bool lastHadReference = false;

    bool BlocksCloneWrite() const { return errorCount > 0; }
};

// The memory-channel check lines of the model's memory organisation, each
// with the index its cell takes (the bank, 0 for bank-free memory).
struct GeneratedCheckLine {
    std::string markup;
    int index = 0;
};
std::vector<GeneratedCheckLine> MemoryChannelCheckLines(const EepromImage& image, ModelType model);

// Runs every check cell. form: owner of anything a cell might open (may be
// null).
WarningCheckResult RunWarningChecks(CellServer& server, TextStore& text, const EepromImage& image, ModelType model,
                                    QWidget* form = nullptr);

// The same over a document with a window-less host and its own dispatcher
// (command line, files that are not open in the main window).
struct ModelDocument;
WarningCheckResult RunDocumentWarningChecks(ModelDocument& doc, TextStore& text);

// A tree node as the marks see it. The caller mirrors its tree into these,
// runs MarkWarningTree and copies `overlay` back (-1 none, 0 error, 1 warning).
struct WarningTreeNode {
    std::string reference;  // the node's sheet reference ("" when none)
    bool expanded = false;
    int overlay = -1;
    std::vector<WarningTreeNode> children;
};
constexpr int kOverlayNone = -1;
constexpr int kOverlayError = 0;
constexpr int kOverlayWarning = 1;

// Clears the overlay of the first top-level node and its subtree, then marks
// each top-level subtree, last to first, with the warnings and then the
// errors (errors win). A node is marked when its reference is listed
// (letter case ignored) or when it is collapsed and its subtree holds a
// listed node. Nothing happens unless result.lastHadReference.
void MarkWarningTree(std::vector<WarningTreeNode>& topLevel, const WarningCheckResult& result);

// The caption a user knows a sheet by: the tree node that opens it (bank
// nodes included), else the reference itself.
std::string SheetCaption(TextStore& text, const std::string& reference, const EepromImage& image, ModelType model);

// The definition lines the tree adds under the memory-channel node: the
// bank operation, then one per bank (or the bank-free one), from the
// formats in line 0 of the GI_Tree_Branch_Mch_* keys (missing keys add
// nothing).
std::vector<std::string> MemoryBranchDefinitionLines(TextStore& text, const EepromImage& image, ModelType model);

// GI_Mess_DataError followed by the captions of the sheets with errors,
// each once, one per line.
std::string CloneWriteBlockedMessage(TextStore& text, const WarningCheckResult& result, const EepromImage& image,
                                     ModelType model);

// The check an edit asks for: armed 250 ms after the last edit (each edit
// restarts the delay); the owner's periodic task asks TakeDue() and runs
// the check when it answers true.
class DelayedWarningCheck {
public:
    static constexpr int kDelayMs = 250;
    void Request() { timer_.Start(kDelayMs); }
    bool Pending() const { return timer_.IsRunning(); }
    // True once when the delay has run out; the request is then discarded.
    bool TakeDue();

private:
    OneShotTimer timer_;
};
