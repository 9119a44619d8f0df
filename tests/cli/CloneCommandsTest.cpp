// ktr3300-cli info, read and write against a simulated radio on a
// pseudo-terminal, named by the port preference or by --device.
#include "comm/CloneSession.h"
#include "base/TextStore.h"
#include "radio/CloneFileRules.h"
#include "shell/RadioModel.h"
#include "support/CloneTestSupport.h"
#include "support/CheckCleanImage.h"
#include "support/RecordTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <filesystem>
#include <regex>

namespace {

// Builds the expected clone message with the shipped overlay as the app text, then puts the
// previous text store back. The program's stderr must contain this string for the same code, port
// and device.
std::string Message(int code, int port, const std::string& device) {
    TextStore text;
    text.SetSourceFile(BuiltDataPath("KTR3300.OVL"));
    TextStore* old = SetAppText(&text);
    std::string m = CloneErrorMessage(code, port, device);
    SetAppText(old);
    return m;
}

// Each test gets a fresh simulated radio, port 3 mapped to that radio's device, and a temporary
// folder. Members are built in declaration order, so sim exists before port reads its device path;
// moving port above sim would break that.
class CloneCommandsTest : public ::testing::Test {
protected:
    // A simulator that failed to open its terminal stops the test at once.
    void SetUp() override { ASSERT_TRUE(sim.Ok()); }
    // Sets the radio's model code, revision and extended-memory flag and keeps the rest of its
    // config. A code other than map::kModelCode makes the radio answer as another model.
    void Configure(int revision, bool extended, int code1 = map::kModelCode) {
        SimRadio::Config c = sim.GetConfig();
        c.code1 = code1;
        c.code2 = revision;
        c.extendedMemory = extended;
        sim.SetConfig(c);
    }
    std::string SaveFile(const EepromImage& image, const std::string& name) {
        const std::string path = dir.File(name);
        // The image is saved under the model it names itself, so the command opens it as that
        // model.
        EXPECT_EQ(SaveCloneDataFile(path, image, ModelOfImage(image), false), FileError::None);
        return path;
    }

    SimRadio sim;
    ScopedPortDevice port{3, sim.DevicePath()};
    TempDir dir;
};

TEST_F(CloneCommandsTest, InfoPrintsCodesRevisionAndCapability) {
    const CommandResult r = RunCli({"info", "--port", "3"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // With the default config the radio reports model code 2140, revision 0200 and extended
    // memory, and 'information' lists raw bytes in hex.
    EXPECT_NE(r.out.find("model code 2140\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("revision 0200\n"), std::string::npos);
    EXPECT_NE(r.out.find("extended memory yes\n"), std::string::npos);
    EXPECT_NE(r.out.find("information 4B 54"), std::string::npos);  // "KT"

    Configure(0x0100, false);
    // This second run reaches the radio through --device instead of a port number.
    const CommandResult old = RunCli({"info", "--device", sim.DevicePath()});
    EXPECT_EQ(old.exitCode, 0) << old.err;
    EXPECT_NE(old.out.find("revision 0100\n"), std::string::npos);
    EXPECT_NE(old.out.find("extended memory no\n"), std::string::npos);
}

struct ReadCase {
    const char* name;
    ModelType model;
    int revision;
    bool extended;
    bool highSpeed;
    int lastAddress;  // of the file's coverage
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class CloneReadCommand : public CloneCommandsTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(CloneReadCommand, SavesWhatTheRadioHolds) {
    const ReadCase& c = GetParam();
    Configure(c.revision, c.extended);
    // MakeValidImage fills the map for the model. Only addresses up to lastAddress are compared,
    // since the file covers no more.
    const EepromImage memory = SimRadio::MakeValidImage(c.model);
    sim.SetMemory(memory);
    const std::string out = dir.File("radio.dat");
    std::vector<std::string> args = {"read", "--port", "3", "-o", out};
    if (c.highSpeed) args.push_back("--high-speed");
    const CommandResult r = RunCli(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, std::string("ok ") + ModelName(c.model) + "\n");
    EXPECT_NE(r.err.find("read 100%"), std::string::npos) << r.err;

    EepromImage loaded;
    loaded.Resize(map::kMapSize);
    ASSERT_EQ(OpenCloneDataFile(out, loaded, false), FileError::None);
    // The memcmp length is lastAddress + 1: 0x2000 bytes for the 8 KiB case and 0x4000 for the
    // others.
    EXPECT_EQ(std::memcmp(loaded.Data(), memory.Data(), static_cast<size_t>(c.lastAddress + 1)), 0);
    // The last logged command speed is 38400 baud with --high-speed and 9600 without.
    EXPECT_EQ(sim.GetLog().commandSpeeds.back(), c.highSpeed ? 38400 : 9600);
}

// Each case pairs a model with a radio able to hold it. lastAddress is 0x1FFF for the radio
// without extended memory and 0x3FFF for the extended ones.
INSTANTIATE_TEST_SUITE_P(
    Radios, CloneReadCommand,
    ::testing::Values(ReadCase{"Lmr128From8KRadio", ModelType::Lmr128, 0x0200, false, false, 0x1FFF},
                      ReadCase{"Pmr256FromExtendedRadio", ModelType::Pmr256, 0x0200, true, false, 0x3FFF},
                      ReadCase{"Lmr256FromExtendedRadioHighSpeed", ModelType::Lmr256, 0x0200, true, true, 0x3FFF}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CloneCommandsTest, ReadOf256ChannelImageFromAn8KRadioFailsTheImageCheck) {
    Configure(0x0200, false);
    sim.SetMemory(SimRadio::MakeValidImage(ModelType::Lmr256));
    const std::string out = dir.File("radio.dat");
    const CommandResult r = RunCli({"read", "--port", "3", "-o", out});
    // A 256-channel image read from a radio without extended memory fails the image check with
    // message 15, and no output file is left behind.
    EXPECT_EQ(r.exitCode, clonecode::kBadImage);
    EXPECT_NE(r.err.find(Message(15, 3, sim.DevicePath())), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(CloneCommandsTest, ReadFrom13KRadioTakes0000To33FF) {
    // Revision 1 radios with extended memory deliver 0x0000-0x33FF.
    Configure(0x0100, true);
    sim.SetMemory(SimRadio::MakeValidImage(ModelType::Lmr256));
    const std::string out = dir.File("radio.dat");
    const CommandResult r = RunCli({"read", "--port", "3", "-o", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const SimRadio::Log log = sim.GetLog();
    // The radio sends 16 bytes a frame, so 0x3400 bytes make 832 frames: revision 1 stops at
    // 0x33FF even with extended memory.
    EXPECT_EQ(log.dataFramesSent, 0x3400 / 16);
}

struct WriteCase {
    const char* name;
    ModelType model;
    int revision;
    bool extended;
    bool highSpeed;
    AddressRange written;
};
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class CloneWriteCommand : public CloneCommandsTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(CloneWriteCommand, WritesTheBodyRangeTheProgramWould) {
    const WriteCase& c = GetParam();
    Configure(c.revision, c.extended);
    EepromImage blank;
    blank.Resize(map::kMapSize);
    // The radio memory starts blank so that every written byte can be told apart.
    sim.SetMemory(blank);
    EepromImage image = SimRadio::MakeValidImage(c.model);
    MakeCheckClean(image, c.model);  // an image with errors is never written
    const std::string file = SaveFile(image, "in.dat");
    std::vector<std::string> args = {"write", file, "--port", "3"};
    if (c.highSpeed) args.push_back("--high-speed");
    const CommandResult r = RunCli(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "ok\n");
    EXPECT_NE(r.err.find("write 100%"), std::string::npos) << r.err;
    // written marks each address the radio received. It may be shorter than 0x4000, hence the size
    // check in the loop.
    const std::vector<bool> written = sim.WrittenAddresses();
    const EepromImage memory = sim.Memory();
    // What goes to the radio is the image normalised against the model's initial image.
    EepromImage expected = image;
    PrepareImage(expected, ShippedInitialImage(c.model), c.model);
    // Across the full 16 KiB, an address must be written exactly when it lies in the expected
    // range, and each written byte must equal the normalised image. For Pmr128, 0x0030 to 0x1FFF
    // are written, while 0x002F and 0x2000 stay untouched.
    for (int a = 0; a < 0x4000; ++a) {
        const bool inside = a >= c.written.first && a <= c.written.last;
        ASSERT_EQ(a < static_cast<int>(written.size()) && written[static_cast<size_t>(a)], inside) << a;
        if (inside) ASSERT_EQ(memory.GetByte(a), expected.GetByte(a)) << a;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Radios, CloneWriteCommand,
    ::testing::Values(WriteCase{"Pmr128", ModelType::Pmr128, 0x0200, false, false, {0x0030, 0x1FFF}},
                      WriteCase{"Lmr256Revision2", ModelType::Lmr256, 0x0200, true, false, {0x0030, 0x3FFF}},
                      WriteCase{"Pmr256Revision1", ModelType::Pmr256, 0x0100, true, false, {0x0030, 0x33FF}},
                      WriteCase{"NurvLmrHighSpeed", ModelType::NurvLmr, 0x0200, true, true, {0x0030, 0x3FFF}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CloneCommandsTest, WriteRefusesImagesTheRadioCannotHold) {
    // Both refusal texts are taken with the shipped overlay in place, and the previous store is
    // restored before the runs.
    TextStore text;
    ASSERT_TRUE(text.SetSourceFile(BuiltDataPath("KTR3300.OVL")));
    TextStore* old = SetAppText(&text);
    const std::string noRoom = WriteRefusalMessage(WriteRefusal::NoExtendedMemory);
    const std::string nurv = WriteRefusalMessage(WriteRefusal::NurvNeedsRevision2);
    SetAppText(old);

    // A 256-channel image sent to a radio without extended memory exits 30 with the no-room text.
    Configure(0x0200, false);
    CommandResult r = RunCli({"write", SaveFile(SimRadio::MakeValidImage(ModelType::Pmr256), "a.dat"), "--port", "3"});
    EXPECT_EQ(r.exitCode, 30);
    EXPECT_NE(r.err.find(noRoom), std::string::npos) << r.err;

    // A NurvPmr image sent to a revision 1 radio is refused as well, although that radio has
    // extended memory.
    Configure(0x0100, true);
    EepromImage nurvImage = SimRadio::MakeValidImage(ModelType::NurvPmr);
    MakeCheckClean(nurvImage, ModelType::NurvPmr);  // refused by the radio, not by the warning check
    r = RunCli({"write", SaveFile(nurvImage, "b.dat"), "--port", "3"});
    EXPECT_EQ(r.exitCode, 30);
    EXPECT_NE(r.err.find(nurv), std::string::npos) << r.err;
    // The log spans both runs: two 0xE0 commands and no data frame mean neither run got past its
    // first exchange.
    EXPECT_EQ(sim.GetLog().dataFramesReceived, 0);
    EXPECT_EQ(sim.GetLog().commands, (std::vector<uint8_t>{0xE0, 0xE0}));
}

// The warning check runs before the radio is asked: a channel the program
// marks invalid (a digital channel without selective call 1) blocks the
// write; check --warnings names its bank sheet. Fixed, both go through.
TEST_F(CloneCommandsTest, WarningCheckErrorsBlockTheWriteBeforeAnythingIsSent) {
    Configure(0x0200, true);
    // sel goes into bits 11-12 of optionB, with bit 15 set. With signal flag bit 0 on, sel 0 is
    // the invalid case and sel 1 the valid one.
    auto imageWithSel = [](int sel) {
        EepromImage image = ShippedInitialImage(ModelType::NurvPmr);  // free of marks as shipped
        image.SetByte(0x61, image.GetByte(0x61) & ~0x04);  // banks
        ChannelRecord rec(&image);
        rec.LoadRecord(kind::ChannelNurvPmr, 40);  // bank 2
        rec.used = true;
        rec.rxFrequency = rec.txFrequency = 440000000;
        rec.signalFlags |= 1;
        rec.optionB = static_cast<uint16_t>((rec.optionB & ~(3u << 11)) | (sel << 11) | (1u << 15));
        rec.StoreRecord(0, 40);
        return image;
    };
    const std::string bad = SaveFile(imageWithSel(0), "bad.dat");
    CommandResult check = RunCli({"check", bad, "--warnings"});
    // check --warnings exits 32 and lists the error as a tab-separated line naming the bank and
    // the sheet reference; row 40 lies in bank 2 (40 / 16).
    EXPECT_EQ(check.exitCode, 32) << check.out << check.err;
    EXPECT_NE(check.out.find("error\tBank 2\t[St_ChBank]GI_Sheet_Mch_PMR,Bank 16,2,32\n"), std::string::npos)
        << check.out;

    CommandResult r = RunCli({"write", bad, "--port", "3"});
    // write exits with the same 32 and sends no command at all.
    EXPECT_EQ(r.exitCode, 32) << r.err;
    EXPECT_NE(r.err.find("Bank 2"), std::string::npos) << "the message names the sheet: " << r.err;
    EXPECT_TRUE(sim.GetLog().commands.empty()) << "nothing was sent";

    const std::string good = SaveFile(imageWithSel(1), "good.dat");
    check = RunCli({"check", good, "--warnings"});
    EXPECT_EQ(check.exitCode, 0) << check.out;
    EXPECT_EQ(check.out.find("error\t"), std::string::npos) << check.out;
    r = RunCli({"write", good, "--port", "3"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A file opens by its own model bits; the program then rewrites the bits from
// that model, so a Nurv image that lost its 256-channel bit reaches the radio
// with the bit set again. Such a file lacks the MSK address plan (it lies
// above 8 KiB), which the warning check refuses; the plan set, the adopted
// image goes out with the bits.
TEST_F(CloneCommandsTest, WriteSendsTheModelBitsOfTheAdoptedModel) {
    Configure(0x0200, true);
    EepromImage blank;
    blank.Resize(map::kMapSize);
    sim.SetMemory(blank);
    EepromImage image = SimRadio::MakeValidImage(ModelType::NurvLmr);
    MakeCheckClean(image, ModelType::NurvLmr);
    // Clearing bit 0x10 of the model bits still leaves an image that reads as NurvLmr, as the
    // assertion below requires.
    image.SetByte(map::kAddrModelBits, image.GetByte(map::kAddrModelBits) & ~0x10);
    ASSERT_EQ(ModelOfImage(image), ModelType::NurvLmr);
    const std::string path = dir.File("nurv.dat");
    // Without the bit the file covers the 8 KiB map only.
    ASSERT_EQ(SaveCloneDataFile(path, image, ModelType::Lmr128, false), FileError::None);
    CommandResult r = RunCli({"write", path, "--port", "3"});
    // The warning check refuses the file with 32, before any command reaches the radio.
    ASSERT_EQ(r.exitCode, 32) << r.err;
    EXPECT_TRUE(sim.GetLog().commands.empty());

    const std::string planned = dir.File("planned.dat");
    // The value 2048 goes both into the address-range group and into the address of groups 1 to 7.
    // set then saves the plan into planned.dat.
    std::vector<std::string> set = {"set", path, "-o", planned, "CT_MSK_AdrRange.CL_Msk_AdrRange_Group[0]=2048"};
    for (int g = 1; g < 8; ++g) set.push_back("CT_MSK_IdGroup.CL_Msk_IdGroup_Adr[" + std::to_string(g) + "]=2048");
    r = RunCli(set);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = RunCli({"write", planned, "--port", "3"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const EepromImage memory = sim.Memory();
    // The radio's model bits, masked with 0x18, hold only 0x10 again, and bit 0x04 of the Nurv
    // bits is set.
    EXPECT_EQ(memory.GetByte(map::kAddrModelBits) & 0x18, 0x10);
    EXPECT_EQ(memory.GetByte(map::kAddrNurvBits) & 0x04, 0x04);
}

TEST_F(CloneCommandsTest, WriteRefusesAnImageWithoutChannels) {
    const EepromImage empty = ShippedInitialImage(ModelType::Lmr256);
    // The shipped image holds no channels, so write exits 31 with the no-channel message before
    // asking the radio.
    const CommandResult r = RunCli({"write", SaveFile(empty, "empty.dat"), "--port", "3"});
    EXPECT_EQ(r.exitCode, 31);
    OverlayAndPrompt app;
    EXPECT_NE(r.err.find(AppText().GetMessage("GI_AppMess_CloneErr_NoActualCh")), std::string::npos) << r.err;
    EXPECT_TRUE(sim.GetLog().commands.empty()) << "the radio was never asked";
}

TEST_F(CloneCommandsTest, FailuresExitWithTheResultCodeAndTheProgramsMessage) {
    // Port that maps to nothing.
    CommandResult r = RunCli({"info", "--port", "4"});
    // Port 4 names a device that is absent here; message 2 carries the port number and that
    // device.
    EXPECT_EQ(r.exitCode, clonecode::kPortError);
    EXPECT_NE(r.err.find(Message(2, 4, "/dev/ttyUSB3")), std::string::npos) << r.err;

    // Model code 0x2150 makes the radio answer as another model, which gives kWrongRadio and
    // message 11.
    Configure(0x0200, true, 0x2150);
    r = RunCli({"info", "--port", "3"});
    EXPECT_EQ(r.exitCode, clonecode::kWrongRadio);
    EXPECT_NE(r.err.find(Message(11, 3, sim.DevicePath())), std::string::npos) << r.err;

    // Revision 0300 gives kBadRevision and message 14 on a read.
    Configure(0x0300, true);
    r = RunCli({"read", "--port", "3", "-o", dir.File("x.dat")});
    EXPECT_EQ(r.exitCode, clonecode::kBadRevision);
    EXPECT_NE(r.err.find(Message(14, 3, sim.DevicePath())), std::string::npos) << r.err;

    Configure(0x0200, true);
    SimRadio::Config c = sim.GetConfig();
    // A radio that reports an error at the end of the write gives kEndNotConfirmed and message 10.
    c.fault = SimRadio::Fault::EndStatusError;
    sim.SetConfig(c);
    r = RunCli({"write", SaveFile(SimRadio::MakeValidImage(ModelType::Lmr256), "c.dat"), "--port", "3"});
    EXPECT_EQ(r.exitCode, clonecode::kEndNotConfirmed);
    EXPECT_NE(r.err.find(Message(10, 3, sim.DevicePath())), std::string::npos) << r.err;
}

TEST_F(CloneCommandsTest, DeviceOptionNamesTheSerialDeviceDirectly) {
    // Port 4 maps to /dev/ttyUSB3; --device wins, and the preferences stay as they were.
    const std::string settingsFile = port.ConfigFolder() + "/Vexo/KT-R3300.ini";
    // The preference file is read before and compared after, so --device must not store anything
    // in it.
    const std::string settingsBefore = ReadFileBytes(settingsFile);
    const EepromImage memory = SimRadio::MakeValidImage(ModelType::Lmr256);
    sim.SetMemory(memory);
    const std::string out = dir.File("radio.dat");
    // --device overrides --port 4; the read runs at high speed, and all 0x4000 bytes must match.
    CommandResult r = RunCli({"read", "--port", "4", "--device", sim.DevicePath(), "--high-speed", "-o", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EepromImage loaded;
    loaded.Resize(map::kMapSize);
    ASSERT_EQ(OpenCloneDataFile(out, loaded, false), FileError::None);
    EXPECT_EQ(std::memcmp(loaded.Data(), memory.Data(), 0x4000), 0);

    sim.ResetLog();  // the radio is back at 9600 baud after its clone mode ended
    // A write through --device alone, with no port number, must run through to the end of the
    // write.
    r = RunCli({"write", out, "--device", sim.DevicePath()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(sim.GetLog().writeEnded);
    EXPECT_EQ(ReadFileBytes(settingsFile), settingsBefore);

    // A device that is not there: the port message names the port number and that device.
    r = RunCli({"info", "--port", "5", "--device", dir.File("ttyGone")});
    EXPECT_EQ(r.exitCode, clonecode::kPortError);
    EXPECT_NE(r.err.find(Message(2, 5, dir.File("ttyGone"))), std::string::npos) << r.err;
    // An empty --device is a usage error.
    EXPECT_EQ(RunCli({"info", "--device", ""}).exitCode, 64);
}

TEST_F(CloneCommandsTest, SignalStopsTheOperationLeavesTheFileAndExits130) {
    const std::string output = dir.File("existing.dat");
    WriteFileBytes(output, "the user's earlier file\r\n");
    const std::string toWrite = SaveFile(SimRadio::MakeValidImage(ModelType::Lmr128), "write.dat");
    struct Case {
        const char* name;
        bool write;
        int signal;
    } const cases[] = {{"read SIGINT", false, SIGINT}, {"write SIGTERM", true, SIGTERM}};
    for (const auto& k : cases) {
        // A radio of its own on a real line speed, so the operation takes
        // many seconds (a radio stopped mid-dump goes on sending for a while).
        SimRadio radio;
        ASSERT_TRUE(radio.Ok());
        SimRadio::Config c = radio.GetConfig();
        // paced makes the simulator run at real line speed, so the operation is still running when
        // the signal arrives.
        c.paced = true;
        radio.SetConfig(c);
        radio.SetMemory(SimRadio::MakeValidImage(ModelType::Lmr128));
        const std::vector<std::string> args =
            // Without the backup the first data frame comes at once.
            k.write ? std::vector<std::string>{"write", toWrite, "--device", radio.DevicePath(), "--no-backup"}
                    : std::vector<std::string>{"read", "--device", radio.DevicePath(), "-o", output};
        // Under way: the read request heard, or the first data frame written.
        auto ready = [&] {
            const SimRadio::Log log = radio.GetLog();
            // A write is under way once a data frame has arrived, and a read once the read request
            // 0xE2 is logged; the signal is sent only then.
            if (k.write) return log.dataFramesReceived > 0;
            return std::find(log.commands.begin(), log.commands.end(), 0xE2) != log.commands.end();
        };
        const SignalledResult r = RunCliSignalled(args, ready, k.signal, 60);
        ASSERT_TRUE(r.signalled) << k.name << ": ended before the operation was under way\n" << r.run.result.err;
        EXPECT_FALSE(r.run.timedOut) << k.name;
        // A signal value of 0 means the program caught the signal and exited by itself, here with
        // status 130 within 2 s.
        EXPECT_EQ(r.run.signal, 0) << k.name << ": ended by the signal instead of stopping";
        EXPECT_EQ(r.run.result.exitCode, 130) << k.name << "\n" << r.run.result.err;
        EXPECT_LT(r.secondsAfterSignal, 2.0) << k.name;
        EXPECT_NE(r.run.result.err.find("Cancelled.\n"), std::string::npos) << k.name << "\n" << r.run.result.err;
        EXPECT_EQ(r.run.result.out, "") << k.name;
        // The read's output file keeps its earlier content, and the write never sends its end.
        EXPECT_EQ(ReadFileBytes(output), "the user's earlier file\r\n") << k.name;
        EXPECT_FALSE(radio.GetLog().writeEnded) << k.name << ": a stopped write never sends its end";
    }
}

// The backups a write left behind.
std::vector<std::string> Backups(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code form turns a missing folder into an empty list instead of an exception, and
    // sorting gives a fixed order.
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
}

int Count(const std::vector<uint8_t>& commands, uint8_t command) {
    return static_cast<int>(std::count(commands.begin(), commands.end(), command));
}

// A write first saves what the radio holds, then writes, then reads back and
// compares; the switches leave out either step.
TEST_F(CloneCommandsTest, WriteBacksUpTheRadioAndVerifiesWhatItWrote) {
    struct Case {
        const char* name;
        std::vector<std::string> switches;
        bool backup;
        bool verify;
    } const cases[] = {
        {"both", {}, true, true},
        {"no backup", {"--no-backup"}, false, true},
        {"no verify", {"--no-verify"}, true, false},
        {"neither", {"--no-backup", "--no-verify"}, false, false},
    };
    const EepromImage before = SimRadio::MakeValidImage(ModelType::Pmr256);
    const std::string file = SaveFile(SimRadio::MakeValidImage(ModelType::Lmr256), "in.dat");
    for (const Case& c : cases) {
        // Each case starts with no backups, a radio holding a Pmr256 image and an empty log.
        std::filesystem::remove_all(port.BackupFolder());
        sim.SetMemory(before);
        sim.ResetLog();
        std::vector<std::string> args = {"write", file, "--port", "3"};
        args.insert(args.end(), c.switches.begin(), c.switches.end());
        const CommandResult r = RunCli(args);
        ASSERT_EQ(r.exitCode, 0) << c.name << "\n" << r.err;
        EXPECT_EQ(r.out, "ok\n") << c.name;
        const std::vector<uint8_t> commands = sim.GetLog().commands;
        // 0xE2 counts reads, one for the backup and one for the verify; 0xE3 is the single write
        // request.
        EXPECT_EQ(Count(commands, 0xE2), (c.backup ? 1 : 0) + (c.verify ? 1 : 0)) << c.name;
        EXPECT_EQ(Count(commands, 0xE3), 1) << c.name;
        // The backup read comes before the write request, the verify read after its end.
        if (c.backup) EXPECT_EQ(commands[1], 0xE2) << c.name;
        if (c.verify) EXPECT_EQ(commands.back(), 0xE2) << c.name;
        EXPECT_EQ(r.err.find("verified\n") != std::string::npos, c.verify) << c.name << "\n" << r.err;
        EXPECT_EQ(r.err.find("verify 100%") != std::string::npos, c.verify) << c.name;
        EXPECT_EQ(r.err.find("backup 100%") != std::string::npos, c.backup) << c.name;

        const std::vector<std::string> backups = Backups(port.BackupFolder());
        ASSERT_EQ(backups.size(), c.backup ? 1u : 0u) << c.name;
        if (!c.backup) continue;
        const std::string name = std::filesystem::path(backups[0]).filename().string();
        // The backup is named after the radio's model (Pmr256), not after the file's Lmr256, as 8
        // digits, a dash, 6 digits, a dash and the model.
        EXPECT_TRUE(std::regex_match(name, std::regex(R"(\d{8}-\d{6}-Pmr256\.dat)"))) << name;
        EXPECT_NE(r.err.find("backup " + backups[0] + "\n"), std::string::npos) << r.err;
        // The backup holds the radio's memory from before the write.
        EepromImage saved;
        saved.Resize(map::kMapSize);
        ASSERT_EQ(OpenCloneDataFile(backups[0], saved, false), FileError::None);
        EXPECT_EQ(std::memcmp(saved.Data(), before.Data(), 0x4000), 0) << c.name;
    }
}

// A radio whose memory keeps one byte wrong: the write "succeeds" on the
// wire, the verify names the address, and there is no "ok".
TEST_F(CloneCommandsTest, VerifyNamesTheAddressARadioStoredWrongly) {
    // The radio stores a wrong byte at 0x1234 while the write itself completes.
    SimRadio::Config c = sim.GetConfig();
    c.fault = SimRadio::Fault::StoreWrongByte;
    c.faultParam = 0x1234;
    sim.SetConfig(c);
    const CommandResult r = RunCli({"write", SaveFile(SimRadio::MakeValidImage(ModelType::Lmr256), "in.dat"),
                                    "--port", "3"});
    // Exit 34 comes with no 'ok': the verify finds the one differing address, and the message
    // points at the backup made before the write.
    EXPECT_EQ(r.exitCode, 34) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Differing addresses: 1234 (1 byte)"), std::string::npos) << r.err;
    const std::vector<std::string> backups = Backups(port.BackupFolder());
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_NE(r.err.find("saved in " + backups[0]), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("verified"), std::string::npos) << r.err;
}

// No backup, no write: a backup folder that cannot be made stops the write
// before the radio hears a single write frame.
TEST_F(CloneCommandsTest, BackupThatCannotBeSavedStopsTheWriteBeforeItStarts) {
    const EepromImage before = SimRadio::MakeValidImage(ModelType::Pmr256);
    sim.SetMemory(before);
    const std::string blocker = dir.File("not-a-folder");
    WriteFileBytes(blocker, "a file where the data folder should be");
    // XDG_DATA_HOME names a plain file, so the backup folder cannot be made, and the write stops
    // with 33.
    const CommandResult r = RunCli(
        {"write", SaveFile(SimRadio::MakeValidImage(ModelType::Lmr256), "in.dat"), "--port", "3"},
        {"XDG_DATA_HOME=" + blocker});
    EXPECT_EQ(r.exitCode, 33) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Nothing was written to the radio."), std::string::npos) << r.err;
    const SimRadio::Log log = sim.GetLog();
    // No write request and no data frame reached the radio, and its memory is as it was.
    EXPECT_EQ(Count(log.commands, 0xE3), 0);
    EXPECT_EQ(log.dataFramesReceived, 0);
    EXPECT_EQ(std::memcmp(sim.Memory().Data(), before.Data(), 0x4000), 0);
}

TEST_F(CloneCommandsTest, UsageAndFileErrors) {
    EXPECT_EQ(RunCli({"read", "--port", "3"}).exitCode, 64);             // no -o
    // Port 0 is refused as a usage error, like the missing -o and the unknown option.
    EXPECT_EQ(RunCli({"info", "--port", "0"}).exitCode, 64);
    EXPECT_EQ(RunCli({"write", "--port", "3"}).exitCode, 64);            // no file
    EXPECT_EQ(RunCli({"info", "--bogus"}).exitCode, 64);
    const CommandResult missing = RunCli({"write", dir.File("missing.dat"), "--port", "3"});
    // A missing input file exits with 20 plus the open error, before the radio is asked anything.
    EXPECT_EQ(missing.exitCode, 20 + ToInt(FileError::FileOpen));
    EXPECT_TRUE(sim.GetLog().commands.empty());  // the radio was never asked
}

}  // namespace
