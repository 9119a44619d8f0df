/*
 * Shared process and file helpers for tests. RunCliWatched forks and execs the built command-line
 * tool with its output captured in temp files, then polls for exit, a deadline kill or a one-time
 * signal; RunCli, RunCliBounded and RunCliSignalled are views of that call. RunInChild does the
 * same deadline polling for a forked function.
 */
#include "support/TestSupport.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <grp.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

TempDir::TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "ktr3300-test-XXXXXX").string();
    char* made = mkdtemp(templ.data());
    path_ = made ? made : templ;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Removal uses the error_code overload, so a failure is ignored instead of throwing from the
    // destructor.
    std::filesystem::remove_all(path_, ec);
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // A file that cannot be opened yields an empty string.
    s << in.rdbuf();
    return s.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string BuiltDataPath(const std::string& name) { return std::string(KTR3300_BIN_DIR) + "/" + name; }

namespace {
// The common part of running the tool: when ready says so, signal goes out once.
SignalledResult RunCliWatched(const std::vector<std::string>& args, int limitSeconds,
                              const std::vector<std::string>& env, const std::function<bool()>& ready,
                              int signal);
}  // namespace

BoundedResult RunCliBounded(const std::vector<std::string>& args, int limitSeconds,
                            const std::vector<std::string>& env) {
    return RunCliWatched(args, limitSeconds, env, {}, 0).run;
}

SignalledResult RunCliSignalled(const std::vector<std::string>& args, const std::function<bool()>& ready,
                                int signal, int limitSeconds) {
    return RunCliWatched(args, limitSeconds, {}, ready, signal);
}

namespace {
SignalledResult RunCliWatched(const std::vector<std::string>& args, int limitSeconds,
                              const std::vector<std::string>& env, const std::function<bool()>& ready,
                              int signal) {
    SignalledResult watched;
    BoundedResult& r = watched.run;
    std::chrono::steady_clock::time_point signalledAt;
    TempDir tmp;
    const std::string outPath = tmp.File("out"), errPath = tmp.File("err");
    const pid_t pid = fork();
    if (pid == 0) {
        // In the child, stdout and stderr go to files in the parent's temp folder; the parent
        // reads them only after the child has been reaped.
        std::freopen(outPath.c_str(), "w", stdout);
        std::freopen(errPath.c_str(), "w", stderr);
        std::freopen("/dev/null", "r", stdin);
        // putenv keeps the pointer it is given, so each entry is copied with strdup to keep it
        // valid.
        for (const auto& e : env) putenv(strdup(e.c_str()));
        const std::string cli = std::string(KTR3300_BIN_DIR) + "/ktr3300-cli";
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(cli.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(cli.c_str(), argv.data());
        // Reached only if execv fails, so exit code 127 marks a tool that could not be started.
        _exit(127);
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        // A waitpid error returns the defaults: exitCode -1, no signal, not timed out.
        if (done < 0) return watched;
        if (std::chrono::steady_clock::now() >= deadline) {
            // SIGKILL at the deadline, then a blocking wait to reap; signal stays 0 because the
            // check below skips it when timedOut is set.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            r.timedOut = true;
            break;
        }
        // The signal goes out at most once, at the first poll where ready() returns true, so
        // ready() is not called again after that.
        if (signal != 0 && !watched.signalled && ready && ready()) {
            kill(pid, signal);
            watched.signalled = true;
            signalledAt = std::chrono::steady_clock::now();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // signalledAt is only read here, after the signal has been sent.
    if (watched.signalled)
        watched.secondsAfterSignal =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - signalledAt).count();
    if (WIFEXITED(status)) r.result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status) && !r.timedOut) r.signal = WTERMSIG(status);
    r.result.out = ReadFileBytes(outPath);
    r.result.err = ReadFileBytes(errPath);
    return watched;
}
}  // namespace

CommandResult RunCli(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    // Generous: a hung command fails its test instead of stalling the suite.
    return RunCliBounded(args, 100, env).result;
}

ChildResult RunInChild(const std::function<int()>& fn, int limitSeconds) {
    ChildResult r;
    // Flushing before fork keeps buffered stdio output from being written once by the parent and
    // again by the child.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int code = fn();
        // _exit skips the stdio flush, so the child's output is flushed here by hand.
        std::fflush(nullptr);
        _exit(code);
    }
    if (pid < 0) return r;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0) return r;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            r.timedOut = true;
            // A killed child returns with exitCode -1 and signal 0; only timedOut is set.
            return r;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    return r;
}

bool DropToUnprivilegedUser() {
    if (geteuid() != 0) return true;
    // The groups and gid are dropped before the uid, because once the uid is dropped the process
    // can no longer change them; the final geteuid check confirms the change.
    return setgroups(0, nullptr) == 0 && setgid(kUnprivilegedId) == 0 && setuid(kUnprivilegedId) == 0 &&
           geteuid() == kUnprivilegedId;
}
