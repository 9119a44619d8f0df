#pragma once
// Periodic work on the GUI thread: one handler per task, called on every
// timer tick, never entered again from inside itself (a handler that shows a
// message box pumps events, and a nested tick must not run it twice).
#include <functional>
#include <memory>

class QTimer;

class cmcTask {
public:
    // The work of one tick: owner data and the task itself, so a handler can
    // reschedule or stop its own task.
    using Handler = void (*)(void* data, cmcTask& task);

    cmcTask();
    // Stops the timer. Safe from inside the task's own handler: the running
    // tick notices and leaves without touching the destroyed task.
    ~cmcTask();
    cmcTask(const cmcTask&) = delete;
    cmcTask& operator=(const cmcTask&) = delete;

    void SetHandler(Handler fn, void* data);
    // Same for code that prefers a closure; an empty function clears it.
    void SetHandler(std::function<void(cmcTask&)> fn);

    // ms < 0 stops the timer; otherwise it runs with a period of max(ms, 1)
    // milliseconds. Returns true when the task is now stopped.
    bool SetInterval(int ms);
    // Clears the handler, then SetInterval(-1).
    void Stop();

    // One tick now, with the same guard as a timer tick: nothing happens while
    // the handler is already running or when there is none.
    void Tick();

    int Interval() const { return interval_; }
    bool IsStopped() const { return stopped_; }
    bool IsBusy() const { return busy_; }
    bool HasHandler() const { return static_cast<bool>(handler_); }

private:
    std::unique_ptr<QTimer> timer_;
    std::function<void(cmcTask&)> handler_;
    int interval_ = -1;
    bool busy_ = false;
    bool stopped_ = true;
    // Shared with a running tick so it can tell whether the task survived its handler.
    std::shared_ptr<bool> alive_;
};
