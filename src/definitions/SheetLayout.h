#pragma once
// The grid model of a settings sheet, read from the "_Style", "_BasicCell"
// and "_Cells" sections of a text store: counts, fixed rows and columns,
// the cells with their slot bits, the row map and the automatic column
// widths and row heights. No widgets: the sheet page draws from this.
#include "definitions/CellSpec.h"
#include "definitions/TextMeasurer.h"
#include "radio/MemoryMap.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class EepromImage;
class TextStore;

enum class SheetKind {
    Plain,
    MemoryChannel,         // "Bank" option, bare "LoopFrom", counter 0
    ProductMemoryChannel,  // as MemoryChannel, MSK columns hidden without Nurv
    ModelFiltered,         // "Only_Pmr", "Only_Lmr", "Only_Nurv", "Only_SACC"
};
// "St_ChBank" and "St_Common" select their kinds; anything else is plain.
SheetKind SheetKindOfStyle(std::string_view style);

struct SheetEnvironment {
    ModelType model = ModelType::Lmr128;
    const EepromImage* image = nullptr;      // image-dependent filters; none = options clear
    const TextMeasurer* measurer = nullptr;  // none = a fixed-width measurer
    int fontPercent = 100;                   // the View menu's font percentage
    int fontHeight = 0;                      // explicit font height, 0 = use fontPercent
    int printerDpi = 0;                      // vertical resolution when printing, 0 on screen
};

enum : uint8_t { kSlotMultiSelect = 0x01, kSlotMarked = 0x02, kSlotRowMarked = 0x04 };
enum class MultiSelectMode { None = 0, Cell = 1, Line = 2 };

struct RowMapEntry {
    int line;            // line of the cells section the row was built from
    bool selectAllowed;  // "SelectON"/"SelectOFF" state in force
};

class SheetLayout {
public:
    // Far above any real sheet (a 256-channel list plus its headings).
    static constexpr int kMaxRows = 65536;
    // Columns x rows: a damaged overlay that loops over a row of thousands of
    // "|" would otherwise ask for gigabytes of cells.
    static constexpr long long kMaxCells = 262144;
    // Largest measured column width or row height in pixels.
    static constexpr int kMaxCellExtent = 32767;

    SheetLayout(TextStore& store, std::string sheetKey, const SheetEnvironment& env);
    virtual ~SheetLayout();
    SheetLayout(const SheetLayout&) = delete;
    SheetLayout& operator=(const SheetLayout&) = delete;

    virtual void SetOptions(std::string_view text) { options_ = text; }
    // Reads the style, the basic cell and the cells. Broken definitions stop
    // the program ("Illegal Cell assign", name errors, missing sections).
    void Load();

    const std::string& SheetKey() const { return key_; }
    int ColumnCount() const { return cols_; }
    int RowCount() const { return rows_; }
    int FixedColumns() const;   // style value limited to columns - 1
    int FixedRows() const;

    const CellSpec& BasicCell() const { return basic_; }
    // Outside the grid or before Load: fatal "Illegal Cell selection".
    const CellSpec& CellAt(int column, int row) const;
    CellSpec& CellAt(int column, int row);
    uint8_t SlotBits(int column, int row) const;
    void SetSlotBits(int column, int row, uint8_t bits);
    // Number of cells row r was given (the rest of the row has empty slots).
    int CellsInRow(int row) const { return cellsInRow_.at(static_cast<size_t>(row)); }
    const std::vector<RowMapEntry>& RowMap() const { return rowMap_; }
    int ColumnWidth(int column) const { return colWidths_.at(static_cast<size_t>(column)); }
    int RowHeight(int row) const { return rowHeights_.at(static_cast<size_t>(row)); }
    // Smallest column and row holding a selectable cell; the counts when none.
    int FirstSelectableColumn() const { return firstSelCol_; }
    int FirstSelectableRow() const { return firstSelRow_; }
    // First selectable cell (rows top-down, columns left-right) bound to the
    // label and index: the start target of a sheet. False when none.
    bool FindSelectable(int label, int index, int& column, int& row) const;
    bool AnySelectable() const { return firstSelCol_ < cols_ && firstSelRow_ < rows_; }

    // Style values.
    const std::optional<std::string>& Title() const { return title_; }
    uint32_t TitleColour() const { return titleColour_; }
    const std::optional<FontDesc>& TitleFont() const { return titleFont_; }
    int StyleFixedColumns() const { return styleFixedCols_; }
    int StyleFixedRows() const { return styleFixedRows_; }
    int PrintFontRatio() const { return printFontRatio_; }
    MultiSelectMode MultiSelect() const { return multiSelect_; }
    virtual bool IsPrintable() const { return printable_; }
    // The title of a printed page: the title text ("" when none).
    virtual std::string PrintTitle() const { return title_ ? *title_ : std::string(); }
    int PrintScale() const { return printScale_; }
    const std::string& Options() const { return options_; }
    const CellCounters& Counters() const { return counters_; }

protected:
    virtual void ApplyStyleProperty(std::string_view text);
    virtual void ApplyRowCommand(std::string_view text);
    virtual void LoadCells();
    virtual void LoadBasicCell();
    virtual void LayoutRows(const std::string& cellsKey);
    virtual void FillCells(const std::string& cellsKey);
    virtual void BeforeRow(int row) {}
    virtual void BeforeCell(int column, int row) {}
    virtual void AfterFill() {}

    // Layout state while the rows are read.
    struct LayoutState {
        int line = 0;
        int loopStart = -1;
        int loopEnd = -1;
        int loopCount = -1;
        int bodyRows = 0;
        bool selectAllowed = true;
        int skip = 0;
    };
    LayoutState state_;
    const SheetEnvironment env_;
    CellCounters counters_{};
    std::vector<int> colWidths_;
    std::vector<int> rowHeights_;
    int firstSelCol_ = 0;
    int firstSelRow_ = 0;
    void RecomputeFirstSelectable();

private:
    struct Slot {
        CellSpec spec;
        uint8_t bits = kSlotMultiSelect;
    };
    const Slot& SlotAt(int column, int row) const;
    void Measure(const CellSpec& cell, int column, int row);

    TextStore& store_;
    const std::string key_;
    std::string options_;
    FixedWidthMeasurer fallbackMeasurer_;
    const TextMeasurer* measurer_;
    int printScale_ = 1;

    std::optional<std::string> title_;
    uint32_t titleColour_ = kClGrayText;
    std::optional<FontDesc> titleFont_;
    int styleFixedCols_ = 0;
    int styleFixedRows_ = 0;
    int printFontRatio_ = 100;
    MultiSelectMode multiSelect_ = MultiSelectMode::None;
    bool printable_ = true;

    CellSpec basic_;
    int cols_ = 0;
    int rows_ = 0;
    std::vector<Slot> slots_;
    std::vector<RowMapEntry> rowMap_;
    std::vector<int> cellsInRow_;
};

// Memory channel sheet: "Bank COUNT,BANK,FIRST" option, a bare "LoopFrom"
// repeats the body once per channel of a bank, and counter 0 starts at the
// first channel number on the first loop row.
class MemoryChannelLayout : public SheetLayout {
public:
    using SheetLayout::SheetLayout;
    void SetOptions(std::string_view text) override;
    int BankCount() const { return bankCount_; }
    int BankNumber() const { return bankNumber_; }
    int BankFirst() const { return bankFirst_; }
    int FirstLoopRow() const { return firstLoopRow_; }

    // The bank's SmarTrunk bit in the environment's image (clear without one).
    bool BankSmarTrunk() const;
    // On-screen title after a warning check: false (leave the title alone)
    // without a title or for bank numbers of 16 and above; else the text and
    // the title's text colour (clAqua for a SmarTrunk bank, else clYellow).
    bool BankTitle(std::string& text, uint32_t& textColour) const;
    std::string PrintTitle() const override;

protected:
    void ApplyRowCommand(std::string_view text) override;
    void BeforeRow(int row) override;

private:
    int bankCount_ = 0;
    int bankNumber_ = 0;
    int bankFirst_ = 0;
    int firstLoopRow_ = -1;
};

// The memory channel sheet of this product: the MSK signalling columns are
// hidden on models without Nurv signalling.
class ProductMemoryChannelLayout : public MemoryChannelLayout {
public:
    using MemoryChannelLayout::MemoryChannelLayout;

protected:
    void AfterFill() override;
};

// A sheet whose rows can be dropped per model or option.
class ModelFilteredLayout : public SheetLayout {
public:
    using SheetLayout::SheetLayout;

protected:
    void ApplyRowCommand(std::string_view text) override;
};

std::unique_ptr<SheetLayout> MakeSheetLayout(SheetKind kind, TextStore& store, const std::string& sheetKey,
                                             const SheetEnvironment& env);

// Applies fn to the text of every "(" ... ")" group of a line.
template <typename Fn>
void ForEachGroup(std::string_view line, Fn fn) {
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '(') continue;
        size_t close = line.find(')', i + 1);
        if (close == std::string_view::npos) return;
        fn(line.substr(i + 1, close - i - 1));
        i = close;
    }
}
