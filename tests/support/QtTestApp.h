#pragma once
// Timer-driven code needs a Qt application object and an event loop.
#include <functional>

// Creates the process's QCoreApplication once, unless one exists already.
void EnsureQtApp();
// Processes events for about ms milliseconds.
void PumpEventsFor(int ms);
// Processes events until done() holds or timeoutMs passes; returns done().
bool PumpEventsUntil(const std::function<bool()>& done, int timeoutMs);

#include <optional>
#include <string>

// Sets an environment variable for the lifetime of the object and restores
// the previous value (or its absence) afterwards.
class ScopedEnv {
public:
    ScopedEnv(const std::string& name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

// Points XDG_CONFIG_HOME (where the per-user settings live) at a folder.
class ScopedConfigHome : public ScopedEnv {
public:
    explicit ScopedConfigHome(const std::string& folder) : ScopedEnv("XDG_CONFIG_HOME", folder) {}
};
