#pragma once
// Name tables of the cell mark-up: categories, labels and colours resolved
// through hash tables (sheets are re-parsed every time they are shown), and
// the short fixed tables of character sets, font styles and pitches.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

constexpr int kCategoryCount = 19;   // CellCategory ids 0-18; 19 = none
constexpr int kLabelCount = 385;     // CellLabel ids 0-384; 385 = none
constexpr int kCategoryNone = kCategoryCount;
constexpr int kLabelNone = kLabelCount;
constexpr int kColourCount = 38;

// Colours in the toolkit encoding: 0x00BBGGRR, or 0x800000nn for system colour nn.
constexpr uint32_t kClWindow = 0x80000005u;
constexpr uint32_t kClWindowText = 0x80000008u;
constexpr uint32_t kClGrayText = 0x80000011u;

struct NamedColour {
    const char* name;
    uint32_t value;
};
struct NamedValue {
    const char* name;
    int value;
};

extern const char* const kCategoryNames[kCategoryCount];
extern const char* const kLabelNames[kLabelCount];
extern const NamedColour kColourNames[kColourCount];
extern const NamedValue kCharsetNames[19];

// Chained hash table with a fixed bucket count. Inserting a name twice is a
// broken definition: fatal stop with overlapMessage.
class NameHashTable {
public:
    explicit NameHashTable(int buckets, const char* overlapMessage = "Overlapped Hash table.");
    ~NameHashTable();
    NameHashTable(const NameHashTable&) = delete;
    NameHashTable& operator=(const NameHashTable&) = delete;

    static int BucketOf(std::string_view name, int buckets);

    void Insert(std::string_view name, int value);
    // Pointer to the stored value, or nullptr.
    const int* Find(std::string_view name) const;
    int Buckets() const { return static_cast<int>(buckets_.size()); }

private:
    struct Entry {
        std::string name;
        int value;
        std::unique_ptr<Entry> next;
    };
    std::vector<std::unique_ptr<Entry>> buckets_;
    const char* overlap_;
};

// Fatal stop for an unknown name ("Cannot use the specified category/cell.").
// The empty name resolves to "none".
int CategoryId(std::string_view name);
int LabelId(std::string_view name);
// Non-fatal look-ups: -1 when unknown.
int FindCategoryId(std::string_view name);
int FindLabelId(std::string_view name);

// Name of an id, or "" for none / out of range.
const char* CategoryName(int id);
const char* LabelName(int id);

// False when the name is unknown; out is then unchanged.
bool ColourByName(std::string_view name, uint32_t& out);
bool CharsetByName(std::string_view name, int& out);

// Font styles as bits and pitch values.
enum FontStyleBits : uint8_t { kFsBold = 1, kFsItalic = 2, kFsUnderline = 4, kFsStrikeOut = 8 };
enum class FontPitch : uint8_t { Default = 0, Fixed = 1, Variable = 2 };
bool FontStyleByName(std::string_view name, uint8_t& bit);
bool FontPitchByName(std::string_view name, FontPitch& out);
