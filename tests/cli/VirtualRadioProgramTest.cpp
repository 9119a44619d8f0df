// ktr3300-radio, run as the built program, driven by the built ktr3300-cli.
#include "comm/VirtualRadio.h"
#include "radio/CloneFileRules.h"
#include "radio/EepromImage.h"
#include "shell/RadioModel.h"
#include "support/CloneTestSupport.h"
#include "support/RecordTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The program running as a child; its first line of output is the device.
class RadioProcess {
public:
    explicit RadioProcess(const std::vector<std::string>& args) {
        int out[2];
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            const std::string program = std::string(KTR3300_BIN_DIR) + "/ktr3300-radio";
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(out[1]);
        out_ = out[0];
    }
    ~RadioProcess() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }
    // The first line the program printed (empty when none came in timeoutMs).
    std::string FirstLine(int timeoutMs = 10000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (text_.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            char buf[256];
            const ssize_t n = read(out_, buf, sizeof buf);
            if (n <= 0) break;
            text_.append(buf, static_cast<size_t>(n));
        }
        const size_t end = text_.find('\n');
        return end == std::string::npos ? std::string() : text_.substr(0, end);
    }
    // Sends the signal and waits for the end: the exit status, -1 when it
    // did not exit normally within timeoutMs.
    int Stop(int signal, int timeoutMs = 10000) {
        kill(pid_, signal);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        int status = 0;
        while (std::chrono::steady_clock::now() < until) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    int Wait(int timeoutMs = 10000) { return Stop(0, timeoutMs); }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    bool reaped_ = false;
    std::string text_;
};

EepromImage Load(const std::string& path) {
    EepromImage image;
    image.Resize(map::kMapSize);
    EXPECT_EQ(OpenCloneDataFile(path, image, false), FileError::None) << path;
    return image;
}

class VirtualRadioProgram : public ::testing::Test {
protected:
    TempDir dir;
    ScopedPortDevice home{9, "/dev/null"};  // private settings and backup folders
};

// The radio starts with the model's initial image, keeps what a write puts in,
// serves it to the next read, and saves it on SIGTERM.
TEST_F(VirtualRadioProgram, KeepsWhatIsWrittenAndSavesItOnExit) {
    const std::string saved = dir.File("after.dat");
    RadioProcess radio({"--model", "pmr256", "--save", saved});
    const std::string device = radio.FirstLine();
    ASSERT_EQ(device.rfind("/dev/", 0), 0u) << "'" << device << "'";

    const std::string before = dir.File("before.dat");
    CommandResult r = RunCli({"read", "--device", device, "-o", before});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "ok Pmr256\n");
    const EepromImage initial = Load(before);
    EXPECT_FALSE(initial.Differs(ShippedInitialImage(ModelType::Pmr256)));

    // After a high-speed write (backup, write and verify, each switching to
    // 38400 baud) the next plain read at 9600 baud is understood.
    const EepromImage image = VirtualRadio::MakeValidImage(ModelType::Pmr256);
    const std::string toWrite = dir.File("write.dat");
    ASSERT_EQ(SaveCloneDataFile(toWrite, image, ModelType::Pmr256, false), FileError::None);
    r = RunCli({"write", toWrite, "--device", device, "--high-speed"});
    ASSERT_EQ(r.exitCode, 0) << r.err;

    const std::string after = dir.File("read-after.dat");
    r = RunCli({"read", "--device", device, "-o", after});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EepromImage expected = image;
    PrepareImage(expected, ShippedInitialImage(ModelType::Pmr256), ModelType::Pmr256);
    const EepromImage readBack = Load(after);
    for (int a = 0x0030; a <= 0x3FFF; ++a) ASSERT_EQ(readBack.GetByte(a), expected.GetByte(a)) << a;

    ASSERT_EQ(radio.Stop(SIGTERM), 0);
    EXPECT_EQ(ReadFileBytes(saved), ReadFileBytes(after));
}

TEST_F(VirtualRadioProgram, StartsWithTheImageGivenAndEndsOnCtrlC) {
    const EepromImage image = VirtualRadio::MakeValidImage(ModelType::Lmr128);
    const std::string start = dir.File("start.dat");
    ASSERT_EQ(SaveCloneDataFile(start, image, ModelType::Lmr128, false), FileError::None);
    RadioProcess radio({"--image", start});
    const std::string device = radio.FirstLine();
    ASSERT_FALSE(device.empty());
    const CommandResult info = RunCli({"info", "--device", device});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    // A 128-channel radio has no extended memory, so only the 8 KiB map is read.
    EXPECT_NE(info.out.find("extended memory no\n"), std::string::npos) << info.out;
    const std::string out = dir.File("out.dat");
    const CommandResult r = RunCli({"read", "--device", device, "-o", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadFileBytes(out), ReadFileBytes(start));
    EXPECT_EQ(radio.Stop(SIGINT), 0);
}

TEST_F(VirtualRadioProgram, RefusesWrongCommandLinesAndUnreadableImages) {
    struct Case {
        std::vector<std::string> args;
        int status;
    } const cases[] = {
        {{"--model", "Lmr512"}, 64},
        {{"--bogus"}, 64},
        {{"--image"}, 64},
        {{"--image", "/nonexistent/x.dat"}, 20 + ToInt(FileError::FileOpen)},
        {{"--help"}, 0},
    };
    for (const auto& c : cases) {
        RadioProcess radio(c.args);
        EXPECT_EQ(radio.Wait(), c.status) << c.args[0];
    }
}

}  // namespace
