#pragma once
// The CSV form of the memory channels, shared by `channels` (export) and
// `import-channels`, so that what one prints the other reads back exactly.
#include "radio/EepromImage.h"
#include "radio/MemoryMap.h"

#include <string>
#include <vector>

// The header line, without its line end.
extern const char kChannelCsvHeader[];

// The CSV line of a channel row (without line end); empty when the row is not in use.
std::string ChannelCsvLine(EepromImage& image, ModelType model, int row);

// Splits one CSV line into its fields: a field in double quotes may hold
// commas and doubled quotes. False when a quote is not closed or text
// follows a closing quote.
bool SplitCsvLine(const std::string& line, std::vector<std::string>& fields);
