/*
 * Builds the overlay lines that the printing tests load into a LineStore: title, version and maker
 * texts, printer margins and font sizes, the progress box texts, a wide sheet "W", a narrow sheet
 * "N" and a pop-up menu, followed by the shared cell model lines. The wide sheet's header and data
 * rows are generated from the column count, so the tests can widen the sheet by asking for more
 * columns.
 */
#include "shell/ui/PrintTestSupport.h"

#include "support/LineStore.h"

#include <cstdio>

std::vector<std::string> PrintOverlay(int columns) {
    std::vector<std::string> lines = {
        "#GI_Sys_AppTitle", "Title", "#GI_Sys_AppTitleRev", "Programmer 9.9", "#GI_Sys_Maker", "Maker Company",
        "#GI_Sys_Printer_Margins", "10,10,10,10", "#GI_Sys_Printer_FontPoints", "10", "#GI_Sys_Printer_FrameFont",
        "8", "#GI_Sys_Printer_PrintingDialog", "Printing", "Printing the sheets.", "Stop",
        "#W_Style", "(TitleString=Wide sheet)(FixedCols=1)(FixedRows=1)", "#W_BasicCell", "{($Basic)}", "#W_Cells"};
    std::string head = "{WH}Head";
    std::string row = "{WH}RowKey";
    for (int c = 1; c <= columns; ++c) {
        char name[16];
        // Zero padding keeps names unique as substrings: "HCOL01" does not occur inside "HCOL10",
        // which the per-column count in the printer test relies on.
        std::snprintf(name, sizeof name, "COL%02d", c);
        head += std::string("|{WH}H") + name;
        // 34 padding characters make each column wide.
        row += std::string("|{WH}") + name + " " + std::string(34, 'x');
    }
    lines.push_back(head);
    lines.push_back(row);
    // The same row twice, so the fixed column prints "RowKey" twice on every page.
    lines.push_back(row);
    const std::vector<std::string> rest = {"#N_Style", "(TitleString=Narrow sheet)", "#N_BasicCell", "{($Basic)}",
                                           "#N_Cells", "{WH}one", "{WH}two", "#",
                                           "#GI_PMenu_Edit_BasicCell", "{($Basic)(%CT_PopupMenu.)}",
                                           "#GI_PMenu_Edit_Body", "+Edit...\t{(%CT_PopupMenu.CL_PMenu_Edit:Enter)}",
                                           "#"};
    lines.insert(lines.end(), rest.begin(), rest.end());
    const std::vector<std::string> models = CommonCellModelLines();
    lines.insert(lines.end(), models.begin(), models.end());
    return lines;
}

