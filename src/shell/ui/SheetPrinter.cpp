/*
 * Renders settings sheets onto a QPagedPaintDevice. Begin opens a painter on the device and
 * computes the printable rectangle at the device's vertical DPI. Each PrintSheet builds a hidden
 * SheetPage for one reference at a font height taken from the settings and splits its grid into
 * column and row groups with Paginate. For each block it may rebuild the page up to three times
 * with a smaller font until the block fits the framed content area, then draws the frame and the
 * block. End closes the painter, and the destructor calls it as well. The free helpers list sheet
 * references in tree order and drive the same printer into a PDF file.
 */
#include "shell/ui/SheetPrinter.h"

#include "base/TextStore.h"
#include "definitions/Outline.h"
#include "definitions/SheetLayout.h"
#include "definitions/ui/SheetPage.h"
#include "shell/WarningCheckList.h"

#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QPageSize>

#include <algorithm>
#include <cmath>

namespace {

QString Q(const std::string& s) { return QString::fromLocal8Bit(s.c_str()); }

struct Reference {
    std::string style, key, parameters;
};
// "[Style]Key,parameters": the head ends at the first comma.
Reference SplitReference(const std::string& reference) {
    Reference r;
    // Example: "[Grid]Ch,1,2" gives style "Grid", key "Ch" and parameters "1,2"; "Ch" gives key
    // "Ch" with an empty style and empty parameters.
    const size_t comma = reference.find(',');
    std::string head = reference.substr(0, comma);
    if (comma != std::string::npos) r.parameters = reference.substr(comma + 1);
    const size_t open = head.find('[');
    const size_t close = head.find(']');
    // The brackets are looked for only before the first comma. When one is missing or "]" comes
    // first, the whole head becomes the key and the style stays empty.
    if (open != std::string::npos && close != std::string::npos && close > open) {
        r.style = head.substr(open + 1, close - open - 1);
        r.key = head.substr(close + 1);
    } else {
        r.key = head;
    }
    return r;
}

// Copies the grid's column widths and row heights as they stand, and these depend on the font the
// page was built with, so it is called again after every rebuild. It also marks each column that
// has kFmtJoinLeft in any fixed row.
GridMetrics MetricsOf(SheetPage& page) {
    GridMetrics m;
    const cuiGrid& g = *page.Grid();
    for (int c = 0; c < g.ColumnCount(); ++c) m.columnWidths.push_back(g.ColumnWidth(c));
    for (int r = 0; r < g.RowCount(); ++r) m.rowHeights.push_back(g.RowHeight(r));
    m.fixedColumns = g.FixedColumns();
    m.fixedRows = g.FixedRows();
    m.joinedInFixedRows.assign(m.columnWidths.size(), false);
    for (int c = 0; c < g.ColumnCount(); ++c)
        for (int r = 0; r < m.fixedRows; ++r)
            if (page.CellAt(c, r).format & kFmtJoinLeft) m.joinedInFixedRows[static_cast<size_t>(c)] = true;
    return m;
}

bool CanPrint(const SheetPage* page) {
    // A page counts only if it exists, has a grid, its layout reports printable, and the grid has
    // at least one column and one row.
    return page != nullptr && page->Grid() != nullptr && const_cast<SheetPage*>(page)->Layout().IsPrintable() &&
           page->Grid()->ColumnCount() > 0 && page->Grid()->RowCount() > 0;
}

std::string Title(SheetPage& page) { return page.Layout().PrintTitle(); }

}  // namespace

SheetPrinter::SheetPrinter(QPagedPaintDevice& device, const SheetPrintSource& source, const PrintSettings& settings)
    : device_(device), source_(source), settings_(settings) {}

SheetPrinter::~SheetPrinter() { End(); }

bool SheetPrinter::Begin() {
    if (begun_) return true;
    // The whole sheet of paper is the canvas: the overlay's margins apply.
    device_.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    // If begin fails, begun_ stays false, so PrintSheet and End do nothing afterwards.
    if (!painter_.begin(&device_)) return false;
    begun_ = true;
    // Clamped to 1 so the point-to-pixel conversions never divide by or scale with zero.
    dpi_ = std::max(1, device_.logicalDpiY());
    printable_ = PrintableRect(settings_, dpi_, device_.width(), device_.height());
    // The first printed page uses the device's current page; newPage_ turns true after each page,
    // so every later page starts a fresh sheet of paper.
    newPage_ = false;
    return true;
}

void SheetPrinter::End() {
    if (!begun_) return;
    painter_.end();
    begun_ = false;
}

std::unique_ptr<SheetPage> SheetPrinter::CreatePage(QWidget* host, const std::string& reference, int fontHeight) {
    const Reference ref = SplitReference(reference);
    // A reference needs a key whose "_Style" entry exists in the text store; otherwise nullptr
    // comes back, and CanPrint treats that as nothing to print.
    if (ref.key.empty() || source_.text == nullptr || !source_.text->HasKey(ref.key + "_Style")) return nullptr;
    SheetEnvironment env;
    env.model = source_.model;
    env.image = source_.image;
    env.fontHeight = fontHeight;
    // The page is built for the printer's resolution, not the screen's, so the grid metrics come
    // out in device pixels.
    env.printerDpi = dpi_;
    auto page = std::make_unique<SheetPage>(host, nullptr, 0, 0, *source_.text, ref.key, source_.images,
                                            SheetKindOfStyle(ref.style), env);
    page->SetReference(reference);
    page->SetOptions(ref.parameters);
    page->SetCellServer(source_.server);
    page->Build();
    return page;
}

void SheetPrinter::DrawFrame(const std::string& title) {
    QFont font = painter_.font();
    // Points become device pixels with integer division. Example: 9 pt at 600 dpi gives 9*600/72 =
    // 75 pixels.
    font.setPixelSize(std::max(1, settings_.frameFontPoints * dpi_ / 72));
    font.setBold(false);
    font.setItalic(false);
    painter_.setFont(font);
    painter_.setPen(Qt::black);
    const QFontMetrics fm(font, &device_);
    // FrameOf splits the printable area by the frame text height into the title line, header bar,
    // maker line, footer bar and the content rectangle between them.
    const FrameGeometry f = FrameOf(printable_, fm.height());
    painter_.drawText(QPoint(printable_.left(), f.titleTop + fm.ascent()), Q(title));
    const QString rev = Q(settings_.titleRev);
    // Right-aligned text subtracts its advance and one pixel from right(), because QRect::right()
    // is the last pixel inside the rectangle.
    painter_.drawText(QPoint(printable_.right() - fm.horizontalAdvance(rev) - 1, f.titleTop + fm.ascent()), rev);
    painter_.fillRect(f.headerBar, Qt::black);
    const QString maker = Q(settings_.maker);
    painter_.drawText(QPoint(printable_.right() - fm.horizontalAdvance(maker) - 1, f.makerTop + fm.ascent()), maker);
    painter_.fillRect(f.footerBar, Qt::black);
}

void SheetPrinter::DrawBlock(SheetPage& page, const QPoint& at, int firstCol, int cols, int firstRow, int rows) {
    // Lays cells out from the given point by summing only the widths and heights of the rows and
    // columns it draws, so skipped ones leave no gap. The fixed rows and columns are drawn on
    // every block.
    const cuiGrid& g = *page.Grid();
    int y = at.y();
    for (int r = 0; r < g.RowCount(); ++r) {
        if (!(r < g.FixedRows() || (r >= firstRow && r < firstRow + rows))) continue;
        int x = at.x();
        for (int c = 0; c < g.ColumnCount(); ++c) {
            if (!(c < g.FixedColumns() || (c >= firstCol && c < firstCol + cols))) continue;
            const QRect cell(x, y, g.ColumnWidth(c), g.RowHeight(r));
            // Each cell is clipped to its own rectangle, and save/restore keeps that clip from
            // carrying over to the next cell.
            painter_.save();
            painter_.setClipRect(cell);
            page.DrawCell(painter_, c, r, cell, true);
            painter_.restore();
            x += g.ColumnWidth(c);
        }
        y += g.RowHeight(r);
    }
}

int SheetPrinter::PrintSheet(const std::string& reference) {
    if (aborted_ || !begun_) return 0;
    lastFirstColumns_.clear();
    QWidget host;  // hidden: the printed page is never shown
    // A negative height means character height in pixels. Example: 10 pt at 600 dpi gives -83.
    int fontHeight = -std::max(1, settings_.fontPoints * dpi_ / 72);
    std::unique_ptr<SheetPage> page = CreatePage(&host, reference, fontHeight);
    if (!CanPrint(page.get())) return 0;

    QFont frameFont = painter_.font();
    frameFont.setPixelSize(std::max(1, settings_.frameFontPoints * dpi_ / 72));
    // This matches DrawFrame's font set-up, so the content rectangle is exactly the area DrawFrame
    // leaves free.
    const QRect content = FrameOf(printable_, QFontMetrics(frameFont, &device_).height()).content;
    // Pagination uses the metrics at the starting font; later reductions shrink the blocks but
    // keep the same groups.
    const GridMetrics first = MetricsOf(*page);
    const PageGroups groups = Paginate(first, content.width(), content.height());

    int printed = 0;
    // The row and column cursors start after the fixed ones, because DrawBlock repeats those on
    // every page.
    int row = first.fixedRows;
    for (int rowGroup : groups.rows) {
        int col = first.fixedColumns;
        for (int colGroup : groups.columns) {
            if (aborted_) return printed;
            // Passes 1 to 3 measure the block and, when it does not fit, scale the font by the
            // smaller of the height and width ratios and rebuild. Pass 4 only makes sure a page
            // exists, so there are at most three reductions. Example: a 1200×900 block in
            // 1000×1000 content gives min(1.11, 0.833), so -83 becomes -69.
            for (int pass = 1; pass <= 4; ++pass) {
                if (!page) page = CreatePage(&host, reference, fontHeight);
                if (!CanPrint(page.get()) || aborted_) break;
                if (pass == 4) break;  // printed with the font reached so far
                const GridMetrics m = MetricsOf(*page);
                QSize extent = BlockSize(m, col, colGroup, row, rowGroup);
                // Keeps a zero-sized block from dividing by zero in the factor below.
                extent = extent.expandedTo(QSize(1, 1));
                if (extent.width() <= content.width() && extent.height() <= content.height()) break;
                const double factor = std::min(static_cast<double>(content.height()) / extent.height(),
                                               static_cast<double>(content.width()) / extent.width());
                // fontHeight carries over to the following blocks of the same sheet, so it only
                // ever shrinks within one sheet.
                fontHeight = -std::max(1, static_cast<int>(std::abs(fontHeight) * factor));
                page.reset();
            }
            // If a rebuilt page cannot print, or a stop came in, the sheet ends with the pages
            // printed so far.
            if (!CanPrint(page.get()) || aborted_) return printed;
            lastFontHeight_ = fontHeight;
            if (newPage_) device_.newPage();
            DrawFrame(Title(*page));
            DrawBlock(*page, content.topLeft(), col, colGroup, row, rowGroup);
            lastFirstColumns_.push_back(col);
            newPage_ = true;
            ++printed;
            ++pages_;
            col += colGroup;
        }
        row += rowGroup;
    }
    return printed;
}

std::vector<std::string> PrintableSheetReferences(TextStore& text, ModelType model, const EepromImage& image,
                                                  bool makerMode) {
    std::vector<std::string> out;
    // Without both outline keys the list is empty.
    if (!text.HasKey("GI_Tree_Main_BasicCell") || !text.HasKey("GI_Tree_Main_Body")) return out;
    const Outline tree(text, "GI_Tree_Main");
    // Hides maker-only nodes outside maker mode and nodes whose family flags do not match the
    // model. The walk below also skips a hidden node's children.
    auto hidden = [&](const CellSpec& cell) {
        const uint8_t f = cell.options;
        if ((f & kOptFlag0) && !makerMode) return true;
        if ((f & kOptFlag1) && !IsLmrModel(model)) return true;
        if ((f & kOptFlag2) && IsLmrModel(model)) return true;
        if ((f & kOptFlag3) && !IsNurvModel(model)) return true;
        return false;
    };
    std::vector<std::string> branches;
    for (const std::string& line : MemoryBranchDefinitionLines(text, image, model)) {
        CellSpec spec;
        // Only the text after the first '+' is parsed, or the whole line when there is none; the
        // parsed parameter becomes the bank's sheet reference.
        const size_t plus = line.find('+');
        ParseCell(spec, std::string_view(line).substr(plus == std::string::npos ? 0 : plus + 1), nullptr, nullptr,
                  false);
        branches.push_back(spec.parameter);
    }
    auto walk = [&](auto& self, const std::vector<OutlineItem>& items) -> void {
        for (const OutlineItem& item : items) {
            if (!item.cell || hidden(*item.cell)) continue;
            out.push_back(item.cell->parameter);
            // The memory-channel top node is followed by the bank references instead of its
            // outline children.
            if (item.cell->parameter == "GI_Sheet_Mch_Top") {
                out.insert(out.end(), branches.begin(), branches.end());
                continue;
            }
            self(self, item.children);
        }
    };
    walk(walk, tree.Items());
    return out;
}

int PrintSheetsToPdf(const std::string& path, const SheetPrintSource& source,
                     const std::vector<std::string>& references) {
    // Output is A4 at 600 dpi. The result is -1 only when Begin fails; otherwise it is the count
    // of pages actually drawn, and sheets that could not be printed add nothing.
    QPdfWriter pdf(QString::fromStdString(path));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setResolution(600);
    pdf.setCreator(QStringLiteral("KT-R3300"));
    SheetPrinter printer(pdf, source, ReadPrintSettings(*source.text));
    if (!printer.Begin()) return -1;
    for (const std::string& ref : references) printer.PrintSheet(ref);
    printer.End();
    return printer.PageCount();
}
