/*
 * Small parsing helpers over string views. The views they return point into the caller's text and
 * stay valid only as long as that text does.
 */
#include "base/TextUtil.h"

#include <climits>

namespace deftext {

// Counts separators up to field n. For Field("a,,c", ',', n), n = 1 gives an empty view, n = 2
// gives "c" and n = 3 gives nullopt; an n of zero or less gives the first field.
std::optional<std::string_view> Field(std::string_view text, char sep, int n) {
    size_t start = 0;
    for (int i = 0; i < n; ++i) {
        size_t p = text.find(sep, start);
        if (p == std::string_view::npos) return std::nullopt;
        start = p + 1;
    }
    size_t end = text.find(sep, start);
    return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

std::string_view UpTo(std::string_view text, std::string_view set) {
    size_t p = text.find_first_of(set);
    return p == std::string_view::npos ? text : text.substr(0, p);
}

static bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view SkipBlanks(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    return text.substr(i);
}

std::string_view Trim(std::string_view text) {
    text = SkipBlanks(text);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string RemoveBlanks(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (!IsBlank(c)) out.push_back(c);
    }
    return out;
}

// Parsing stops at the first non-digit, so "12ab" gives 12 and text with no digits gives 0. The
// magnitude is capped at INT_MAX, so a large number with a minus sign gives -INT_MAX.
long ParseDecimal(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (IsBlank(text[i]) || text[i] == '\n' || text[i] == '\r')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Saturate instead of overflowing on absurd input.
        if (v < INT_MAX) v = v * 10 + (text[i] - '0');
    }
    if (v > INT_MAX) v = INT_MAX;
    return static_cast<long>(negative ? -v : v);
}

// Without '=' the result is an empty view; "a=b=c" gives "b=c".
std::string_view AfterEquals(std::string_view text) {
    size_t p = text.find('=');
    return p == std::string_view::npos ? std::string_view{} : text.substr(p + 1);
}

}  // namespace deftext
