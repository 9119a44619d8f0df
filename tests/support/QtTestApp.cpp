/*
 * Provides one shared QCoreApplication, event-pumping loops that wait by time or by condition, and
 * a scoped environment variable override that restores the old value.
 */
#include "support/QtTestApp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdlib>

void EnsureQtApp() {
    if (QCoreApplication::instance() != nullptr) return;
    // These are static because QCoreApplication keeps a reference to argc and argv, so they must
    // outlive the application object, which is never deleted.
    static int argc = 1;
    static char name[] = "ktr3300-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
}

void PumpEventsFor(int ms) {
    EnsureQtApp();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

bool PumpEventsUntil(const std::function<bool()>& done, int timeoutMs) {
    EnsureQtApp();
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // After the timeout, done() gets one last check, so a condition that became true during
        // the final pump still counts.
        if (clock.elapsed() > timeoutMs) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

ScopedEnv::ScopedEnv(const std::string& name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name.c_str())) previous_ = old;
    setenv(name.c_str(), value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (previous_) {
        setenv(name_.c_str(), previous_->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}
