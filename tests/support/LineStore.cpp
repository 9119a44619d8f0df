/*
 * Holds overlay lines in memory and gives a TextStore a null-terminated array of pointers into
 * them. It can install that store as the application text for its lifetime and restore the earlier
 * store when destroyed.
 */
#include "support/LineStore.h"

LineStore::LineStore(std::vector<std::string> lines, bool installGlobal)
    : lines_(std::move(lines)), global_(installGlobal) {
    lines_.push_back("#End_Of_Ovl");
    lines_.push_back("");
    // These pointers point into the strings of lines_, so lines_ must not change after this point;
    // the empty line and the trailing nullptr end the array.
    for (const auto& l : lines_) pointers_.push_back(l.c_str());
    pointers_.push_back(nullptr);
    store_.SetSourceLines(pointers_.data());
    if (global_) previous_ = SetAppText(&store_);
}

LineStore::~LineStore() {
    if (!global_) return;
    // Only undo our own installation: a newer store may have replaced it.
    TextStore* current = SetAppText(previous_);
    if (current != &store_) SetAppText(current);
}

std::vector<std::string> CommonCellModelLines() {
    return {
        "#CellModel_Basic",
        "<-(Color=clWindow)(Font=DEFAULT_CHARSET,,clWindowText,-17,,,)(PopupMenu=GI_PMenu_Edit)",
        "#CellModel_eWh",
        "S<_WHB",
        "#CellModel_iChI",
        "^-WH(Color=clGray)(Font=,,clWhite,,,fsBold,)",
        "#CellModel_iQp",
        "(%CT_Null.CL_Misc_QuarterPillar)",
    };
}
