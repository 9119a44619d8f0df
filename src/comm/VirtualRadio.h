#pragma once
// A virtual radio on a pseudo-terminal: the engine of the ktr3300-radio
// program (practice and demonstration without a radio) and of the tests and
// benchmarks, which also use its fault switches.
//
// The program opens DevicePath() as its serial port. The radio
// runs in its own thread behind the master side and behaves like a radio on
// the one-wire cloning cable: every byte the computer sends comes back
// (the echo), the radio hears it once it has crossed the line, and its own
// answers share the same line. Paced, every byte on the line takes 10 bits
// at the line's baud rate (9600, or 38400 after E8), in both directions, so
// the total time of an operation can be compared with the wire time.
//
// The radio answers E0 (identification), E2 (read: data frames, then E5),
// takes E3/E4/E5 (write, answered by E6) and E8 (switch to 38400 baud).
// Bytes sent while the computer's port speed differs from the radio's line
// speed are not understood (the echo still comes back, as on the cable).
#include "radio/EepromImage.h"
#include "radio/MemoryMap.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class VirtualRadio {
public:
    // Faults the radio (or its cable) can be told to produce.
    enum class Fault {
        None,
        NoEcho,            // the cable gives no echo at all (the radio still answers)
        WrongEcho,         // the echo of computer byte number faultParam (from 0) is altered
        Silence,           // the radio hears but never answers
        BadChecksum,       // data frame number faultParam (read) has a wrong checksum
        LowerCaseHex,      // data frame number faultParam (read) is sent with lower-case digits
        MissingFrame,      // data frame number faultParam (read) is not sent
        FrameOutsideRange, // one extra data frame just past the last range address (read)
        EndStatusError,    // E6 01 at the end of a write
        EndReplyExtraByte, // E6 00 plus one more byte at the end of a write
        HangUp,            // the cable is pulled right after the echo of computer byte
                           // number faultParam (from 1) has gone back; with faultParam 0,
                           // as soon as the computer's port has switched to 38400 baud
                           // (the next write of the computer then fails)
        WrongFrameCount,   // the E5 after a read carries a wrong two-digit frame count
        StoreWrongByte,    // a write lands, but address faultParam keeps the written
                           // byte with its lowest bit flipped (a failing memory cell)
    };

    struct Config {
        int code1 = map::kModelCode;   // first code of the E1 reply (packed BCD on the wire)
        int code2 = 0x0200;            // second code: the map revision
        std::vector<uint8_t> info;     // information block; empty = a default 39-byte block
        bool extendedMemory = true;    // bit 1 of information byte 37 (default block only)
        // Range sent for a read; empty = chosen like a real radio from the
        // capability and revision (8K, 13K or 16K).
        std::vector<AddressRange> readRange;
        bool appendFrameCount = false; // E5 after a read carries the frame count digits
        int leadingFe = 0;             // extra FE bytes before every frame the radio sends
        // When not empty, the radio answers E0, E2 and a write's E5 with
        // exactly these bytes instead of its own reply.
        std::vector<uint8_t> rawReply;
        // Bytes the radio puts on the line as soon as it has heard a write
        // request (E3), while the computer goes on sending its data.
        std::vector<uint8_t> chatterAfterWriteRequest;
        bool paced = false;            // bytes take their wire time at the line speed
        // The radio drops back to 9600 baud once a read or write has ended
        // (its E5 or E6 is on the line), and leaves clone mode when nobody
        // has held the port for a second (any half-heard frame or write
        // forgotten), so that one session after another works as with a
        // real radio. Off: it stays at the speed it was switched to.
        bool normalSpeedAfterSession = false;
        Fault fault = Fault::None;
        int faultParam = 0;
    };

    // What the radio saw, for tests to check.
    struct Log {
        std::vector<uint8_t> commands;   // command byte of every frame understood
        std::vector<uint8_t> fromComputer;  // every byte the computer sent (first 1 MiB)
        std::vector<int> commandSpeeds;  // computer's port speed when each command ended
        int framesRejected = 0;          // frames the radio could not make sense of
        int checksumErrors = 0;          // E4 frames from the computer with a bad checksum
        int dataFramesReceived = 0;      // E4 frames from the computer
        int dataFramesSent = 0;          // E4 frames sent to the computer
        long computerBytes = 0;          // bytes the computer put on the line
        long radioBytes = 0;             // bytes the radio put on the line
        double wireSeconds = 0;          // line time of all those bytes at their line speeds
        int lineBaud = 9600;             // the radio's line speed now
        bool writeEnded = false;         // E5 of a write was heard
        bool hungUp = false;
    };

    VirtualRadio();
    ~VirtualRadio();
    VirtualRadio(const VirtualRadio&) = delete;
    VirtualRadio& operator=(const VirtualRadio&) = delete;

    // False when no pseudo-terminal could be had.
    bool Ok() const { return master_ >= 0; }
    // The device the program opens (the slave side).
    const std::string& DevicePath() const { return slavePath_; }

    // Configuration; may be changed at any time (it takes effect for the next frame).
    void SetConfig(const Config& config);
    Config GetConfig();
    // The radio's memory: what a read sends, where a write lands.
    void SetMemory(const EepromImage& image);
    EepromImage Memory();
    // One bit per address the computer has written since the last reset.
    std::vector<bool> WrittenAddresses();
    Log GetLog();
    // Nothing waits to go on the line or to the computer: everything the
    // radio (and the echo) had to say has been handed to the pseudo-terminal.
    bool Quiet();
    // Forgets the log and written addresses, back to 9600 baud.
    void ResetLog();
    // Pulls the cable now, from the caller's thread: returns once the line
    // is dead (true), so the program's next write is refused for certain.
    bool HangUp(int timeoutMs = 5000);

    // A 16385-byte image that passes the strict image check: model code,
    // revision, maker signatures, the 256-channel bit as asked, and a
    // recognisable byte pattern elsewhere.
    static EepromImage MakeValidImage(ModelType model = ModelType::Lmr256);

private:
    struct LineByte {
        uint8_t byte;
        bool fromComputer;
        double ready;  // seconds on the steady clock when it may start on the line
    };

    void Run();
    void HearByte(uint8_t b, double at);
    void HandleFrame(double at);
    void QueueRadioFrame(const std::vector<uint8_t>& body, double at);
    void QueueReadDump(double at);
    int ComputerSpeed();
    void HangUpNow();
    static double Now();

    int master_ = -1;
    std::string slavePath_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> hangUpRequested_{false};

    std::mutex mutex_;  // guards everything below
    Config config_;
    EepromImage memory_;
    std::vector<bool> written_;
    Log log_;
    std::deque<LineByte> line_;   // bytes waiting for the line, in order
    std::vector<uint8_t> outPending_;  // bytes due to the computer not yet taken by the pty
    double lineFree_ = 0;
    std::vector<uint8_t> frame_;  // frame the radio is assembling
    bool inFrame_ = false;
    bool writeMode_ = false;
    int pendingBaud_ = 0;         // switch after the current frame
    long heardBytes_ = 0;
    long echoIndex_ = 0;
    int cachedSpeed_ = 9600;
    bool dropSpeedWhenSent_ = false;  // back to 9600 once the line is empty
    double portClosedSince_ = -1;     // steady seconds; -1 while the port is held
};

// Wire time in seconds of a number of bytes at a baud rate (10 bits a byte).
inline double WireSeconds(long bytes, int baud) { return baud > 0 ? bytes * 10.0 / baud : 0.0; }
