#pragma once
// Text helpers shared by the definition parsers. Texts are UTF-8, whose
// continuation bytes never equal an ASCII byte, so byte-wise scanning for
// the special characters is safe.
#include <optional>
#include <string>
#include <string_view>

namespace deftext {
// Field n (from 0) of text split at sep; nullopt when there are fewer fields.
std::optional<std::string_view> Field(std::string_view text, char sep, int n);
// Text up to the first byte that is one of set (all of it when none is).
std::string_view UpTo(std::string_view text, std::string_view set);
std::string_view SkipBlanks(std::string_view text);   // leading blanks and tabs
std::string_view Trim(std::string_view text);         // blanks and tabs at both ends
std::string RemoveBlanks(std::string_view text);      // every blank and tab
// Decimal number as atoi reads it: optional blanks, sign, digits; 0 when none.
long ParseDecimal(std::string_view text);
// Text after the first "=", or "" when there is none.
std::string_view AfterEquals(std::string_view text);
inline bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}
}  // namespace deftext
