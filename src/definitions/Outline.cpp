/*
 * Builds a tree of outline items from the body section's lines: each line's depth, the bytes
 * before its first "+", makes it a sibling, a child of the item above, or the end of the current
 * level. Every item's cell is parsed with the outline's basic cell as its model, so the basic cell
 * is read first. Searches walk the tree depth first, an item before its children.
 */
#include "definitions/Outline.h"

#include "base/TextStore.h"
#include "base/FatalStop.h"

#include <functional>

int OutlineDepth(std::string_view line) {
    size_t p = line.find('+');
    return static_cast<int>(p == std::string_view::npos ? line.size() : p);
}

Outline::Outline(TextStore& store, const std::string& name) : store_(store), name_(name) {
    basic_ = std::make_unique<CellSpec>();
    ParseCell(*basic_, store_.GetText(name_ + "_BasicCell"), nullptr, nullptr, false);
    consumed_ = BuildLevel(0, items_, 0);
}

// Returns the number of body lines this level and all its sublevels took, so the caller can step
// past them. The first line fixes the level's depth and equal depths are siblings. A shallower
// line or a "#" line ends the level without being taken.
int Outline::BuildLevel(int start, std::vector<OutlineItem>& level, int nesting) {
    const std::string bodyKey = name_ + "_Body";
    if (nesting >= kMaxNesting) FatalStopF("Outline nesting is too deep.\n'%s'", bodyKey.c_str());
    int levelDepth = 0;
    int k = 0;
    for (;;) {
        const std::string line = store_.GetLine(bodyKey, start + k);
        if (!line.empty() && line[0] == '#') break;
        const int d = OutlineDepth(line);
        if (k > 0 && d > levelDepth) {
            // A deeper line opens a level under the item made last.
            k += BuildLevel(start + k, level.back().children, nesting + 1);
            continue;
        }
        if (k > 0 && d < levelDepth) break;
        if (k == 0) levelDepth = d;
        OutlineItem item;
        item.line = start + k;
        item.depth = d;
        item.cell = std::make_unique<CellSpec>();
        // The mark-up starts after the "+" at position d: "  +X" has depth 2 and mark-up "X". A
        // line without "+" has d equal to its size and an empty mark-up.
        const std::string_view markup =
            static_cast<size_t>(d) < line.size() ? std::string_view(line).substr(static_cast<size_t>(d) + 1)
                                                 : std::string_view{};
        ParseCell(*item.cell, markup, basic_.get(), nullptr, false);
        level.push_back(std::move(item));
        ++k;
    }
    return k;
}

namespace {
const OutlineItem* Search(const std::vector<OutlineItem>& items,
                          const std::function<bool(const OutlineItem&)>& match) {
    for (const auto& item : items) {
        if (match(item)) return &item;
        if (const OutlineItem* found = Search(item.children, match)) return found;
    }
    return nullptr;
}
}  // namespace

const OutlineItem* Outline::FindByLabel(int label) const {
    return Search(items_, [label](const OutlineItem& i) { return i.cell->label == label; });
}

const OutlineItem* Outline::FindByParameter(const std::string& parameter) const {
    return Search(items_, [&parameter](const OutlineItem& i) { return i.cell->parameter == parameter; });
}
