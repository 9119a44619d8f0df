// ktr3300-cli channels and initial-images, run as the built program.
#include "radio/ChannelRecord.h"
#include "radio/CloneFileRules.h"
#include "support/RecordTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {
void Put(EepromImage& image, ModelType m, int row, int rx, int tx, ToneSetting rxTone, ToneSetting txTone,
         const std::string& name, uint8_t flags, uint16_t lists) {
    ChannelRecord rec(&image);
    rec.LoadRecord(ChannelKindOf(m), row);
    MakeChannel(rec, rx, name);
    rec.txFrequency = tx;
    rec.rxTone = rxTone;
    rec.txTone = txTone;
    rec.flags = flags;
    rec.scanLists = lists;
    rec.StoreRecord(0, row);
}
}  // namespace

TEST(ChannelsCommand, ListsUsedChannelsAsCsv) {
    TempDir dir;
    const ModelType m = ModelType::NurvPmr;
    EepromImage image = ShippedInitialImage(m);
    Put(image, m, 0, 446006250, 446006250, ToneSetting{true, false, false, 12, 0}, ToneSetting{}, "PMR 1  ", 0,
        (1u << 9) | (1u << 0));
    Put(image, m, 37, 145500000, 145000000, ToneSetting{true, true, true, 0, 0x13},
        ToneSetting{true, true, false, 0, 0x1FF}, "SAY \"HI\"", 2, 1u << 6);
    Put(image, m, 255, 162118750, 162118750, ToneSetting{}, ToneSetting{}, "", 1, 0);
    const std::string path = dir.File("radio.dat");
    ASSERT_EQ(SaveCloneDataFile(path, image, m, false), FileError::None);

    const std::string header = "row,bank,rx_hz,tx_hz,rx_tone,tx_tone,name,inhibit,tx_inhibit,scan_lists\n";
    CommandResult r = RunCli({"channels", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, header +
                         "0,0,446006250,446006250,C12,off,\"PMR 1\",0,0,09\n"
                         "37,2,145500000,145000000,D023I,D777N,\"SAY \"\"HI\"\"\",0,1,3\n"
                         "255,15,162118750,162118750,off,off,\"\",1,0,\n");

    // Bank-free mode leaves the bank column empty.
    image.SetByte(0x61, image.GetByte(0x61) | 0x04);
    ASSERT_EQ(SaveCloneDataFile(path, image, m, false), FileError::None);
    r = RunCli({"channels", path});
    EXPECT_NE(r.out.find("\n37,,145500000,"), std::string::npos) << r.out;
}

// A 128-channel LMR file: the first tone entries, the last row, banks 0-7.
TEST(ChannelsCommand, ListsA128ChannelFileWithItsOwnKind) {
    TempDir dir;
    const ModelType m = ModelType::Lmr128;
    EepromImage image = ShippedInitialImage(m);
    Put(image, m, 127, 156800000, 156800000, ToneSetting{true, false, false, 0, 0},
        ToneSetting{true, true, false, 0, 0}, "LAST", 3, 1u << 9);
    const std::string path = dir.File("lmr.dat");
    ASSERT_EQ(SaveCloneDataFile(path, image, m, false), FileError::None);
    const CommandResult r = RunCli({"channels", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "row,bank,rx_hz,tx_hz,rx_tone,tx_tone,name,inhibit,tx_inhibit,scan_lists\n"
                     "127,7,156800000,156800000,C0,D000N,\"LAST\",1,1,0\n");
}

TEST(ChannelsCommand, RefusesBadFilesWithTheirErrorCode) {
    TempDir dir;
    WriteFileBytes(dir.File("bad.dat"), "21410200\r\n#\r\n");
    CommandResult r = RunCli({"channels", dir.File("bad.dat")});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out.rfind("error 3:", 0), 0u) << r.out;
    r = RunCli({"channels", dir.File("missing.dat")});
    EXPECT_EQ(r.exitCode, 1);
    r = RunCli({"channels"});
    EXPECT_EQ(r.exitCode, 64);
}

TEST(InitialImagesCommand, RegeneratesTheShippedFiles) {
    TempDir dir;
    CommandResult r = RunCli({"initial-images", dir.Path()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    OverlayAndPrompt app;
    for (int i = 0; i < kModelCount; ++i) {
        const std::string name = AppText().GetLine("GI_App_InitialFile", i);
        EXPECT_EQ(ReadFileBytes(dir.File(name)), ReadFileBytes(BuiltDataPath(name))) << name;
    }
}
