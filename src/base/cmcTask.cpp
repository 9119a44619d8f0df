#include "base/cmcTask.h"

#include <QTimer>

#include <algorithm>

cmcTask::cmcTask() : timer_(std::make_unique<QTimer>()), alive_(std::make_shared<bool>(true)) {
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { Tick(); });
}

cmcTask::~cmcTask() {
    *alive_ = false;
    timer_->stop();
}

void cmcTask::SetHandler(Handler fn, void* data) {
    if (fn == nullptr) {
        handler_ = nullptr;
        return;
    }
    handler_ = [fn, data](cmcTask& task) { fn(data, task); };
}

void cmcTask::SetHandler(std::function<void(cmcTask&)> fn) { handler_ = std::move(fn); }

bool cmcTask::SetInterval(int ms) {
    interval_ = ms;
    if (ms < 0) {
        timer_->stop();
    } else {
        timer_->start(std::max(ms, 1));
    }
    stopped_ = !timer_->isActive();
    return stopped_;
}

void cmcTask::Stop() {
    handler_ = nullptr;
    SetInterval(-1);
}

void cmcTask::Tick() {
    if (busy_ || !handler_) return;
    // The handler may replace or clear itself, or destroy this task through
    // its owner: run a copy and check survival before touching members again.
    std::shared_ptr<bool> alive = alive_;
    std::function<void(cmcTask&)> fn = handler_;
    busy_ = true;
    fn(*this);
    if (!*alive) return;
    busy_ = false;
}
