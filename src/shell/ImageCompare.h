#pragma once
// Two images of one model compared setting by setting, not byte by byte:
// every sheet the navigation tree offers is laid out as the sheet window
// lays it out, every bound cell is served for each image through the cell
// dispatcher, and the cells whose shown text differs are listed. No widgets.
#include "radio/EepromImage.h"
#include "radio/MemoryMap.h"

#include <string>
#include <vector>

class TextStore;

// A sheet of the tree: its node caption and its reference ("[Style]Key,parameters").
struct TreeSheet {
    std::string caption;
    std::string reference;
};

// The sheets the tree offers for the model and image, in tree order (the
// memory-channel branch follows the image's bank mode).
std::vector<TreeSheet> TreeSheets(TextStore& store, ModelType model, const EepromImage& image, bool makerMode);

struct CellDifference {
    std::string sheetCaption;
    std::string sheetReference;
    std::string cell;  // heading as the user reads it, with the row where it has one
    int category = 0;
    int label = 0;
    int index = 0;
    std::string oldText;
    std::string newText;
};

// Every shown difference between `before` and `after` (both of `model`), per
// sheet of either image's tree, in tree and row order. A cell that only one
// image's sheet shows counts with "" on the other side.
std::vector<CellDifference> CompareImages(TextStore& store, ModelType model, const EepromImage& before,
                                          const EepromImage& after, bool makerMode = false);
