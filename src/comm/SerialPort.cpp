/*
 * Turns a settings text into line settings, opens the serial device in raw mode under an exclusive
 * lock, and moves outgoing bytes through txBuffer_. Send appends to the buffer and runs a pump
 * step. Each step hands at most kOutQueueSize bytes to the driver, and only once the driver's own
 * transmit queue has drained, then reschedules itself every kPumpIntervalMs until the buffer is
 * empty. Reads never wait: they take only what the driver reports as waiting. A failed write stops
 * the pump and sets the write-failed flag, which Close clears.
 */
#include "comm/SerialPort.h"

#include "comm/PortDevice.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {
std::vector<std::string_view> SplitFields(std::string_view text) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        // With no comma left, the last field runs to the end, so "9600,N,8,1" gives four fields
        // and a trailing comma gives an empty last one.
        fields.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    while (fields.size() < 4) fields.emplace_back();
    return fields;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Leading decimal digits; no digits gives 0, overflow gives the largest int.
int LeadingDecimal(std::string_view s) {
    // Digits stop at the first other character: "9600x" gives 9600 and "-9600" gives 0.
    s = Trim(s);
    long long value = 0;
    size_t i = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        value = value * 10 + (s[i] - '0');
        if (value > 0x7FFFFFFF) return 0x7FFFFFFF;
    }
    return static_cast<int>(value);
}

bool BaudConstant(int baud, speed_t& out) {
    static const std::pair<int, speed_t> table[] = {
        {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
        {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
        {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
        {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
    };
    // A rate outside the table, such as 14400, makes Open refuse the settings.
    for (const auto& [rate, constant] : table) {
        if (rate == baud) {
            out = constant;
            return true;
        }
    }
    return false;
}
}  // namespace

SerialLineSettings ParseSerialSettings(std::string_view text) {
    const auto fields = SplitFields(text);
    SerialLineSettings s;
    s.baudRate = LeadingDecimal(fields[0]);
    s.parity = 0;  // only "N" is ever passed: no parity, no parity checking
    // Out-of-range sizes are pulled in: "9" gives 8 and "3" gives 4, and Open later refuses 4.
    s.byteSize = static_cast<uint8_t>(std::clamp(LeadingDecimal(fields[2]), 4, 8));
    const std::string_view stop = Trim(fields[3]);
    // Stop bits "1", empty or any other text all mean one.
    s.stopBits = stop == "1.5" ? 1 : stop == "2" ? 2 : 0;
    // Roughly one byte time in milliseconds: 100000 / 9600 gives 10, so a full 1024-byte chunk may
    // take 10 x 1024 + 3000 = 13240 ms; a zero baud rate leaves only the constant.
    s.writeMultiplierMs = s.baudRate > 0 ? 100000 / s.baudRate : 0;
    s.writeConstantMs = 3000;
    return s;
}

std::string SerialPort::DeviceFor(int portNumber) const {
    if (!deviceOverride_.empty()) return deviceOverride_;
    return PortDevicePath(portNumber);
}

// The pump task calls back into this object; it stays idle until Send gives it an interval.
SerialPort::SerialPort() { pump_.SetHandler(&SerialPort::PumpHandler, this); }

SerialPort::~SerialPort() { Close(); }

bool SerialPort::Open(int portNumber, const std::string& settings) {
    if (IsOpen()) return false;
    portNumber_ = portNumber;
    writeFailed_ = false;
    lastError_ = 0;
    line_ = ParseSerialSettings(settings);
    // The path is recorded before any check, so a refused open still names its device in messages.
    devicePath_ = portNumber > 0 ? DeviceFor(portNumber) : std::string();

    speed_t speed = B9600;
    if (portNumber <= 0 || !BaudConstant(line_.baudRate, speed)) {
        lastError_ = EINVAL;
        return false;
    }
    // The terminal layer knows 5 to 8 data bits only.
    static const tcflag_t sizeFlags[] = {CS5, CS5, CS6, CS7, CS8};
    // sizeFlags is indexed by byteSize - 4, so 5 maps to CS5 and 8 to CS8; the entry for 4 only
    // keeps that offset.
    if (line_.byteSize < 5) {
        lastError_ = EINVAL;
        return false;
    }

    const int fd = ::open(devicePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        lastError_ = errno;
        return false;
    }
    // Used once TIOCEXCL may have been set, so it drops exclusivity before closing.
    auto fail = [&](int error) {
        lastError_ = error;
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        return false;
    };
    if (!::isatty(fd)) return fail(ENOTTY);
    // flock holds against every other open of the device, also our own and
    // root's; TIOCEXCL additionally turns away programs that do not lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // A lock held elsewhere is reported as busy; TIOCEXCL is not yet set, so a plain close is
        // enough.
        const int error = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        lastError_ = error;
        return false;
    }
    ::ioctl(fd, TIOCEXCL);

    // Drops bytes left in the driver from before the open.
    if (::tcflush(fd, TCIOFLUSH) != 0) return fail(errno);

    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) return fail(errno);
    ::cfmakeraw(&tio);
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | PARMRK | IGNPAR | ISTRIP);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio.c_cflag |= static_cast<tcflag_t>(CLOCAL | CREAD) | sizeFlags[line_.byteSize - 4];
    // One and a half stop bits is what the UART gives for "two" at 5 data bits.
    if (line_.stopBits != 0) tio.c_cflag |= CSTOPB;
    // With both at zero, a read returns at once with whatever is there, which matches the
    // non-waiting Read.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    tio.c_cc[VSTART] = 0x11;
    tio.c_cc[VSTOP] = 0x13;
    if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0) return fail(errno);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) return fail(errno);

    // DTR off, RTS on. A pseudo-terminal or a cable without modem lines
    // refuses these, which is fine: the radio needs neither.
    int dtr = TIOCM_DTR, rts = TIOCM_RTS;
    ::ioctl(fd, TIOCMBIC, &dtr);
    ::ioctl(fd, TIOCMBIS, &rts);

    fd_ = fd;
    return true;
}

void SerialPort::Close() {
    // Stopping the pump first keeps a pending step from using the descriptor after it is closed.
    pump_.SetInterval(-1);
    if (fd_ >= 0) {
        // Discard what the driver still holds: closing a terminal with
        // output queued would otherwise wait for it to drain.
        ::tcflush(fd_, TCIOFLUSH);
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
        fd_ = -1;
    }
    txBuffer_.Clear();
    writeFailed_ = false;
}

void SerialPort::Send(const void* bytes, int n) {
    if (!IsOpen() || bytes == nullptr || n <= 0) return;
    // The pump is stopped while the buffer changes, then rearmed with interval 0, and Tick runs
    // one step now.
    pump_.SetInterval(-1);
    txBuffer_.AppendBytes(bytes, n);
    pump_.SetInterval(0);
    pump_.Tick();
}

int SerialPort::Read(void* buffer, int max) {
    if (!IsOpen() || buffer == nullptr || max <= 0) return 0;
    const int waiting = InputWaiting();
    if (waiting <= 0) return 0;
    // Asking for no more than the driver reports as waiting keeps the read short; a failed read
    // counts as nothing.
    const ssize_t got = ::read(fd_, buffer, static_cast<size_t>(std::min(waiting, max)));
    return got > 0 ? static_cast<int>(got) : 0;
}

int SerialPort::InputWaiting() const {
    if (!IsOpen()) return 0;
    int count = 0;
    if (::ioctl(fd_, FIONREAD, &count) != 0 || count < 0) return 0;
    return count;
}

namespace {
SerialPort::DriverQueueQuery driverQueueQuery = nullptr;
}

void SerialPort::SetDriverQueueQuery(DriverQueueQuery query) { driverQueueQuery = query; }

int SerialPort::DriverOutputQueued() const {
    if (!IsOpen()) return 0;
    // A query, when set, replaces the driver count for every port object.
    if (driverQueueQuery) return driverQueueQuery(fd_);
    int count = 0;
    if (::ioctl(fd_, TIOCOUTQ, &count) != 0 || count < 0) return 0;
    return count;
}

int SerialPort::OutputPending() const { return DriverOutputQueued() + txBuffer_.Length(); }

void SerialPort::Purge() {
    if (IsOpen()) ::tcflush(fd_, TCIOFLUSH);
}

void SerialPort::PumpHandler(void* self, cmcTask&) { static_cast<SerialPort*>(self)->PumpStep(); }

void SerialPort::PumpStep() {
    if (!IsOpen()) {
        pump_.SetInterval(-1);
        return;
    }
    // While the driver still holds bytes the pump waits, so each WriteChunk starts with an empty
    // driver queue.
    if (DriverOutputQueued() > 0) {
        pump_.SetInterval(kPumpIntervalMs);
        return;
    }
    const int n = std::min(kOutQueueSize, txBuffer_.Length());
    // On failure the unsent bytes stay in the buffer and the pump stops; WriteFailed reports it.
    if (n > 0 && !WriteChunk(txBuffer_.Data(), n)) {
        writeFailed_ = true;
        pump_.SetInterval(-1);
        return;
    }
    // For example, 2500 queued bytes go out as 1024, 1024 and 452, each step at least
    // kPumpIntervalMs after the driver has emptied.
    if (txBuffer_.Length() > n) {
        txBuffer_.DropFront(n);
        pump_.SetInterval(kPumpIntervalMs);
    } else {
        txBuffer_.Clear();
        pump_.SetInterval(-1);
    }
}

bool SerialPort::WriteChunk(const uint8_t* bytes, int n) {
    // The driver normally takes a whole chunk at once (its queue is empty
    // here); when it cannot, wait for room, but never past the write time-out.
    // The real clock, not OneShotTimer's: a test clock must not stretch a driver call.
    auto now = [] {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    };
    // One deadline covers the whole chunk, however many partial writes it takes.
    const int64_t deadline = now() + line_.WriteTimeoutMs(n);
    int done = 0;
    while (done < n) {
        const ssize_t wrote = ::write(fd_, bytes + done, static_cast<size_t>(n - done));
        if (wrote > 0) {
            done += static_cast<int>(wrote);
            continue;
        }
        // An interrupted write is retried at once.
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            lastError_ = errno;  // hung up, device gone, ...
            return false;
        }
        // A full driver queue (EAGAIN) waits in poll for room, but only until the deadline; a poll
        // that times out loops back, and the next attempt then fails with ETIMEDOUT.
        const int64_t left = deadline - now();
        if (left <= 0) {
            lastError_ = ETIMEDOUT;
            return false;
        }
        pollfd p{fd_, POLLOUT, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno != EINTR) {
            lastError_ = errno;
            return false;
        }
        // An error or hang-up without writability means the device is gone, and it is reported as
        // EIO.
        if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) && !(p.revents & POLLOUT)) {
            lastError_ = EIO;
            return false;
        }
    }
    return true;
}
