#pragma once
// Prints settings sheets as the grids show them onto a paged device (a
// QPrinter or a PDF writer): a fresh sheet page per sheet, built for the
// device's resolution, cut into pages along column and row groups with the
// fixed rows and columns repeated, the font reduced (at most three times)
// when a block does not fit, and every page framed by a header (sheet title,
// program title) and a footer (maker text) with ruled lines.
#include "radio/MemoryMap.h"
#include "shell/PrintLayout.h"

#include <QPainter>

#include <memory>
#include <string>
#include <vector>

class CellServer;
class EepromImage;
class ImageList;
class QPagedPaintDevice;
class QWidget;
class SheetPage;
class TextStore;

// What a printed sheet page is made from.
struct SheetPrintSource {
    TextStore* text = nullptr;
    CellServer* server = nullptr;
    ModelType model = ModelType::Lmr128;
    const EepromImage* image = nullptr;
    const ImageList* images = nullptr;  // the tree icons for drawn marks; may be null
};

class SheetPrinter {
public:
    SheetPrinter(QPagedPaintDevice& device, const SheetPrintSource& source, const PrintSettings& settings);
    ~SheetPrinter();

    // Starts the document; false when the device cannot be painted on.
    bool Begin();
    // Prints one sheet (a tree node's sheet reference); returns its pages.
    // Returns at once after Abort.
    int PrintSheet(const std::string& reference);
    // Ends the document (also after an abort).
    void End();

    void Abort() { aborted_ = true; }
    bool Aborted() const { return aborted_; }
    int PageCount() const { return pages_; }
    const QRect& Printable() const { return printable_; }
    // The first column of every page of the sheet printed last, and the
    // cell font height (pixels, negative: character height) it ended with.
    const std::vector<int>& LastFirstColumns() const { return lastFirstColumns_; }
    int LastFontHeight() const { return lastFontHeight_; }

private:
    std::unique_ptr<SheetPage> CreatePage(QWidget* host, const std::string& reference, int fontHeight);
    void DrawFrame(const std::string& title);
    void DrawBlock(SheetPage& page, const QPoint& at, int firstCol, int cols, int firstRow, int rows);

    QPagedPaintDevice& device_;
    SheetPrintSource source_;
    PrintSettings settings_;
    QPainter painter_;
    QRect printable_;
    int dpi_ = 96;
    int pages_ = 0;
    bool newPage_ = false;
    bool aborted_ = false;
    bool begun_ = false;
    std::vector<int> lastFirstColumns_;
    int lastFontHeight_ = 0;
};

// Tree-order sheet references of the tree outline GI_Tree_Main as the model
// shows it (maker-only and other-family nodes left out, bank nodes added
// under the memory-channel node).
std::vector<std::string> PrintableSheetReferences(TextStore& text, ModelType model, const EepromImage& image,
                                                  bool makerMode = false);

// Prints the sheets into a PDF file through the same code; the number of
// pages, or -1 when the file cannot be written.
int PrintSheetsToPdf(const std::string& path, const SheetPrintSource& source,
                     const std::vector<std::string>& references);
