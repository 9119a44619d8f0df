#pragma once
// What the application decides around a clone operation, shared by the GUI
// controller and the command-line tool: whether the identifying radio is
// one we can talk to, whether a received image is usable, which address
// ranges to read and write, and which writes to refuse.
#include "comm/CloneEngine.h"
#include "radio/MemoryMap.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The radio's identification as kept after a successful info.
struct RadioIdentity {
    static constexpr int kInfoLength = 39;
    static constexpr int kCapabilityByte = 37;
    static constexpr uint8_t kExtendedMemoryBit = 0x02;

    bool hasCodes = false;          // codes stored by the last accepted identification
    uint8_t codes[4] = {};          // model code high, low, revision high, low
    bool hasInfo = false;           // a 39-byte information block was received
    uint8_t info[kInfoLength] = {};

    int ModelCode() const { return codes[0] * 256 + codes[1]; }
    int Revision() const { return codes[2] * 256 + codes[3]; }
    int RevisionHigh() const { return codes[2]; }
    bool HasExtendedMemory() const { return hasInfo && (info[kCapabilityByte] & kExtendedMemoryBit); }
};

// What the application expects of a radio.
struct CloneExpectation {
    int modelCode = map::kModelCode;
    int mapRevision = 0x0200;
    bool makerMode = false;
};

// Identification check after an info. Only a successful reply is examined:
// a foreign model code gives 11, a revision other than the map revision or
// 0x0100 gives 14 (unless maker mode); otherwise the codes are stored and a
// 39-byte information block too (another length gives 11).
void CheckIdentification(CloneResult& result, const CloneExpectation& expect, RadioIdentity& identity);

// Image check after a read that succeeded: the strict image check fails ->
// 15; the extra check (when given) fails -> 16.
using ExtraImageCheck = std::function<bool(const EepromImage&)>;
void CheckReceivedImage(CloneResult& result, const ExtraImageCheck& extra = {});

// Range lists for a read and a write, chosen from the radio's identification.
AddressRangeList ChooseReadRanges(const RadioIdentity& identity);
AddressRangeList ChooseWriteRanges(ModelType model, const RadioIdentity& identity, bool makerMode);

// Writes the GUI refuses after a successful identification.
enum class WriteRefusal { None, NoExtendedMemory, NurvNeedsRevision2 };
WriteRefusal CheckWriteAllowed(ModelType model, const RadioIdentity& identity, bool identified);
// The message shown for a refusal (empty for None).
std::string WriteRefusalMessage(WriteRefusal refusal);

// What a stopped clone says instead of an error message.
constexpr const char* kCancelledText = "Cancelled.";

// Clone error message for a result code (empty for 0; kCancelledText for a
// stopped operation). portNumber and devicePath name the port in the
// message of code 2.
std::string CloneErrorMessage(int code, int portNumber, const std::string& devicePath);
// Shows the clone error message, if any, as an error box through AppPrompt()
// (a stopped operation's line as information).
void ShowCloneError(int code, int portNumber, const std::string& devicePath);

// Fills the %d of a message format with a number; "%%" gives "%"; every
// other character is kept as it is (overlay texts are not trusted formats).
std::string FormatNumber(const std::string& format, int value);
