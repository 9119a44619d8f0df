#include "cli/CloneFileOutput.h"

#include "definitions/TextStore.h"

#include <cstdio>

void PrintFileError(FileError e) {
    const char* key = FileErrorKey(e);
    const std::string message = key ? AppText().GetText(key) : std::string();
    std::printf("error %d: %s\n", ToInt(e), message.c_str());
}
