/*
 * Runs the consistency check over the whole image and turns its result into tree marks and the
 * message that blocks a clone write. RunWarningChecks parses each overlay check line, up to the
 * end of the list or a line starting with '#', and then the generated memory-channel lines, all
 * into one reused CellSpec. It dispatches each through the cell server, and Check files the cell's
 * sheet reference under errors or warnings by the flags the dispatch leaves. MarkWarningTree reads
 * those two lists to set node overlays. CloneWriteBlockedMessage names the error sheets by the
 * captions SheetCaption finds, first in the memory branch lines and then in the main tree outline.
 */
#include "shell/WarningCheckList.h"

#include "base/TextStore.h"
#include "cells/CellDispatcher.h"
#include "definitions/ChoiceIndex.h"
#include "shell/DocumentHost.h"
#include "definitions/CellContext.h"
#include "definitions/CellSpec.h"
#include "definitions/Outline.h"
#include "radio/EepromImage.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>

namespace {

// Image byte whose bit 2 BankFree tests; kAllChannelsBank is the bank number that the bank-free
// check line and the branch formats receive.
constexpr int kBankModeByte = 0x61;  // b2 set: bank-free memory
constexpr int kAllChannelsBank = 17;

bool BankFree(const EepromImage& image) { return (image.GetByte(kBankModeByte) & 0x04) != 0; }
// An 128 model has 8 banks of 16 channels (128 in all); any other has 16 banks (256), matching the
// per-bank offset b * 16.
int BankCount(ModelType model) { return Is128Model(model) ? 8 : 16; }
int ChannelCount(ModelType model) { return Is128Model(model) ? 128 : 256; }

// Compares byte by byte through tolower; the unsigned char cast keeps bytes above 127 from
// reaching tolower as negative values. Texts of different lengths never match.
bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool Listed(const std::vector<std::string>& list, const std::string& reference) {
    // An empty reference is never listed, so a node without a sheet reference is not marked even
    // when a check cell with no parameter put "" into the list.
    if (reference.empty()) return false;
    return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return SameText(s, reference); });
}

void Check(CellServer& server, CellContext& ctx, CellSpec& spec, WarningCheckResult& out) {
    // ctx is reused for every cell, so its flags are cleared first; otherwise a flag from the
    // previous cell would carry over. Invalid wins over conflict.
    ctx.flags = 0;
    server.DispatchCell(ctx, false);
    if (ctx.flags & kFlagInvalid) {
        out.errors.push_back(spec.parameter);
        ++out.errorCount;
    } else if (ctx.flags & kFlagConflict) {
        out.warnings.push_back(spec.parameter);
        ++out.warningCount;
    }
    // Overwritten on every call, so after RunWarningChecks it describes only the last cell
    // checked, which is the last generated memory-channel line.
    out.lastHadReference = spec.HasParameter();
}

// Returns the number of listed nodes in the subtree, the node included. Example: a collapsed node
// with one listed grandchild gets hits = 1 and is marked, and so is the grandchild; if the node
// were expanded, only the grandchild and any collapsed node between them would be marked.
int Mark(WarningTreeNode& node, const std::vector<std::string>& list, int overlay) {
    const bool hit = Listed(list, node.reference);
    int hits = hit ? 1 : 0;
    for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) hits += Mark(*it, list, overlay);
    if (hit || (hits > 0 && !node.expanded)) node.overlay = overlay;
    return hits;
}

void Clear(WarningTreeNode& node) {
    node.overlay = kOverlayNone;
    for (auto& child : node.children) Clear(child);
}

// The overlay's branch formats are texts of the overlay: only %d and %s
// are filled, in order and by type; anything else stays as written, so a
// damaged format cannot read arguments that are not there.
struct Arg {
    bool isText;
    int number;
    std::string text;
};
// Example: "Bank %d of %s" with {number 3}, {text "Lmr"} gives "Bank 3 of Lmr". A %s met while the
// next argument is a number writes the '%', and the 's' follows as plain text without using the
// argument; "%%" gives '%' and a lone trailing '%' is copied.
std::string FillFormat(std::string_view format, const std::vector<Arg>& args) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 >= format.size()) {
            out.push_back(format[i]);
            continue;
        }
        const char c = format[i + 1];
        if (c == '%') {
            out.push_back('%');
            ++i;
        } else if ((c == 'd' || c == 's') && next < args.size() && args[next].isText == (c == 's')) {
            const Arg& a = args[next++];
            out += a.isText ? a.text : std::to_string(a.number);
            ++i;
        } else {
            out.push_back('%');
        }
    }
    return out;
}

// Caption and reference of an outline-style line "<indent>+text{...}".
bool CaptionOfLine(const std::string& line, const std::string& reference, std::string& caption) {
    // Parses what follows the first '+', or the whole line when there is none; caption is set only
    // when the parsed parameter matches the reference.
    const size_t plus = line.find('+');
    CellSpec spec;
    ParseCell(spec, std::string_view(line).substr(plus == std::string::npos ? 0 : plus + 1), nullptr, nullptr, false);
    if (!SameText(spec.parameter, reference)) return false;
    caption = spec.Text();
    return true;
}

// Depth-first with each parent before its children, so the first match in outline order wins; an
// item without a cell is skipped, but its children are still searched.
const OutlineItem* FindItem(const std::vector<OutlineItem>& items, const std::string& reference) {
    for (const auto& item : items) {
        if (item.cell && SameText(item.cell->parameter, reference)) return &item;
        if (const OutlineItem* found = FindItem(item.children, reference)) return found;
    }
    return nullptr;
}

}  // namespace

// Example for an LMR 128 model with banked memory, bank 3:
// "{(%CL_Check_Mch:[St_ChBank]GI_Sheet_Mch_LMR,Bank 16,3,48)}" with index 3. Bank-free memory
// gives a single line with the full channel count, bank 17 and start 0, and index 0.
std::vector<GeneratedCheckLine> MemoryChannelCheckLines(const EepromImage& image, ModelType model) {
    const char* family = IsLmrModel(model) ? "LMR" : "PMR";
    char buf[160];
    std::vector<GeneratedCheckLine> lines;
    if (BankFree(image)) {
        std::snprintf(buf, sizeof buf, "{(%%CL_Check_Mch:[St_ChBank]GI_Sheet_Mch_%s,Bank %d,%d,0)}", family,
                      ChannelCount(model), kAllChannelsBank);
        lines.push_back({buf, 0});
        return lines;
    }
    for (int b = 0; b < BankCount(model); ++b) {
        std::snprintf(buf, sizeof buf, "{(%%CL_Check_Mch:[St_ChBank]GI_Sheet_Mch_%s,Bank %d,%d,%d)}", family, 16, b,
                      b * 16);
        lines.push_back({buf, b});
    }
    return lines;
}

WarningCheckResult RunWarningChecks(CellServer& server, TextStore& text, const EepromImage& image, ModelType model,
                                    QWidget* form) {
    WarningCheckResult out;
    // spec and ctx live across all lines: ctx.definition points at spec, so each ParseCell refills
    // the cell that the next dispatch reads.
    CellSpec spec;
    CellContext ctx;
    ctx.window = form;
    ctx.definition = &spec;
    for (int k = 0;; ++k) {
        std::string line;
        if (k == 0) line = text.GetLine("GI_WarningCheckList", 0);  // a missing list is a damaged overlay
        else if (!text.TryGetLine("GI_WarningCheckList", k, line)) break;  // the end of the file ends it too
        if (!line.empty() && line[0] == '#') break;
        ParseCell(spec, line, nullptr, nullptr, false);
        Check(server, ctx, spec, out);
    }
    for (const GeneratedCheckLine& line : MemoryChannelCheckLines(image, model)) {
        ParseCell(spec, line.markup, nullptr, nullptr, false);
        // Set after ParseCell, so the bank index overrides whatever index the parsed markup left
        // in spec.
        spec.index = line.index;
        Check(server, ctx, spec, out);
    }
    return out;
}

WarningCheckResult RunDocumentWarningChecks(ModelDocument& doc, TextStore& text) {
    // Host, choice index and dispatcher exist only for this call, and no form is passed, so cells
    // get a null window.
    DocumentHost host(doc);
    ChoiceIndex choices(&text);
    CellDispatcher dispatcher(host, text, choices);
    return RunWarningChecks(dispatcher, text, doc.working, doc.model);
}

void MarkWarningTree(std::vector<WarningTreeNode>& topLevel, const WarningCheckResult& result) {
    // Checked before anything is cleared, so when it is false the tree keeps its previous marks.
    if (!result.lastHadReference || topLevel.empty()) return;
    Clear(topLevel.front());
    for (auto it = topLevel.rbegin(); it != topLevel.rend(); ++it) {
        // Warnings first, then errors, on each subtree, so a node listed in both ends with
        // kOverlayError.
        Mark(*it, result.warnings, kOverlayWarning);
        Mark(*it, result.errors, kOverlayError);
    }
}

std::vector<std::string> MemoryBranchDefinitionLines(TextStore& text, const EepromImage& image, ModelType model) {
    std::vector<std::string> lines;
    const std::string family = IsLmrModel(model) ? "Lmr" : "Pmr";
    std::string format;
    if (text.TryGetLine("GI_Tree_Branch_Mch_BankOperation", 0, format))
        lines.push_back(FillFormat(format, {{false, BankCount(model), {}}, {false, kAllChannelsBank, {}}}));
    if (BankFree(image)) {
        if (text.TryGetLine("GI_Tree_Branch_Mch_Free", 0, format))
            lines.push_back(FillFormat(format, {{true, 0, family}, {false, ChannelCount(model), {}},
                                                {false, kAllChannelsBank, {}}}));
    } else if (text.TryGetLine("GI_Tree_Branch_Mch_Bank", 0, format)) {
        for (int b = 0; b < BankCount(model); ++b)
            lines.push_back(FillFormat(
                format, {{false, b, {}}, {true, 0, family}, {false, 16, {}}, {false, b, {}}, {false, b * 16, {}}}));
    }
    return lines;
}

std::string SheetCaption(TextStore& text, const std::string& reference, const EepromImage& image, ModelType model) {
    std::string caption;
    for (const std::string& line : MemoryBranchDefinitionLines(text, image, model))
        if (CaptionOfLine(line, reference, caption)) return caption;
    // The main outline is read only when both of its keys exist. FindItem returns only items with
    // a cell, so item->cell is non-null here; an empty caption falls through to the reference
    // itself.
    if (text.HasKey("GI_Tree_Main_BasicCell") && text.HasKey("GI_Tree_Main_Body")) {
        const Outline tree(text, "GI_Tree_Main");
        if (const OutlineItem* item = FindItem(tree.Items(), reference); item && !item->cell->Text().empty()) {
            return item->cell->Text();
        }
    }
    return reference;
}

std::string CloneWriteBlockedMessage(TextStore& text, const WarningCheckResult& result, const EepromImage& image,
                                     ModelType model) {
    std::string message = text.GetMessage("GI_Mess_DataError");
    std::vector<std::string> seen;
    for (const std::string& reference : result.errors) {
        // Duplicates are dropped case-insensitively: errors {"A", "a", "B"} give two caption
        // lines, while errorCount stays 3.
        if (std::any_of(seen.begin(), seen.end(), [&](const std::string& s) { return SameText(s, reference); })) {
            continue;
        }
        seen.push_back(reference);
        message += "\n  " + SheetCaption(text, reference, image, model);
    }
    return message;
}

bool DelayedWarningCheck::TakeDue() {
    if (!timer_.HasRunOut()) return false;
    // Stopping the timer makes later calls answer false until Request starts the delay again.
    timer_.Stop();
    return true;
}
