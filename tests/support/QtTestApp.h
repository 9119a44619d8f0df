#pragma once
// Timer-driven code needs a Qt application object and an event loop.
#include <functional>

// Creates the process's QCoreApplication once, unless one exists already.
void EnsureQtApp();
// Processes events for about ms milliseconds.
void PumpEventsFor(int ms);
// Processes events until done() holds or timeoutMs passes; returns done().
bool PumpEventsUntil(const std::function<bool()>& done, int timeoutMs);

// Points XDG_CONFIG_HOME at a folder for the lifetime of the object and
// restores the previous value afterwards.
#include <optional>
#include <string>
class ScopedConfigHome {
public:
    explicit ScopedConfigHome(const std::string& folder);
    ~ScopedConfigHome();
    ScopedConfigHome(const ScopedConfigHome&) = delete;
    ScopedConfigHome& operator=(const ScopedConfigHome&) = delete;

private:
    std::optional<std::string> previous_;
};
