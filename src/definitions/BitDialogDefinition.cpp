/*
 * Builds the bit dialog's sheet definition as text lines in memory: a header row with one fixed
 * cell per bit number from lo to hi, a row of selectable cells bound to CL_FBits, then the cell
 * models and pop-up menus the sheet uses. The lines are then handed to the private text store as a
 * null-terminated array of C string pointers into lines_.
 */
#include "definitions/BitDialogDefinition.h"

#include <cstdio>

BitDialogDefinition::BitDialogDefinition(int lo, int hi, BitNumbering numbering) {
    // A reversed range is narrowed to the single bit lo, so there is always at least one cell: lo
    // 5, hi 3 gives one cell for bit 5.
    if (hi < lo) hi = lo;
    std::string header;
    std::string bits;
    char buf[64];
    for (int b = lo; b <= hi; ++b) {
        // Hex shows bit 10 as "A"; TenAsZero shows it as "0", so bits 1 to 10 read 1 ... 9, 0.
        if (numbering == BitNumbering::Hex) std::snprintf(buf, sizeof buf, "|{($iChI)}%X|", b);
        else std::snprintf(buf, sizeof buf, "|{($iChI)}%d|", numbering == BitNumbering::TenAsZero && b == 10 ? 0 : b);
        header += buf;
    }
    const int count = hi - lo + 1;
    // Cell indexes count from 1 whatever lo is: bits 4 to 6 give CL_FBits[1] to CL_FBits[3], with
    // a quarter-pillar cell between neighbours.
    for (int k = 1; k <= count; ++k) {
        if (k > 1) bits += "{($iQp)}";
        std::snprintf(buf, sizeof buf, "[%d])}9|", k);
        bits += "|{($eWh)^(%CL_FBits";
        bits += buf;
    }
    lines_ = {
        "#GI_Sheet_FBitsR_Style",
        "(FixedCols=1)(FixedRows=1)",
        "#GI_Sheet_FBitsR_BasicCell",
        "{($Basic)(PopupMenu=GI_PMenu_NoItem)}",
        "#GI_Sheet_FBitsR_Cells",
        "",
        header,
        "",
        bits,
        "",
        "",
        "#",
        "#CellModel_iChI",
        "^-WH(Color=clGray)(Font=,,clWhite,,,fsBold,)",
        "#CellModel_eWh",
        "S<_WHB",
        "#CellModel_iQp",
        "(%CT_Null.CL_Misc_QuarterPillar)",
        "#CellModel_Basic",
        "<-(Color=clWindow)(Font=DEFAULT_CHARSET,,clWindowText,-17,,,)(PopupMenu=GI_PMenu_Edit)",
        "#GI_PMenu_NoItem_BasicCell",
        "{($Basic)}",
        "#GI_PMenu_NoItem_Body",
        "+No item\t{(%CT_PopupMenu.CL_PMenu_NoItem)}",
        "#",
        "#GI_PMenu_Edit_BasicCell",
        "{($Basic)(%CT_PopupMenu.)}",
        "#GI_PMenu_Edit_Body",
        "+Edit...\t{(%CT_PopupMenu.CL_PMenu_Edit:Enter)}",
        "#",
        "#End_Of_Ovl",
        "",
    };
    // The pointers refer into this object's own strings, which stay unchanged from here on; the
    // closing null tells the store where the lines end.
    for (const auto& l : lines_) pointers_.push_back(l.c_str());
    pointers_.push_back(nullptr);
    store_.SetSourceLines(pointers_.data());
}
