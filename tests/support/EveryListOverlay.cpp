/*
 * Builds overlay text lines in memory: a timer-off entry, then for each distinct choice-list key a
 * "#<key>_Cells" section holding one line per list kind 1-3, each section closed by a bare "#".
 */
#include "support/EveryListOverlay.h"

#include "cells/LabelTable.h"
#include "definitions/NameTables.h"

#include <set>

std::vector<std::string> OverlayWithEveryList() {
    std::vector<std::string> lines = {"#GI_AppInd_TimerOff", "OFF"};
    std::set<std::string> done;
    for (const auto& use : ChoiceListsNamed()) {
        // A key named by more than one choice list gets only one section, because the set's insert
        // reports false on a repeat.
        if (!done.insert(use.key).second) continue;
        lines.push_back("#" + use.key + "_Cells");
        for (int kind = 1; kind <= 3; ++kind) {
            std::string line;
            for (int v = 0; v <= 3; ++v)
                line += std::string(v ? "|" : "") + "{(%" + LabelName(kind) + "[" + std::to_string(v) + "])}E" +
                        std::to_string(v);
            lines.push_back(line);
        }
        lines.push_back("#");
    }
    return lines;
}
