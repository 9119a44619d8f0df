/*
 * Tests the ports command, which prints a line per port naming its device, where that device was
 * set and whether it can be used. Each test points ports at devices with SetPortDevice inside a
 * temporary config folder. It then runs the built CLI with XDG_CONFIG_HOME set to that folder and
 * picks each port's line out of the output with LineOf. When no port can be used, the command
 * prints a hint instead, and a missing permission leads to the group to join.
 */
#include "comm/SerialPort.h"
#include "support/PseudoTerminal.h"
#include "support/QtTestApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {
// Returns the text from "Port N: " to the end of that line, or empty when the port is not listed.
// On a last line without '\n', find gives npos and substr takes the rest.
std::string LineOf(const std::string& out, int port) {
    const std::string head = "Port " + std::to_string(port) + ": ";
    const size_t at = out.find(head);
    if (at == std::string::npos) return "";
    return out.substr(at, out.find('\n', at) - at);
}
}  // namespace

class PortsCommand : public testing::Test {
protected:
    void SetUp() override { EnsureQtApp(); }
    CommandResult Run() { return RunCli({"ports"}, {"XDG_CONFIG_HOME=" + config.Path()}); }
    TempDir config;
    // Points this process's settings at the same folder the CLI is given, so the devices set here
    // are the ones the command reads.
    ScopedConfigHome home{config.Path()};
};

TEST_F(PortsCommand, ListsEveryPortWithItsDeviceAndState) {
    PseudoTerminal free, held;
    SetPortDevice(2, free.DevicePath());
    SetPortDevice(3, config.File("gone"));
    SetPortDevice(4, held.DevicePath());
    WriteFileBytes(config.File("plain"), "x");
    SetPortDevice(5, config.File("plain"));
    // Holding port 4 open here makes the command report it as in use by another program.
    SerialPort holder;
    ASSERT_TRUE(holder.Open(4, "9600,N,8,1"));

    const CommandResult r = Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(LineOf(r.out, 2), "Port 2: " + free.DevicePath() + " (set in preferences) - ready");
    EXPECT_EQ(LineOf(r.out, 3), "Port 3: " + config.File("gone") + " (set in preferences) - not present");
    EXPECT_EQ(LineOf(r.out, 4), "Port 4: " + held.DevicePath() + " (set in preferences) - in use by another program");
    EXPECT_EQ(LineOf(r.out, 5), "Port 5: " + config.File("plain") + " (set in preferences) - not a serial device");
    // Port 8 is not set in this test, so only the start of its line is checked against the device
    // it shows.
    EXPECT_NE(LineOf(r.out, 8).find("Port 8: /dev/ttyUSB7"), std::string::npos);
    EXPECT_EQ(r.out.find("No usable serial device"), std::string::npos);
}

TEST_F(PortsCommand, SaysSoWhenNoDeviceCanBeUsed) {
    // All eight ports point at files that do not exist, so none is usable.
    for (int n = 1; n <= 8; ++n) SetPortDevice(n, config.File("none" + std::to_string(n)));
    const CommandResult r = Run();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("No usable serial device on ports 1-8"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(config.Path() + "/Vexo/KT-R3300.ini"), std::string::npos) << "names where to set a device";
    EXPECT_NE(r.out.find("--device PATH"), std::string::npos) << r.out;
    // The usage status, not 2 (which the clone commands use for "port cannot be opened").
    EXPECT_EQ(RunCli({"ports", "extra"}).exitCode, 64);
}

TEST_F(PortsCommand, NamesTheGroupToJoinWhenPermissionIsMissing) {
    // A device file we may not open stands for a cable owned by a group
    // (dialout on most systems). Root opens anything, so then the check runs
    // as an unprivileged user in a child process.
    PseudoTerminal pty;
    // Mode 0 stands for a device this user may not open.
    ASSERT_EQ(chmod(pty.DevicePath().c_str(), 0), 0);
    SetPortDevice(1, pty.DevicePath());
    // The folders and the settings file are made readable so that user 65534 can still read port
    // 1's setting after the privilege drop.
    ASSERT_EQ(chmod(config.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod((config.Path() + "/Vexo").c_str(), 0755), 0);
    ASSERT_EQ(chmod((config.Path() + "/Vexo/KT-R3300.ini").c_str(), 0644), 0);
    TempDir outDir;
    // Mode 0777 lets the unprivileged child write its temporary files there through TMPDIR.
    ASSERT_EQ(chmod(outDir.Path().c_str(), 0777), 0);
    const pid_t child = fork();
    if (child == 0) {
        // Exit 4 means privileges could not be dropped, and the parent skips the test. Exit 5
        // means the hint was missing.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(4);
        ScopedEnv tmp("TMPDIR", outDir.Path());
        const CommandResult r = Run();
        const std::string line = LineOf(r.out, 1);
        // _exit ends the child without running gtest's or the parent's cleanup a second time.
        _exit(line.find("no permission to open it: join the group '") != std::string::npos ? 0 : 5);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 4) GTEST_SKIP() << "cannot drop privileges here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "no permission hint for port 1";
}
