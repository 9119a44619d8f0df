#pragma once
// How a sheet is cut into printed pages, without widgets: the printable
// rectangle from the overlay's margins, the header and footer frame, and the
// column and row groups that fit the content area (fixed rows and columns
// repeat on every page, a column joined to its left neighbour never begins
// a page).
#include <QRect>

#include <string>
#include <vector>

class TextStore;

struct PrintSettings {
    int marginsMm[4] = {0, 0, 0, 0};  // left, top, right, bottom
    int fontPoints = 9;                // printed cells
    int frameFontPoints = 8;           // header and footer
    std::string titleRev;              // right of the header
    std::string maker;                 // right of the footer
    std::string boxCaption, boxText, boxButton;  // the progress box
};
// GI_Sys_Printer_Margins (four integers; missing or unreadable ones read as
// 0), GI_Sys_Printer_FontPoints, GI_Sys_Printer_FrameFont (at least 1),
// GI_Sys_AppTitleRev, GI_Sys_Maker, GI_Sys_Printer_PrintingDialog.
PrintSettings ReadPrintSettings(TextStore& text);

// Margins in device pixels, all four with the vertical resolution.
QRect PrintableRect(const PrintSettings& settings, int dpi, int pageWidth, int pageHeight);

// The header and footer around a printable rectangle: h is the frame font's
// height in pixels.
struct FrameGeometry {
    int h = 0;
    int bar = 0;           // a: the ruled lines' thickness
    QRect headerBar;       // below the title line
    QRect footerBar;       // above the maker line
    int titleTop = 0;      // y of the header texts
    int makerTop = 0;      // y of the footer text
    QRect content;         // what is left for the sheet
};
FrameGeometry FrameOf(const QRect& printable, int frameFontHeight);

// A sheet's grid as pagination sees it.
struct GridMetrics {
    std::vector<int> columnWidths;
    std::vector<int> rowHeights;
    int fixedColumns = 0;
    int fixedRows = 0;
    // Per column: a cell of a fixed row is joined to the cell on its left.
    std::vector<bool> joinedInFixedRows;
};

struct PageGroups {
    std::vector<int> columns;  // sizes of the column groups after the fixed columns
    std::vector<int> rows;     // sizes of the row groups after the fixed rows
};
PageGroups Paginate(const GridMetrics& grid, int contentWidth, int contentHeight);

// Width and height of the block of one column group and one row group with
// the fixed columns and rows.
QSize BlockSize(const GridMetrics& grid, int firstColumn, int columnCount, int firstRow, int rowCount);
