/*
 * Prints file errors with their overlay text, and opens clone data files for the commands into a
 * full-size image, giving the error code as the result.
 */
#include "cli/CloneFileOutput.h"

#include "base/TextStore.h"
#include "radio/CloneFileRules.h"
#include "radio/EepromImage.h"

#include <cstdio>

void PrintFileError(FileError e) {
    const char* key = FileErrorKey(e);
    const std::string message = key ? AppText().GetText(key) : std::string();
    std::printf("error %d: %s\n", ToInt(e), message.c_str());
}

int OpenFileForCommand(const std::string& path, EepromImage& image) {
    image.Resize(map::kMapSize);
    const FileError e = OpenCloneDataFile(path, image, false);
    if (e != FileError::None) PrintFileError(e);
    return ToInt(e);
}
