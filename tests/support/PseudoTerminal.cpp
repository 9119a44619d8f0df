/*
 * Wraps a pseudo-terminal pair as a test serial cable. The master end is read without blocking by
 * ReadAvailable, which ReadExactly polls while Qt events run; the device side stays open until
 * destruction. SetPortDevice stores the device path in the user settings for the program to find.
 */
#include "support/PseudoTerminal.h"

#include "support/QtTestApp.h"
#include "base/UserSettings.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

PseudoTerminal::PseudoTerminal() {
    char name[256] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "openpty failed: errno " << errno;
        // Both descriptors set to -1 make Ok() false and turn every read and write into a no-op.
        master_ = slave_ = -1;
        return;
    }
    path_ = name;
    // Raw on both sides, so bytes pass unchanged; the cable end never blocks.
    termios tio{};
    tcgetattr(slave_, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave_, TCSANOW, &tio);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PseudoTerminal::~PseudoTerminal() {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
}

std::string PseudoTerminal::ReadAvailable() {
    std::string out;
    if (master_ < 0) return out;
    char buf[4096];
    while (true) {
        const ssize_t n = read(master_, buf, sizeof buf);
        // The loop stops at 0 or -1, which covers EAGAIN once the master is drained.
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

std::string PseudoTerminal::ReadExactly(size_t n, int timeoutMs) {
    std::string out;
    // On timeout this returns whatever did arrive, which may be fewer than n bytes; it can also
    // return more than n when a read brings extra bytes.
    PumpEventsUntil(
        [&] {
            out += ReadAvailable();
            return out.size() >= n;
        },
        timeoutMs);
    return out;
}

int PseudoTerminal::Unread() const {
    int count = 0;
    // Unread bytes are counted with FIONREAD; a closed end or a failed ioctl reports 0.
    if (master_ < 0 || ioctl(master_, FIONREAD, &count) != 0) return 0;
    return count;
}

void PseudoTerminal::Write(const std::string& bytes) {
    if (master_ < 0) return;
    // A short write fails the test.
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

void PseudoTerminal::HangUp() {
    // The device side must not be held by us either, or the line stays up.
    if (master_ >= 0) close(master_);
    // The slave descriptor stays open until destruction.
    master_ = -1;
}

void SetPortDevice(int portNumber, const std::string& path) {
    auto settings = OpenUserSettings();
    settings->setValue(QStringLiteral("Setup/PortDevice%1").arg(portNumber), QString::fromStdString(path));
    settings->sync();
}
