#include "comm/CloneEngine.h"

#include "base/FatalStop.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>
#include <algorithm>

namespace {
// FE is the preamble and frame start, and FD ends a frame. Sent frames address EE then EF; replies
// are checked for EF then EE.
constexpr uint8_t kFe = 0xFE;
constexpr uint8_t kFd = 0xFD;
constexpr uint8_t kComputer = 0xEF;
constexpr uint8_t kRadio = 0xEE;
// Compared with the text of received E5 end frames; kEndTextLength is its length in bytes.
constexpr char kEndText[] = "Vexo Inc.";
constexpr int kEndTextLength = 9;
// FlushInput waits this long and then discards at most kFlushMaxBytes of stale input.
constexpr int kFlushWaitMs = 100;
constexpr int kFlushMaxBytes = 65535;

// True when both nibbles are 0-9: 0x42 passes and 0x4A fails.
bool IsBcdByte(uint8_t b) { return (b >> 4) <= 9 && (b & 0x0F) <= 9; }

// Only uppercase hex digits count; a lowercase digit gives -1, and ExamineDataFrame then rejects
// the frame.
int UpperHexValue(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Appends the characters without the terminating NUL.
void AppendText(cmcBuff& out, const char* text) { out.AppendBytes(text, static_cast<int>(std::strlen(text))); }
}  // namespace

// The task calls TaskHandler with this engine as context. Begin arms it, and Tick or Cancel
// disarms it once the engine is idle.
CloneEngine::CloneEngine() { task_.SetHandler(&CloneEngine::TaskHandler, this); }

CloneEngine::~CloneEngine() {
    // The task stops before the port closes, so no tick can run against a closed port during
    // destruction.
    task_.Stop();
    port_.Close();
}

// ---------------------------------------------------------------- frames

cmcBuff CloneEngine::CommandFrame(uint8_t command, int modelCode, int subCode) {
    char text[64];
    // For command 0xE0, model 0x1234 and sub code 5, this gives "FEFE EE EF E0 1234 0005 FD". Both
    // codes are masked to 16 bits, i.e. four hex digits.
    std::snprintf(text, sizeof text, "FEFE EE EF %02X %04X %04X FD", command, modelCode & 0xFFFF, subCode & 0xFFFF);
    return cmcBuff::FromHex(text);
}

void CloneEngine::AppendDataFrame(cmcBuff& out, const EepromImage& image, int address, int n, int preamble) {
    // After the extra FE bytes and the E4 command byte, the body is ASCII hex: a 4-digit address,
    // a 2-digit count, the data, and a checksum. For address 0x0010, n=2 and data 01 02, the sum
    // is 0x15, the checksum is 0xEB, and the text is "00100201" + "02EB".
    out.AppendRepeated(kFe, preamble);
    out.AppendBuffer(cmcBuff::FromHex("FEFE EE EF E4"));
    char text[8];
    std::snprintf(text, sizeof text, "%04X%02X", address & 0xFFFF, n & 0xFF);
    AppendText(out, text);
    int sum = ((address >> 8) & 0xFF) + (address & 0xFF) + (n & 0xFF);
    for (int i = 0; i < n; ++i) {
        const uint8_t b = image.GetByte(address + i);
        sum += b;
        std::snprintf(text, sizeof text, "%02X", b);
        AppendText(out, text);
    }
    // The outer mask turns a low byte of 0 into checksum 00 instead of 256, which would need three
    // digits.
    std::snprintf(text, sizeof text, "%02X", (256 - (sum & 0xFF)) & 0xFF);
    AppendText(out, text);
    out.Append(kFd);
}

cmcBuff CloneEngine::EndFrame(bool withCount, int frameCount) {
    cmcBuff frame = cmcBuff::FromHex("FEFE EE EF E5 56 65 78 6F 20 49 6E 63 2E");
    if (withCount) {
        char text[4];
        // The count is taken modulo 256 as two hex digits, the same form ExamineDataFrame checks
        // on received end frames.
        std::snprintf(text, sizeof text, "%02X", frameCount % 256);
        AppendText(frame, text);
    }
    frame.Append(kFd);
    return frame;
}

std::string CloneEngine::HighSpeedScript(int modelCode) {
    // The text follows the script form that RunScript consumes: port settings in parentheses
    // reopen the port, and the hex text after them is sent.
    char text[160];
    std::snprintf(text, sizeof text,
                  "(9600,N,8,1)FEFEFEFEFEFEFEFEFEFEFEFEFEFEFEFEFEFEFEFE EEEF E8 %04X%04X 01 %02X%02X FD",
                  modelCode & 0xFFFF, 0, 0x30, 0x39);
    return text;
}

// ---------------------------------------------------------------- start

bool CloneEngine::Begin(uint8_t operation, DoneCallback onDone, void* owner) {
    // Resets every per-operation counter, queue and the deadline. The result code starts as
    // kPortError, so an operation that ends before any code is set reports a port error. code1 and
    // code2 keep the configured codes unless a valid E1 reply replaces them. Callers do the busy
    // check.
    onDone_ = onDone;
    onDoneOwner_ = owner;
    frameCount_ = 0;
    dataBytes_ = 0;
    operation_ = operation;
    result_ = std::make_unique<CloneResult>();
    result_->operation = operation;
    result_->code = clonecode::kPortError;
    result_->code1 = modelCode_;
    result_->code2 = subCode_;
    result_->image.Resize(imageSize_);
    bytesTotal_ = 0;
    // Copied because RunScript consumes the script as it runs.
    script_ = startupScript_;
    rxQueue_.Clear();
    frameBuffer_.Clear();
    echoQueue_.Clear();
    deadline_.Stop();
    state_ = kStart;
    task_.SetInterval(kStepMs);
    return true;
}

bool CloneEngine::StartInfo(DoneCallback onDone, void* owner) {
    if (IsBusy()) return false;
    // An info operation has no coverage to check.
    ranges_ = nullptr;
    return Begin(clonecode::kOpInfo, onDone, owner);
}

bool CloneEngine::StartRead(AddressRangeList ranges, DoneCallback onDone, void* owner) {
    if (IsBusy()) return false;
    // Addresses past the image are simply not expected; below it there is no
    // place in the coverage map for them.
    for (AddressRangeList r = ranges; r && r->last >= r->first; ++r)
        if (r->first < 0) FatalStop("Clone read range outside the image.");
    ranges_ = ranges;
    // Bytes the read may deliver at most: those of the ranges inside the image.
    long long expected = 0;
    if (ranges) {
        for (AddressRangeList r = ranges; r->last >= r->first; ++r) {
            const int last = std::min(r->last, imageSize_ - 1);
            if (last >= r->first) expected += last - r->first + 1;
        }
    } else {
        expected = imageSize_;
    }
    // Twice the expected count, capped at 2^30 so it fits in an int. ExamineDataFrame ends the
    // read with kReadOutside once the bytes or frames pass this limit, so endless data cannot
    // prolong the read.
    readLimit_ = static_cast<int>(std::min<long long>(2 * expected, 1LL << 30));
    return Begin(clonecode::kOpRead, onDone, owner);
}

bool CloneEngine::Cancel() {
    // Returns false when nothing is running. Otherwise it finishes at once with kCancelled,
    // skipping Drain.
    if (state_ == kIdle || !result_) return false;
    result_->code = clonecode::kCancelled;
    // Stopped before the result goes out: the callback may start the next operation.
    task_.SetInterval(-1);
    Finish();
    return true;
}

bool CloneEngine::StartWrite(const EepromImage& image, AddressRangeList ranges, DoneCallback onDone, void* owner) {
    if (IsBusy()) return false;
    if (!ranges) FatalStop("Clone write without an address range list.");
    // Both ends of every range must lie inside the image.
    for (AddressRangeList r = ranges; r->last >= r->first; ++r)
        if (!image.IsValidAddress(r->first) || !image.IsValidAddress(r->last))
            FatalStop("Clone write range outside the image.");
    ranges_ = ranges;
    rangeIndex_ = 0;
    // If the list is empty, i.e. the first entry is the terminator, SendData goes straight to the
    // end frame.
    address_ = ranges[0].first;
    Begin(clonecode::kOpWrite, onDone, owner);
    // Copied after Begin because Begin resizes the result image; SendData reads from this copy.
    result_->image.Assign(image);
    return true;
}

// ---------------------------------------------------------------- tick

void CloneEngine::TaskHandler(void* self, cmcTask&) { static_cast<CloneEngine*>(self)->Tick(); }

void CloneEngine::Tick() {
    if (state_ != kIdle) Step();
    // A failed write overrides whatever code the step set and finishes the operation on this same
    // tick.
    if (state_ != kIdle && port_.WriteFailed()) {
        result_->code = clonecode::kWriteFailed;
        state_ = kFinished;
    }
    if (state_ == kFinished) Finish();
    // The callback may already have started the next operation.
    if (state_ == kIdle) task_.SetInterval(-1);
}

void CloneEngine::Finish() {
    // The result moves to a local before the callback runs. The callback therefore gets a complete
    // result, and if it starts a new operation, that operation's fresh result_ is not disturbed.
    // The callback fields are cleared before the call so a new operation can install its own.
    port_.Close();
    state_ = kIdle;
    std::unique_ptr<CloneResult> result = std::move(result_);
    if (onDone_) {
        DoneCallback fn = onDone_;
        void* owner = onDoneOwner_;
        onDone_ = nullptr;
        onDoneOwner_ = nullptr;
        fn(owner, *result);
    }
    result.reset();
    // If the callback started another operation, the state is no longer idle, and the buffers
    // Begin just reset are left alone.
    if (state_ == kIdle) {
        rxQueue_.Clear();
        frameBuffer_.Clear();
        echoQueue_.Clear();
    }
}

void CloneEngine::End(int code) {
    // Output still pending is written out in kDrain before kFinished closes the port.
    result_->code = static_cast<uint8_t>(code);
    next_ = kDrain;
}

void CloneEngine::Step() {
    // A stopped deadline counts as run out.
    const bool expired = !deadline_.IsRunning() || deadline_.HasRunOut();
    // Handlers that are waiting clear progress_; next_ defaults to the following state.
    progress_ = true;
    next_ = static_cast<uint8_t>(state_ + 1);

    bool echoOutstanding = false;
    if (!echoCheck_) {
        echoQueue_.Clear();
    } else if (state_ != kDrain && echoQueue_.Length() > 0) {
        progress_ = false;
        const int n = port_.Read(scratch_, kReadChunk);
        if (n > 0) rxQueue_.AppendBytes(scratch_, n);
        int same = 0;
        const int common = std::min(rxQueue_.Length(), echoQueue_.Length());
        while (same < common && rxQueue_.Data()[same] == echoQueue_.Data()[same]) ++same;
        if (same > 0) {
            rxQueue_.DropFront(same);
            echoQueue_.DropFront(same);
            progress_ = true;
        }
        // After the common prefix is dropped, data left in both queues means the first bytes
        // differ.
        if (rxQueue_.Length() > 0 && echoQueue_.Length() > 0) {
            // A byte came back different from the one sent.
            result_->code = clonecode::kEchoError;
            next_ = kDrain;
        }
        // While sending data, up to kEchoBacklogWhileSending echo bytes may be owed without
        // stopping the sending. In every other state, all sent bytes must come back before the
        // handler runs.
        echoOutstanding = echoQueue_.Length() > (state_ == kSendData ? kEchoBacklogWhileSending : 0);
    }

    if (echoOutstanding) {
        // The state is kept and its handler skipped until the echo catches up.
        next_ = state_;
    } else {
        switch (state_) {
        case kStart: next_ = kScript; break;
        case kScript: RunScript(); break;
        case kOpen: OpenPort(); break;
        // E0 leads to the E1 reply, E2 to receiving data, and E3 to sending data.
        case kSendE0: SendCommand(0xE0); next_ = kAwaitE1; break;
        case kAwaitE1: AwaitReply(0xE1); break;
        case kSendE2: SendCommand(0xE2); next_ = kReceiveData; break;
        case kReceiveData: ReceiveData(); break;
        case kSendE3: SendCommand(0xE3); next_ = kSendData; break;
        case kSendData: SendData(); break;
        case kSendEnd: SendEnd(); break;
        case kAwaitE6: AwaitReply(0xE6); break;
        case kDrain: Drain(); break;
        default: next_ = kIdle; break;
        }
    }

    if (next_ != state_) progress_ = true;
    if (progress_) {
        // Progress restarts the deadline: the end timeout before E6, the script timeout while a
        // script remains, and the response timeout otherwise.
        if (next_ == kAwaitE6) deadline_.Start(endTimeout_);
        else if (next_ == kScript && !script_.empty()) deadline_.Start(scriptTimeout_);
        else deadline_.Start(responseTimeout_);
    } else if (expired) {
        // With no progress and the deadline over, the code is an echo error if an echo is still
        // owed and no response otherwise.
        result_->code = (echoCheck_ && echoQueue_.Length() > 0) ? clonecode::kEchoError : clonecode::kNoResponse;
        // A port whose output never drains must not hold the operation forever.
        next_ = (state_ == kDrain) ? kFinished : kDrain;
    }

    // The queues are compacted only above kCompactAbove.
    if (rxQueue_.Length() > kCompactAbove) rxQueue_.Compact();
    if (echoQueue_.Length() > kCompactAbove) echoQueue_.Compact();
    state_ = next_;
}

// ---------------------------------------------------------------- handlers

void CloneEngine::SendBytes(const cmcBuff& bytes) {
    port_.Send(bytes);
    // Every sent byte is queued for the echo check; Step empties this queue when the check is off.
    echoQueue_.AppendBuffer(bytes);
}

void CloneEngine::FlushInput() {
    // Sleeps so that bytes still in flight arrive, then discards what is waiting. This blocks the
    // thread that runs the task for kFlushWaitMs.
    std::this_thread::sleep_for(std::chrono::milliseconds(kFlushWaitMs));
    uint8_t byte;
    for (int discarded = 0; discarded < kFlushMaxBytes && port_.InputWaiting() > 0; ++discarded)
        if (port_.Read(&byte, 1) != 1) break;
}

void CloneEngine::RunScript() {
    // Consumes one script element per step. "(settings)" reopens the port with those settings and
    // flushes the input; an unclosed '(' takes the rest of the script as the settings. Any other
    // text is hex up to the next '(' and is sent. The state stays kScript until the script is used
    // up and the output has drained; then kOpen reopens the port with portSettings_.
    progress_ = false;
    if (!script_.empty()) {
        if (script_[0] == '(') {
            const size_t close = script_.find(')');
            const std::string settings = script_.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            script_.erase(0, close == std::string::npos ? std::string::npos : close + 1);
            port_.Close();
            if (!port_.Open(portNumber_, settings)) {
                script_.clear();
                End(clonecode::kPortError);
                return;
            }
            FlushInput();
        } else {
            const size_t open = script_.find('(');
            const std::string hex = script_.substr(0, open);
            script_.erase(0, open);
            SendBytes(cmcBuff::FromHex(hex));
            progress_ = true;
        }
    }
    if (!script_.empty() || port_.OutputPending() > 0) {
        next_ = kScript;
        progress_ = true;
    } else {
        next_ = kOpen;
    }
}

void CloneEngine::OpenPort() {
    port_.Close();
    if (!port_.Open(portNumber_, portSettings_)) {
        End(clonecode::kPortError);
        return;
    }
    FlushInput();
    // The first command depends on the operation: E0 for info, E2 for read and E3 for write.
    next_ = operation_ == clonecode::kOpInfo ? kSendE0 : (operation_ == clonecode::kOpRead ? kSendE2 : kSendE3);
}

void CloneEngine::SendCommand(uint8_t command) {
    cmcBuff bytes;
    bytes.AppendRepeated(kFe, commandPreamble_);
    bytes.AppendBuffer(CommandFrame(command, modelCode_, subCode_));
    SendBytes(bytes);
    // Clears the frame buffer so the reply is assembled from the start.
    frameBuffer_.Clear();
}

int CloneEngine::ReadIntoRx() {
    const int n = port_.Read(scratch_, kReadChunk);
    if (n > 0) {
        rxQueue_.AppendBytes(scratch_, n);
        // bytesTotal_ counts every received byte.
        bytesTotal_ += n;
    }
    return n;
}

// Takes one received byte into the frame being assembled. True when it
// completed a frame (left in frameBuffer_ without the FD).
bool CloneEngine::FeedFrameByte(uint8_t b) {
    // Each FE restarts the frame, so a run of FE bytes leaves a single FE at the frame start;
    // bytes before any FE are ignored. For FE FE EF EE E6 00 FD, the buffer ends as FE EF EE E6 00
    // and the FD returns true.
    if (b == kFe) {
        frameBuffer_.AssignBytes(&b, 1);
        return false;
    }
    if (frameBuffer_.Length() == 0) return false;
    if (b == kFd) return true;
    frameBuffer_.Append(b);
    return false;
}

void CloneEngine::AwaitReply(uint8_t command) {
    // The state stays put until a frame completes, so only the deadline ends a silent wait. All
    // received bytes are consumed, and the last complete frame is the one judged.
    progress_ = false;
    next_ = state_;
    ReadIntoRx();
    bool complete = false;
    cmcBuff frame;
    while (rxQueue_.Length() > 0) {
        const uint8_t b = static_cast<uint8_t>(rxQueue_.PopFront());
        if (FeedFrameByte(b)) {
            frame = frameBuffer_;
            frameBuffer_.Clear();
            complete = true;
        } else if (frameBuffer_.Length() > kMaxReplyFrame) {
            frameBuffer_.Clear();
            frame.AssignBytes("", 1);  // a single 0 byte: fails every check below
            complete = true;
        }
    }
    if (!complete) return;
    const uint8_t* f = frame.Data();
    const int n = frame.Length();
    if (command == 0xE1) {
        const bool ok = n >= 8 && f[0] == kFe && f[1] == kComputer && f[2] == kRadio && f[3] == 0xE1 &&
                        IsBcdByte(f[4]) && IsBcdByte(f[5]) && IsBcdByte(f[6]) && IsBcdByte(f[7]);
        if (ok) {
            // The raw bytes form the code: 0x12 0x34 gives 0x1234 = 4660.
            result_->code1 = f[4] * 256 + f[5];
            result_->code2 = f[6] * 256 + f[7];
            result_->infoData.AssignBytes(f + 8, n - 8);
            End(clonecode::kOk);
        } else {
            End(clonecode::kBadFrame);
        }
    } else {
        const bool ok = n == 5 && f[0] == kFe && f[1] == kComputer && f[2] == kRadio && f[3] == 0xE6 && f[4] == 0x00;
        // E6 must be exactly FE EF EE E6 00.
        End(ok ? clonecode::kOk : clonecode::kEndNotConfirmed);
    }
}

void CloneEngine::ReceiveData() {
    // Each accepted frame counts as progress, and the first rejected frame ends the read with its
    // code.
    progress_ = false;
    next_ = kReceiveData;
    ReadIntoRx();
    while (rxQueue_.Length() > 0) {
        const uint8_t b = static_cast<uint8_t>(rxQueue_.PopFront());
        if (FeedFrameByte(b)) {
            const int code = ExamineDataFrame();
            frameBuffer_.Clear();
            if (code < 0) {  // accepted
                progress_ = true;
                continue;
            }
            End(code);
            return;
        }
        // Data without an FD within kMaxDataFrame bytes is a bad frame.
        if (frameBuffer_.Length() >= kMaxDataFrame) {
            frameBuffer_.Clear();
            End(clonecode::kBadFrame);
            return;
        }
    }
}

// -1 when the frame is an accepted data frame, else the code that ends the read.
int CloneEngine::ExamineDataFrame() {
    const uint8_t* f = frameBuffer_.Data();
    const int n = frameBuffer_.Length();
    // At least 12 bytes: FE, EF, EE, the command byte and 8 hex characters (4 for the address, 2
    // for the count and 2 for the checksum).
    if (n < 12 || n > kMaxDataFrame || f[0] != kFe || f[1] != kComputer || f[2] != kRadio) return clonecode::kBadFrame;
    const uint8_t* text = f + 4;
    const int textLength = n - 4;
    if (f[3] == 0xE4) {
        if (textLength % 2 != 0) return clonecode::kBadFrame;
        uint8_t bytes[kMaxDataFrame / 2];
        const int count = textLength / 2;
        for (int i = 0; i < count; ++i) {
            const int hi = UpperHexValue(text[2 * i]), lo = UpperHexValue(text[2 * i + 1]);
            if (hi < 0 || lo < 0) return clonecode::kBadFrame;
            bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
        }
        // The decoded bytes are the address high and low bytes, the count, the data and the
        // checksum, so count+4 bytes in all. A count of 2 gives 6 bytes, i.e. 12 hex characters.
        if (count < 3 || count != bytes[2] + 4) return clonecode::kBadFrame;
        int sum = 0;
        for (int i = 0; i < count; ++i) sum += bytes[i];
        // The checksum makes all decoded bytes sum to 0 modulo 256.
        if ((sum & 0xFF) != 0) return clonecode::kBadFrame;
        const int address = bytes[0] * 256 + bytes[1];
        const int dataCount = bytes[2];
        EepromImage& image = result_->image;
        // A zero-count frame is accepted and leaves the image and coverage unchanged.
        if (dataCount > 0 && (address + dataCount > imageSize_ || !image.IsValidAddress(address + dataCount - 1)))
            return clonecode::kReadOutside;
        image.WriteBlock(address, bytes + 3, dataCount);
        // receivedBits grows as needed, one bit per address, and new bytes are zero-filled.
        // Address 10 with count 4 sets bits 10-13 and needs (14+7)/8 = 2 bytes.
        const int bitBytes = (address + dataCount + 7) / 8;
        cmcBuff& bits = result_->receivedBits;
        if (bits.Length() < bitBytes) {
            const int old = bits.Length();
            bits.Resize(bitBytes);
            for (int i = old; i < bitBytes; ++i) bits.At(i) = 0;
        }
        for (int a = address; a < address + dataCount; ++a) bits.At(a / 8) |= static_cast<uint8_t>(1u << (a % 8));
        dataBytes_ += dataCount;
        ++frameCount_;
        // Every useful frame carries a byte: more frames than the limit are
        // as endless as more bytes.
        if (dataBytes_ > readLimit_ || frameCount_ > readLimit_) return clonecode::kReadOutside;
        return -1;
    }
    if (f[3] == 0xE5) {
        // With the frame count check on, two hex digits follow the text; they must equal the
        // number of accepted data frames modulo 256.
        const int expected = kEndTextLength + (frameCountCheck_ ? 2 : 0);
        if (textLength != expected || std::memcmp(text, kEndText, kEndTextLength) != 0) return clonecode::kBadFrame;
        if (frameCountCheck_) {
            char digits[4];
            std::snprintf(digits, sizeof digits, "%02X", frameCount_ % 256);
            if (std::memcmp(text + kEndTextLength, digits, 2) != 0) return clonecode::kFrameCountError;
        }
        // A valid end frame ends the read with the coverage verdict, which may be kOk.
        return CoverageCheck();
    }
    return clonecode::kBadFrame;
}

int CloneEngine::CoverageCheck() const {
    // Without ranges, any received data is accepted.
    if (!ranges_) return clonecode::kOk;
    // Builds the expected bitmap from the ranges clipped to the image. Any received bit outside it
    // gives kReadOutside, and any expected bit missing gives kReadIncomplete.
    const int length = (imageSize_ + 7) / 8;
    std::vector<uint8_t> expected(static_cast<size_t>(length), 0);
    for (AddressRangeList r = ranges_; r->last >= r->first; ++r)
        for (int a = r->first; a <= r->last && a < imageSize_; ++a)
            expected[static_cast<size_t>(a / 8)] |= static_cast<uint8_t>(1u << (a % 8));
    const cmcBuff& bits = result_->receivedBits;
    if (bits.Length() > length) return clonecode::kReadOutside;
    bool missing = false;
    for (int i = 0; i < length; ++i) {
        const uint8_t got = i < bits.Length() ? bits.Data()[i] : 0;
        if (got & ~expected[static_cast<size_t>(i)]) return clonecode::kReadOutside;
        if (got != expected[static_cast<size_t>(i)]) missing = true;
    }
    return missing ? clonecode::kReadIncomplete : clonecode::kOk;
}

void CloneEngine::SendData() {
    // Builds up to kMaxFramesPerStep frames per tick, and no frame crosses a blockSize_ boundary.
    // With blockSize_ 16, address_ 0x0A and range.last 0x30, the first frame covers 6 bytes,
    // 0x0A-0x0F, and the next 16 bytes from 0x10.
    progress_ = false;
    next_ = kSendData;
    const EepromImage& image = result_->image;
    for (int i = 0; i < kMaxFramesPerStep; ++i) {
        const AddressRange& range = ranges_[rangeIndex_];
        if (range.last < range.first) {
            // The end frame follows only when all output is written and no frame is held back.
            if (port_.OutputPending() == 0 && frameBuffer_.Length() == 0) next_ = kSendEnd;
            break;
        }
        if (address_ > range.last) {
            // Moves to the next range, which may be the terminator; the next loop pass handles
            // that.
            ++rangeIndex_;
            address_ = ranges_[rangeIndex_].first;
        } else {
            int n = blockSize_ - (address_ % blockSize_);
            if (range.last - address_ + 1 < n) n = range.last - address_ + 1;
            AppendDataFrame(frameBuffer_, image, address_, n, dataPreamble_);
            ++frameCount_;
            address_ += n;
            dataBytes_ += n;
        }
        // Right after a range change with nothing held back, the buffer is empty and this step
        // ends; the next tick goes on from there.
        if (next_ == kSendData && frameBuffer_.Length() > 0) {
            // While the port's backlog is over four times the frame's size, the frame stays in
            // frameBuffer_. Frames built on later ticks are appended to it and sent together.
            if (port_.OutputPending() > 4 * frameBuffer_.Length()) break;
            SendBytes(frameBuffer_);
            bytesTotal_ += frameBuffer_.Length();
            frameBuffer_.Clear();
            progress_ = true;
        } else {
            break;
        }
    }
}

void CloneEngine::SendEnd() {
    // The end frame carries the frame count only when frameCountCheck_ is set.
    SendBytes(EndFrame(frameCountCheck_, frameCount_));
    progress_ = true;
    next_ = kAwaitE6;
}

void CloneEngine::Drain() {
    progress_ = false;
    // Waits until the port has written everything. A timeout in this state goes straight to
    // kFinished.
    if (port_.OutputPending() > 0) {
        next_ = kDrain;
    } else {
        next_ = kFinished;
        progress_ = true;
    }
}
