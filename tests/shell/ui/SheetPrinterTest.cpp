// Sheets printed to PDF offscreen: pages cut along column groups with the
// fixed column and row on every page, the frame texts, and the page count
// following the sheet's size. The text layer is read with pdftotext.
#include "shell/ui/SheetPrinter.h"

#include "definitions/CellContext.h"
#include "shell/ui/PrintTestSupport.h"
#include "support/LineStore.h"
#include "support/TestSupport.h"

#include <QPdfWriter>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Runs pdftotext on a single page in layout mode and collects its standard output through a pipe,
// with errors discarded; a page past the end or a failed start gives an empty string.
std::string PageText(const std::string& pdf, int page) {
    const std::string cmd = "pdftotext -layout -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
                            pdf + "' - 2>/dev/null";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    // Searching again from one past each hit also counts overlapping occurrences.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Each call builds its own store and cell server, so every PDF is printed from a fresh overlay
// with the given column count.
int PrintWide(const std::string& path, int columns, std::vector<std::string> sheets) {
    LineStore store(PrintOverlay(columns), true);
    NoCells server;
    SheetPrintSource source;
    source.text = &store.Store();
    source.server = &server;
    return PrintSheetsToPdf(path, source, sheets);
}

TEST(SheetPrinter, AWideSheetRepeatsItsFixedColumnAndRowOnEveryPage) {
    // Stops at once if pdftotext cannot run, since every text check below depends on it.
    ASSERT_EQ(std::system("pdftotext -v >/dev/null 2>&1"), 0) << "pdftotext (poppler-utils) is needed";
    TempDir dir;
    const std::string pdf = dir.File("wide.pdf");
    const int pages = PrintWide(pdf, 12, {"W", "N"});
    ASSERT_GT(pages, 2) << "the wide sheet needs several pages";
    // The page count is exact: the page after it holds no text.
    EXPECT_TRUE(PageText(pdf, pages + 1).empty()) << "no page beyond the count";
    std::string all;
    // The last page belongs to the narrow sheet, so only the wide sheet's pages are checked here.
    for (int p = 1; p < pages; ++p) {
        const std::string text = PageText(pdf, p);
        EXPECT_NE(text.find("Head"), std::string::npos) << "fixed row on page " << p;
        // Both data rows start with the fixed key, so two hits per page show the fixed column was
        // repeated.
        EXPECT_EQ(Count(text, "RowKey"), 2) << "fixed column on page " << p;
        EXPECT_NE(text.find("Wide sheet"), std::string::npos) << "sheet title in the header, page " << p;
        EXPECT_NE(text.find("Programmer 9.9"), std::string::npos) << p;
        EXPECT_NE(text.find("Maker Company"), std::string::npos) << p;
        all += text;
    }
    for (int c = 1; c <= 12; ++c) {
        char name[16];
        std::snprintf(name, sizeof name, "HCOL%02d", c);
        // Outside the fixed column no column is printed twice or dropped across the page groups.
        EXPECT_EQ(Count(all, name), 1) << name << " is printed once, on one page";
    }
    const std::string last = PageText(pdf, pages);
    EXPECT_NE(last.find("Narrow sheet"), std::string::npos);
    EXPECT_NE(last.find("two"), std::string::npos) << "the narrow sheet is one page";
}

TEST(SheetPrinter, PageCountFollowsTheSheetSize) {
    TempDir dir;
    const int narrow = PrintWide(dir.File("n.pdf"), 12, {"N"});
    const int wide12 = PrintWide(dir.File("w12.pdf"), 12, {"W"});
    const int wide24 = PrintWide(dir.File("w24.pdf"), 24, {"W"});
    const int both = PrintWide(dir.File("b.pdf"), 12, {"W", "N", "W"});
    EXPECT_EQ(narrow, 1);
    EXPECT_GT(wide12, 1);
    // Doubling identical columns doubles the column groups and so the pages.
    EXPECT_EQ(wide24, 2 * wide12) << "twice the columns of the same width, twice the pages";
    // Sheets print one after another: two wide sheets and one single-page narrow sheet.
    EXPECT_EQ(both, 2 * wide12 + 1);
    EXPECT_EQ(PrintWide(dir.File("none.pdf"), 12, {"NoSuchSheet"}), 0) << "an unknown sheet prints nothing";
    EXPECT_EQ(PrintWide(dir.Path() + "/missing/x.pdf", 12, {"N"}), -1) << "a file that cannot be written";
}

TEST(SheetPrinter, AColumnWiderThanThePageIsPrintedWithAReducedFont) {
    std::vector<std::string> lines = PrintOverlay(1);
    // A single non-fixed column of 300 characters, which is wider than a page.
    const std::vector<std::string> huge = {"#H_Style", "(TitleString=Huge)(FixedCols=1)", "#H_BasicCell", "{($Basic)}",
                                           "#H_Cells", "{WH}Key|{WH}" + std::string(300, 'w') + "END", "#"};
    // Inserted ahead of the rest, so the huge sheet's sections come before the closing parts of
    // the overlay.
    lines.insert(lines.begin(), huge.begin(), huge.end());
    LineStore store(lines, true);
    NoCells server;
    SheetPrintSource source;
    source.text = &store.Store();
    source.server = &server;
    TempDir dir;
    QPdfWriter pdf(QString::fromStdString(dir.File("huge.pdf")));
    pdf.setResolution(300);
    SheetPrinter printer(pdf, source, ReadPrintSettings(store.Store()));
    // Begin has to succeed before any PrintSheet call, and End closes the document.
    ASSERT_TRUE(printer.Begin());
    EXPECT_EQ(printer.PrintSheet("H"), 1) << "a group of one column, one page";
    // Integer division gives 3000 / 72 = 41.
    const int start = 10 * 300 / 72;  // 10 points at 300 dpi
    // The font height is negative, as the check after the narrow sheet shows, so magnitudes are
    // compared.
    EXPECT_LT(std::abs(printer.LastFontHeight()), start) << "the font was reduced";
    EXPECT_GT(std::abs(printer.LastFontHeight()), 0);
    EXPECT_EQ(printer.PrintSheet("N"), 1);
    EXPECT_EQ(printer.LastFontHeight(), -start) << "the next sheet starts at the overlay's size again";
    printer.End();
}

}  // namespace
