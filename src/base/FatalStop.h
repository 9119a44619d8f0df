#pragma once
// Internal consistency errors and broken definitions end the program:
// the message is shown (prompt when a GUI runs, standard error otherwise)
// with the program file name as caption, then the process exits with 3.
#include <functional>
#include <string>

[[noreturn]] void FatalStop(const std::string& message);

// printf-style convenience for the fixed English fatal texts.
[[noreturn]] void FatalStopF(const char* format, ...) __attribute__((format(printf, 1, 2)));

// When set, the handler sees the message before the process ends. It may
// throw to abandon the failing operation instead: only the overlay checker
// does that, so it can report every broken definition in one run.
using FatalHandler = std::function<void(const std::string&)>;
FatalHandler SetFatalHandler(FatalHandler handler);

// Whether fatal messages go to the app prompt (set once a GUI exists).
void SetFatalUsesPrompt(bool usePrompt);
