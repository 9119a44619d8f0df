/*
 * Builds the grid model of a sheet. Style groups set the title, the fixed counts and the selection
 * mode. The cells section is scanned into a row map that expands loops and drops filtered lines,
 * then each mapped line is parsed into cells while automatic widths and heights grow. Subclasses
 * hook in through row commands, a call before each row and one after the fill. SetOptions comes
 * before Load because bank options feed the row commands.
 */
#include "definitions/SheetLayout.h"

#include "base/TextStore.h"
#include "base/TextUtil.h"
#include "radio/EepromImage.h"
#include "base/FatalStop.h"

#include <algorithm>
#include <cstdio>

using namespace deftext;

SheetKind SheetKindOfStyle(std::string_view style) {
    if (style == "St_ChBank") return SheetKind::ProductMemoryChannel;
    if (style == "St_Common") return SheetKind::ModelFiltered;
    return SheetKind::Plain;
}

SheetLayout::SheetLayout(TextStore& store, std::string sheetKey, const SheetEnvironment& env)
    : env_(env), store_(store), key_(std::move(sheetKey)) {
    measurer_ = env.measurer ? env.measurer : &fallbackMeasurer_;
    // Pixel sizes scale with the printer: 600 dpi gives 5, and anything under 240 dpi gives 1.
    if (env.printerDpi > 0) printScale_ = std::max(1, env.printerDpi / 120);
}

SheetLayout::~SheetLayout() = default;

// Keeps at least one column unfixed: a style value of 5 on a 3-column sheet gives 2, and an empty
// grid gives 0 rather than -1.
int SheetLayout::FixedColumns() const { return std::max(0, std::min(styleFixedCols_, cols_ - 1)); }
int SheetLayout::FixedRows() const { return std::max(0, std::min(styleFixedRows_, rows_ - 1)); }

void SheetLayout::Load() {
    const std::string style = store_.GetText(key_ + "_Style");
    ForEachGroup(style, [this](std::string_view p) { ApplyStyleProperty(p); });
    LoadCells();
}

// Properties are matched by prefix and take the text after "=", and unknown ones are ignored. An
// empty title leaves the previous one, and an unknown colour name leaves the colour. A MultiSelect
// value other than Cell or Line gives None.
void SheetLayout::ApplyStyleProperty(std::string_view p) {
    const std::string_view value = AfterEquals(p);
    if (StartsWith(p, "TitleString")) {
        if (!value.empty()) title_ = std::string(value);
    } else if (StartsWith(p, "TitleColor")) {
        uint32_t c;
        if (ColourByName(value, c)) titleColour_ = c;
    } else if (StartsWith(p, "TitleFont")) {
        titleFont_ = FontDesc{};
        ApplyFontSpec(*titleFont_, value);
    } else if (StartsWith(p, "FixedCols")) {
        styleFixedCols_ = static_cast<int>(ParseDecimal(value));
    } else if (StartsWith(p, "FixedRows")) {
        styleFixedRows_ = static_cast<int>(ParseDecimal(value));
    } else if (p == "NoPrint") {
        printable_ = false;
    } else if (StartsWith(p, "PrintFontRatio")) {
        printFontRatio_ = static_cast<int>(ParseDecimal(value));
    } else if (StartsWith(p, "MultiSelect")) {
        multiSelect_ = value == "Cell" ? MultiSelectMode::Cell
                       : value == "Line" ? MultiSelectMode::Line
                                         : MultiSelectMode::None;
    }
}

// The basic cell is read first because FillCells parses against it, and LayoutRows fixes the
// counts that size the slots. Every slot starts empty with the multi-select bit set, and the
// first-selectable pair starts at the counts, meaning none.
void SheetLayout::LoadCells() {
    const std::string cellsKey = key_ + "_Cells";
    LoadBasicCell();
    LayoutRows(cellsKey);
    slots_.clear();
    slots_.resize(static_cast<size_t>(cols_) * static_cast<size_t>(rows_));
    const int unit = env_.printerDpi > 0 ? printScale_ : 1;
    colWidths_.assign(static_cast<size_t>(cols_), unit);
    rowHeights_.assign(static_cast<size_t>(rows_), unit);
    cellsInRow_.assign(static_cast<size_t>(rows_), 0);
    firstSelCol_ = cols_;
    firstSelRow_ = rows_;
    FillCells(cellsKey);
    AfterFill();
}

void SheetLayout::LoadBasicCell() {
    std::string line = store_.GetText(key_ + "_BasicCell");
    char buf[64];
    // The view's font is appended after the section's own text as a font group. An explicit height
    // of 12 gives "{(Font=,,,12,,,)}"; otherwise a percentage of 120 gives "{(Font=,,,%120,,,)}".
    // A printing ratio other than 100 adds a second percentage group.
    if (env_.fontHeight != 0) std::snprintf(buf, sizeof buf, "{(Font=,,,%d,,,)}", env_.fontHeight);
    else std::snprintf(buf, sizeof buf, "{(Font=,,,%%%d,,,)}", env_.fontPercent);
    line += buf;
    if (env_.printerDpi > 0 && printFontRatio_ != 100) {
        std::snprintf(buf, sizeof buf, "{(Font=,,,%%%d,,,)}", printFontRatio_);
        line += buf;
    }
    ParseCell(basic_, line, nullptr, nullptr, false);
}

void SheetLayout::ApplyRowCommand(std::string_view text) {
    if (StartsWith(text, "LoopFrom")) {
        // Only "LoopFrom N", with a blank and at least one more character, takes effect. The loop
        // starts at this command line, and N below 1 counts as 1.
        if (text.size() > 9 && text[8] == ' ') {
            state_.loopStart = state_.line;
            state_.loopCount = std::max(1, static_cast<int>(ParseDecimal(text.substr(9))));
        }
    } else if (StartsWith(text, "LoopTo")) {
        state_.loopEnd = state_.line;
    } else if (StartsWith(text, "SelectON")) {
        state_.selectAllowed = true;
    } else if (StartsWith(text, "SelectOFF")) {
        state_.selectAllowed = false;
    }
}

void SheetLayout::LayoutRows(const std::string& cellsKey) {
    state_ = LayoutState{};
    rowMap_.clear();
    int maxCells = 0;
    for (int n = 0;; ++n) {
        const std::string line = store_.GetLine(cellsKey, n);
        if (!line.empty() && line[0] == '#') break;
        state_.line = n;
        if (state_.skip > 0) {
            --state_.skip;
            continue;
        }
        if (!line.empty() && line[0] == ':') {
            ForEachGroup(std::string_view(line).substr(1), [this](std::string_view c) { ApplyRowCommand(c); });
            if (state_.loopStart >= 0 && state_.loopEnd >= 0 && state_.loopCount > 0) {
                // A count no sheet can hold (a damaged or mistyped overlay) would
                // exhaust memory: it is a broken definition like any other.
                const long long added = static_cast<long long>(state_.loopCount - 1) * state_.bodyRows;
                if (static_cast<long long>(rowMap_.size()) + added > kMaxRows) FatalStop("Illegal Cell assign");
                for (int k = 1; k < state_.loopCount; ++k) {
                    for (int i = 0; i < state_.bodyRows; ++i) {
                        // Repeats point at the lines right after the LoopFrom line and take the
                        // select state in force at the closing command, not the state each body
                        // row had.
                        rowMap_.push_back({state_.loopStart + 1 + i, state_.selectAllowed});
                    }
                }
                state_.loopStart = state_.loopEnd = state_.loopCount = -1;
                state_.bodyRows = 0;
            }
            continue;
        }
        maxCells = std::max(maxCells, CountCells(line));
        rowMap_.push_back({n, state_.selectAllowed});
        // Only cell lines between LoopFrom and LoopTo count as body; any other row resets the
        // count.
        if (state_.loopStart >= 0 && state_.loopEnd < 0) ++state_.bodyRows;
        else state_.bodyRows = 0;
    }
    if (rowMap_.empty() || maxCells == 0) FatalStop("Illegal Cell assign");
    if (static_cast<long long>(maxCells) * static_cast<long long>(rowMap_.size()) > kMaxCells)
        FatalStop("Illegal Cell assign");
    cols_ = maxCells;
    rows_ = static_cast<int>(rowMap_.size());
}

// Only cells marked for automatic width or height are measured, using the cell's font, else the
// basic cell's, else a default one.
void SheetLayout::Measure(const CellSpec& cell, int column, int row) {
    if (!(cell.format & (kFmtAutoWidth | kFmtAutoHeight))) return;
    const FontDesc* f = cell.EffectiveFont();
    if (!f) f = basic_.EffectiveFont();
    const FontDesc font = f ? *f : FontDesc{};
    const std::string_view text = cell.Text();
    // Sums in 64 bits and a cap: a damaged font height or a line of thousands
    // of characters must not overflow the sizes.
    long long lineWidth = 0, lineHeights = 0;
    for (size_t start = 0;;) {
        size_t lf = text.find('\n', start);
        std::string_view line = text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
        lineWidth = std::max<long long>(lineWidth, measurer_->LineWidth(font, line));
        lineHeights += measurer_->LineHeight(font);
        if (lf == std::string_view::npos) break;
        start = lf + 1;
    }
    // Width is the widest line plus 8 units and height the sum of line heights plus 2. Lines of 40
    // and 55 pixels, each 13 high, at scale 1 give 63 by 28; sizes only ever grow.
    const int width = static_cast<int>(std::min<long long>(lineWidth + 8LL * printScale_, kMaxCellExtent));
    const int height = static_cast<int>(std::min<long long>(lineHeights + 2LL * printScale_, kMaxCellExtent));
    if (cell.format & kFmtAutoWidth) {
        int& w = colWidths_[static_cast<size_t>(column)];
        w = std::max(w, width);
    }
    if (cell.format & kFmtAutoHeight) {
        int& h = rowHeights_[static_cast<size_t>(row)];
        h = std::max(h, height);
    }
}

void SheetLayout::FillCells(const std::string& cellsKey) {
    for (int r = 0; r < rows_; ++r) {
        BeforeRow(r);
        const size_t ri = static_cast<size_t>(r);
        // Consecutive rows from one line come only from a one-line loop body. Such a row copies
        // the row above without re-parsing, so counters do not advance and nothing is measured.
        // Each copy steps the index with WrapIncrement and copies the row height.
        if (r > 0 && rowMap_[ri].line == rowMap_[ri - 1].line) {
            // A repeated one-line loop body: the row above with index + 1.
            const int n = cellsInRow_[ri - 1];
            for (int c = 0; c < n; ++c) {
                BeforeCell(c, r);
                Slot& s = slots_[ri * static_cast<size_t>(cols_) + static_cast<size_t>(c)];
                s.spec = SlotAt(c, r - 1).spec;
                s.spec.index = WrapIncrement(s.spec.index);
            }
            cellsInRow_[ri] = n;
            rowHeights_[ri] = rowHeights_[ri - 1];
        } else {
            const std::string line = store_.GetLine(cellsKey, rowMap_[ri].line);
            std::string_view rest = line;
            int c = 0;
            // ParseCell returns the unread rest of the line. A row gets at least one cell even
            // when its line is empty, and parsing stops when the text ends or every column is
            // filled.
            do {
                BeforeCell(c, r);
                CellSpec& spec = slots_[ri * static_cast<size_t>(cols_) + static_cast<size_t>(c)].spec;
                rest = ParseCell(spec, rest, &basic_, &counters_, false);
                Measure(spec, c, r);
                ++c;
            } while (!rest.empty() && c < cols_);
            cellsInRow_[ri] = c;
        }
        for (int c = 0; c < cellsInRow_[ri]; ++c) {
            Slot& s = slots_[ri * static_cast<size_t>(cols_) + static_cast<size_t>(c)];
            // The first selectable column and row are minimised separately, here and in
            // RecomputeFirstSelectable, so together they need not name one cell.
            if (s.spec.Selectable()) {
                firstSelCol_ = std::min(firstSelCol_, c);
                firstSelRow_ = std::min(firstSelRow_, r);
            }
            // The multi-select bit is set only when the style allows multi-selection and the row
            // was laid out under SelectON; otherwise it is cleared.
            const bool allowed = multiSelect_ != MultiSelectMode::None && rowMap_[ri].selectAllowed;
            s.bits = static_cast<uint8_t>(allowed ? (s.bits | kSlotMultiSelect) : (s.bits & ~kSlotMultiSelect));
        }
    }
}

void SheetLayout::RecomputeFirstSelectable() {
    firstSelCol_ = cols_;
    firstSelRow_ = rows_;
    for (int r = 0; r < rows_; ++r) {
        for (int c = 0; c < cols_; ++c) {
            if (SlotAt(c, r).spec.Selectable()) {
                firstSelCol_ = std::min(firstSelCol_, c);
                firstSelRow_ = std::min(firstSelRow_, r);
            }
        }
    }
}

const SheetLayout::Slot& SheetLayout::SlotAt(int column, int row) const {
    if (slots_.empty() || column < 0 || row < 0 || column >= cols_ || row >= rows_) {
        FatalStop("Illegal Cell selection");
    }
    return slots_[static_cast<size_t>(row) * static_cast<size_t>(cols_) + static_cast<size_t>(column)];
}

const CellSpec& SheetLayout::CellAt(int column, int row) const { return SlotAt(column, row).spec; }
CellSpec& SheetLayout::CellAt(int column, int row) { return const_cast<Slot&>(SlotAt(column, row)).spec; }
uint8_t SheetLayout::SlotBits(int column, int row) const { return SlotAt(column, row).bits; }
void SheetLayout::SetSlotBits(int column, int row, uint8_t bits) { const_cast<Slot&>(SlotAt(column, row)).bits = bits; }

bool SheetLayout::FindSelectable(int label, int index, int& column, int& row) const {
    for (int r = 0; r < rows_; ++r) {
        for (int c = 0; c < cols_; ++c) {
            const CellSpec& s = SlotAt(c, r).spec;
            if (s.Selectable() && s.label == label && s.index == index) {
                column = c;
                row = r;
                return true;
            }
        }
    }
    return false;
}

// ---- memory channel sheet ----

void MemoryChannelLayout::SetOptions(std::string_view text) {
    // The base keeps the whole text, and only a leading "Bank " option then sets the bank values.
    // "Bank 16,3,49" gives count 16, bank 3 and first channel 49; a missing field gives 0.
    SheetLayout::SetOptions(text);
    const std::string_view t = SkipBlanks(text);
    const size_t blank = t.find(' ');
    if (t.substr(0, blank) != "Bank" || blank == std::string_view::npos) return;
    const std::string_view rest = t.substr(blank + 1);
    int* values[3] = {&bankCount_, &bankNumber_, &bankFirst_};
    for (int i = 0; i < 3; ++i) {
        auto part = Field(rest, ',', i);
        *values[i] = part ? static_cast<int>(ParseDecimal(Trim(*part))) : 0;
    }
}

void MemoryChannelLayout::ApplyRowCommand(std::string_view text) {
    // Only a bare LoopFrom takes the bank's channel count. The row map's size at the first one is
    // the index of the first loop row, which BeforeRow uses. Every other command, "LoopFrom N"
    // included, goes to the base.
    if (Trim(text) == "LoopFrom") {
        state_.loopStart = state_.line;
        state_.loopCount = bankCount_;
        if (firstLoopRow_ < 0) firstLoopRow_ = static_cast<int>(RowMap().size());
        return;
    }
    SheetLayout::ApplyRowCommand(text);
}

bool MemoryChannelLayout::BankSmarTrunk() const {
    if (!env_.image || bankNumber_ < 0 || bankNumber_ >= 16) return false;
    // Banks 0-15 take one bit each, high bit first: bank 0 is 0x80 of byte 0x336, and bank 9 is
    // 0x40 of byte 0x337. An invalid address gives false.
    const int address = 0x336 + bankNumber_ / 8;
    if (!env_.image->IsValidAddress(address)) return false;
    return env_.image->GetByte(address) & (0x80 >> (bankNumber_ % 8));
}

namespace {
std::string BankText(const char* format, int bank, bool smarTrunk) {
    // The format receives the head text, the bank number and the SmarTrunk mark, which is empty
    // for other banks; the result is cut at 511 characters.
    const std::string head = AppText().GetText("GI_AppInd_MchSheet_Printer_Head");
    const std::string mark = smarTrunk ? AppText().GetText("GI_AppInd_MchSheet_Printer_SmarTrunk") : std::string();
    char buf[512];
    std::snprintf(buf, sizeof buf, format, head.c_str(), bank, mark.c_str());
    return buf;
}
}  // namespace

bool MemoryChannelLayout::BankTitle(std::string& text, uint32_t& textColour) const {
    if (!Title() || bankNumber_ < 0 || bankNumber_ >= 16) return false;
    const bool smarTrunk = BankSmarTrunk();
    text = BankText(" %s %d %s", bankNumber_, smarTrunk);
    uint32_t colour = 0;
    ColourByName(smarTrunk ? "clAqua" : "clYellow", colour);
    textColour = colour;
    return true;
}

std::string MemoryChannelLayout::PrintTitle() const {
    // Printed pages of a bank sheet use the bank title without the leading blank; other bank
    // numbers fall back to the style title.
    if (bankNumber_ >= 0 && bankNumber_ < 16) return BankText("%s %d %s", bankNumber_, BankSmarTrunk());
    return SheetLayout::PrintTitle();
}

void MemoryChannelLayout::BeforeRow(int row) {
    // Counter 0 restarts at the bank's first channel number just before the first loop row is
    // parsed.
    if (row == firstLoopRow_) counters_[0] = bankFirst_;
}

void ProductMemoryChannelLayout::AfterFill() {
    // This runs only on models without Nurv. The label names are resolved here, and an unknown one
    // stops the program.
    if (IsNurvModel(env_.model)) return;
    static const char* const kMskLabels[] = {"CL_Mch_Msk_Sig", "CL_Mch_Msk_Log", "CL_Mch_Msk_SendStatus",
                                             "CL_Mch_Msk_Rpt", "CL_Mch_Msk_Stn", "CL_Mch_Msk_RxCNo"};
    int ids[6];
    for (int i = 0; i < 6; ++i) ids[i] = LabelId(kMskLabels[i]);
    for (int c = 0; c < ColumnCount(); ++c) {
        bool msk = false;
        for (int r = 0; r < RowCount() && !msk; ++r) {
            msk = std::find(std::begin(ids), std::end(ids), CellAt(c, r).label) != std::end(ids);
        }
        if (!msk) continue;
        // A column with any MSK cell gets width 0. The column to its left also gets 0 when its
        // width is still 1 and its index is at least 1, so column 0 is never hidden as a
        // neighbour.
        colWidths_[static_cast<size_t>(c)] = 0;
        if (c - 1 > 0 && colWidths_[static_cast<size_t>(c - 1)] == 1) colWidths_[static_cast<size_t>(c - 1)] = 0;
    }
    // Every zero-width column loses the selectable option in all its rows.
    for (int c = 0; c < ColumnCount(); ++c) {
        if (colWidths_[static_cast<size_t>(c)] != 0) continue;
        for (int r = 0; r < RowCount(); ++r) CellAt(c, r).options &= static_cast<uint8_t>(~kOptSelectable);
    }
    // Hidden cells can no longer be the first selectable ones.
    RecomputeFirstSelectable();
}

// ---- model-filtered sheet ----

void ModelFilteredLayout::ApplyRowCommand(std::string_view text) {
    struct Filter {
        const char* name;
        bool keep;
    };
    // The SACC filter reads bit 0x08 of image byte 0x10; it is clear when there is no image or the
    // address is not valid.
    const bool sacc = env_.image && env_.image->IsValidAddress(0x10) && (env_.image->GetByte(0x10) & 0x08);
    const Filter filters[] = {{"Only_Pmr", !IsLmrModel(env_.model)},
                              {"Only_Lmr", IsLmrModel(env_.model)},
                              {"Only_Nurv", IsNurvModel(env_.model)},
                              {"Only_SACC", sacc}};
    // A filter command is always consumed. Only "NAME N" with a failing filter sets the number of
    // following lines that LayoutRows drops, with N below 0 taken as 0. For example, "Only_Lmr 3"
    // on a non-LMR model drops the next three lines.
    for (const auto& f : filters) {
        const size_t len = std::char_traits<char>::length(f.name);
        if (!StartsWith(text, f.name)) continue;
        if (text.size() > len + 1 && text[len] == ' ' && !f.keep) {
            state_.skip = std::max(0, static_cast<int>(ParseDecimal(text.substr(len + 1))));
        }
        return;
    }
    SheetLayout::ApplyRowCommand(text);
}

std::unique_ptr<SheetLayout> MakeSheetLayout(SheetKind kind, TextStore& store, const std::string& sheetKey,
                                             const SheetEnvironment& env) {
    switch (kind) {
        case SheetKind::MemoryChannel: return std::make_unique<MemoryChannelLayout>(store, sheetKey, env);
        case SheetKind::ProductMemoryChannel:
            return std::make_unique<ProductMemoryChannelLayout>(store, sheetKey, env);
        case SheetKind::ModelFiltered: return std::make_unique<ModelFilteredLayout>(store, sheetKey, env);
        case SheetKind::Plain: break;
    }
    return std::make_unique<SheetLayout>(store, sheetKey, env);
}
