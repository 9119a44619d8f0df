#pragma once
// Every overlay key the program asks for, in one list: the literal keys, the
// sections whose names the program composes from a key and a suffix, the
// formats it fills, and the choice lists the setting labels name. The overlay
// checker (ktr3300-cli lint) proves the shipped overlay against this list,
// and a test proves that every "GI_" literal of the sources is in it, so the
// two cannot drift apart. A key missing from the overlay stops the program.
#include <string>
#include <string_view>
#include <vector>

namespace overlay {

// Suffixes the program appends to a sheet or outline key.
inline constexpr std::string_view kStyleSuffix = "_Style";
inline constexpr std::string_view kBasicCellSuffix = "_BasicCell";
inline constexpr std::string_view kCellsSuffix = "_Cells";
inline constexpr std::string_view kBodySuffix = "_Body";
inline constexpr std::string_view kCellModelPrefix = "CellModel_";

// How the program reads a key.
enum class KeyUse {
    Text,     // lines 0 .. lines-1 read one by one (GetText / GetLine)
    Message,  // the whole body up to the next header (GetMessage)
    Sheet,    // key + _Style, _BasicCell and _Cells
    Outline,  // key + _BasicCell and _Body (menus, tool bars, the tree)
    Model,    // CellModel_ + name, line 0 (models that code relies on)
    BuiltIn,  // a sheet the program defines itself in a private store
};

struct ProgramKey {
    const char* key;
    KeyUse use;
    int lines;           // Text: body lines read (at least 1)
    int formatLine;      // the line used as a printf format, or -1
    const char* format;  // its conversions in order, e.g. "%d%s"; "" = none
};

// The keys the program looks up, with how it reads them.
const std::vector<ProgramKey>& ProgramKeys();

// A choice list named by a setting label: the overlay sheet whose cells
// carry the kind's pseudo-label (kind 1 Flex0, 2 Flex1, 3 FlexMark,
// 5 FlexKeyOpt) with the stored value as index. The values a list may hold
// are those of the fields behind it (the label table's ChoiceListsNamed).
struct ChoiceList {
    const char* key;
    int kind;
};
const std::vector<ChoiceList>& ChoiceLists();

// The pseudo-label name of a list kind ("Flex0" ...), "" for an unknown kind.
const char* KindLabelName(int kind);

// The printf conversions of a format in order ("%d%s" for "COM%d (%s)");
// "%%" is no conversion. Flags, width and precision are dropped, so
// "%3d" gives "%d"; length modifiers are kept ("%ld" gives "%l") and an
// incomplete conversion at the end gives "%".
std::string Conversions(std::string_view format);

// Whether key is a literal of ProgramKeys(), a section composed from one of
// them, or a choice list key.
bool IsKnownKey(std::string_view key);

}  // namespace overlay
