/*
 * Parses one cell of a sheet definition: the text up to an unescaped "|", whose brace parts are
 * attributes and the rest display text. ParseCell resets the spec from its model, then
 * ApplyAttributes reads format characters and parenthesised properties, and ApplyProperty handles
 * model includes, colour, font, binding, counters, images, menus and flags. Model includes fetch
 * "CellModel_" texts from the application text store and apply them recursively to the same spec,
 * bounded by file-level depth and count. "@chN" references read and change the caller's counters,
 * which are attached only while ParseCell runs.
 */
#include "definitions/CellSpec.h"

#include "base/TextStore.h"
#include "base/TextUtil.h"
#include "base/FatalStop.h"

#include <algorithm>
#include <climits>
#include <cstdio>

using namespace deftext;

namespace {
const std::string kEmpty;

// A model that includes itself would recurse without end, and models that
// each include the next several times would take exponential time.
constexpr int kMaxIncludeDepth = 32;
// Per include written in a cell, nested ones counted; real models nest one
// or two. (A line holds at most some 1300 includes, so a cell stays bounded.)
constexpr int kMaxIncludes = 1024;
// Nesting depth of model includes now being applied; the count below restarts whenever an include
// starts at depth 0.
int g_includeDepth = 0;
int g_includeCount = 0;  // includes made since the outermost one began

// Font values from a damaged definition can be huge: keep them in range (and
// their sign, which tells character from cell heights) instead of wrapping.
int Saturate(long long v) {
    // The range is symmetric, so negating a saturated value, as the font setters do, cannot
    // overflow.
    return static_cast<int>(std::clamp<long long>(v, -INT_MAX, INT_MAX));
}

// a*b/c in 64 bits, rounded to nearest with halves away from zero: 10*3/4 = 7.5 gives 8, -10*3/4
// gives -8.
int MulDiv(int a, int b, int c) {
    long long n = static_cast<long long>(a) * b;
    long long q = (n >= 0 ? n + c / 2 : n - c / 2) / c;
    return Saturate(q);
}

// "@ch" plus exactly one digit; returns the counter number and the length
// of the reference. A malformed reference or no counters: fatal stop.
int CounterRef(const CellSpec& spec, std::string_view text, size_t& length) {
    // Accepts "@ch" plus one digit not followed by another digit: "@ch3" and "@ch3+1" pass,
    // "@ch12" stops the program.
    if (!spec.counters || text.size() < 4 || text.substr(0, 3) != "@ch" || text[3] < '0' || text[3] > '9' ||
        (text.size() > 4 && text[4] >= '0' && text[4] <= '9')) {
        FatalStop("Ch No. Error");
    }
    length = 4;
    return text[3] - '0';
}

// Relative ("%p") or absolute value of a font height or size field; false
// when the field changes nothing.
bool ScaledValue(std::string_view field, int current, int& out) {
    // Only a "%" in the first byte scales; anything else is read as a number.
    if (!field.empty() && field[0] == '%') {
        // A percentage of the current value, truncated toward zero; a zero result becomes 1 so the
        // field still takes effect: current 20 with "%3" gives 1, current -20 with "%150" gives
        // -30.
        long p = ParseDecimal(field.substr(1));
        long long v = static_cast<long long>(current) * p / 100;
        out = v == 0 ? 1 : Saturate(v);
        return true;
    }
    long v = ParseDecimal(field);
    // An absolute 0 means the field leaves the value as it is.
    if (v == 0) return false;
    out = Saturate(v);
    return true;
}

// Reads "[Category.]Label[[index]][:parameter]". Only the first dot is looked at: when a backslash
// precedes it, the whole text up to "[" or ":" is the label and the category is kept. The index is
// a counter reference or a decimal number; an unclosed bracket takes the rest of the text.
void ApplyBinding(CellSpec& spec, std::string_view b) {
    size_t dot = b.find('.');
    if (dot != std::string_view::npos && (dot == 0 || b[dot - 1] != '\\')) {
        spec.category = CategoryId(b.substr(0, dot));
        b.remove_prefix(dot + 1);
    }
    std::string_view name = UpTo(b, "[:");
    spec.label = LabelId(name);
    b.remove_prefix(name.size());
    if (!b.empty() && b[0] == '[') {
        size_t close = b.find(']');
        std::string_view inside = b.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
        if (!inside.empty() && inside[0] == '@') {
            // The reference is the whole bracket content: "[@ch1x]" is no reference.
            size_t len = 0;
            int n = CounterRef(spec, inside, len);
            if (len != inside.size()) FatalStop("Ch No. Error");
            spec.index = (*spec.counters)[static_cast<size_t>(n)];
        } else {
            spec.index = static_cast<int32_t>(ParseDecimal(inside));
        }
        b.remove_prefix(close == std::string_view::npos ? b.size() : close + 1);
    }
    size_t colon = b.find(':');
    if (colon != std::string_view::npos) {
        std::string param;
        // A backslash makes the next character literal and a lone trailing backslash is dropped:
        // "a\:b" gives the parameter "a:b".
        for (size_t i = colon + 1; i < b.size(); ++i) {
            if (b[i] == '\\' && i + 1 < b.size()) ++i;
            else if (b[i] == '\\') continue;
            param.push_back(b[i]);
        }
        spec.parameter = std::move(param);
    }
}

// "@chN++" advances counter N through WrapIncrement and "@chN=value" sets it; any other text after
// the reference changes nothing.
void ApplyCounterOp(CellSpec& spec, std::string_view op) {
    size_t len = 0;
    int n = CounterRef(spec, op, len);
    std::string_view rest = op.substr(len);
    int32_t& counter = (*spec.counters)[static_cast<size_t>(n)];
    if (StartsWith(rest, "++")) {
        counter = WrapIncrement(counter);
    } else if (StartsWith(rest, "=")) {
        counter = static_cast<int32_t>(ParseDecimal(SkipBlanks(rest.substr(1))));
    }
}

void ApplyProperty(CellSpec& spec, std::string_view p) {
    if (StartsWith(p, "$")) {
        // The model's attributes are applied to this same spec on top of what is already set; the
        // Leave object lowers the depth again on every way out of the block.
        const std::string key = "CellModel_" + std::string(p.substr(1));
        if (g_includeDepth >= kMaxIncludeDepth) FatalStopF("Cell model include is recursive.\n'%s'", key.c_str());
        if (g_includeDepth == 0) g_includeCount = 0;
        if (++g_includeCount > kMaxIncludes) FatalStopF("Cell model includes are too many.\n'%s'", key.c_str());
        const std::string modelText = AppText().GetText(key);
        ++g_includeDepth;
        struct Leave {
            ~Leave() { --g_includeDepth; }
        } leave;
        ApplyAttributes(spec, modelText);
    } else if (StartsWith(p, "Color")) {
        uint32_t c;
        if (ColourByName(AfterEquals(p), c)) spec.colour = c;
    } else if (StartsWith(p, "Font")) {
        // A new font starts from the model's own font only: a model without
        // one gives the toolkit's default font, whatever its own model has.
        if (!spec.font) spec.font = spec.model && spec.model->font ? *spec.model->font : FontDesc{};
        ApplyFontSpec(*spec.font, AfterEquals(p));
    } else if (StartsWith(p, "%")) {
        ApplyBinding(spec, p.substr(1));
    } else if (StartsWith(p, "@")) {
        ApplyCounterOp(spec, p);
    } else if (StartsWith(p, "ImageIndex")) {
        spec.imageIndex = static_cast<int32_t>(ParseDecimal(AfterEquals(p)));
    } else if (StartsWith(p, "PopupMenu")) {
        spec.popupMenu = std::string(AfterEquals(p));
    } else if (StartsWith(p, "Flag") && p.size() >= 7 && p[5] == '=') {
        const char digit = p[4];
        const char value = p[6];
        if (digit >= '0' && digit <= '3' && (value == '0' || value == '1')) {
            const uint8_t bit = static_cast<uint8_t>(kOptFlag0 << (digit - '0'));
            if (value == '1') spec.options |= bit;
            else spec.options &= static_cast<uint8_t>(~bit);
        }
    }
}

void SetFlag(uint8_t& flags, uint8_t bit, bool on) {
    if (on) flags |= bit;
    else flags &= static_cast<uint8_t>(~bit);
}

void SetDisplayText(CellSpec& spec, std::string_view raw) {
    // Bytes up to 32, spaces and control characters, are trimmed at both ends; an all-blank text
    // leaves the cell with no text at all.
    size_t b = 0, e = raw.size();
    while (b < e && static_cast<unsigned char>(raw[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(raw[e - 1]) <= 32) --e;
    if (b == e) {
        spec.text.reset();
        return;
    }
    std::string_view t = raw.substr(b, e - b);
    std::string out;
    out.reserve(t.size());
    // Escapes: \n or \N a line break, \_ a space, \( a counter value up to the next ")", any other
    // escaped character itself; a lone trailing backslash stays.
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '\\' || i + 1 >= t.size()) {
            out.push_back(t[i]);
            continue;
        }
        const char c = t[++i];
        if (c == 'n' || c == 'N') {
            out.push_back('\n');
        } else if (c == '_') {
            out.push_back(' ');
        } else if (c == '(') {
            size_t close = t.find(')', i + 1);
            if (close == std::string_view::npos) FatalStop("Illegal Ch No.");
            // Blanks inside the reference are removed first: "\(@ch2 + 1)" with counter 2 at 7
            // shows "8".
            const std::string ref = RemoveBlanks(t.substr(i + 1, close - i - 1));
            size_t len = 0;
            int n = CounterRef(spec, ref, len);
            long long value = (*spec.counters)[static_cast<size_t>(n)];
            std::string_view rest(ref);
            rest.remove_prefix(len);
            if (StartsWith(rest, "+")) value += ParseDecimal(rest.substr(1));
            char buf[32];
            std::snprintf(buf, sizeof buf, "%lld", value);
            // At most six characters of the number are shown: -1234567 becomes "-12345".
            out.append(std::string(buf).substr(0, 6));
            i = close;
        } else {
            out.push_back(c);
        }
    }
    spec.text = std::move(out);
}
}  // namespace

// Height and point size are kept in step through MulDiv, each setter storing the other value with
// the opposite sign.
void FontDesc::SetHeight(int h) {
    height = h;
    size = -MulDiv(h, 72, kPixelsPerInch);
}

void FontDesc::SetSize(int points) {
    height = -MulDiv(points, kPixelsPerInch, 72);
    size = points;
}

// Comma fields in order: charset, face, colour, height, size, style, pitch; an empty or unknown
// field keeps its value. Size is applied after height, so when both are given the size decides the
// height.
void ApplyFontSpec(FontDesc& font, std::string_view spec) {
    if (auto f = Field(spec, ',', 0)) {
        int cs;
        if (CharsetByName(Trim(*f), cs)) font.charset = cs;
    }
    if (auto f = Field(spec, ',', 1)) {
        std::string_view face = SkipBlanks(*f);
        if (!face.empty()) font.face.assign(face);
    }
    if (auto f = Field(spec, ',', 2)) {
        uint32_t c;
        if (ColourByName(*f, c)) font.colour = c;
    }
    if (auto f = Field(spec, ',', 3)) {
        int h;
        if (ScaledValue(*f, font.height, h)) font.SetHeight(h);
    }
    if (auto f = Field(spec, ',', 4)) {
        int s;
        if (ScaledValue(*f, font.size, s)) font.SetSize(s);
    }
    if (auto f = Field(spec, ',', 5)) {
        // The first known style name clears the old style and the others are ORed in:
        // "fsBold+fsItalic" replaces it, a field of unknown names keeps it.
        bool first = true;
        for (int i = 0;; ++i) {
            auto name = Field(*f, '+', i);
            if (!name) break;
            uint8_t bit;
            if (!FontStyleByName(Trim(*name), bit)) continue;
            if (first) font.style = 0;
            first = false;
            font.style |= bit;
        }
    }
    if (auto f = Field(spec, ',', 6)) {
        FontPitch p;
        if (FontPitchByName(Trim(*f), p)) font.pitch = p;
    }
}

const std::string& CellSpec::Text() const { return text ? *text : kEmpty; }

// The cell's own font first, then each model up the chain; null when none has one.
const FontDesc* CellSpec::EffectiveFont() const {
    for (const CellSpec* c = this; c; c = c->model) {
        if (c->font) return &*c->font;
    }
    return nullptr;
}

const std::string& CellSpec::EffectivePopupMenu() const {
    for (const CellSpec* c = this; c; c = c->model) {
        if (c->popupMenu) return *c->popupMenu;
    }
    return kEmpty;
}

// Font and popup menu are not copied from the model: EffectiveFont and EffectivePopupMenu reach
// them through the model pointer.
void CellSpec::Reset(const CellSpec* newModel) {
    label = kLabelNone;
    imageIndex = -1;
    format = 0;
    options = 0;
    colour = kClWindow;
    text.reset();
    parameter.clear();
    font.reset();
    popupMenu.reset();
    model = newModel;
    if (newModel) {
        // Category and index come only from a model; without one they carry
        // over from the previous cell parsed into this spec.
        category = newModel->category;
        label = newModel->label;
        index = newModel->index;
        imageIndex = newModel->imageIndex;
        format = newModel->format;
        options = newModel->options;
        colour = newModel->colour;
        parameter = newModel->parameter;
        text = newModel->text;
    }
}

// "!" negates only the character right after it: "!W" clears auto width, while "!<" just sets left
// alignment. A backslash skips the next character; a property runs to the first ")" not preceded
// by a backslash, or to the end.
void ApplyAttributes(CellSpec& spec, std::string_view text) {
    bool off = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool negate = off;
        off = false;
        switch (c) {
            case '\\': ++i; break;
            case '(': {
                size_t j = i + 1;
                while (j < text.size() && !(text[j] == ')' && text[j - 1] != '\\')) ++j;
                ApplyProperty(spec, text.substr(i + 1, j - i - 1));
                i = j;
                break;
            }
            // Each alignment character replaces the whole horizontal or vertical field, so the
            // last one written wins.
            case '<': spec.format = static_cast<uint8_t>((spec.format & ~kFmtHAlignMask) | 0); break;
            case '^': spec.format = static_cast<uint8_t>((spec.format & ~kFmtHAlignMask) | 1); break;
            case '>': spec.format = static_cast<uint8_t>((spec.format & ~kFmtHAlignMask) | 2); break;
            case '~': spec.format = static_cast<uint8_t>((spec.format & ~kFmtVAlignMask) | (0 << 2)); break;
            case '-': spec.format = static_cast<uint8_t>((spec.format & ~kFmtVAlignMask) | (1 << 2)); break;
            case '_': spec.format = static_cast<uint8_t>((spec.format & ~kFmtVAlignMask) | (2 << 2)); break;
            case 'W': SetFlag(spec.format, kFmtAutoWidth, !negate); break;
            case 'H': SetFlag(spec.format, kFmtAutoHeight, !negate); break;
            case '+': SetFlag(spec.format, kFmtJoinLeft, !negate); break;
            case 'B': SetFlag(spec.format, kFmtBottomRule, !negate); break;
            case 'S': SetFlag(spec.options, kOptSelectable, !negate); break;
            case 'T': SetFlag(spec.options, kOptContinuation, !negate); break;
            case '!': off = true; break;
            default: break;
        }
    }
}

namespace {
// Length of the cell at the front of source, and whether a "|" ended it.
size_t CellLength(std::string_view source, bool& separated) {
    // An escaped "|" does not end the cell.
    for (size_t i = 0; i < source.size(); ++i) {
        if (source[i] == '\\') {
            ++i;
        } else if (source[i] == '|') {
            separated = true;
            return i;
        }
    }
    separated = false;
    return source.size();
}
}  // namespace

// Returns the text after the separator, empty for the last cell of a row. layoutOnly stops after
// the reset, so the spec keeps only what the model gave it.
std::string_view ParseCell(CellSpec& spec, std::string_view source, const CellSpec* model, CellCounters* counters,
                           bool layoutOnly) {
    bool separated = false;
    const size_t len = CellLength(source, separated);
    const std::string_view cell = source.substr(0, len);
    const std::string_view rest = separated ? source.substr(len + 1) : std::string_view{};
    spec.Reset(model);
    if (layoutOnly) return rest;

    std::string attributes;
    std::string display;
    bool inBraces = false;
    // Braces do not nest: every "{" opens and every "}" closes, and the braces themselves are
    // dropped.
    for (char c : cell) {
        if (c == '{') inBraces = true;
        else if (c == '}') inBraces = false;
        else (inBraces ? attributes : display).push_back(c);
    }
    spec.counters = counters;
    // The counters are detached again on every exit, so no later call can reach them through the
    // spec.
    struct Clear {
        CellSpec& s;
        ~Clear() { s.counters = nullptr; }
    } clear{spec};
    ApplyAttributes(spec, attributes);
    SetDisplayText(spec, display);
    return rest;
}

// A trailing "|" adds no cell: "a|b|" and "a|b" both count 2, and an empty row counts 1.
int CountCells(std::string_view row) {
    int n = 0;
    for (;;) {
        bool separated = false;
        size_t len = CellLength(row, separated);
        ++n;
        if (!separated) break;
        row.remove_prefix(len + 1);
        if (row.empty()) break;
    }
    return n;
}
