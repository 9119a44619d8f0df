/*
 * Tracks one millisecond deadline against the steady clock, or against a clock function installed
 * for the whole process. HasRunOut and RemainingMs report a stopped timer as not run out, with 0
 * left.
 */
#include "base/OneShotTimer.h"

#include <chrono>

namespace {
std::function<int64_t()>& ClockSource() {
    static std::function<int64_t()> clock;
    return clock;
}
}  // namespace

int64_t OneShotTimer::NowMs() {
    // Installing an empty function brings the steady clock back.
    if (ClockSource()) return ClockSource()();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void OneShotTimer::SetClockSource(std::function<int64_t()> clock) { ClockSource() = std::move(clock); }

void OneShotTimer::Start(int ms) {
    // A negative delay counts as 0, so Start(-5) has already run out at the next check.
    deadline_ = NowMs() + (ms < 0 ? 0 : ms);
    running_ = true;
}

void OneShotTimer::Stop() { running_ = false; }

bool OneShotTimer::HasRunOut() const { return running_ && NowMs() >= deadline_; }

int64_t OneShotTimer::RemainingMs() const {
    if (!running_) return 0;
    const int64_t left = deadline_ - NowMs();
    return left > 0 ? left : 0;
}
