#pragma once
// The byte pipe to the cloning cable: a serial device opened exclusively,
// read without waiting, written through a transmit buffer that a timer task
// hands to the driver in chunks. Runs on the GUI thread; no call blocks for
// longer than one bounded driver call.
#include "comm/cmcBuff.h"
#include "base/cmcTask.h"

#include <cstdint>
#include <string>
#include <string_view>

// Line settings taken from a text such as "9600,N,8,1".
struct SerialLineSettings {
    int baudRate = 9600;
    uint8_t byteSize = 8;   // data bits, 4..8
    uint8_t parity = 0;     // 0 = none (the only parity the program uses)
    uint8_t stopBits = 0;   // 0 = one, 1 = one and a half, 2 = two
    // Write time-out: multiplier x bytes + constant, in milliseconds.
    int writeMultiplierMs = 10;
    int writeConstantMs = 3000;

    int WriteTimeoutMs(int bytes) const { return writeMultiplierMs * bytes + writeConstantMs; }
};

// Fields split at commas (a missing field counts as empty): decimal baud,
// parity, data bits clamped to 4..8, stop bits "1.5" / "2" / anything else
// one. A baud rate that is not a positive number gives 0 (Open refuses it).
SerialLineSettings ParseSerialSettings(std::string_view text);

class SerialPort {
public:
    static constexpr int kInQueueSize = 32000;
    // Largest chunk handed to the driver at once.
    static constexpr int kOutQueueSize = 1024;
    // Period of the transmit pump while the driver still holds bytes.
    static constexpr int kPumpIntervalMs = 10;

    SerialPort();
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens port number n with a settings text. The device is the override
    // when one is set, else PortDevicePath(n). Fails when this port object is
    // already open, when the device is missing, held by another process, not
    // a terminal, or cannot be set up.
    bool Open(int portNumber, const std::string& settings);

    // A device path used by every later Open instead of the one the port
    // number maps to (for a caller that names the device itself, such as the
    // command-line tool); empty goes back to the port number's device.
    void SetDeviceOverride(const std::string& path) { deviceOverride_ = path; }
    const std::string& DeviceOverride() const { return deviceOverride_; }
    // The device Open would use for port n now.
    std::string DeviceFor(int portNumber) const;
    // Stops the pump, closes the device, discards the transmit buffer and
    // clears the write-failed flag. Safe when closed.
    void Close();

    bool IsOpen() const { return fd_ >= 0; }
    bool WriteFailed() const { return writeFailed_; }

    // Queues the bytes and runs one pump step at once. Nothing when closed.
    void Send(const void* bytes, int n);
    void Send(const cmcBuff& bytes) { Send(bytes.Data(), bytes.Length()); }

    // Reads what has arrived, at most max bytes; never waits. 0 when closed,
    // nothing waits, or the read fails.
    int Read(void* buffer, int max);

    // Bytes in the driver's receive queue (0 when closed or on failure).
    int InputWaiting() const;
    // Bytes in the driver's transmit queue (0 when closed or on failure).
    int DriverOutputQueued() const;
    // Stand-in for the driver's transmit-queue count of every port (a test
    // driver that never drains); null asks the driver again.
    using DriverQueueQuery = int (*)(int fd);
    static void SetDriverQueueQuery(DriverQueueQuery query);
    // DriverOutputQueued() plus the bytes still in the transmit buffer.
    int OutputPending() const;

    // Discards what the driver holds in both directions.
    void Purge();

    int PortNumber() const { return portNumber_; }
    // Device of the last Open (for messages: shown next to the port number).
    const std::string& DevicePath() const { return devicePath_; }
    const SerialLineSettings& Settings() const { return line_; }
    // errno of the last failed Open or write (0 when none), for messages.
    int LastError() const { return lastError_; }

private:
    static void PumpHandler(void* self, cmcTask& task);
    void PumpStep();
    bool WriteChunk(const uint8_t* bytes, int n);

    int fd_ = -1;
    int portNumber_ = 0;
    std::string devicePath_;
    std::string deviceOverride_;
    bool writeFailed_ = false;
    int lastError_ = 0;
    SerialLineSettings line_;
    cmcBuff txBuffer_;
    cmcTask pump_;
};
