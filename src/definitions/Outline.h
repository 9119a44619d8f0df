#pragma once
// Outlines: the definitions that menus, the tool bar and the navigation tree
// are built from. A basic cell section (NAME_BasicCell) and a body section
// (NAME_Body) of item lines "<indent>+<cell mark-up>"; the bytes before the
// first "+" give the depth.
#include "definitions/CellSpec.h"

#include <memory>
#include <string>
#include <vector>

class TextStore;

struct OutlineItem {
    int line = 0;   // body line the item came from
    int depth = 0;  // bytes before the first "+"
    std::unique_ptr<CellSpec> cell;  // its model is the outline's basic cell
    std::vector<OutlineItem> children;
};

class Outline {
public:
    // Far more levels than any menu or tree; a damaged body of ever deeper
    // lines would otherwise recurse thousands of levels deep.
    static constexpr int kMaxNesting = 256;

    // Reads NAME_BasicCell and NAME_Body from the store. Missing sections and
    // broken mark-up (counters included: "Ch No. Error") stop the program.
    Outline(TextStore& store, const std::string& name);
    Outline(const Outline&) = delete;
    Outline& operator=(const Outline&) = delete;

    const std::string& Name() const { return name_; }
    const CellSpec& BasicCell() const { return *basic_; }
    const std::vector<OutlineItem>& Items() const { return items_; }
    // Body lines the top level took (later lines of a shallower depth are not built).
    int LinesConsumed() const { return consumed_; }

    // Depth-first search for the first item bound to the label; nullptr when none.
    const OutlineItem* FindByLabel(int label) const;
    // First item in tree order whose parameter equals the text exactly.
    const OutlineItem* FindByParameter(const std::string& parameter) const;

private:
    int BuildLevel(int start, std::vector<OutlineItem>& level, int nesting);

    TextStore& store_;
    std::string name_;
    std::unique_ptr<CellSpec> basic_;
    std::vector<OutlineItem> items_;
    int consumed_ = 0;
};

// Depth of an item line: bytes before the first "+" (the whole line when none).
int OutlineDepth(std::string_view line);
