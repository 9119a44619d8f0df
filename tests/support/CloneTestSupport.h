#pragma once
// Helpers for clone tests: a private preference folder whose port setting
// names a simulated radio's pseudo-terminal, and running clone operations
// to completion on the event loop.
#include "comm/CloneEngine.h"
#include "support/QtTestApp.h"
#include "support/SimRadio.h"
#include "support/TestSupport.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

// XDG_CONFIG_HOME in a fresh folder whose settings file maps port number
// `port` to `device` ("Setup/PortDevice<port>"), and XDG_DATA_HOME in a
// fresh folder too, so write backups stay out of the user's own.
class ScopedPortDevice {
public:
    ScopedPortDevice(int port, const std::string& device);
    const std::string& ConfigFolder() const { return dir_.Path(); }
    const std::string& DataFolder() const { return data_.Path(); }
    // Where a write keeps its backups under this data folder.
    std::string BackupFolder() const { return data_.Path() + "/Vexo/KT-R3300/backups"; }

private:
    TempDir dir_;
    ScopedConfigHome home_;
    TempDir data_;
    ScopedEnv dataHome_{"XDG_DATA_HOME", data_.Path()};
};

// Collects the result handed to a completion callback.
struct ResultCatcher {
    std::optional<CloneResult> result;
    int calls = 0;
    static void Catch(void* self, CloneResult& r) {
        auto* c = static_cast<ResultCatcher*>(self);
        c->result = r;
        ++c->calls;
    }
    // Pumps events until the callback ran (or timeoutMs passed).
    bool Wait(int timeoutMs = 30000) {
        return PumpEventsUntil([this] { return calls > 0; }, timeoutMs);
    }
};

// Engine set up as the application does for the given speed, on port 1.
void ConfigureEngine(CloneEngine& engine, bool highSpeed);

// The engine's deadlines read OneShotTimer's clock; this one moves only when told.
class ManualClock {
public:
    ManualClock() { OneShotTimer::SetClockSource([this] { return now_.load(); }); }
    ~ManualClock() { OneShotTimer::SetClockSource({}); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;
    void Advance(int ms) { now_ += ms; }

private:
    std::atomic<int64_t> now_{5'000'000};
};
