#pragma once
// Shared output of the commands that read clone data files.
#include "radio/CloneFile.h"

// Exit status for a wrong command line (kept apart from the file error codes 0-9).
constexpr int kCliUsageError = 64;

// Prints "error <code>: <message text from the overlay>" on standard output.
void PrintFileError(FileError e);
