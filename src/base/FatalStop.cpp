#include "base/FatalStop.h"

#include "base/AppPaths.h"
#include "base/Prompt.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {
FatalHandler g_handler;
bool g_usePrompt = false;
}

FatalHandler SetFatalHandler(FatalHandler handler) {
    FatalHandler old = std::move(g_handler);
    g_handler = std::move(handler);
    return old;
}

void SetFatalUsesPrompt(bool usePrompt) { g_usePrompt = usePrompt; }

void FatalStop(const std::string& message) {
    if (g_handler) g_handler(message);
    const std::string caption = ProgramFileName();
    if (g_usePrompt) {
        AppPrompt().Ask(message, caption, PromptIcon::Error, PromptButtons::Ok);
    }
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), message.c_str());
    std::fflush(stderr);
    std::fflush(stdout);
    _exit(3);
}

void FatalStopF(const char* format, ...) {
    // Sized to fit: the names in these messages come from the overlay file and
    // may be as long as its lines; a cut message would lose its closing text.
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string message(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(message.data(), message.size() + 1, format, again);
    va_end(again);
    FatalStop(message);
}
