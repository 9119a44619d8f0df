// ktr3300-cli channels and initial-images, run as the built program.
#include "radio/ChannelRecord.h"
#include "radio/CloneFileRules.h"
#include "shell/RadioModel.h"
#include "support/RecordTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {
// The shipped initial image file of a model.
std::string InitialFileName(ModelType m) {
    // app is never used by name; it is held only while AppText() reads the line. The model's enum
    // value is the line index that picks its file name.
    OverlayAndPrompt app;
    return AppText().GetLine("GI_App_InitialFile", static_cast<int>(m));
}

// MakeChannel puts the channel in use with rx and name. The fields set after it override any value
// it gave them for the transmit side, tones, flags and scan lists, and the record is then stored
// back at the same row.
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
    // Row 0 has an rx tone only. Its name carries trailing spaces, which the CSV drops ('PMR 1').
    Put(image, m, 0, 446006250, 446006250, ToneSetting{true, false, false, 12, 0}, ToneSetting{}, "PMR 1  ", 0,
        (1u << 9) | (1u << 0));
    Put(image, m, 37, 145500000, 145000000, ToneSetting{true, true, true, 0, 0x13},
        ToneSetting{true, true, false, 0, 0x1FF}, "SAY \"HI\"", 2, 1u << 6);
    // Row 255, the last row, has an empty name and flags 1, which sets only inhibit.
    Put(image, m, 255, 162118750, 162118750, ToneSetting{}, ToneSetting{}, "", 1, 0);
    const std::string path = dir.File("radio.dat");
    ASSERT_EQ(SaveCloneDataFile(path, image, m, false), FileError::None);

    const std::string header = "row,bank,rx_hz,tx_hz,rx_tone,tx_tone,name,inhibit,tx_inhibit,scan_lists\n";
    CommandResult r = RunCli({"channels", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Only used rows are listed, each with its bank (row / 16: row 37 is in bank 2, row 255 in
    // bank 15). Every name is quoted, and a quote inside a name is doubled.
    EXPECT_EQ(r.out, header +
                         "0,0,446006250,446006250,C12,off,\"PMR 1\",0,0,09\n"
                         "37,2,145500000,145000000,D023I,D777N,\"SAY \"\"HI\"\"\",0,1,3\n"
                         "255,15,162118750,162118750,off,off,\"\",1,0,\n");

    // Bank-free mode leaves the bank column empty.
    image.SetByte(0x61, image.GetByte(0x61) | 0x04);
    // Saved again with the bank-free bit set, row 37 comes out with an empty bank field.
    ASSERT_EQ(SaveCloneDataFile(path, image, m, false), FileError::None);
    r = RunCli({"channels", path});
    EXPECT_NE(r.out.find("\n37,,145500000,"), std::string::npos) << r.out;
}

// A 128-channel LMR file: the first tone entries, the last row, banks 0-7.
TEST(ChannelsCommand, ListsA128ChannelFileWithItsOwnKind) {
    TempDir dir;
    const ModelType m = ModelType::Lmr128;
    EepromImage image = ShippedInitialImage(m);
    // A tone with only the first flag prints as C0, and one with the second flag as well prints as
    // D000N. Flags 3 sets both inhibit columns.
    Put(image, m, 127, 156800000, 156800000, ToneSetting{true, false, false, 0, 0},
        ToneSetting{true, true, false, 0, 0}, "LAST", 3, 1u << 9);
    const std::string path = dir.File("lmr.dat");
    ASSERT_EQ(SaveCloneDataFile(path, image, m, false), FileError::None);
    const CommandResult r = RunCli({"channels", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Row 127 is the last of the 128 rows and falls in bank 7.
    EXPECT_EQ(r.out, "row,bank,rx_hz,tx_hz,rx_tone,tx_tone,name,inhibit,tx_inhibit,scan_lists\n"
                     "127,7,156800000,156800000,C0,D000N,\"LAST\",1,1,0\n");
}

TEST(ChannelsCommand, RefusesBadFilesWithTheirErrorCode) {
    TempDir dir;
    // A header with another model code is refused with file error 3.
    WriteFileBytes(dir.File("bad.dat"), "21410200\r\n#\r\n");
    CommandResult r = RunCli({"channels", dir.File("bad.dat")});
    // This command exits with the bare file error, not 20 plus it as get and set do, and stdout
    // starts with 'error 3:'.
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out.rfind("error 3:", 0), 0u) << r.out;
    r = RunCli({"channels", dir.File("missing.dat")});
    // A missing file gives error 1; a command with no file argument is a usage error.
    EXPECT_EQ(r.exitCode, 1);
    r = RunCli({"channels"});
    EXPECT_EQ(r.exitCode, 64);
}

// Channels of every model, with tones of both kinds, names with quotes and
// commas, flags and scan lists, exported and imported into the model's
// initial image: the import lists the very same CSV, and the image is the
// one the channels came from.
TEST(ImportChannelsCommand, RoundTripOfEveryModel) {
    // Each model gets three channels, on the first row, row 17 and the last row. Only LMR models
    // get a tx frequency that differs from rx.
    for (int i = 0; i < kModelCount; ++i) {
        const ModelType m = static_cast<ModelType>(i);
        SCOPED_TRACE(ModelName(m));
        TempDir dir;
        EepromImage image = ShippedInitialImage(m);
        const int last = ChannelCountOf(m) - 1;
        const bool pmr = !IsLmrModel(m);
        const int base = pmr ? 446006250 : 145500000;
        Put(image, m, 0, base, base, ToneSetting{true, false, false, 12, 0}, ToneSetting{}, "CH 1, \"A\"", 0,
            (1u << 9) | (1u << 0));
        Put(image, m, 17, base + 12500, pmr ? base + 12500 : 145000000, ToneSetting{true, true, true, 0, 0x13},
            ToneSetting{true, true, false, 0, 0x1FF}, "SAY", 2, 1u << 6);
        Put(image, m, last, base + 25000, base + 25000, ToneSetting{}, ToneSetting{true, false, false, 0, 0}, "",
            1, 0x3FF);
        // Saved as the program saves (normalised), so that the files compare.
        PrepareImage(image, ShippedInitialImage(m), m);
        const std::string source = dir.File("source.dat");
        ASSERT_EQ(SaveCloneDataFile(source, image, m, false), FileError::None);
        const CommandResult exported = RunCli({"channels", source});
        ASSERT_EQ(exported.exitCode, 0) << exported.err;
        // The export is a header line plus one line per used row, four lines in all.
        ASSERT_EQ(std::count(exported.out.begin(), exported.out.end(), '\n'), 4) << exported.out;
        WriteFileBytes(dir.File("channels.csv"), exported.out);

        const std::string out = dir.File("out.dat");
        const CommandResult r =
            RunCli({"import-channels", BuiltDataPath(InitialFileName(m)), dir.File("channels.csv"), "-o", out});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(RunCli({"channels", out}).out, exported.out);
        EXPECT_TRUE(ReadFileBytes(out) == ReadFileBytes(source)) << "the image differs from the source";
    }
}

// One bad row among good ones: every bad row is named with its line and
// reason, and the output file is neither made nor touched.
TEST(ImportChannelsCommand, ARefusedRowImportsNothing) {
    TempDir dir;
    const ModelType m = ModelType::Pmr256;
    const std::string header = "row,bank,rx_hz,tx_hz,rx_tone,tx_tone,name,inhibit,tx_inhibit,scan_lists\n";
    struct Case {
        const char* row;
        const char* reason;
    } const cases[] = {
        {"4,0,446006251,446006250,off,off,\"\",0,0,", "would hold this row as: 4,0,446006250,"},  // off the raster
        {"4,0,999000000,999000000,off,off,\"\",0,0,", "CL_Mch_Freq_R: "},
        {"4,0,446006250,446006250,C999,off,\"\",0,0,", "CL_Mch_CTone_R: "},
        {"4,0,446006250,446006250,D099N,off,\"\",0,0,", "CL_Mch_CTone_R: "},  // 9 is no octal digit
        {"20,0,446006250,446006250,off,off,\"\",0,0,", "row 20 is in bank 1"},
        {"256,16,446006250,446006250,off,off,\"\",0,0,", "channel row 0-255"},
        {"4,0,446006250,446006250,off,off,\"\",2,0,", "inhibit must be 0 or 1"},
        {"4,0,446006250,446006250,off,off,\"open,0,0,", "10 fields"},
        {"4,0,446006250,446006250,off,off,\"\",0,0,0a", "scan_lists"},
        {"0,0,446006250,446006250,off,off,\"\",0,0,", "listed twice"},
    };
    // The good line uses row 0, so the case listing row 0 again is refused as a duplicate. Row 20
    // lies in bank 1 (20 / 16), so giving it bank 0 is refused.
    const std::string good = "0,0,446006250,446006250,C3,off,\"FIRST\",0,0,\n";
    for (const Case& c : cases) {
        WriteFileBytes(dir.File("in.csv"), header + good + c.row + "\n");
        // out.dat is filled first so the test can see that a refused import neither replaces nor
        // truncates it.
        WriteFileBytes(dir.File("out.dat"), "the user's own file");
        const CommandResult r =
            RunCli({"import-channels", BuiltDataPath(InitialFileName(m)), dir.File("in.csv"), "-o", dir.File("out.dat")});
        EXPECT_EQ(r.exitCode, 65) << c.row << "\n" << r.err;
        EXPECT_NE(r.err.find(dir.File("in.csv") + ":3: "), std::string::npos) << c.row << "\n" << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.row << "\n" << r.err;
        EXPECT_EQ(r.err.find(":2: "), std::string::npos) << "the good row is not refused\n" << r.err;
        EXPECT_EQ(ReadFileBytes(dir.File("out.dat")), "the user's own file") << c.row;
    }
    // A file that is not a channel list at all.
    WriteFileBytes(dir.File("in.csv"), "name,frequency\nA,146.52\n");
    const CommandResult r =
        RunCli({"import-channels", BuiltDataPath(InitialFileName(m)), dir.File("in.csv"), "-o", dir.File("x.dat")});
    EXPECT_EQ(r.exitCode, 65);
    EXPECT_NE(r.err.find(":1: the first line must be the header"), std::string::npos) << r.err;
    EXPECT_EQ(RunCli({"import-channels", BuiltDataPath(InitialFileName(m)), dir.File("in.csv")}).exitCode, 64);
}

TEST(InitialImagesCommand, RegeneratesTheShippedFiles) {
    TempDir dir;
    // initial-images writes every model's initial file into the given folder. Each file must match
    // the shipped one byte for byte, with names taken from the overlay's initial-file list.
    CommandResult r = RunCli({"initial-images", dir.Path()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    OverlayAndPrompt app;
    for (int i = 0; i < kModelCount; ++i) {
        const std::string name = AppText().GetLine("GI_App_InitialFile", i);
        EXPECT_EQ(ReadFileBytes(dir.File(name)), ReadFileBytes(BuiltDataPath(name))) << name;
    }
}
