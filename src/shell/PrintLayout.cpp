/*
 * Turns overlay text into print settings, then works out in pixels how a printed page and a
 * sheet's grid are cut up. PrintableRect gives the area inside the margins, and FrameOf splits it
 * into header, footer and a content rectangle. Paginate groups the non-fixed columns and rows so
 * that each group, with the fixed ones added, fits the content size. BlockSize measures one such
 * group. The functions share no state; each takes the previous one's result as input.
 */
#include "shell/PrintLayout.h"

#include "base/TextStore.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace {

constexpr double kInchPerMm = 0.03937007874015748;

// strtol reads digits up to the first other character, so "12mm" gives 12 and an empty or
// non-numeric text gives 0.
int LeadingInt(const std::string& s) { return static_cast<int>(std::strtol(s.c_str(), nullptr, 10)); }

}  // namespace

PrintSettings ReadPrintSettings(TextStore& text) {
    PrintSettings s;
    std::stringstream margins(text.GetText("GI_Sys_Printer_Margins"));
    std::string item;
    // Fields after the fourth are ignored, and missing ones stay 0.
    for (int i = 0; i < 4 && std::getline(margins, item, ','); ++i) s.marginsMm[i] = std::clamp(LeadingInt(item), 0, 1000);
    s.fontPoints = std::clamp(LeadingInt(text.GetText("GI_Sys_Printer_FontPoints")), 1, 400);
    s.frameFontPoints = std::clamp(LeadingInt(text.GetText("GI_Sys_Printer_FrameFont")), 1, 400);
    s.titleRev = text.GetText("GI_Sys_AppTitleRev");
    s.maker = text.GetText("GI_Sys_Maker");
    s.boxCaption = text.GetLine("GI_Sys_Printer_PrintingDialog", 0);
    s.boxText = text.GetLine("GI_Sys_Printer_PrintingDialog", 1);
    s.boxButton = text.GetLine("GI_Sys_Printer_PrintingDialog", 2);
    return s;
}

QRect PrintableRect(const PrintSettings& settings, int dpi, int pageWidth, int pageHeight) {
    // Truncates: 10 mm at 600 dpi is 10 * 600 * 0.03937 = 236.2, so 236 pixels.
    auto px = [dpi](int mm) { return static_cast<int>(mm * dpi * kInchPerMm); };
    const int left = px(settings.marginsMm[0]);
    const int top = px(settings.marginsMm[1]);
    const int right = pageWidth - px(settings.marginsMm[2]);
    const int bottom = pageHeight - px(settings.marginsMm[3]);
    // Built from corner points, so right and bottom are the last pixels inside the margins.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

FrameGeometry FrameOf(const QRect& printable, int frameFontHeight) {
    FrameGeometry f;
    // Either sign of the font height gives the same frame.
    f.h = std::abs(frameFontHeight);
    int top = printable.top();
    int bottom = printable.bottom();
    f.titleTop = top;
    top += f.h;
    // With h = 50 the bar is 6. For a printable top of 0 and bottom of 999, the header bar spans
    // 56..62 and content starts at 86. The footer bar spans 937..943, content ends at 913, and the
    // maker line sits at 948.
    f.bar = static_cast<int>(f.h * 0.1 + 1);
    top += f.bar;
    f.headerBar = QRect(QPoint(printable.left(), top), QPoint(printable.right(), top + f.bar));
    top += 5 * f.bar;
    f.makerTop = bottom - f.h - 1;
    bottom -= f.h + f.bar;
    f.footerBar = QRect(QPoint(printable.left(), bottom - f.bar), QPoint(printable.right(), bottom));
    bottom -= 5 * f.bar;
    f.content = QRect(QPoint(printable.left(), top), QPoint(printable.right(), bottom));
    return f;
}

PageGroups Paginate(const GridMetrics& grid, int contentWidth, int contentHeight) {
    PageGroups out;
    const int cols = static_cast<int>(grid.columnWidths.size());
    const int rows = static_cast<int>(grid.rowHeights.size());
    const int fixedCols = std::clamp(grid.fixedColumns, 0, cols);
    const int fixedRows = std::clamp(grid.fixedRows, 0, rows);

    long long fixedWidth = 0;
    for (int c = 0; c < fixedCols; ++c) fixedWidth += grid.columnWidths[static_cast<size_t>(c)];
    for (int start = fixedCols; start < cols;) {
        long long width = fixedWidth;
        int candidate = 0;
        bool stopped = false;
        // candidate is the offset of the latest column not joined to its left. On overflow the
        // group ends just before it, so a joined run moves whole to the next page. The group's
        // first column is always taken, and while every later column is joined the group keeps
        // growing past contentWidth.
        for (int i = 0; start + i < cols; ++i) {
            const size_t c = static_cast<size_t>(start + i);
            width += grid.columnWidths[c];
            const bool joined = c < grid.joinedInFixedRows.size() && grid.joinedInFixedRows[c];
            if (!joined) candidate = i;
            if (candidate > 0 && width > contentWidth) {
                stopped = true;
                break;
            }
        }
        // With a fixed width of 100, widths 200 and 200, and contentWidth 450, the second column
        // brings the width to 500 with candidate 1, so the group holds one column.
        const int size = stopped ? std::max(candidate, 1) : cols - start;
        out.columns.push_back(size);
        start += size;
    }

    long long fixedHeight = 0;
    for (int r = 0; r < fixedRows; ++r) fixedHeight += grid.rowHeights[static_cast<size_t>(r)];
    for (int start = fixedRows; start < rows;) {
        long long height = fixedHeight;
        int size = 0;
        while (start + size < rows) {
            const int h = grid.rowHeights[static_cast<size_t>(start + size)];
            // Each row group holds at least one row, even a row taller than the content height.
            if (size > 0 && height + h > contentHeight) break;
            height += h;
            ++size;
        }
        out.rows.push_back(size);
        start += size;
    }
    return out;
}

QSize BlockSize(const GridMetrics& grid, int firstColumn, int columnCount, int firstRow, int rowCount) {
    long long w = 0;
    long long h = 0;
    for (int c = 0; c < static_cast<int>(grid.columnWidths.size()); ++c)
        if (c < grid.fixedColumns || (c >= firstColumn && c < firstColumn + columnCount))
            w += grid.columnWidths[static_cast<size_t>(c)];
    for (int r = 0; r < static_cast<int>(grid.rowHeights.size()); ++r)
        if (r < grid.fixedRows || (r >= firstRow && r < firstRow + rowCount)) h += grid.rowHeights[static_cast<size_t>(r)];
    // Sums in long long and caps at 2^30 so the int size cannot overflow.
    return QSize(static_cast<int>(std::min<long long>(w, 1 << 30)), static_cast<int>(std::min<long long>(h, 1 << 30)));
}
