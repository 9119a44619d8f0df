#pragma once
// A TextStore fed from lines held in memory, for definition tests. The
// "#End_Of_Ovl" line is appended. Optionally installed as the global store
// (cell model includes are always read from there) for its lifetime.
#include "base/TextStore.h"

#include <string>
#include <vector>

class LineStore {
public:
    explicit LineStore(std::vector<std::string> lines, bool installGlobal = false);
    ~LineStore();
    LineStore(const LineStore&) = delete;
    LineStore& operator=(const LineStore&) = delete;
    TextStore& Store() { return store_; }

private:
    std::vector<std::string> lines_;
    std::vector<const char*> pointers_;
    TextStore store_;
    bool global_;
    TextStore* previous_ = nullptr;
};

// The cell models most definition tests build on: Basic (colour, font, pop-up
// menu), eWh, iChI, iQp, each as its "#CellModel_" header and one line.
std::vector<std::string> CommonCellModelLines();
