#pragma once
// Shared output of the commands that read clone data files.
#include "radio/CloneFile.h"

#include <string>

class EepromImage;

// Exit status for a wrong command line (kept apart from the file error codes 0-9).
constexpr int kCliUsageError = 64;

// Prints "error <code>: <message text from the overlay>" on standard output.
void PrintFileError(FileError e);

// Opens FILE with the program's open rules into image (made a full map here).
// On failure prints the error line and returns its code; 0 on success.
int OpenFileForCommand(const std::string& path, EepromImage& image);
