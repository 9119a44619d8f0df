// The clone engine end to end: real SerialPort on a pseudo-terminal, a
// simulated radio on the other side, the Qt event loop stepping the engine.
#include "comm/CloneEngine.h"
#include "support/CloneTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace {
// Each range list is closed by the {1, 0} entry, first above last, as every list in this file is.
// kFirstPage covers 256 bytes, 16 frames of 16. kOddSpan covers 0x0005-0x0014, 16 bytes that
// straddle a 16-byte boundary. kOneBlock is exactly one aligned frame. kUpTo1FEF stops 0x1FF0
// bytes in, one frame short of 0x2000.
const AddressRange kFirstPage[] = {{0x0000, 0x00FF}, {1, 0}};
const AddressRange kOddSpan[] = {{0x0005, 0x0014}, {1, 0}};
const AddressRange kOneBlock[] = {{0x0010, 0x001F}, {1, 0}};
const AddressRange kUpTo1FEF[] = {{0x0000, 0x1FEF}, {1, 0}};

// Copies Length() bytes starting at Data(), so frames can be compared with EXPECT_EQ against a
// plain byte vector.
std::vector<uint8_t> Bytes(const cmcBuff& b) { return {b.Data(), b.Data() + b.Length()}; }

// Finds needle in haystack.
bool Contains(const std::vector<uint8_t>& hay, const std::string& needle) {
    const std::vector<uint8_t> n(needle.begin(), needle.end());
    // An empty needle matches at begin(), so Contains returns true for it.
    return std::search(hay.begin(), hay.end(), n.begin(), n.end()) != hay.end();
}

// Members are built in declaration order. sim must exist before port is given sim.DevicePath(),
// and engine comes last, so it is destroyed first, before the port and the radio it talks to.
class CloneEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The Qt application has to exist before the engine's timers can run. A failed simulator
        // aborts the test here, before any engine call.
        EnsureQtApp();
        ASSERT_TRUE(sim.Ok());
        // Every fixture test starts at normal speed. High-speed tests call ConfigureEngine again
        // with true.
        ConfigureEngine(engine, false);
    }
    // Only fault, faultParam and readRange are replaced; the rest of the simulator's current
    // config is kept. An empty readRange is passed through as it stands.
    void SetSim(SimRadio::Fault fault, int param = 0, std::vector<AddressRange> readRange = {}) {
        SimRadio::Config c = sim.GetConfig();
        c.fault = fault;
        c.faultParam = param;
        c.readRange = std::move(readRange);
        sim.SetConfig(c);
    }
    // Starts an info, blocks until the callback fires, then checks that the engine is idle and the
    // port closed. If no result arrived, a default CloneResult is returned, so the caller's code
    // check fails instead of dereferencing an empty optional.
    CloneResult RunInfo() {
        ResultCatcher catcher;
        EXPECT_TRUE(engine.StartInfo(&ResultCatcher::Catch, &catcher));
        EXPECT_TRUE(catcher.Wait());
        EXPECT_FALSE(engine.IsBusy());
        EXPECT_FALSE(engine.Port().IsOpen());
        return catcher.result.value_or(CloneResult{});
    }
    // Same wait-and-check as RunInfo for a read, except that engine idleness is not asserted.
    CloneResult RunRead(AddressRangeList ranges) {
        ResultCatcher catcher;
        EXPECT_TRUE(engine.StartRead(ranges, &ResultCatcher::Catch, &catcher));
        EXPECT_TRUE(catcher.Wait());
        EXPECT_FALSE(engine.Port().IsOpen());
        return catcher.result.value_or(CloneResult{});
    }
    CloneResult RunWrite(const EepromImage& image, AddressRangeList ranges) {
        ResultCatcher catcher;
        EXPECT_TRUE(engine.StartWrite(image, ranges, &ResultCatcher::Catch, &catcher));
        EXPECT_TRUE(catcher.Wait());
        EXPECT_FALSE(engine.Port().IsOpen());
        return catcher.result.value_or(CloneResult{});
    }

    SimRadio sim;
    ScopedPortDevice port{1, sim.DevicePath()};
    CloneEngine engine;
};

// ------------------------------------------------------------ frame building

TEST(CloneFrames, CommandFramesComeFromTheirTemplates) {
    // Layout: FE FE EE EF, the command, then code1 and code2 each big-endian. For example, 0xE3
    // with 0x1234 and 0xABCD gives 12 34 AB CD before the closing FD.
    EXPECT_EQ(Bytes(CloneEngine::CommandFrame(0xE0, 0x2140, 0)),
              (std::vector<uint8_t>{0xFE, 0xFE, 0xEE, 0xEF, 0xE0, 0x21, 0x40, 0x00, 0x00, 0xFD}));
    EXPECT_EQ(Bytes(CloneEngine::CommandFrame(0xE3, 0x1234, 0xABCD)),
              (std::vector<uint8_t>{0xFE, 0xFE, 0xEE, 0xEF, 0xE3, 0x12, 0x34, 0xAB, 0xCD, 0xFD}));
}

// The expected checksum is traced from the DataBody rule below. The sum is 0x00 + 0x10 + 0x10 + 16
// × 0xFF = 0x1010. Its low byte is 0x10, and 256 − 0x10 = 0xF0.
TEST(CloneFrames, DataFrameOf16FfBytesAt0010HasChecksumF0) {
    EepromImage image;
    image.Resize(map::kMapSize);
    image.Fill(0xFF);
    cmcBuff out;
    CloneEngine::AppendDataFrame(out, image, 0x0010, 16, 0);
    // Header E4, then ASCII hex for address 0010 and count 10, 32 'F' characters for 16 bytes of
    // 0xFF, the checksum text F0, and FD.
    const std::string expected = std::string("\xFE\xFE\xEE\xEF\xE4", 5) + "001010" + std::string(32, 'F') + "F0\xFD";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.Data()), static_cast<size_t>(out.Length())), expected);
    // 5 header bytes + 6 address/count digits + 32 data digits + 2 checksum digits + FD = 46.
    EXPECT_EQ(out.Length(), 46);  // normal speed: no data preamble
    cmcBuff withPreamble;
    CloneEngine::AppendDataFrame(withPreamble, image, 0x0010, 16, 12);
    // The last argument adds its own length in front of the frame: 46 + 12 = 58.
    EXPECT_EQ(withPreamble.Length(), 58);
}

TEST(CloneFrames, EndFrameAndHighSpeedScript) {
    // Without a frame count, the end frame is the E5 command followed by the fixed end text and
    // FD.
    EXPECT_EQ(Bytes(CloneEngine::EndFrame(false, 0)),
              (std::vector<uint8_t>{0xFE, 0xFE, 0xEE, 0xEF, 0xE5, 'V', 'e', 'x', 'o', ' ', 'I', 'n', 'c', '.', 0xFD}));
    // With a count, the two characters right after the text are 'F' and 'D', the low byte of
    // 0x1FD. The frame still closes with FD.
    const auto withCount = Bytes(CloneEngine::EndFrame(true, 0x1FD));
    EXPECT_EQ(withCount[14], 'F');
    EXPECT_EQ(withCount[15], 'D');
    EXPECT_EQ(withCount.back(), 0xFD);
    const std::string script = CloneEngine::HighSpeedScript(0x2140);
    // The script must begin with the 12-character "(9600,N,8,1)" settings prefix. substr(12) then
    // skips it, leaving the hex text of the frame.
    ASSERT_EQ(script.rfind("(9600,N,8,1)", 0), 0u);
    std::vector<uint8_t> expected(20, 0xFE);
    for (uint8_t b : {0xEE, 0xEF, 0xE8, 0x21, 0x40, 0x00, 0x00, 0x01, 0x30, 0x39, 0xFD}) expected.push_back(b);
    EXPECT_EQ(Bytes(cmcBuff::FromHex(script.substr(12))), expected);
}

// EXPECT_EXIT runs the call in a child process. The engine in this process never starts, which is
// why it is still idle afterwards.
TEST(CloneEngineStart, WriteOutsideTheImageIsAProgrammingError) {
    // A range list that would make the engine read past the image stops the
    // program before anything is sent.
    CloneEngine engine;
    engine.SetImageSize(map::kMapSize);
    EepromImage image;
    image.Resize(map::kMapSize);
    // 0x3FF0-0x4010 runs past the image. A null list is refused with its own message.
    const AddressRange pastTheEnd[] = {{0x3FF0, 0x4010}, {1, 0}};
    EXPECT_EXIT(engine.StartWrite(image, pastTheEnd, nullptr, nullptr), testing::ExitedWithCode(3),
                "Clone write range outside the image.");
    EXPECT_EXIT(engine.StartWrite(image, nullptr, nullptr, nullptr), testing::ExitedWithCode(3),
                "Clone write without an address range list.");
    EXPECT_FALSE(engine.IsBusy());
}

TEST(CloneEngineStart, ReadBelowTheImageIsAProgrammingError) {
    // The coverage map of a read starts at address 0.
    CloneEngine engine;
    engine.SetImageSize(map::kMapSize);
    // The first entry is valid, but the second starts at −16. The whole list is rejected even
    // though the address 0x000F where it ends lies inside the image.
    const AddressRange belowZero[] = {{0x0000, 0x000F}, {-16, 0x000F}, {1, 0}};
    EXPECT_EXIT(engine.StartRead(belowZero, nullptr, nullptr), testing::ExitedWithCode(3),
                "Clone read range outside the image.");
    EXPECT_FALSE(engine.IsBusy());
}

// ------------------------------------------------------------ info

TEST_F(CloneEngineTest, InfoSendsPreambleAndE0AndTakesTheReply) {
    // The reply's codes differ from the request's code2 (0x0200 against 0). This shows that the
    // result carries what the radio sent.
    const CloneResult r = RunInfo();
    EXPECT_EQ(r.code, clonecode::kOk);
    EXPECT_EQ(r.operation, clonecode::kOpInfo);
    EXPECT_EQ(r.code1, 0x2140);
    EXPECT_EQ(r.code2, 0x0200);
    ASSERT_EQ(r.infoData.Length(), 39);
    // Only the 0x02 bit of byte 37 of the 39-byte info block is checked.
    EXPECT_EQ(r.infoData.Data()[37] & 0x02, 0x02);
    // The engine sends 12 FE preamble bytes, then the E0 command frame with its own two FE. These
    // 22 bytes are everything the simulator logged from the computer.
    std::vector<uint8_t> expected(12, 0xFE);
    for (uint8_t b : {0xFE, 0xFE, 0xEE, 0xEF, 0xE0, 0x21, 0x40, 0x00, 0x00, 0xFD}) expected.push_back(b);
    EXPECT_EQ(sim.GetLog().fromComputer, expected);
}

TEST_F(CloneEngineTest, ReplyPrecededBy30FeBytesIsParsedLikeAnyOther) {
    SimRadio::Config c = sim.GetConfig();
    // The parser skips any run of FE before the frame's own header. Here 30 of them precede it.
    c.leadingFe = 30;
    sim.SetConfig(c);
    const CloneResult r = RunInfo();
    EXPECT_EQ(r.code, clonecode::kOk);
    EXPECT_EQ(r.code1, 0x2140);
    EXPECT_EQ(r.infoData.Length(), 39);
}

TEST_F(CloneEngineTest, ReplyWithNonBcdCodeIsAMalformedFrame) {
    SimRadio::Config c = sim.GetConfig();
    // 0x2A40 has the nibble A, which is no BCD digit. The reply is rejected as a bad frame even
    // though it is otherwise well formed.
    c.code1 = 0x2A40;
    sim.SetConfig(c);
    EXPECT_EQ(RunInfo().code, clonecode::kBadFrame);
}

TEST_F(CloneEngineTest, PortThatCannotBeOpenedGivesCode2) {
    TempDir dir;
    // Port 1 is pointed at a path inside an empty temporary directory, so opening it fails.
    ScopedPortDevice missing(1, dir.File("no-such-device"));
    const CloneResult r = RunInfo();
    EXPECT_EQ(r.code, clonecode::kPortError);
    // On a port error the result keeps the codes of the request (0x2140), not any reply.
    EXPECT_EQ(r.code1, 0x2140);  // untouched codes of the request
    // The startup script's own open fails the same way.
    ConfigureEngine(engine, true);
    EXPECT_EQ(RunRead(kFirstPage).code, clonecode::kPortError);
}

// Echo and silence faults, each on an info.
struct LineFaultCase {
    const char* name;
    SimRadio::Fault fault;
    int param;
    // The result code expected once the fault has played out.
    int code;
};
// gtest prints a parameter through PrintTo; only the case name is printed.
void PrintTo(const LineFaultCase& c, std::ostream* os) { *os << c.name; }

class CloneLineFaultTest : public CloneEngineTest, public ::testing::WithParamInterface<LineFaultCase> {};

TEST_P(CloneLineFaultTest, EndsWithItsCode) {
    // Line faults hit before any reply, so the simulator's read range is left at its default.
    SetSim(GetParam().fault, GetParam().param);
    const CloneResult r = RunInfo();
    EXPECT_EQ(r.code, GetParam().code);
}

// The lambda names each instance after its case, for example
// Faults/CloneLineFaultTest.EndsWithItsCode/RadioSilent.
INSTANTIATE_TEST_SUITE_P(
    Faults, CloneLineFaultTest,
    ::testing::Values(LineFaultCase{"NoEchoAtAll", SimRadio::Fault::NoEcho, 0, clonecode::kEchoError},
                      LineFaultCase{"WrongEchoByte", SimRadio::Fault::WrongEcho, 14, clonecode::kEchoError},
                      LineFaultCase{"RadioSilent", SimRadio::Fault::Silence, 0, clonecode::kNoResponse}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ read

struct ReadRangeCase {
    const char* name;
    AddressRangeList ranges;
    // extended and revision set the simulator's extendedMemory and code2 for this case.
    bool extended;
    int revision;
};
void PrintTo(const ReadRangeCase& c, std::ostream* os) { *os << c.name; }

class CloneReadRangeTest : public CloneEngineTest, public ::testing::WithParamInterface<ReadRangeCase> {};

TEST_P(CloneReadRangeTest, DeliversExactlyTheRadioMemory) {
    SimRadio::Config c = sim.GetConfig();
    c.extendedMemory = GetParam().extended;
    c.code2 = GetParam().revision;
    sim.SetConfig(c);
    // The radio's memory is taken before the read, to compare against what arrives.
    const EepromImage memory = sim.Memory();
    const CloneResult r = RunRead(GetParam().ranges);
    ASSERT_EQ(r.code, clonecode::kOk);
    // Only the first range entry is used. Each case's range is taken to start at 0 and end on a
    // 16-byte boundary, since it is compared from address 0 and the frame count is (last + 1) /
    // 16.
    const int last = GetParam().ranges[0].last;
    ASSERT_EQ(r.image.Size(), map::kMapSize);
    EXPECT_EQ(std::memcmp(r.image.Data(), memory.Data(), static_cast<size_t>(last + 1)), 0);
    // Addresses past the range must stay 0, so a read never fills bytes it was not sent. The image
    // is still sized to the full map.
    for (int a = last + 1; a < map::kMapSize; ++a) ASSERT_EQ(r.image.GetByte(a), 0) << a;
    EXPECT_EQ(engine.DataBytes(), last + 1);
    // For example, a range 0x0000-0x1FFF would give 8192 data bytes in 512 frames of 16.
    EXPECT_EQ(engine.FrameCount(), (last + 1) / 16);
}

INSTANTIATE_TEST_SUITE_P(Ranges, CloneReadRangeTest,
                         ::testing::Values(ReadRangeCase{"Image8K", ImageRange8K, false, 0x0200},
                                           ReadRangeCase{"Image13K", ImageRange13K, true, 0x0100},
                                           ReadRangeCase{"Image16K", ImageRange16K, true, 0x0200}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ReadFaultCase {
    const char* name;
    SimRadio::Fault fault;
    int param;
    // Whether the engine demands a frame count in the end frame.
    bool frameCountCheck;
    int code;
};
void PrintTo(const ReadFaultCase& c, std::ostream* os) { *os << c.name; }

class CloneReadFaultTest : public CloneEngineTest, public ::testing::WithParamInterface<ReadFaultCase> {};

TEST_P(CloneReadFaultTest, EndsWithItsCode) {
    // The simulator dumps only the first page, matching the request, so the fault alone decides
    // the outcome.
    SetSim(GetParam().fault, GetParam().param, {kFirstPage[0]});
    engine.SetFrameCountCheck(GetParam().frameCountCheck);
    const CloneResult r = RunRead(kFirstPage);
    EXPECT_EQ(r.code, GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CloneReadFaultTest,
    ::testing::Values(
        ReadFaultCase{"Complete", SimRadio::Fault::None, 0, false, clonecode::kOk},
        ReadFaultCase{"CompleteWithFrameCount", SimRadio::Fault::None, 0, true, clonecode::kBadFrame},
        ReadFaultCase{"BadChecksum", SimRadio::Fault::BadChecksum, 3, false, clonecode::kBadFrame},
        ReadFaultCase{"LowerCaseHex", SimRadio::Fault::LowerCaseHex, 0, false, clonecode::kBadFrame},
        ReadFaultCase{"WrongFrameCount", SimRadio::Fault::WrongFrameCount, 0, true, clonecode::kFrameCountError},
        ReadFaultCase{"MissingFrame", SimRadio::Fault::MissingFrame, 7, false, clonecode::kReadIncomplete},
        ReadFaultCase{"FrameOutsideRange", SimRadio::Fault::FrameOutsideRange, 0, false, clonecode::kReadOutside},
        ReadFaultCase{"RadioSilent", SimRadio::Fault::Silence, 0, false, clonecode::kNoResponse}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CloneEngineTest, ReadWithCorrectFrameCountPasses) {
    SimRadio::Config c = sim.GetConfig();
    c.readRange = {kFirstPage[0]};
    // The simulator now appends the count that the engine's check expects.
    c.appendFrameCount = true;
    sim.SetConfig(c);
    engine.SetFrameCountCheck(true);
    EXPECT_EQ(RunRead(kFirstPage).code, clonecode::kOk);
}

TEST_F(CloneEngineTest, ReadEndingAt1FEFAgainst8KIsIncompleteAndKeepsWhatArrived) {
    SetSim(SimRadio::Fault::None, 0, {kUpTo1FEF[0]});
    // The radio stops at 0x1FEF while 8K was asked for.
    const CloneResult r = RunRead(ImageRange8K);
    EXPECT_EQ(r.code, clonecode::kReadIncomplete);
    // Data that did arrive is kept in the image, up to and including the last byte sent.
    EXPECT_EQ(r.image.GetByte(0x1FEF), sim.Memory().GetByte(0x1FEF));
    // receivedBits holds one bit per address from 0: the 0x1FF0 addresses received take 0x1FF0 / 8
    // = 0x3FE bytes.
    EXPECT_EQ(r.receivedBits.Length(), 0x1FF0 / 8);
}

TEST_F(CloneEngineTest, ReadOfMoreThanTheListAsksForIsOutside) {
    // The radio dumps 16K against an 8K request; bytes past the request make the read outside.
    SetSim(SimRadio::Fault::None, 0, {ImageRange16K[0]});
    EXPECT_EQ(RunRead(ImageRange8K).code, clonecode::kReadOutside);
}

// ------------------------------------------------------------ write

struct WriteRangeCase {
    const char* name;
    AddressRangeList ranges;
    // The expected frame count is the range length divided by 16 for aligned spans. For example,
    // 0x0030-0x1FFF is 0x1FD0 bytes, which gives 509 frames.
    int frames;
};
void PrintTo(const WriteRangeCase& c, std::ostream* os) { *os << c.name; }

class CloneWriteRangeTest : public CloneEngineTest, public ::testing::WithParamInterface<WriteRangeCase> {};

TEST_P(CloneWriteRangeTest, RadioReceivesExactlyTheRange) {
    EepromImage blank;
    // A zeroed radio memory makes any byte written outside the range show up as a nonzero value.
    blank.Resize(map::kMapSize);
    sim.SetMemory(blank);
    const EepromImage image = SimRadio::MakeValidImage(ModelType::Pmr256);
    const CloneResult r = RunWrite(image, GetParam().ranges);
    ASSERT_EQ(r.code, clonecode::kOk);
    const SimRadio::Log log = sim.GetLog();
    EXPECT_EQ(log.dataFramesReceived, GetParam().frames);
    EXPECT_EQ(log.checksumErrors, 0);
    EXPECT_TRUE(log.writeEnded);
    const std::vector<bool> written = sim.WrittenAddresses();
    const EepromImage memory = sim.Memory();
    const AddressRange range = GetParam().ranges[0];
    // Every address up to 0x4000 is checked. An address counts as written only if the simulator's
    // written vector reaches it and is set there.
    for (int a = 0; a < 0x4000; ++a) {
        const bool inside = a >= range.first && a <= range.last;
        ASSERT_EQ(a < static_cast<int>(written.size()) && written[static_cast<size_t>(a)], inside) << a;
        ASSERT_EQ(memory.GetByte(a), inside ? image.GetByte(a) : 0) << a;
    }
    EXPECT_EQ(engine.FrameCount(), GetParam().frames);
}

INSTANTIATE_TEST_SUITE_P(Ranges, CloneWriteRangeTest,
                         ::testing::Values(WriteRangeCase{"Body8K", BodyRange8K, 509},
                                           WriteRangeCase{"Body13K", BodyRange13K, 829},
                                           WriteRangeCase{"Body16K", BodyRange16K, 1021},
                                           WriteRangeCase{"Image8K", ImageRange8K, 512},
                                           WriteRangeCase{"UnalignedSpan", kOddSpan, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CloneEngineTest, UnalignedSpanIsSentAsFramesOf11And5Bytes) {
    const EepromImage image = SimRadio::MakeValidImage();
    // The default valid image is enough here; only frame boundaries are checked.
    ASSERT_EQ(RunWrite(image, kOddSpan).code, clonecode::kOk);
    const auto sent = sim.GetLog().fromComputer;
    // A frame never crosses a 16-byte boundary. 0x0005-0x000F goes out as address 0005 with count
    // 0B (11 bytes), then 0x0010-0x0014 as 0010 with 05.
    EXPECT_TRUE(Contains(sent, "\xFE\xFE\xEE\xEF\xE4" "00050B"));
    EXPECT_TRUE(Contains(sent, "\xFE\xFE\xEE\xEF\xE4" "001005"));
}

TEST_F(CloneEngineTest, WrittenFrameFor0010CarriesChecksumF0) {
    EepromImage image;
    image.Resize(map::kMapSize);
    image.Fill(0xFF);
    ASSERT_EQ(RunWrite(image, kOneBlock).code, clonecode::kOk);
    const auto sent = sim.GetLog().fromComputer;
    // Same checksum as the frame-building test: F0 for sixteen 0xFF bytes at 0x0010.
    EXPECT_TRUE(Contains(sent, "\xE4" "001010" + std::string(32, 'F') + "F0\xFD"));
    // E3 request, the frame, then the end frame without preamble.
    EXPECT_TRUE(Contains(sent, std::string(12, '\xFE') + std::string("\xFE\xFE\xEE\xEF\xE3\x21\x40\x00\x00\xFD", 10)));
    // The end frame follows the data frame's FD directly, with no preamble in between.
    EXPECT_TRUE(Contains(sent, "\xFD\xFE\xFE\xEE\xEF\xE5Vexo Inc.\xFD"));
}

struct WriteFaultCase {
    const char* name;
    SimRadio::Fault fault;
    // Result code expected for the end-of-write fault.
    int code;
};
void PrintTo(const WriteFaultCase& c, std::ostream* os) { *os << c.name; }

class CloneWriteFaultTest : public CloneEngineTest, public ::testing::WithParamInterface<WriteFaultCase> {};

TEST_P(CloneWriteFaultTest, EndsWithItsCode) {
    SetSim(GetParam().fault);
    EXPECT_EQ(RunWrite(SimRadio::MakeValidImage(), kFirstPage).code, GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CloneWriteFaultTest,
    ::testing::Values(WriteFaultCase{"EndStatus01", SimRadio::Fault::EndStatusError, clonecode::kEndNotConfirmed},
                      WriteFaultCase{"EndReplyWithExtraByte", SimRadio::Fault::EndReplyExtraByte,
                                     clonecode::kEndNotConfirmed},
                      WriteFaultCase{"NoEndReply", SimRadio::Fault::Silence, clonecode::kNoResponse}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ high speed

TEST_F(CloneEngineTest, HighSpeedRunsTheScriptAndReadsAt38400) {
    // High speed makes the engine run the startup script at 9600 before its own request.
    ConfigureEngine(engine, true);
    const EepromImage memory = sim.Memory();
    const CloneResult r = RunRead(ImageRange16K);
    ASSERT_EQ(r.code, clonecode::kOk);
    EXPECT_EQ(std::memcmp(r.image.Data(), memory.Data(), 0x4000), 0);
    const SimRadio::Log log = sim.GetLog();
    // Exactly two commands reach the radio: the speed change E8 at 9600, then the read request E2
    // at 38400.
    ASSERT_EQ(log.commands.size(), 2u);
    EXPECT_EQ(log.commands[0], 0xE8);
    EXPECT_EQ(log.commandSpeeds[0], 9600);
    EXPECT_EQ(log.commands[1], 0xE2);
    EXPECT_EQ(log.commandSpeeds[1], 38400);
    EXPECT_EQ(log.lineBaud, 38400);
    // 20 FE, then the speed change frame, then 48 + 2 FE before E2.
    std::vector<uint8_t> head(20, 0xFE);
    // These 31 bytes are the same ones the script's hex decodes to in the frame-building test.
    for (uint8_t b : {0xEE, 0xEF, 0xE8, 0x21, 0x40, 0x00, 0x00, 0x01, 0x30, 0x39, 0xFD}) head.push_back(b);
    ASSERT_GE(log.fromComputer.size(), head.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), log.fromComputer.begin()));
}

TEST_F(CloneEngineTest, HighSpeedWriteWithDataPreambles) {
    ConfigureEngine(engine, true);
    const EepromImage image = SimRadio::MakeValidImage(ModelType::NurvLmr);
    ASSERT_EQ(RunWrite(image, BodyRange16K).code, clonecode::kOk);
    const EepromImage memory = sim.Memory();
    // The first 0x30 bytes are not compared; only the body range is.
    EXPECT_EQ(std::memcmp(memory.Data() + 0x30, image.Data() + 0x30, 0x4000 - 0x30), 0);
    EXPECT_EQ(sim.GetLog().commandSpeeds.back(), 38400);
}

TEST_F(CloneEngineTest, RadioLeftAt9600DoesNotUnderstandTheHighSpeedRequest) {
    // Without the script the radio never switches: the request is noise to it.
    ConfigureEngine(engine, true);
    // With an empty script, nothing switches the radio to 38400, so it never answers the request.
    engine.SetStartupScript("");
    EXPECT_EQ(RunRead(kFirstPage).code, clonecode::kNoResponse);
}

// Runs one pass of the event loop at a time (each timer fires at most once
// a pass) until done() holds, so a test can act between two engine steps.
bool StepUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
    // Gives up and returns false once timeoutMs of wall time has passed without done() holding.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // done() is checked before the first pass, so a condition that already holds returns at once
    // without stepping the engine.
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // The 1 ms sleep keeps the loop from spinning while the simulator produces bytes.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class CloneCablePulledTest : public CloneEngineTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CloneCablePulledTest, WriteRefusedByTheDriverGivesCode17) {
    // The cable goes the moment the port is open for the write (after the
    // speed change at high speed): the next bytes the engine hands over are refused.
    ConfigureEngine(engine, GetParam());
    ResultCatcher catcher;
    ASSERT_TRUE(engine.StartWrite(SimRadio::MakeValidImage(), BodyRange16K, &ResultCatcher::Catch, &catcher));
    // Stops either in kSendE3 or when the engine has already finished. The next line then tells
    // these two cases apart.
    ASSERT_TRUE(StepUntil([&] { return engine.State() == CloneEngine::kSendE3 || !engine.IsBusy(); }));
    ASSERT_EQ(engine.State(), CloneEngine::kSendE3);
    // At high speed the port is already at 38400 here, so the hang-up hits after the speed change.
    EXPECT_EQ(engine.Port().Settings().baudRate, GetParam() ? 38400 : 9600);
    // The hang-up happens while the engine is between steps, before it hands over any more bytes.
    ASSERT_TRUE(sim.HangUp());
    ASSERT_TRUE(catcher.Wait());
    EXPECT_EQ(catcher.result->code, clonecode::kWriteFailed);
    EXPECT_FALSE(engine.Port().IsOpen());
    EXPECT_FALSE(engine.Port().WriteFailed()) << "closing the port clears the flag";
}

INSTANTIATE_TEST_SUITE_P(Speeds, CloneCablePulledTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "HighSpeed" : "NormalSpeed"); });

// ------------------------------------------------------------ deadlines

struct DeadlineCase {
    const char* name;
    uint8_t operation;
    SimRadio::Fault fault;
    // The state the engine must be in, with the clock still stopped, before the deadline is
    // counted.
    uint8_t waitingState;
    // When true, the test also waits until no echo bytes are outstanding. The deadline then runs
    // only against the missing reply.
    bool echoArrives;
    int deadlineMs;
    int code;
    // The radio's answer instead of its own (a byte unlike any echo makes no progress).
    std::string reply = {};
};
void PrintTo(const DeadlineCase& c, std::ostream* os) { *os << c.name; }

class CloneDeadlineTest : public CloneEngineTest, public ::testing::WithParamInterface<DeadlineCase> {};

TEST_P(CloneDeadlineTest, PhaseEndsExactlyWhenItsDeadlineRunsOut) {
    const DeadlineCase& c = GetParam();
    SetSim(c.fault);
    SimRadio::Config config = sim.GetConfig();
    // An empty reply string clears the raw reply, so the simulator's own answer, shaped by the
    // fault, is used.
    config.rawReply.assign(c.reply.begin(), c.reply.end());
    sim.SetConfig(config);
    // Once a ManualClock exists, time moves only through Advance. The engine's phases therefore
    // cannot time out while StepUntil runs.
    ManualClock clock;
    ResultCatcher catcher;
    if (c.operation == clonecode::kOpInfo) ASSERT_TRUE(engine.StartInfo(&ResultCatcher::Catch, &catcher));
    else ASSERT_TRUE(engine.StartWrite(SimRadio::MakeValidImage(), kOneBlock, &ResultCatcher::Catch, &catcher));
    // Everything up to the waiting phase happens while the clock stands still.
    ASSERT_TRUE(StepUntil([&] {
        return !engine.IsBusy() || (engine.State() == c.waitingState && (!c.echoArrives || engine.EchoOutstanding() == 0));
    }));
    ASSERT_EQ(engine.State(), c.waitingState);
    // One millisecond short of the deadline, 100 ms of event pumping must not end the phase or
    // call back.
    clock.Advance(c.deadlineMs - 1);
    PumpEventsFor(100);
    EXPECT_TRUE(engine.IsBusy()) << "ended 1 ms before its deadline";
    EXPECT_EQ(catcher.calls, 0);
    // The last millisecond alone ends it, so the deadline is counted in clock time from entering
    // the phase.
    clock.Advance(1);
    ASSERT_TRUE(catcher.Wait());
    EXPECT_EQ(catcher.result->code, c.code);
}

INSTANTIATE_TEST_SUITE_P(
    Phases, CloneDeadlineTest,
    ::testing::Values(
        DeadlineCase{"InfoReply", clonecode::kOpInfo, SimRadio::Fault::Silence, CloneEngine::kAwaitE1, true, 1000,
                     clonecode::kNoResponse},
        DeadlineCase{"InfoEcho", clonecode::kOpInfo, SimRadio::Fault::NoEcho, CloneEngine::kAwaitE1, false, 1000,
                     clonecode::kEchoError, std::string(1, '\x00')},
        DeadlineCase{"WriteEndReply", clonecode::kOpWrite, SimRadio::Fault::Silence, CloneEngine::kAwaitE6, true, 2000,
                     clonecode::kNoResponse}),
    [](const auto& info) { return std::string(info.param.name); });

// A driver whose transmit queue never empties.
int StuckDriverQueue(int) { return 1; }

struct ScopedStuckDriver {
    ScopedStuckDriver() { SerialPort::SetDriverQueueQuery(&StuckDriverQueue); }
    // Resetting to nullptr on scope exit keeps the stuck query from reaching later tests.
    ~ScopedStuckDriver() { SerialPort::SetDriverQueueQuery(nullptr); }
};

TEST_F(CloneEngineTest, DrainThatNeverEndsIsCutOffByItsDeadline) {
    // The reply has been taken, but the driver never reports its output
    // gone: the drain gives up exactly at its deadline, replacing the
    // result with the no-response code, and still closes the port.
    ManualClock clock;
    ResultCatcher catcher;
    ASSERT_TRUE(engine.StartInfo(&ResultCatcher::Catch, &catcher));
    ASSERT_TRUE(StepUntil([&] { return !engine.IsBusy() || engine.State() == CloneEngine::kDrain; }));
    ASSERT_EQ(engine.State(), CloneEngine::kDrain);
    // The stuck query is installed only after the reply has been taken. Everything before the
    // drain sees the normal query.
    ScopedStuckDriver stuck;
    // 999 ms into the 1000 ms drain deadline nothing may change; the final 1 ms ends it.
    clock.Advance(999);
    PumpEventsFor(100);
    EXPECT_EQ(engine.State(), CloneEngine::kDrain) << "left the drain before its deadline";
    EXPECT_EQ(catcher.calls, 0);
    clock.Advance(1);
    ASSERT_TRUE(catcher.Wait());
    EXPECT_EQ(catcher.result->code, clonecode::kNoResponse);
    EXPECT_EQ(catcher.result->code1, 0x2140);  // the reply itself was good
    EXPECT_FALSE(engine.IsBusy());
    EXPECT_FALSE(engine.Port().IsOpen());
}

// ------------------------------------------------------------ life cycle

TEST_F(CloneEngineTest, CancelEndsAtOnceAndTheCallbackMayStartTheNext) {
    SimRadio::Config c = sim.GetConfig();
    // Pacing keeps the read running long enough for Cancel to catch it mid-transfer.
    c.paced = true;  // 8 KiB take seconds on the line
    sim.SetConfig(c);
    // Cancel returns false when there is nothing to cancel.
    EXPECT_FALSE(engine.Cancel()) << "idle";
    struct Chain {
        CloneEngine* engine;
        int code = -1;
        ResultCatcher next;
        // The callback records the code, then starts an info from inside the callback. This proves
        // the engine is free again before the callback returns.
        static void Done(void* self, CloneResult& r) {
            auto* chain = static_cast<Chain*>(self);
            chain->code = r.code;
            chain->engine->StartInfo(&ResultCatcher::Catch, &chain->next);
        }
    } chain{&engine};
    ASSERT_TRUE(engine.StartRead(ImageRange8K, &Chain::Done, &chain));
    // Waits until at least one data byte has arrived, so the cancel lands during the transfer and
    // not before it.
    ASSERT_TRUE(PumpEventsUntil([&] { return engine.DataBytes() > 0; }, 30000));
    ASSERT_TRUE(engine.Cancel());
    // The cancelled read's callback ran inside Cancel itself, since no events were pumped between
    // the two lines.
    EXPECT_EQ(chain.code, clonecode::kCancelled);
    // The info started from the callback is not undone by Cancel finishing, so the engine reports
    // it as its operation.
    EXPECT_EQ(engine.Operation(), clonecode::kOpInfo) << "the callback's operation runs";
    // The radio still sends the rest of its dump, so the info may well fail;
    // it runs to its own end all the same.
    ASSERT_TRUE(chain.next.Wait());
    EXPECT_EQ(chain.next.calls, 1);
    EXPECT_EQ(chain.next.result->operation, clonecode::kOpInfo);
    EXPECT_FALSE(engine.IsBusy());
    EXPECT_FALSE(engine.Port().IsOpen());
}

TEST_F(CloneEngineTest, BusyEngineRefusesAStartAndCallbackMayStartTheNext) {
    struct Chain {
        CloneEngine* engine;
        std::vector<int> codes;
        bool secondStarted = false;
        static void Done(void* self, CloneResult& r) {
            auto* c = static_cast<Chain*>(self);
            c->codes.push_back(r.code);
            // secondStarted stops the chain after one follow-up. Otherwise each info's callback
            // would start another info forever.
            if (!c->secondStarted) {
                EXPECT_FALSE(c->engine->IsBusy());
                c->secondStarted = c->engine->StartInfo(&Chain::Done, c);
            }
        }
    } chain{&engine};
    ASSERT_TRUE(engine.StartInfo(&Chain::Done, &chain));
    // While the first info runs, both another info and a read are refused, and neither disturbs
    // the first.
    EXPECT_FALSE(engine.StartInfo(&Chain::Done, &chain));
    EXPECT_FALSE(engine.StartRead(kFirstPage, &Chain::Done, &chain));
    ASSERT_TRUE(PumpEventsUntil([&] { return chain.codes.size() == 2; }, 10000));
    EXPECT_TRUE(chain.secondStarted);
    // Both the first info and the one started from its callback end with code 0.
    EXPECT_EQ(chain.codes, (std::vector<int>{0, 0}));
    // A short extra pump shows that no third operation was started behind the test's back.
    PumpEventsFor(50);
    EXPECT_FALSE(engine.IsBusy());
}

}  // namespace

// ------------------------------------------------------------ malformed replies

namespace {
// Replies carry the address bytes as EF EE, the reverse of the EE EF the computer sends. A reply
// in the computer's order is rejected (see InfoAddressesSwapped).
std::string Frame(const std::string& body) { return std::string("\xFE\xFE\xEF\xEE", 4) + body + "\xFD"; }

// E4 body with the text of address, count, data and checksum (+ delta).
std::string DataBody(int address, int count, uint8_t value, int checksumDelta = 0) {
    // Eight characters hold the six digits of "%04X%02X" plus the terminating zero.
    char text[8];
    std::string body = "\xE4";
    std::snprintf(text, sizeof text, "%04X%02X", address, count);
    body += text;
    // The checksum covers the two address bytes, the count and each data byte. It is 256 minus the
    // low byte of their sum, masked to a byte. For example, DataBody(0x0010, 16, 0x5A) sums to
    // 0x5C0, so the checksum is 256 − 0xC0 = 0x40. A nonzero checksumDelta shifts that value to
    // make it wrong on purpose.
    int sum = (address >> 8) + (address & 0xFF) + count;
    for (int i = 0; i < count; ++i) {
        std::snprintf(text, sizeof text, "%02X", value);
        body += text;
        sum += value;
    }
    // The final & 0xFF turns 256 into 00 when the sum's low byte is 0.
    std::snprintf(text, sizeof text, "%02X", (256 - (sum & 0xFF) + checksumDelta) & 0xFF);
    return body + text;
}

// A plain end frame with no frame-count digits after its text.
const std::string kEnd = Frame("\xE5Vexo Inc.");

std::string Repeat(const std::string& s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += s;
    return out;
}
// One valid 16-byte frame at 0x0010, the exact block that kOneBlock asks for.
const std::string kBlock = Frame(DataBody(0x0010, 16, 0x5A));

struct RawReplyCase {
    const char* name;
    uint8_t operation;
    std::string reply;
    int code;
};
void PrintTo(const RawReplyCase& c, std::ostream* os) { *os << c.name; }

class CloneRawReplyTest : public CloneEngineTest, public ::testing::WithParamInterface<RawReplyCase> {};

TEST_P(CloneRawReplyTest, EndsWithItsCode) {
    SimRadio::Config c = sim.GetConfig();
    // Every case replaces the simulator's answer with the raw bytes given. The operation then
    // decides which run helper is used.
    c.rawReply.assign(GetParam().reply.begin(), GetParam().reply.end());
    sim.SetConfig(c);
    CloneResult r;
    switch (GetParam().operation) {
    case clonecode::kOpInfo: r = RunInfo(); break;
    // Reads and writes both use kOneBlock, so a single frame at 0x0010 is all a reply may carry.
    case clonecode::kOpRead: r = RunRead(kOneBlock); break;
    default: r = RunWrite(SimRadio::MakeValidImage(), kOneBlock); break;
    }
    EXPECT_EQ(r.code, GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, CloneRawReplyTest,
    ::testing::Values(
        RawReplyCase{"InfoWithoutBlock", 1, Frame(std::string("\xE1\x21\x40\x02\x00", 5)), 0},
        RawReplyCase{"InfoAfterLineNoise", 1, "\x11\x22\xFD" + Frame(std::string("\xE1\x21\x40\x02\x00", 5)), 0},
        RawReplyCase{"InfoTooShort", 1, Frame(std::string("\xE1\x21\x40\x02", 4)), 6},
        RawReplyCase{"InfoWrongCommand", 1, Frame(std::string("\xE6\x00", 2)), 6},
        RawReplyCase{"InfoAddressesSwapped", 1, std::string("\xFE\xFE\xEE\xEF\xE1\x21\x40\x02\x00\xFD", 10), 6},
        RawReplyCase{"InfoOversized", 1, Frame("\xE1" + std::string(530, '\x41')), 6},
        RawReplyCase{"ReadBlockAndEnd", 2, kBlock + kEnd, 0},
        RawReplyCase{"ReadOnlyEnd", 2, kEnd, 8},
        RawReplyCase{"ReadOddDigitCount", 2, Frame(DataBody(0x0010, 16, 0x5A) + "0") + kEnd, 6},
        RawReplyCase{"ReadCountMismatch", 2, Frame(DataBody(0x0010, 16, 0x5A).replace(5, 2, "11")) + kEnd, 6},
        RawReplyCase{"ReadBadChecksum", 2, Frame(DataBody(0x0010, 16, 0x5A, 1)) + kEnd, 6},
        RawReplyCase{"ReadBeyondImage", 2, Frame(DataBody(0x3FF8, 16, 0x5A)) + kEnd, 9},
        RawReplyCase{"ReadUnknownCommand", 2, Frame("\xE7" "0010100000") + kEnd, 6},
        RawReplyCase{"ReadShortFrame", 2, Frame("\xE4" "0010") + kEnd, 6},
        RawReplyCase{"ReadHugeFrame", 2, Frame("\xE4" + std::string(600, 'A')) + kEnd, 6},
        RawReplyCase{"ReadEndTextWrong", 2, kBlock + Frame("\xE5Vexo Inx."), 6},
        RawReplyCase{"ReadEndWithCountDigits", 2, kBlock + Frame("\xE5Vexo Inc.01"), 6},
        // A read may deliver at most twice what it asks for (16 bytes here),
        // in bytes and in frames: a radio that keeps sending is stopped.
        RawReplyCase{"ReadSameBlockTwice", 2, kBlock + kBlock + kEnd, 0},
        RawReplyCase{"ReadSameBlockThrice", 2, kBlock + kBlock + kBlock + kEnd, 9},
        RawReplyCase{"ReadEmptyFramesWithoutEnd", 2, Repeat(Frame(DataBody(0x0010, 0, 0)), 40), 9},
        RawReplyCase{"WriteConfirmed", 3, Frame(std::string("\xE6\x00", 2)), 0},
        RawReplyCase{"WriteStatusMissing", 3, Frame("\xE6"), 10},
        RawReplyCase{"WriteAnsweredWithE1", 3, Frame(std::string("\xE1\x21\x40\x02\x00", 5)), 10}),
    [](const auto& info) { return std::string(info.param.name); });
}  // namespace
