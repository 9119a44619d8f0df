#pragma once
// The application's rules for clone data files: which headers it accepts,
// how an opened file becomes the working image, how the working image is
// saved, and how a model's initial file is loaded. The file format itself
// is CloneFile.
#include "radio/CloneFile.h"
#include "radio/MemoryMap.h"

#include <functional>
#include <string>

class EepromImage;

constexpr int kCloneFileModelCode = 0x2140;
constexpr int kCloneFileMapRevision = 0x0200;    // written by this program
constexpr int kCloneFileOldMapRevision = 0x0100; // still accepted when reading

// Header acceptance: first code 0x2140 (else Model), second 0x0200 or
// 0x0100 (else Extra).
bool AcceptCloneFileHeader(int modelCode, int mapRevision, FileError& result);

// Decides whether an image was made by a program newer than this one.
// This product accepts every image; callers may pass a stricter test.
using ImageVersionCheck = std::function<bool(const EepromImage&)>;

// Opens a clone data file into a scratch image and, only when every check
// passes (header, data lines, strict image check -> Data, version check ->
// Newer, coverage of ImageRange16K when 0x0061 bit 4 is set, else
// ImageRange8K), copies it into working. On failure working is unchanged.
// With report, failures are shown through AppPrompt().
FileError OpenCloneDataFile(const std::string& path, EepromImage& working, bool report = true,
                            const ImageVersionCheck& versionCheck = {});

// The comment line of a saved file: the two 16-character comment fields,
// bytes outside 0x20-0x7E as blanks, first field without trailing blanks,
// then the second, trailing blanks removed from the whole.
std::string CloneFileComment(const EepromImage& image);

// Saves image in the application's style (plain header 21400200, comment
// from the image, ImageRange8K for the 128 models, else ImageRange16K).
// The caller normalises the image first. Returns None, FileOpen or FileAccess.
FileError SaveCloneDataFile(const std::string& path, const EepromImage& image, ModelType model,
                            bool report = true);

// Loads a model's initial image file: the application's header acceptance,
// coverage by model, then the lenient image check (failure -> Data, not
// reported: the caller's fatal stop says it). The caller treats any failure
// as fatal; the image is unchanged on failure.
FileError LoadInitialImageFile(const std::string& path, EepromImage& image, ModelType model,
                               bool report = true);
