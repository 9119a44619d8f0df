/*
 * Runs the clone engine's info, read and write for the command line. CloneCliSession sets up a
 * CloneProcedures with fixed link settings, the program's identification and image checks, and a
 * progress reporter on standard error. Each operation starts the engine with Impl::Done as its
 * callback, then spins a private QEventLoop until Done quits it. SIGINT and SIGTERM only set
 * g_stopSignal; a timer running inside that loop turns the flag into procedures.Stop(), so the
 * stop runs on the loop and not in the handler.
 */
#include "cli/CloneCli.h"

#include "radio/MemoryMap.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <signal.h>
#include <unistd.h>

// An option that takes a value is consumed only when a next argument exists. A trailing "--port"
// with nothing after it falls to the '-' branch and is reported as unknown or incomplete. A lone
// "-" is refused too, and so is "-o" when allowOutput is false.
bool ParseCloneOptions(const std::vector<std::string>& args, bool allowOutput, CloneCliOptions& out) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--port" && hasValue) {
            char* end = nullptr;
            // The whole argument must be a number. With "8x", end stops at 'x'; an empty string
            // parses as 0. Both are refused.
            const long n = std::strtol(args[++i].c_str(), &end, 10);
            if (!end || *end != '\0' || n < 1 || n > 256) {
                std::fprintf(stderr, "ktr3300-cli: --port needs a number from 1 to 256\n");
                return false;
            }
            out.port = static_cast<int>(n);
        } else if (a == "--device" && hasValue) {
            out.device = args[++i];
            if (out.device.empty()) {
                std::fprintf(stderr, "ktr3300-cli: --device needs a device path\n");
                return false;
            }
        } else if (a == "--high-speed") {
            out.highSpeed = true;
        } else if (allowOutput && a == "-o" && hasValue) {
            out.output = args[++i];
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "ktr3300-cli: unknown or incomplete option '%s'\n", a.c_str());
            return false;
        } else {
            out.positional.push_back(a);
        }
    }
    return true;
}

int CloneExitStatus(int code) { return code == clonecode::kCancelled ? kCliCancelled : code; }

namespace {
// Set by SIGINT or SIGTERM; the event loop looks at it every few milliseconds.
volatile std::sig_atomic_t g_stopSignal = 0;
constexpr int kStopPollMs = 10;

extern "C" void OnStopSignal(int signal) { g_stopSignal = signal; }

// Progress of a read or write as a percentage on standard error: updated
// in place on a terminal, one line per tenth otherwise.
class StderrProgress : public CloneUi {
public:
    explicit StderrProgress(CloneProcedures& p) : procedures_(p), terminal_(isatty(2) != 0) {}
    void DisableMainWindow() override {}
    void EnableMainWindow() override {}
    void OpenProgress() override {
        open_ = true;
        shown_ = -1;
        RepaintProgress();
    }
    void RepaintProgress() override {
        if (!open_) return;
        const int percent = procedures_.PercentDone();
        // On a terminal every change of percent is drawn over the same line. Otherwise only the
        // first value and each change of tenth are printed: with 37 shown, 39 is skipped and 40 is
        // printed.
        if (percent == shown_ || (!terminal_ && shown_ >= 0 && percent / 10 == shown_ / 10)) return;
        shown_ = percent;
        const char* what = !procedures_.Phase().empty()                  ? procedures_.Phase().c_str()
                           : procedures_.Operation() == clonecode::kOpRead ? "read"
                                                                            : "write";
        std::fprintf(stderr, terminal_ ? "\r%s %3d%%" : "%s %d%%\n", what, percent);
        std::fflush(stderr);
    }
    void CloseProgress() override {
        if (!open_) return;
        // The final percent is drawn before closing. On a terminal a newline then ends the line
        // that \r left open.
        RepaintProgress();
        if (terminal_) std::fprintf(stderr, "\n");
        open_ = false;
    }

private:
    CloneProcedures& procedures_;
    bool terminal_;
    bool open_ = false;
    int shown_ = -1;
};
}  // namespace

struct CloneCliSession::Impl {
    std::unique_ptr<QCoreApplication> app;
    CloneProcedures procedures;
    std::unique_ptr<StderrProgress> progress;
    QEventLoop* loop = nullptr;
    int code = -1;
    EepromImage* readInto = nullptr;

    // Trampoline handed to the engine as a C callback, with the Impl as self. It records the
    // result code and copies the received image into readInto whenever one is set, whatever the
    // code. It quits the loop only if Wait is running one.
    static void Done(void* self, CloneResult& r) {
        auto* impl = static_cast<Impl*>(self);
        impl->code = r.code;
        if (impl->readInto) impl->readInto->Assign(r.image);
        if (impl->loop) impl->loop->quit();
    }
    struct sigaction oldInt {}, oldTerm {};

    int Wait() {
        QEventLoop eventLoop;
        loop = &eventLoop;
        // The handler only raises the flag; the stop itself runs here, on the loop.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [this] {
            if (g_stopSignal) procedures.Stop();
        });
        watch.start(kStopPollMs);
        // exec runs only while the engine is busy. If Done came before loop was set, it quit
        // nothing, and exec would never return.
        if (procedures.IsBusy()) eventLoop.exec();
        loop = nullptr;
        return code;
    }
};

CloneCliSession::CloneCliSession(const CloneCliOptions& options) : impl_(std::make_unique<Impl>()) {
    // The application is made only when none exists. argc and argv are static because Qt keeps
    // references to them for the application's lifetime.
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "ktr3300-cli";
        static char* argv[] = {name, nullptr};
        impl_->app = std::make_unique<QCoreApplication>(argc, argv);
    }
    CloneProcedures& p = impl_->procedures;
    // --device names the serial device itself; the port number then only
    // appears in messages, and the user's preferences are not consulted.
    CloneLinkSettings link;
    link.portNumber = options.port;
    link.highSpeed = options.highSpeed;
    link.device = options.device;
    // The settings are captured by value, so the options object need not outlive the session.
    p.SetLinkSettingsSource([link] { return link; });
    p.SetCodes(map::kModelCode, 0);
    p.SetImageSize(map::kMapSize);
    // self is this session, so the check writes straight into identity_ for Identity().
    p.SetIdentificationCheck(
        [](void* self, CloneResult& r) {
            CheckIdentification(r, CloneExpectation{}, static_cast<CloneCliSession*>(self)->identity_);
        },
        this);
    p.SetImageCheck([](void*, CloneResult& r) { CheckReceivedImage(r); }, nullptr);
    impl_->progress = std::make_unique<StderrProgress>(p);
    p.SetUi(impl_->progress.get());

    // The flag is cleared so that a signal caught during an earlier session does not stop this
    // one. SA_RESTART lets interrupted system calls resume, and the old handlers are kept for the
    // destructor.
    g_stopSignal = 0;
    struct sigaction stop {};
    stop.sa_handler = &OnStopSignal;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = SA_RESTART;
    sigaction(SIGINT, &stop, &impl_->oldInt);
    sigaction(SIGTERM, &stop, &impl_->oldTerm);
}

CloneCliSession::~CloneCliSession() {
    sigaction(SIGINT, &impl_->oldInt, nullptr);
    sigaction(SIGTERM, &impl_->oldTerm, nullptr);
    // The progress output goes before the procedures that point at it.
    impl_->procedures.SetUi(nullptr);
}

bool CloneCliSession::StopRequested() const { return g_stopSignal != 0; }

int CloneCliSession::Stopped() {
    ShowCloneError(clonecode::kCancelled, impl_->procedures.PortNumber(), impl_->procedures.DevicePath());
    return clonecode::kCancelled;
}

int CloneCliSession::Identify() {
    // identity_ is cleared first, so a failed identification leaves no codes from an earlier one.
    identity_ = RadioIdentity{};
    impl_->readInto = nullptr;
    impl_->code = -1;
    if (StopRequested()) return Stopped();
    if (!impl_->procedures.StartInfo(&Impl::Done, impl_.get())) return clonecode::kPortError;
    return impl_->Wait();
}

int CloneCliSession::Read(AddressRangeList ranges, EepromImage& image) {
    impl_->readInto = &image;
    impl_->code = -1;
    if (StopRequested()) return Stopped();
    if (!impl_->procedures.StartRead(ranges, &Impl::Done, impl_.get())) return clonecode::kPortError;
    const int code = impl_->Wait();
    // readInto is cleared after the wait, so a later operation's Done cannot overwrite this image.
    impl_->readInto = nullptr;
    return code;
}

int CloneCliSession::Write(const EepromImage& image, AddressRangeList ranges) {
    impl_->readInto = nullptr;
    impl_->code = -1;
    if (StopRequested()) return Stopped();
    if (!impl_->procedures.StartWrite(image, ranges, &Impl::Done, impl_.get())) return clonecode::kPortError;
    return impl_->Wait();
}

int CloneCliSession::WriteGuarded(const EepromImage& image, AddressRangeList ranges,
                                  const GuardedWriteOptions& options, GuardedWriteResult& result) {
    impl_->readInto = nullptr;
    if (StopRequested()) return Stopped();
    // Uses its own loop and callback record, not Impl's. done is checked before exec for the same
    // reason as in Wait, in case the callback already ran.
    struct Catch {
        GuardedWriteResult* out;
        QEventLoop* loop;
        bool done;
    } c{&result, nullptr, false};
    GuardedWrite guard(impl_->procedures);
    QEventLoop loop;
    c.loop = &loop;
    auto done = [](void* self, const GuardedWriteResult& r) {
        auto* k = static_cast<Catch*>(self);
        *k->out = r;
        k->done = true;
        k->loop->quit();
    };
    if (!guard.Start(image, ranges, options, done, &c)) return clonecode::kPortError;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [this] {
        if (g_stopSignal) impl_->procedures.Stop();
    });
    watch.start(kStopPollMs);
    if (!c.done) loop.exec();
    return result.code;
}
