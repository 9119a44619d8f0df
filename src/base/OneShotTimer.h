#pragma once
// A one-shot delay on the monotonic millisecond clock: armed with a
// duration, asked whether it is running and whether it has run out.
// Re-arming restarts it. It needs no event loop; owners poll it.
#include <cstdint>
#include <functional>

class OneShotTimer {
public:
    // Milliseconds of the monotonic clock (std::chrono::steady_clock).
    static int64_t NowMs();
    // Replaces the clock for every timer (tests drive deadlines without
    // waiting); an empty function restores the real clock.
    static void SetClockSource(std::function<int64_t()> clock);

    // Arms the timer: it runs out ms milliseconds from now (ms < 0 counts as 0).
    void Start(int ms);
    // Disarms it: no longer running, never runs out.
    void Stop();

    // Armed and not stopped (stays true after it has run out).
    bool IsRunning() const { return running_; }
    // Armed and its time has come.
    bool HasRunOut() const;
    // Milliseconds left (0 when run out or not running).
    int64_t RemainingMs() const;

private:
    bool running_ = false;
    int64_t deadline_ = 0;
};
