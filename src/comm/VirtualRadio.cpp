/*
 * Simulates a radio behind a pseudo-terminal. The constructor opens the pty pair and starts Run on
 * its own thread. Run drains what the computer wrote into line_, then moves line_ bytes one at a
 * time across the wire, echoing computer bytes back and passing them to HearByte only when the
 * computer's port speed equals the radio's line speed. HearByte assembles FE…FD frames for
 * HandleFrame, which updates memory_ and log_ and queues replies into line_ through
 * QueueRadioFrame and QueueReadDump, so replies share the echo's pacing. mutex_ guards this state
 * for Run and for every public accessor, while HangUp only sets an atomic flag that Run acts on.
 */
#include "comm/VirtualRadio.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Frame markers: HearByte restarts a frame on any FE and hands it over on FD.
constexpr uint8_t kFe = 0xFE, kFd = 0xFD;
// A computer frame must name kRadio as destination and kComputer as source; radio replies carry
// them the other way round.
constexpr uint8_t kComputer = 0xEF, kRadio = 0xEE;
// Must open the payload of a write's E5 and follows E5 in a read dump's closing frame; only its 9
// characters are compared or sent, never the terminating zero.
const char kEndText[] = "Vexo Inc.";

// Any rate not listed gives 0, which never equals lineBaud, so the radio then hears nothing but
// still echoes.
int SpeedOf(speed_t s) {
    switch (s) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
    }
}

// Only digits and upper-case A-F count, so a lower-case pair in an E4 frame makes HandleFrame
// count a checksum error.
int HexValue(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Appends the low byte of value as two ASCII digits: 0x1A3 gives 'A','3', or 'a','3' when lower.
void AppendHex(std::vector<uint8_t>& out, int value, bool lower) {
    char text[3];
    std::snprintf(text, sizeof text, lower ? "%02x" : "%02X", value & 0xFF);
    out.push_back(static_cast<uint8_t>(text[0]));
    out.push_back(static_cast<uint8_t>(text[1]));
}
}  // namespace

// Seconds on the steady clock: the time base of LineByte::ready, lineFree_ and portClosedSince_.
double VirtualRadio::Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

VirtualRadio::VirtualRadio() {
    memory_ = MakeValidImage();
    int slave = -1;
    char name[256] = {};
    // On failure master_ stays -1, so Ok() is false, no thread starts, and the destructor has
    // nothing to join or close.
    if (openpty(&master_, &slave, name, nullptr, nullptr) != 0) {
        master_ = -1;
        return;
    }
    slavePath_ = name;
    // Raw until the program configures the line itself.
    termios t{};
    // The slave is set up and then closed; the program reopens it through slavePath_.
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    cfsetspeed(&t, B9600);
    tcsetattr(slave, TCSANOW, &t);
    close(slave);
    // Non-blocking, so Run's read loop stops at an empty pty and write returns EAGAIN instead of
    // stalling while mutex_ is held.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    // Started last, once master_ and slavePath_ are in place.
    thread_ = std::thread([this] { Run(); });
}

VirtualRadio::~VirtualRadio() {
    // Run checks stop_ each pass, and a pass waits at most about 20 ms, so the join returns soon.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (master_ >= 0) close(master_);
}

void VirtualRadio::SetConfig(const Config& config) {
    std::lock_guard<std::mutex> lock(mutex_);
    config_ = config;
}

VirtualRadio::Config VirtualRadio::GetConfig() {
    std::lock_guard<std::mutex> lock(mutex_);
    return config_;
}

void VirtualRadio::SetMemory(const EepromImage& image) {
    std::lock_guard<std::mutex> lock(mutex_);
    memory_.Assign(image);
}

// The copy is made under the lock, so the caller never shares memory_ with Run.
EepromImage VirtualRadio::Memory() {
    std::lock_guard<std::mutex> lock(mutex_);
    EepromImage copy;
    copy.Assign(memory_);
    return copy;
}

// Empty until the first E4 lands; then it holds 0x4000 flags.
std::vector<bool> VirtualRadio::WrittenAddresses() {
    std::lock_guard<std::mutex> lock(mutex_);
    return written_;
}

VirtualRadio::Log VirtualRadio::GetLog() {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}

bool VirtualRadio::Quiet() {
    std::lock_guard<std::mutex> lock(mutex_);
    return line_.empty() && outPending_.empty();
}

// config_, memory_, line_ and outPending_ are kept; Log{} brings lineBaud back to 9600, and frame
// assembly, write mode and the echo and hang-up counters start over.
void VirtualRadio::ResetLog() {
    std::lock_guard<std::mutex> lock(mutex_);
    log_ = Log{};
    written_.clear();
    writeMode_ = false;
    heardBytes_ = 0;
    echoIndex_ = 0;
    inFrame_ = false;
    frame_.clear();
    dropSpeedWhenSent_ = false;
}

// Run closes the master on its next pass, and this polls every millisecond for master_ to become
// -1, returning false if timeoutMs passes first; an already closed master returns true at once.
bool VirtualRadio::HangUp(int timeoutMs) {
    hangUpRequested_ = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (master_ < 0) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

EepromImage VirtualRadio::MakeValidImage(ModelType model) {
    EepromImage image;
    image.Resize(map::kMapSize);
    // Fills the first 0x4000 bytes with a pattern before the fixed fields overwrite their places;
    // address 0x0102 gives (258*7 + 1*13) & 0xFF = 1819 & 0xFF = 0x1B.
    for (int a = 0; a < 0x4000; ++a) image.SetByte(a, static_cast<uint8_t>((a * 7 + (a >> 8) * 13) & 0xFF));
    image.SetByte(0, 0x21);
    image.SetByte(1, 0x40);
    image.SetByte(map::kAddrRevision, 0x02);
    SetModelBits(image, model);
    image.WriteBlock(map::kAddrSignature1, reinterpret_cast<const uint8_t*>(map::kSignature), 8);
    image.WriteBlock(map::kAddrSignature2, reinterpret_cast<const uint8_t*>(map::kSignature), 8);
    // The byte past the patterned 0x4000 bytes is set to 0.
    image.SetByte(0x4000, 0);
    return image;
}

// Reads, through the master, the output speed the program set on its end of the pty; 0 when the
// master is closed or the query fails.
int VirtualRadio::ComputerSpeed() {
    termios t{};
    if (master_ < 0 || tcgetattr(master_, &t) != 0) return 0;
    return SpeedOf(cfgetospeed(&t));
}

// Runs with mutex_ held. Tries up to 1000 times to deliver outPending_, sleeping 1 ms on EAGAIN,
// then closes the master; bytes still in line_, and any the flush could not hand over, are
// dropped.
void VirtualRadio::HangUpNow() {
    log_.hungUp = true;
    // What is already on its way back arrives; nothing after it.
    for (int tries = 0; !outPending_.empty() && tries < 1000; ++tries) {
        ssize_t n = write(master_, outPending_.data(), outPending_.size());
        if (n > 0) outPending_.erase(outPending_.begin(), outPending_.begin() + n);
        else if (n < 0 && errno != EAGAIN) break;
        else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    close(master_);
    master_ = -1;
    line_.clear();
    outPending_.clear();
}

// Each pass does its work under the lock: act on a hang-up, pull the computer's bytes into line_,
// move due bytes off the line, write to the computer and pick a timeout. It then polls outside the
// lock, so callers can take mutex_ meanwhile.
void VirtualRadio::Run() {
    std::vector<uint8_t> buf(4096);
    while (!stop_) {
        // The wait when nothing is pending.
        int timeoutMs = 20;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (master_ < 0) {
                // A closed master skips polling: the pass just sleeps 5 ms.
                timeoutMs = -1;
            } else {
                if (hangUpRequested_) {
                    HangUpNow();
                    hangUpRequested_ = false;
                    // With master_ now -1, the next pass takes the sleeping path.
                    continue;
                }
                cachedSpeed_ = ComputerSpeed();
                // HangUp with faultParam 0 pulls the cable once both sides run at 38400, that is
                // after an E8 has been heard and the program has switched its port as well.
                if (config_.fault == Fault::HangUp && config_.faultParam == 0 && cachedSpeed_ == 38400 &&
                    log_.lineBaud == 38400) {
                    HangUpNow();
                    continue;
                }
                // What the computer has sent enters the line now.
                for (;;) {
                    // Reads until the non-blocking master has nothing more or fails.
                    ssize_t n = read(master_, buf.data(), buf.size());
                    if (n <= 0) break;
                    const double t = Now();
                    // Every byte of one read gets the same arrival time; pacing then spaces them
                    // by byteTime.
                    for (ssize_t i = 0; i < n; ++i) line_.push_back({buf[static_cast<size_t>(i)], true, t});
                    // The copy in the log is checked before each batch, so it can pass 1 MiB by up
                    // to one batch; computerBytes counts every byte.
                    if (log_.fromComputer.size() < (1u << 20))
                        log_.fromComputer.insert(log_.fromComputer.end(), buf.begin(), buf.begin() + n);
                    log_.computerBytes += n;
                    // The speed the bytes were sent at: the program may have
                    // opened and set up the port since the look above.
                    cachedSpeed_ = ComputerSpeed();
                }
                const double now = Now();
                const bool paced = config_.paced;
                // Takes bytes off the line in order until it is empty, the master is closed, or
                // 8192 bytes already wait for the computer.
                while (master_ >= 0 && !line_.empty() && outPending_.size() < 8192) {
                    // 10 bits a byte: about 1.04 ms at 9600 baud and 0.26 ms at 38400.
                    const double byteTime = 10.0 / log_.lineBaud;
                    const LineByte b = line_.front();
                    // Paced, a byte starts once the line is free and the byte has arrived, and it
                    // holds the line for byteTime; a byte that could not finish by now stays
                    // queued. Unpaced, every byte finishes at once.
                    const double start = paced ? std::max(lineFree_, b.ready) : now;
                    const double done = paced ? start + byteTime : now;
                    if (paced && done > now) break;
                    line_.pop_front();
                    lineFree_ = done;
                    log_.wireSeconds += byteTime;
                    // Radio bytes go only to the computer: they are neither echoed nor heard by
                    // the radio.
                    if (!b.fromComputer) {
                        outPending_.push_back(b.byte);
                        log_.radioBytes++;
                        continue;
                    }
                    uint8_t echo = b.byte;
                    if (config_.fault == Fault::WrongEcho && echoIndex_ == config_.faultParam) echo ^= 0x55;
                    ++echoIndex_;
                    if (config_.fault != Fault::NoEcho) outPending_.push_back(echo);
                    ++heardBytes_;
                    // With faultParam N, the echo of the Nth heard byte, counted from 1, is
                    // already in outPending_, which HangUpNow delivers before closing.
                    if (config_.fault == Fault::HangUp && config_.faultParam > 0 && heardBytes_ >= config_.faultParam) {
                        HangUpNow();
                        break;
                    }
                    // A radio at another speed hears only noise.
                    if (cachedSpeed_ == log_.lineBaud) HearByte(b.byte, done);
                }
                // Set when a session's last reply was queued; once that reply has left the line,
                // the radio is back at 9600.
                if (dropSpeedWhenSent_ && line_.empty()) {
                    dropSpeedWhenSent_ = false;
                    log_.lineBaud = 9600;
                }
                // One write a pass; a partial write leaves the rest for the next pass, and EAGAIN
                // keeps every byte.
                if (master_ >= 0 && !outPending_.empty()) {
                    ssize_t n = write(master_, outPending_.data(), outPending_.size());
                    if (n > 0) {
                        outPending_.erase(outPending_.begin(), outPending_.begin() + n);
                    } else if (n < 0 && errno == EIO) {
                        outPending_.clear();  // nobody holds the port: the bytes are lost
                    }
                }
                // 1 ms while the computer has bytes to collect, 0 to loop at once for unpaced line
                // bytes, and for paced ones the time until the front byte would finish, clamped to
                // 0..20 ms: 0.3 ms ahead gives ceil(0.3) = 1 ms.
                if (master_ >= 0) {
                    if (!outPending_.empty()) {
                        timeoutMs = 1;
                    } else if (!line_.empty()) {
                        if (!paced) {
                            timeoutMs = 0;
                        } else {
                            const double next = std::max(lineFree_, line_.front().ready) + 10.0 / log_.lineBaud;
                            timeoutMs = std::clamp(static_cast<int>(std::ceil((next - Now()) * 1000.0)), 0, 20);
                        }
                    }
                }
            }
        }
        if (timeoutMs < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        pollfd p{master_, POLLIN, 0};
        int r = poll(&p, 1, timeoutMs);
        // Without the slave open the master reports a hang-up at once: do not spin.
        const bool closed = r > 0 && (p.revents & (POLLHUP | POLLERR)) && !(p.revents & POLLIN);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Notes when the hang-up state began. Once it has lasted over a second with nothing on
            // the line and normalSpeedAfterSession set, the radio leaves clone mode: 9600 baud, no
            // pending switch, no half-heard frame, and undelivered replies dropped.
            if (!closed) {
                portClosedSince_ = -1;
            } else if (portClosedSince_ < 0) {
                portClosedSince_ = Now();
            } else if (config_.normalSpeedAfterSession && Now() - portClosedSince_ > 1.0 && line_.empty()) {
                log_.lineBaud = 9600;
                pendingBaud_ = 0;
                dropSpeedWhenSent_ = false;
                writeMode_ = false;
                inFrame_ = false;
                frame_.clear();
                outPending_.clear();
            }
        }
        if (closed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Any FE, even inside a frame, restarts assembly, so leading or repeated FE bytes are harmless;
// bytes heard outside a frame are ignored.
void VirtualRadio::HearByte(uint8_t b, double at) {
    if (b == kFe) {
        frame_.assign(1, kFe);
        inFrame_ = true;
        return;
    }
    if (!inFrame_) return;
    if (b != kFd) {
        frame_.push_back(b);
        if (frame_.size() > 600) {  // runaway: forget it
            inFrame_ = false;
            frame_.clear();
            log_.framesRejected++;
        }
        return;
    }
    // The frame ends on FD, which is never stored in frame_.
    inFrame_ = false;
    HandleFrame(at);
    frame_.clear();
    // Applied only after the frame is handled, so Run compares every later byte against the new
    // speed.
    if (pendingBaud_ != 0) {
        log_.lineBaud = pendingBaud_;
        pendingBaud_ = 0;
    }
}

// Frames that are too short or carry other addresses count as rejected. Every accepted command is
// logged together with the computer's port speed before any reply is built.
void VirtualRadio::HandleFrame(double at) {
    // frame_: FE, destination, source, command, payload (without FD).
    if (frame_.size() < 4 || frame_[1] != kRadio || frame_[2] != kComputer) {
        log_.framesRejected++;
        return;
    }
    const uint8_t cmd = frame_[3];
    const std::vector<uint8_t> payload(frame_.begin() + 4, frame_.end());
    log_.commands.push_back(cmd);
    log_.commandSpeeds.push_back(cachedSpeed_);
    const bool silent = config_.fault == Fault::Silence;
    // Replaces the reply before any payload check, so even a malformed E0 or E2 gets the raw
    // bytes; this also ends write mode.
    if (!config_.rawReply.empty() && (cmd == 0xE0 || cmd == 0xE2 || (cmd == 0xE5 && writeMode_))) {
        if (cmd == 0xE5) log_.writeEnded = true;
        writeMode_ = false;
        for (uint8_t b : config_.rawReply) line_.push_back({b, false, at});
        return;
    }
    switch (cmd) {
    case 0xE0: {
        // The payload must be exactly 4 bytes. The reply body is E1, then code1 and code2 as high
        // byte and low byte (code2 0x0200 gives 02 00), then the information block.
        if (payload.size() != 4) { log_.framesRejected++; return; }
        if (silent) return;
        std::vector<uint8_t> body = {0xE1,
                                     static_cast<uint8_t>(config_.code1 >> 8), static_cast<uint8_t>(config_.code1),
                                     static_cast<uint8_t>(config_.code2 >> 8), static_cast<uint8_t>(config_.code2)};
        std::vector<uint8_t> info = config_.info;
        // Default block: 36 text bytes padded with spaces, then 0x01, a byte whose bit 1 follows
        // extendedMemory, and 0x00, 39 bytes in all.
        if (info.empty()) {
            std::string text = "KT-R3300 SIM ESN 00012345 FW 1.02";
            text.resize(36, ' ');
            info.assign(text.begin(), text.end());
            info.push_back(0x01);
            info.push_back(config_.extendedMemory ? 0x02 : 0x00);
            info.push_back(0x00);
        }
        body.insert(body.end(), info.begin(), info.end());
        QueueRadioFrame(body, at);
        return;
    }
    case 0xE2:
        if (payload.size() != 4) { log_.framesRejected++; return; }
        writeMode_ = false;
        if (!silent) QueueReadDump(at);
        return;
    case 0xE3:
        if (payload.size() != 4) { log_.framesRejected++; return; }
        // Write mode begins without any reply; the chatter bytes go on the line at once, mixing
        // with the computer's data.
        writeMode_ = true;
        for (uint8_t b : config_.chatterAfterWriteRequest) line_.push_back({b, false, at});
        return;
    case 0xE4: {
        log_.dataFramesReceived++;
        // ASCII: address (4), count (2), data, checksum (2); all pairs upper-case hex.
        std::vector<int> bytes;
        // A valid frame decodes to count+4 bytes whose sum is 0 mod 256: address 0x0010, count 1
        // and data 0x05 sum to 0x16, so the checksum is 0xEA.
        bool ok = payload.size() % 2 == 0 && payload.size() >= 8;
        for (size_t i = 0; ok && i + 1 < payload.size(); i += 2) {
            const int hi = HexValue(payload[i]), lo = HexValue(payload[i + 1]);
            if (hi < 0 || lo < 0) ok = false;
            else bytes.push_back(hi * 16 + lo);
        }
        int sum = 0;
        for (int v : bytes) sum += v;
        if (!ok || bytes.size() != static_cast<size_t>(bytes.size() >= 3 ? bytes[2] + 4 : 0) || (sum & 0xFF) != 0) {
            log_.checksumErrors++;
            return;
        }
        const int address = bytes[0] * 256 + bytes[1], count = bytes[2];
        // Data reaching past 0x4000 is refused and counted as a checksum error as well.
        if (address + count > 0x4000) { log_.checksumErrors++; return; }
        for (int i = 0; i < count; ++i) {
            uint8_t value = static_cast<uint8_t>(bytes[3 + static_cast<size_t>(i)]);
            if (config_.fault == Fault::StoreWrongByte && address + i == config_.faultParam) value ^= 0x01;
            memory_.SetByte(address + i, value);
            // Sized on the first landing byte, so WrittenAddresses stays empty until then.
            if (written_.size() < 0x4000) written_.resize(0x4000, false);
            written_[static_cast<size_t>(address + i)] = true;
        }
        return;
    }
    case 0xE5: {
        // Accepted only in write mode with the end text. E6 carries 01 if any checksum error has
        // been counted since the last ResetLog, else 00.
        const bool textOk = payload.size() >= 9 && std::memcmp(payload.data(), kEndText, 9) == 0;
        if (!writeMode_ || !textOk) { log_.framesRejected++; return; }
        log_.writeEnded = true;
        writeMode_ = false;
        if (silent) return;
        uint8_t status = log_.checksumErrors ? 0x01 : 0x00;
        if (config_.fault == Fault::EndStatusError) status = 0x01;
        std::vector<uint8_t> body = {0xE6, status};
        if (config_.fault == Fault::EndReplyExtraByte) body.push_back(0x00);
        QueueRadioFrame(body, at);
        if (config_.normalSpeedAfterSession) dropSpeedWhenSent_ = true;
        return;
    }
    case 0xE8:
        // The switch takes effect once this frame has been heard.
        pendingBaud_ = 38400;
        return;
    // Any other command, E6 and E1 included, counts as rejected.
    default:
        log_.framesRejected++;
        return;
    }
}

// A radio frame is FE FE, kComputer, kRadio, body, FD, preceded by leadingFe extra FE bytes. Every
// byte is ready at the time the triggering frame was heard, so when paced it follows straight
// after it.
void VirtualRadio::QueueRadioFrame(const std::vector<uint8_t>& body, double at) {
    for (int i = 0; i < config_.leadingFe; ++i) line_.push_back({kFe, false, at});
    for (uint8_t b : {kFe, kFe, kComputer, kRadio}) line_.push_back({b, false, at});
    for (uint8_t b : body) line_.push_back({b, false, at});
    line_.push_back({kFd, false, at});
}

void VirtualRadio::QueueReadDump(double at) {
    std::vector<AddressRange> ranges = config_.readRange;
    if (ranges.empty()) {
        bool capable = config_.extendedMemory;
        // A configured info of at least 38 bytes overrides extendedMemory with bit 1 of its byte
        // 37. Without the capability the 8K range is used; otherwise 16K when code2's high byte is
        // 2, and 13K for any other value.
        if (config_.info.size() > 37) capable = config_.info[37] & 0x02;
        const AddressRange* list = !capable ? ImageRange8K
                                   : ((config_.code2 >> 8) == 2 ? ImageRange16K : ImageRange13K);
        ranges.push_back(list[0]);
    }
    int frameNo = 0, sent = 0;
    // frameNo counts every data frame, a skipped MissingFrame one included, so faultParam numbers
    // frames as they would have been sent; sent counts only those queued.
    auto frame = [&](int address, int count) {
        const int index = frameNo++;
        if (config_.fault == Fault::MissingFrame && index == config_.faultParam) return;
        const bool lower = config_.fault == Fault::LowerCaseHex && index == config_.faultParam;
        std::vector<uint8_t> body = {0xE4};
        AppendHex(body, address >> 8, lower);
        AppendHex(body, address, lower);
        AppendHex(body, count, lower);
        // The checksum brings the byte sum to 0 mod 256, as HandleFrame demands of E4; addresses
        // past memory_ are sent as 0xFF.
        int sum = (address >> 8) + (address & 0xFF) + count;
        for (int i = 0; i < count; ++i) {
            const int v = (address + i < memory_.Size()) ? memory_.GetByte(address + i) : 0xFF;
            sum += v;
            AppendHex(body, v, lower);
        }
        int checksum = (256 - (sum & 0xFF)) & 0xFF;
        if (config_.fault == Fault::BadChecksum && index == config_.faultParam) checksum = (checksum + 1) & 0xFF;
        AppendHex(body, checksum, lower);
        QueueRadioFrame(body, at);
        ++sent;
    };
    int last = 0;
    for (const AddressRange& r : ranges) {
        // Splits each range at 16-byte boundaries: 0x0008..0x0020 gives 8 bytes at 0x0008, 16 at
        // 0x0010 and 1 at 0x0020.
        for (int a = r.first; a <= r.last;) {
            const int n = std::min(16 - (a % 16), r.last - a + 1);
            frame(a, n);
            a += n;
        }
        last = std::max(last, r.last);
    }
    if (config_.fault == Fault::FrameOutsideRange) frame(last + 1, 16);
    log_.dataFramesSent += sent;
    std::vector<uint8_t> end = {0xE5};
    end.insert(end.end(), kEndText, kEndText + 9);
    // The count goes as two upper-case digits of count % 256, so 300 frames give 2C.
    if (config_.appendFrameCount || config_.fault == Fault::WrongFrameCount) {
        const int count = sent + (config_.fault == Fault::WrongFrameCount ? 1 : 0);
        AppendHex(end, count % 256, false);
    }
    QueueRadioFrame(end, at);
    if (config_.normalSpeedAfterSession) dropSpeedWhenSent_ = true;
}
