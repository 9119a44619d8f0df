#pragma once
// Sample images and clone data file texts for tests, written independently
// of CloneFile so that its output can be checked against them.
#include "radio/EepromImage.h"
#include "radio/MemoryMap.h"

#include <cstdint>
#include <string>

// A full-size image that passes the strict image check for model m: header
// 21 40 02, model bits, maker signature(s), and pseudo-random bytes elsewhere.
EepromImage MakeModelImage(ModelType m, uint32_t seed = 1);

// The text of a clone data file: header line, "#" + comment, then 16-byte
// data lines over the ranges (each range assumed 16-aligned), each line
// ended by eol.
std::string CloneFileText(const EepromImage& image, AddressRangeList ranges, const std::string& comment = "",
                          const std::string& header = "21400200", const std::string& eol = "\r\n");
