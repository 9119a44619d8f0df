#pragma once
// The clone protocol over the one-wire cloning cable: identification (info),
// read and write of the radio's memory, run as a state machine that a
// cmcTask steps every 10 ms on the GUI thread. It never blocks; every byte it
// sends must come back as echo, every phase has a deadline, and one
// CloneResult is handed to the completion callback with the engine idle.
#include "base/OneShotTimer.h"
#include "comm/SerialPort.h"
#include "comm/cmcBuff.h"
#include "base/cmcTask.h"
#include "radio/EepromImage.h"
#include "radio/MemoryMap.h"

#include <cstdint>
#include <memory>
#include <string>

// Result codes of a clone operation. 11-16 are set by the application's
// identification and image checks, not by the engine.
namespace clonecode {
constexpr int kOk = 0;
constexpr int kPortError = 2;
constexpr int kEchoError = 4;
constexpr int kNoResponse = 5;
constexpr int kBadFrame = 6;
constexpr int kFrameCountError = 7;
constexpr int kReadIncomplete = 8;
constexpr int kReadOutside = 9;
constexpr int kEndNotConfirmed = 10;
constexpr int kWrongRadio = 11;
constexpr int kBadRevision = 14;
constexpr int kBadImage = 15;
constexpr int kImageTooNew = 16;
constexpr int kWriteFailed = 17;
// The user stopped the operation (Cancel, or a signal to the command-line
// tool): no fault of the radio or the cable, and no clone error message.
constexpr int kCancelled = 18;

constexpr uint8_t kOpInfo = 1;
constexpr uint8_t kOpRead = 2;
constexpr uint8_t kOpWrite = 3;
}  // namespace clonecode

// The outcome of one clone operation, lent to the completion callback.
struct CloneResult {
    uint8_t operation = 0;   // 1 info, 2 read, 3 write
    uint8_t code = 2;        // result code
    int code1 = 0;           // model code (the radio's after an info)
    int code2 = 0;           // sub code / the radio's revision after an info
    cmcBuff infoData;        // info: the information block
    EepromImage image;       // write: the image sent; read: the bytes received
    cmcBuff receivedBits;    // read: bit n mod 8 of byte n / 8 = address n arrived
};

class CloneEngine {
public:
    using DoneCallback = void (*)(void* owner, CloneResult& result);

    // States of the machine.
    enum : uint8_t {
        kIdle = 0, kStart = 2, kScript = 3, kOpen = 4, kSendE0 = 5, kAwaitE1 = 6, kSendE2 = 7,
        kReceiveData = 8, kSendE3 = 9, kSendData = 10, kSendEnd = 11, kAwaitE6 = 12, kDrain = 13,
        kFinished = 14,
    };

    static constexpr int kStepMs = 10;
    static constexpr int kReadChunk = 256;
    static constexpr int kMaxFramesPerStep = 8;
    static constexpr int kEchoBacklogWhileSending = 128;
    static constexpr int kMaxReplyFrame = 520;   // info and end replies
    static constexpr int kMaxDataFrame = 522;    // read frames
    static constexpr int kCompactAbove = 4096;

    CloneEngine();
    ~CloneEngine();
    CloneEngine(const CloneEngine&) = delete;
    CloneEngine& operator=(const CloneEngine&) = delete;

    void SetCodes(int modelCode, int subCode) { modelCode_ = modelCode; subCode_ = subCode; }
    void SetImageSize(int n) { imageSize_ = n; }
    void SetPort(int portNumber, const std::string& settings) { portNumber_ = portNumber; portSettings_ = settings; }
    // A serial device to open instead of the one the port number maps to;
    // empty: the port number's device.
    void SetDevice(const std::string& path) { port_.SetDeviceOverride(path); }
    void SetPreambles(int command, int data) { commandPreamble_ = command; dataPreamble_ = data; }
    void SetStartupScript(const std::string& text) { startupScript_ = text; }
    void SetEchoCheck(bool on) { echoCheck_ = on; }
    void SetFrameCountCheck(bool on) { frameCountCheck_ = on; }
    // Phase deadlines in milliseconds (response, startup script, end reply).
    void SetTimeouts(int response, int script, int end) {
        responseTimeout_ = response; scriptTimeout_ = script; endTimeout_ = end;
    }

    bool IsBusy() const { return state_ != kIdle; }
    bool StartInfo(DoneCallback onDone, void* owner);
    // ranges: the addresses the read must deliver exactly (null: no coverage check).
    bool StartRead(AddressRangeList ranges, DoneCallback onDone, void* owner);
    bool StartWrite(const EepromImage& image, AddressRangeList ranges, DoneCallback onDone, void* owner);
    // Ends the running operation now: the port is closed and the result,
    // with code kCancelled, goes to the completion callback before this
    // returns. False (nothing done) when idle.
    bool Cancel();
    // A read ends with kReadOutside once more data bytes (or data frames)
    // have arrived than this: twice the bytes of the expected ranges, or
    // of the image without ranges. A radio that keeps sending would
    // otherwise keep the read alive for ever.
    int ReadLimit() const { return readLimit_; }

    // Progress of the running operation.
    uint8_t State() const { return state_; }
    uint8_t Operation() const { return operation_; }
    int BytesTotal() const { return bytesTotal_; }
    int DataBytes() const { return dataBytes_; }
    int FrameCount() const { return frameCount_; }
    // Sent bytes whose echo has not come back yet.
    int EchoOutstanding() const { return echoQueue_.Length(); }
    int PortNumber() const { return portNumber_; }
    int ModelCode() const { return modelCode_; }
    const std::string& PortSettings() const { return portSettings_; }
    // The device the operations open (for messages).
    std::string DevicePath() const { return port_.DeviceFor(portNumber_); }
    const SerialPort& Port() const { return port_; }

    // Frame building, shared with tests.
    // Command frame (E0, E2, E3) with the two codes, without preamble.
    static cmcBuff CommandFrame(uint8_t command, int modelCode, int subCode);
    // Appends one computer data frame of n bytes of image from address.
    static void AppendDataFrame(cmcBuff& out, const EepromImage& image, int address, int n, int preamble);
    // The E5 end frame; with a count, the two digits of count mod 256.
    static cmcBuff EndFrame(bool withCount, int frameCount);
    // The speed-change startup script for a model code.
    static std::string HighSpeedScript(int modelCode);

private:
    static void TaskHandler(void* self, cmcTask& task);
    bool Begin(uint8_t operation, DoneCallback onDone, void* owner);
    void Tick();
    void Step();
    void Finish();

    // State handlers; each sets next_ and may set progress_.
    void RunScript();
    void OpenPort();
    void SendCommand(uint8_t command);
    void AwaitReply(uint8_t command);
    void ReceiveData();
    void SendData();
    void SendEnd();
    void Drain();

    void SendBytes(const cmcBuff& bytes);
    void FlushInput();
    int ReadIntoRx();
    bool FeedFrameByte(uint8_t b);
    int ExamineDataFrame();
    int CoverageCheck() const;
    void End(int code);

    int modelCode_ = 0;
    int subCode_ = 0;
    int imageSize_ = 1;
    int portNumber_ = 1;
    std::string portSettings_ = "9600,n,8,1";
    int commandPreamble_ = 0;
    int dataPreamble_ = 0;
    uint8_t operation_ = 0;
    bool frameCountCheck_ = true;
    bool echoCheck_ = false;
    SerialPort port_;
    cmcBuff rxQueue_;
    cmcBuff frameBuffer_;
    cmcBuff echoQueue_;
    uint8_t scratch_[kReadChunk] = {};
    std::string startupScript_;
    std::string script_;        // what is left of the script in this operation
    int bytesTotal_ = 0;
    int frameCount_ = 0;
    int dataBytes_ = 0;
    int blockSize_ = 16;
    AddressRangeList ranges_ = nullptr;
    int readLimit_ = 0;
    int rangeIndex_ = 0;
    int address_ = 0;
    std::unique_ptr<CloneResult> result_;
    DoneCallback onDone_ = nullptr;
    void* onDoneOwner_ = nullptr;
    uint8_t state_ = kIdle;
    OneShotTimer deadline_;
    int responseTimeout_ = 1000;
    int scriptTimeout_ = 1000;
    int endTimeout_ = 2000;
    cmcTask task_;

    // Per step.
    uint8_t next_ = 0;
    bool progress_ = false;
};
