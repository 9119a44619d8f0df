/*
 * Compares two images by what their sheets show. TreeSheets walks the GI_Tree_Main outline,
 * skipping hidden nodes with their subtrees and putting lines generated from the image's bank mode
 * in place of the memory-channel subtree. ShowSheet lays one sheet out over a private copy of an
 * image and dispatches each bound cell once to obtain its shown text. CompareImages joins the
 * sheet lists of both images, matches cells by category, label and index, and emits one difference
 * for each binding whose texts differ.
 */
#include "shell/ImageCompare.h"

#include "base/TextStore.h"
#include "cells/CellDispatcher.h"
#include "cells/CellLabels.h"
#include "definitions/CellHeading.h"
#include "definitions/ChoiceIndex.h"
#include "definitions/NameTables.h"
#include "definitions/Outline.h"
#include "definitions/SheetLayout.h"
#include "shell/DocumentHost.h"
#include "shell/Navigation.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <tuple>

namespace {

// A copy of an image as a document for serving cells: nothing runs,
// nothing opens, and the caller's image is never touched.
struct ReadOnlyDocument {
    // Working and initial get the same copy, so any cell comparing the two sees no change; the
    // nonempty file name makes HasFileName report true.
    ReadOnlyDocument(const EepromImage& image, ModelType model) {
        doc.model = model;
        doc.working.Assign(image);
        doc.initial.Assign(image);
        doc.fileName = "compared";
    }
    ModelDocument doc;
    // host takes doc by reference, so doc must stay declared before host to be constructed first.
    DocumentHost host{doc};
};

using Binding = std::tuple<int, int, int>;  // category, label, index

struct ShownCell {
    Binding binding;
    std::string name;
    std::string text;
};

// Cells whose text comes from the document (not commands, fixed texts or row numbers).
bool ComparedLabel(int label) {
    // Refused are the null label, labels out of range, the whole command range from
    // CL_Menu_File_New to CallSheet, and the row-number and quarter-pillar labels.
    if (label <= cl::CL_Null || label >= kLabelCount) return false;
    if (label >= cl::CL_Menu_File_New && label <= cl::CallSheet) return false;
    return label != cl::CL_Misc_ChNo_0Base && label != cl::CL_Misc_ChNo_1Base && label != cl::CL_Misc_QuarterPillar;
}

std::string RowName(const CellSpec& cell) {
    // Indices are zero-based and shown one-based: index 4 of CT_Mch gives " of channel 5".
    if (cell.category == ct::CT_Mch) return " of channel " + std::to_string(cell.index + 1);
    if (cell.category != ct::CT_Null && cell.category != ct::CT_PopupMenu)
        return " of row " + std::to_string(cell.index + 1);
    return {};
}

// The bound cells of one sheet as the image shows them, first occurrence of each binding.
std::vector<ShownCell> ShowSheet(TextStore& store, const TreeSheet& sheet, ModelType model,
                                 const EepromImage& image) {
    // An empty key or any missing definition key yields no cells, so every cell of that sheet in
    // the other image counts as a difference against "".
    const SheetReference ref = ParseSheetReference(sheet.reference);
    std::vector<ShownCell> out;
    if (ref.key.empty()) return out;
    for (const char* suffix : {"_Style", "_BasicCell", "_Cells"}) {
        if (!store.HasKey(ref.key + suffix)) return out;
    }
    // A fresh copy for each call, so dispatching cannot touch the caller's image or carry state
    // from one sheet into the next.
    ReadOnlyDocument copy(image, model);
    DocumentHost& host = copy.host;
    ChoiceIndex choices(&store);
    CellDispatcher dispatcher(host, store, choices);
    FixedWidthMeasurer measurer;
    SheetEnvironment env;
    env.model = model;
    env.image = &host.WorkingImage();
    env.measurer = &measurer;
    auto layout = MakeSheetLayout(SheetKindOfStyle(ref.style), store, ref.key, env);
    if (!ref.parameters.empty()) layout->SetOptions(ref.parameters);
    layout->Load();
    std::set<Binding> seen;
    for (int r = 0; r < layout->RowCount(); ++r) {
        for (int c = 0; c < layout->CellsInRow(r); ++c) {
            CellSpec cell = layout->CellAt(c, r);
            // Indices the model does not have are skipped, so for example a 256-channel sheet
            // layout over a 128-channel model lists no cells beyond its range.
            if (!ComparedLabel(cell.label) || !CellIndexValid(cell.category, cell.index, model)) continue;
            const Binding b{cell.category, cell.label, cell.index};
            // A binding placed twice on a sheet is reported once, under the heading of its first
            // position in row order.
            if (!seen.insert(b).second) continue;
            CellContext ctx;
            ctx.definition = &cell;
            dispatcher.DispatchCell(ctx, false);
            // The grid heading is preferred; the label's own name is the fallback when the heading
            // is empty.
            std::string name = CellHeading(*layout, c, r, cell.category == ct::CT_Null);
            if (name.empty()) name = LabelName(cell.label);
            out.push_back({b, name + RowName(cell), ctx.displayText});
        }
    }
    return out;
}

// Only spaces are trimmed, not tabs; an all-space text gives "".
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

// The walk is a std::function so the lambda can call itself. Nodes without a parameter are no
// sheet but their children are still walked; a hidden node ends its whole subtree.
std::vector<TreeSheet> TreeSheets(TextStore& store, ModelType model, const EepromImage& image, bool makerMode) {
    std::vector<TreeSheet> out;
    Outline outline(store, "GI_Tree_Main");
    std::function<void(const std::vector<OutlineItem>&)> walk = [&](const std::vector<OutlineItem>& items) {
        for (const OutlineItem& item : items) {
            const CellSpec& cell = *item.cell;
            if (TreeNodeHidden(cell.options, model, makerMode)) continue;  // with its subtree
            if (!cell.parameter.empty()) out.push_back({Trimmed(cell.Text()), cell.parameter});
            // The stored children of this node are never walked; the generated lines are parsed as
            // cells instead, and the branch lines themselves get no hidden check.
            if (cell.parameter == "GI_Sheet_Mch_Top") {
                // The memory-channel branch is made for the model and the image's bank mode.
                for (const std::string& line : MemoryBranchLines(store, model, image)) {
                    // The markup starts after the first depth + 1 characters; a line no longer
                    // than depth gives empty markup, an empty parameter and so no sheet.
                    const size_t depth = static_cast<size_t>(OutlineDepth(line));
                    const std::string_view markup =
                        depth < line.size() ? std::string_view(line).substr(depth + 1) : std::string_view{};
                    CellSpec branch;
                    ParseCell(branch, markup, &outline.BasicCell(), nullptr, false);
                    if (!branch.parameter.empty()) out.push_back({Trimmed(branch.Text()), branch.parameter});
                }
                continue;
            }
            walk(item.children);
        }
    };
    walk(outline.Items());
    return out;
}

// Sheets are deduplicated by their full reference text: the before tree keeps its order and sheets
// found only in the after tree are appended.
std::vector<CellDifference> CompareImages(TextStore& store, ModelType model, const EepromImage& before,
                                          const EepromImage& after, bool makerMode) {
    // The sheets of both trees: the bank mode may differ between the images.
    std::vector<TreeSheet> sheets = TreeSheets(store, model, before, makerMode);
    std::set<std::string> known;
    for (const TreeSheet& s : sheets) known.insert(s.reference);
    for (const TreeSheet& s : TreeSheets(store, model, after, makerMode)) {
        if (known.insert(s.reference).second) sheets.push_back(s);
    }
    std::vector<CellDifference> out;
    for (const TreeSheet& sheet : sheets) {
        const std::vector<ShownCell> a = ShowSheet(store, sheet, model, before);
        const std::vector<ShownCell> b = ShowSheet(store, sheet, model, after);
        std::map<Binding, const ShownCell*> inB;
        // Pointers into b stay valid because b is not changed after this point.
        for (const ShownCell& cell : b) inB[cell.binding] = &cell;
        std::set<Binding> done;
        auto add = [&](const ShownCell& cell, const std::string& oldText, const std::string& newText) {
            if (oldText == newText) return;
            CellDifference d;
            d.sheetCaption = sheet.caption;
            d.sheetReference = sheet.reference;
            d.cell = cell.name;
            std::tie(d.category, d.label, d.index) = cell.binding;
            d.oldText = oldText;
            d.newText = newText;
            out.push_back(std::move(d));
        };
        // First pass: each cell of before, paired with after's text or "" when after does not show
        // it. Second pass: cells only after shows, with "" as old text. add drops equal pairs,
        // e.g. a channel showing "146.520" in both gives nothing.
        for (const ShownCell& cell : a) {
            done.insert(cell.binding);
            auto it = inB.find(cell.binding);
            add(cell, cell.text, it == inB.end() ? std::string() : it->second->text);
        }
        for (const ShownCell& cell : b) {
            if (!done.count(cell.binding)) add(cell, std::string(), cell.text);
        }
    }
    return out;
}
