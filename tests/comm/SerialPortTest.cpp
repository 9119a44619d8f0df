#include "comm/PortDevice.h"
#include "comm/SerialPort.h"
#include "support/PseudoTerminal.h"
#include "support/QtTestApp.h"
#include "support/TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <string>

TEST(SerialSettings, ParsesTheSettingsText) {
    struct Case {
        const char* text;
        int baud;
        int byteSize;
        int stopBits;
        int multiplier;
    } cases[] = {
        {"9600,N,8,1", 9600, 8, 0, 10},
        {"38400,N,8,1", 38400, 8, 0, 2},
        {"9600,n,8,1", 9600, 8, 0, 10},
        {"9600,N,9,1", 9600, 8, 0, 10},  // data bits clamped to 4..8
        {"9600,N,3,1", 9600, 4, 0, 10},
        {"9600,N,7,2", 9600, 7, 2, 10},
        {"9600,N,5,1.5", 9600, 5, 1, 10},
        {"9600,N,8,3", 9600, 8, 0, 10},  // anything else is one stop bit
        {"9600", 9600, 4, 0, 10},        // missing fields count as empty
        {"", 0, 4, 0, 0},
        {"abc,N,8,1", 0, 8, 0, 0},
        {"99999999999,N,8,1", 0x7FFFFFFF, 8, 0, 0},
    };
    for (const auto& c : cases) {
        const SerialLineSettings s = ParseSerialSettings(c.text);
        EXPECT_EQ(s.baudRate, c.baud) << c.text;
        EXPECT_EQ(s.byteSize, c.byteSize) << c.text;
        EXPECT_EQ(s.stopBits, c.stopBits) << c.text;
        EXPECT_EQ(s.parity, 0) << c.text;
        EXPECT_EQ(s.writeMultiplierMs, c.multiplier) << c.text;
        EXPECT_EQ(s.writeConstantMs, 3000) << c.text;
    }
    EXPECT_EQ(ParseSerialSettings("9600,N,8,1").WriteTimeoutMs(1024), 13240);
}

// A pseudo-terminal named as port 3's device in a private settings folder.
class SerialPortTest : public testing::Test {
protected:
    static constexpr int kPort = 3;
    void SetUp() override {
        EnsureQtApp();
        ASSERT_TRUE(pty.Ok());
        SetPortDevice(kPort, pty.DevicePath());
    }

    TempDir config;
    ScopedConfigHome home{config.Path()};
    PseudoTerminal pty;
};

TEST_F(SerialPortTest, DevicePathComesFromThePreferenceElseTtyUsb) {
    EXPECT_EQ(PortDevicePath(kPort), pty.DevicePath());
    EXPECT_EQ(PortDevicePath(1), "/dev/ttyUSB0");
    EXPECT_EQ(PortDevicePath(12), "/dev/ttyUSB11");
    SetPortDevice(2, "   ");
    EXPECT_EQ(PortDevicePath(2), "/dev/ttyUSB1") << "a blank preference names no device";
}

TEST_F(SerialPortTest, OpenCloseReopen) {
    SerialPort port;
    EXPECT_FALSE(port.IsOpen());
    ASSERT_TRUE(port.Open(kPort, "9600,N,8,1")) << "errno " << port.LastError();
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.DevicePath(), pty.DevicePath());
    EXPECT_EQ(port.PortNumber(), kPort);

    EXPECT_FALSE(port.Open(kPort, "38400,N,8,1")) << "already open";
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.Settings().baudRate, 9600) << "a refused open leaves the port as it was";

    port.Close();
    EXPECT_FALSE(port.IsOpen());
    port.Close();  // harmless when closed
    ASSERT_TRUE(port.Open(kPort, "38400,N,8,1"));
    EXPECT_EQ(port.Settings().writeMultiplierMs, 2);
    port.Send("ok", 2);
    EXPECT_EQ(pty.ReadExactly(2, 1000), "ok");
}

TEST_F(SerialPortTest, OpenFailsForMissingDevicesAndUnusableSettings) {
    SerialPort port;
    SetPortDevice(4, config.File("no-such-device"));
    EXPECT_FALSE(port.Open(4, "9600,N,8,1"));
    EXPECT_NE(port.LastError(), 0);
    SetPortDevice(5, config.File("plain-file"));
    WriteFileBytes(config.File("plain-file"), "x");
    EXPECT_FALSE(port.Open(5, "9600,N,8,1")) << "not a terminal";
    EXPECT_FALSE(port.Open(kPort, "1234,N,8,1")) << "no such baud rate";
    EXPECT_FALSE(port.Open(kPort, "abc"));
    EXPECT_FALSE(port.Open(0, "9600,N,8,1"));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(port.Open(kPort, "9600,N,8,1")) << "failures left nothing held";
}

TEST_F(SerialPortTest, DeviceOverrideIsOpenedInsteadOfThePortNumbersDevice) {
    // Port 4 maps to nothing usable; the override names the cable directly.
    SetPortDevice(4, config.File("no-such-device"));
    PseudoTerminal other;
    ASSERT_TRUE(other.Ok());
    SerialPort port;
    port.SetDeviceOverride(other.DevicePath());
    EXPECT_EQ(port.DeviceFor(4), other.DevicePath());
    EXPECT_EQ(port.DeviceFor(kPort), other.DevicePath()) << "the override wins over the preference too";
    ASSERT_TRUE(port.Open(4, "9600,N,8,1")) << "errno " << port.LastError();
    EXPECT_EQ(port.DevicePath(), other.DevicePath());
    EXPECT_EQ(port.PortNumber(), 4);
    port.Send("hi", 2);
    EXPECT_EQ(other.ReadExactly(2, 2000), "hi");
    EXPECT_EQ(pty.Unread(), 0) << "nothing went to port 3's device";
    port.Close();

    // A missing override device fails like a missing port device.
    port.SetDeviceOverride(config.File("gone"));
    EXPECT_FALSE(port.Open(kPort, "9600,N,8,1"));
    EXPECT_EQ(port.DevicePath(), config.File("gone"));

    // Clearing it goes back to the port number's device.
    port.SetDeviceOverride("");
    EXPECT_EQ(port.DeviceFor(kPort), pty.DevicePath());
    ASSERT_TRUE(port.Open(kPort, "9600,N,8,1"));
    EXPECT_EQ(port.DevicePath(), pty.DevicePath());
}

TEST_F(SerialPortTest, ExclusiveOpenRefusedWhileOpen) {
    SerialPort first, second;
    ASSERT_TRUE(first.Open(kPort, "9600,N,8,1"));
    EXPECT_FALSE(second.Open(kPort, "9600,N,8,1"));
    EXPECT_FALSE(second.IsOpen());

    // Another process is refused as well.
    const pid_t child = fork();
    if (child == 0) {
        SerialPort other;
        _exit(other.Open(kPort, "9600,N,8,1") ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process could open the port";

    first.Close();
    EXPECT_TRUE(second.Open(kPort, "9600,N,8,1")) << "free again after Close";
}

TEST_F(SerialPortTest, ReadsNeverWaitAndReturnWhatArrived) {
    SerialPort port;
    uint8_t buf[64];
    EXPECT_EQ(port.Read(buf, sizeof buf), 0) << "closed";
    EXPECT_EQ(port.InputWaiting(), 0);
    ASSERT_TRUE(port.Open(kPort, "9600,N,8,1"));
    EXPECT_EQ(port.Read(buf, sizeof buf), 0);
    EXPECT_EQ(port.InputWaiting(), 0);

    pty.Write(std::string("\xFE\xFE\xEF\xEE\xE0\x00\xFD\x11\x13", 9));  // raw: no byte is special
    ASSERT_TRUE(PumpEventsUntil([&] { return port.InputWaiting() == 9; }, 1000));
    EXPECT_EQ(port.Read(buf, 4), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), "\xFE\xFE\xEF\xEE");
    EXPECT_EQ(port.InputWaiting(), 5);
    EXPECT_EQ(port.Read(buf, sizeof buf), 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 5), std::string("\xE0\x00\xFD\x11\x13", 5));
    EXPECT_EQ(port.Read(buf, sizeof buf), 0);
}

TEST_F(SerialPortTest, LargeSendArrivesCompleteInOrderInChunksOf1024) {
    SerialPort port;
    ASSERT_TRUE(port.Open(kPort, "9600,N,8,1"));
    std::string data(3000, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 + i / 256);

    port.Send(data.data(), static_cast<int>(data.size()));
    // One chunk goes to the driver at once, the rest waits for the pump
    // (the pseudo-terminal passes bytes on a moment later; no events run here).
    for (int i = 0; i < 5000 && pty.Unread() < 1024; ++i) usleep(1000);
    usleep(20000);
    EXPECT_EQ(pty.Unread(), 1024);
    EXPECT_EQ(port.OutputPending() - port.DriverOutputQueued(), 3000 - 1024);

    // Every pump step takes one whole chunk off the transmit buffer.
    std::set<int> seen;
    std::string got;
    PumpEventsUntil([&] {
        seen.insert(port.OutputPending() - port.DriverOutputQueued());
        got += pty.ReadAvailable();
        return got.size() >= data.size() && port.OutputPending() == 0;
    }, 20000);
    // (A very late tick may hide the middle value, never add another one.)
    for (int v : seen) EXPECT_TRUE(v == 1976 || v == 952 || v == 0) << v << " bytes left in the transmit buffer";
    EXPECT_TRUE(seen.count(0));
    EXPECT_EQ(got.size(), data.size());
    EXPECT_TRUE(got == data) << "bytes changed or reordered";
    EXPECT_FALSE(port.WriteFailed());

    // A second Send while the pump runs appends behind the queued bytes.
    port.Send(std::string(1500, 'a').data(), 1500);
    port.Send("xyz", 3);
    EXPECT_EQ(pty.ReadExactly(1503, 2000), std::string(1500, 'a') + "xyz");
}

TEST_F(SerialPortTest, CloseDiscardsPendingBytes) {
    SerialPort port;
    ASSERT_TRUE(port.Open(kPort, "9600,N,8,1"));
    port.Send(std::string(3000, 'z').data(), 3000);
    port.Close();
    EXPECT_EQ(port.OutputPending(), 0);
    PumpEventsFor(50);
    const std::string got = pty.ReadAvailable();
    EXPECT_LE(got.size(), 1024u) << "the transmit buffer went out after Close";

    ASSERT_TRUE(port.Open(kPort, "9600,N,8,1"));
    port.Send("next", 4);
    EXPECT_EQ(pty.ReadExactly(4, 1000), "next");
}

TEST_F(SerialPortTest, WriteToAHungUpLineSetsWriteFailed) {
    SerialPort port;
    ASSERT_TRUE(port.Open(kPort, "9600,N,8,1"));
    pty.HangUp();
    port.Send("hello", 5);
    EXPECT_TRUE(PumpEventsUntil([&] { return port.WriteFailed(); }, 1000));
    port.Close();
    EXPECT_FALSE(port.WriteFailed()) << "Close clears the flag";
    port.Send("x", 1);  // closed: nothing happens
    EXPECT_FALSE(port.WriteFailed());
}

TEST_F(SerialPortTest, WriteThatCannotCompleteIsBoundedByTheTimeOut) {
    SerialPort port;
    // At this rate the time-out is the 3000 ms constant alone.
    ASSERT_TRUE(port.Open(kPort, "921600,N,8,1"));
    ASSERT_EQ(port.Settings().WriteTimeoutMs(SerialPort::kOutQueueSize), 3000);
    // Nobody reads the cable end: the device's buffer fills and a write stalls.
    const std::string block(64 * 1024, 'q');
    port.Send(block.data(), static_cast<int>(block.size()));
    // The stalled write happens inside one pump tick; measure the longest
    // event-loop pass, not the whole run (slow ticks on a busy machine
    // before the stall say nothing about the bound).
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::seconds(60);
    long longestMs = 0;
    while (!port.WriteFailed() && Clock::now() < until) {
        const auto start = Clock::now();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const long took = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
        longestMs = std::max(longestMs, took);
        usleep(1000);
    }
    ASSERT_TRUE(port.WriteFailed());
    EXPECT_GE(longestMs, 2500) << "the write gave up without waiting for room";
    EXPECT_LT(longestMs, 3000 + 2000) << "the write waited well past its time-out";
    EXPECT_LT(pty.Unread(), 64 * 1024);
}
