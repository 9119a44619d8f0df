#pragma once
// The CSV form of the memory channels, shared by the command line
// (`channels`, `import-channels`) and the File menu of the window, so that
// what one writes the other reads back exactly.
#include "radio/EepromImage.h"
#include "radio/MemoryMap.h"

#include <cstddef>
#include <string>
#include <vector>

class CellTypist;

// The header line, without its line end.
extern const char kChannelCsvHeader[];

// The CSV line of a channel row (without line end); empty when the row is not in use.
std::string ChannelCsvLine(EepromImage& image, ModelType model, int row);

// The header and the line of every used channel, each ended by '\n': what
// `ktr3300-cli channels` prints.
std::string ChannelCsvText(EepromImage& image, ModelType model);

// Splits one CSV line into its fields: a field in double quotes may hold
// commas and doubled quotes. False when a quote is not closed or text
// follows a closing quote.
bool SplitCsvLine(const std::string& line, std::vector<std::string>& fields);

enum class CsvRead { Ok, CannotOpen, TooLarge };

// Reads a text file as lines (a "\r\n" end counts as "\n"). A line longer
// than 4096 bytes or more than 100000 lines is no channel list: TooLarge.
CsvRead ReadCsvLines(const std::string& path, std::vector<std::string>& lines);

struct CsvRefusal {
    size_t line = 0;  // 1 = the header line
    std::string reason;
};

// Types the channel rows of a CSV (lines as read, header first) into the
// typist's document through the same cells as the sheets; rows not listed
// stay as they are. Every refused row is returned; when any is, the
// working image is left exactly as it was.
std::vector<CsvRefusal> ImportChannelCsv(CellTypist& typist, const std::vector<std::string>& lines);
