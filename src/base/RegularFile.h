#pragma once
// Opening an input file without hanging: a FIFO, a device or a socket named
// as an input would block the open or the first read for ever, so only a
// regular file (or a symbolic link to one) is opened for reading.
#include <cstdio>
#include <string>

// True when path names a regular file, following symbolic links.
bool IsRegularFile(const std::string& path);

// Opens path for reading in binary mode when it is a regular file (links
// followed); null otherwise or when it cannot be opened. Never blocks on a
// FIFO: the open itself does not wait, and anything but a regular file is
// closed again before a byte is read.
std::FILE* OpenRegularFileForReading(const std::string& path);
