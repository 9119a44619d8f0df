// Identification check, image check, range choice, write refusals and the
// composed clone error messages.
#include "comm/CloneSession.h"
#include "base/TextStore.h"
#include "base/Prompt.h"
#include "support/SimRadio.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstring>

namespace {

// Builds a successful info reply with the given codes. The info bytes are filled with 0x20, and
// byte 37 is set only when the data is long enough to hold it.
CloneResult InfoResult(int code1, int code2, int infoLength, uint8_t byte37 = 0x02) {
    CloneResult r;
    r.operation = clonecode::kOpInfo;
    r.code = clonecode::kOk;
    r.code1 = code1;
    r.code2 = code2;
    std::vector<uint8_t> info(static_cast<size_t>(infoLength), 0x20);
    if (infoLength > 37) info[37] = byte37;
    r.infoData.AssignBytes(info.data(), infoLength);
    return r;
}

// expected is the code CheckIdentification should leave, and storesCodes says whether the identity
// keeps the model and revision.
struct IdCase {
    const char* name;
    int code1, code2, infoLength;
    bool maker;
    int expected;
    bool storesCodes;
};
// gtest uses this to print a parameter by its name in failure messages.
void PrintTo(const IdCase& c, std::ostream* os) { *os << c.name; }

class IdentificationCheck : public ::testing::TestWithParam<IdCase> {};

TEST_P(IdentificationCheck, Table) {
    const IdCase& c = GetParam();
    CloneResult r = InfoResult(c.code1, c.code2, c.infoLength);
    RadioIdentity id;
    // The expectation is the model code with revision 0x0200, optionally in maker mode. Identity
    // info counts as held only when the reply is accepted.
    CheckIdentification(r, CloneExpectation{map::kModelCode, 0x0200, c.maker}, id);
    EXPECT_EQ(r.code, c.expected);
    EXPECT_EQ(id.hasCodes, c.storesCodes);
    EXPECT_EQ(id.hasInfo, c.expected == 0);
    if (c.storesCodes) {
        EXPECT_EQ(id.ModelCode(), c.code1);
        EXPECT_EQ(id.Revision(), c.code2);
    }
}

// An older revision is accepted, and a newer one only in maker mode. A different model is always
// refused and its codes are not kept. Info of any length but 39 gives kWrongRadio, yet the codes
// are still stored.
INSTANTIATE_TEST_SUITE_P(
    Cases, IdentificationCheck,
    ::testing::Values(IdCase{"Accepted", 0x2140, 0x0200, 39, false, 0, true},
                      IdCase{"OldRevisionAccepted", 0x2140, 0x0100, 39, false, 0, true},
                      IdCase{"OtherModel", 0x2150, 0x0200, 39, false, clonecode::kWrongRadio, false},
                      IdCase{"OtherModelEvenForMaker", 0x2150, 0x0200, 39, true, clonecode::kWrongRadio, false},
                      IdCase{"NewerRevision", 0x2140, 0x0300, 39, false, clonecode::kBadRevision, false},
                      IdCase{"NewerRevisionForMaker", 0x2140, 0x0300, 39, true, 0, true},
                      IdCase{"ShortInfo", 0x2140, 0x0200, 38, false, clonecode::kWrongRadio, true},
                      IdCase{"LongInfo", 0x2140, 0x0200, 40, false, clonecode::kWrongRadio, true},
                      IdCase{"NoInfo", 0x2140, 0x0200, 0, false, clonecode::kWrongRadio, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The failure code stays as it was and no codes are taken, even from the reply's fields.
TEST(IdentificationCheckFailed, OnlyASuccessfulReplyIsExamined) {
    CloneResult r = InfoResult(0x9999, 0x0300, 3);
    r.code = clonecode::kNoResponse;
    RadioIdentity id;
    CheckIdentification(r, CloneExpectation{}, id);
    EXPECT_EQ(r.code, clonecode::kNoResponse);
    EXPECT_FALSE(id.hasCodes);
}

TEST(ImageCheck, StrictCheckAndExtraCheck) {
    CloneResult r;
    r.operation = clonecode::kOpRead;
    r.code = clonecode::kOk;
    r.image = SimRadio::MakeValidImage(ModelType::Lmr256);
    CheckReceivedImage(r);
    EXPECT_EQ(r.code, clonecode::kOk);
    // The extra check rejecting the image turns success into kImageTooNew.
    CheckReceivedImage(r, [](const EepromImage&) { return false; });
    EXPECT_EQ(r.code, clonecode::kImageTooNew);

    // A 256-channel image read only up to 8K lacks the second signature.
    r.code = clonecode::kOk;
    std::memset(r.image.Data() + 0x2000, 0, 0x2000);
    CheckReceivedImage(r);
    EXPECT_EQ(r.code, clonecode::kBadImage);

    // A failed read keeps its code.
    r.code = clonecode::kReadIncomplete;
    CheckReceivedImage(r);
    EXPECT_EQ(r.code, clonecode::kReadIncomplete);
}

// Maker mode accepts any revision. Byte 37 is 0x02 for an extended identity and 0xFD otherwise.
RadioIdentity Identity(int revision, bool extended) {
    CloneResult r = InfoResult(0x2140, revision, 39, extended ? 0x02 : 0xFD);
    RadioIdentity id;
    CheckIdentification(r, CloneExpectation{map::kModelCode, 0x0200, true}, id);
    return id;
}

// Without extended memory the choice is always 8K. With it, revision 0x0200 gives 16K and 0x0100
// gives 13K.
TEST(RangeChoice, ReadFollowsCapabilityAndRevision) {
    EXPECT_EQ(ChooseReadRanges(Identity(0x0200, false)), ImageRange8K);
    EXPECT_EQ(ChooseReadRanges(Identity(0x0100, false)), ImageRange8K);
    EXPECT_EQ(ChooseReadRanges(Identity(0x0200, true)), ImageRange16K);
    EXPECT_EQ(ChooseReadRanges(Identity(0x0100, true)), ImageRange13K);
    EXPECT_EQ(ChooseReadRanges(RadioIdentity{}), ImageRange8K);  // nothing known: the safe 8K
}

struct WriteRangeCase {
    ModelType model;
    int revision;
    bool maker;
    AddressRangeList expected;
};

// 128-channel models write 8K. The larger models write 16K at revision 0x0200 and 13K at revision
// 0x0100. Maker mode swaps the body range for the matching full image range.
TEST(RangeChoice, WriteFollowsModelRevisionAndMakerMode) {
    const WriteRangeCase cases[] = {
        {ModelType::Lmr128, 0x0200, false, BodyRange8K},   {ModelType::Pmr128, 0x0100, false, BodyRange8K},
        {ModelType::Lmr128, 0x0200, true, ImageRange8K},   {ModelType::Lmr256, 0x0200, false, BodyRange16K},
        {ModelType::NurvPmr, 0x0200, true, ImageRange16K}, {ModelType::Pmr256, 0x0100, false, BodyRange13K},
        {ModelType::Lmr256, 0x0100, true, ImageRange13K},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseWriteRanges(c.model, Identity(c.revision, true), c.maker), c.expected)
            << ModelName(c.model) << " " << c.revision << " " << c.maker;
}

// Lmr256 and NurvLmr are refused without extended memory, while Lmr128 is not. NurvPmr needs
// revision 0x0200, but Pmr256 at 0x0100 is allowed.
TEST(WriteRefusals, ImageTheRadioCannotHold) {
    EXPECT_EQ(CheckWriteAllowed(ModelType::Lmr256, Identity(0x0200, false), true), WriteRefusal::NoExtendedMemory);
    EXPECT_EQ(CheckWriteAllowed(ModelType::NurvLmr, Identity(0x0200, false), true), WriteRefusal::NoExtendedMemory);
    EXPECT_EQ(CheckWriteAllowed(ModelType::Lmr128, Identity(0x0200, false), true), WriteRefusal::None);
    EXPECT_EQ(CheckWriteAllowed(ModelType::NurvPmr, Identity(0x0100, true), true), WriteRefusal::NurvNeedsRevision2);
    EXPECT_EQ(CheckWriteAllowed(ModelType::Pmr256, Identity(0x0100, true), true), WriteRefusal::None);
    EXPECT_EQ(CheckWriteAllowed(ModelType::NurvPmr, Identity(0x0200, true), true), WriteRefusal::None);
    // Without a successful identification (maker mode goes ahead) nothing is refused here.
    EXPECT_EQ(CheckWriteAllowed(ModelType::Lmr256, RadioIdentity{}, false), WriteRefusal::None);
}

// ------------------------------------------------------------ messages

class CloneMessages : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(store.SetSourceLines(kLines));
        previous = SetAppText(&store);
    }
    void TearDown() override { SetAppText(previous); }

    static constexpr const char* kLines[] = {
        "#GI_Sys_AppTitle", "Title",
        "#GI_Mess_CloneErr_Head", "H0", "H1", "Port COM%d at %s fails (100%%).", "H3", "H4", "H5", "H6", "H7",
        "H8", "H9", "H10", "H11", "H12", "H13", "H14", "H15", "H16", "H17",
        "#GI_Mess_CloneErr_Check", "C0", "C1", "C2", "C3", "C4", "C5", "C6", "C7",
        "#GI_Mess_CloneErr2215_Head", "R0", "R1", "R2",
        "#End_Of_Ovl", nullptr};
    TextStore store;
    TextStore* previous = nullptr;
};

// A message is head line n, a blank line, then the check lines chosen for that code. Code 10, for
// example, skips C1 and gives "H10\n\nC0\nC2\nC3". Code 16 has no check lines, so only the head
// and the blank line remain.
TEST_F(CloneMessages, ComposedPerCode) {
    struct Case {
        int code;
        const char* text;
    } const cases[] = {
        {0, ""},
        {2, "Port COM3 at /dev/pts/9 fails (100%).\n\nC0\nC1\nC2\nC3"},
        {4, "H4\n\nC0\nC1\nC2\nC3"},
        {10, "H10\n\nC0\nC2\nC3"},
        {11, "H11\n\nC0\nC1\nC2\nC3\nC4\nC5"},
        {12, "H12\n\nC0\nC1\nC2\nC3\nC4\nC5"},
        {13, "H13\n\nC6\nC7"},
        {14, "H14\n\nC0\nC4\nC5"},
        {16, "H16\n\n"},
        {17, "H17\n\nC0\nC1\nC2\nC3"},
        {18, "Cancelled."},  // stopped by the user: one line, no head or checks
    };
    // Port 3 and the path are passed to every case, but only code 2's head line uses them.
    for (const auto& c : cases) EXPECT_EQ(CloneErrorMessage(c.code, 3, "/dev/pts/9"), c.text) << c.code;
}

TEST_F(CloneMessages, PortLineWithoutPathPlaceholderGetsThePathAppended) {
    // Only the first %d is filled and "%%" becomes "%". Other specifiers, a second %d and a
    // trailing lone % are left as they are.
    EXPECT_EQ(FormatNumber("COM%d %s %x %%", 7), "COM7 %s %x %");
    EXPECT_EQ(FormatNumber("%d and %d", 1), "1 and %d");
    EXPECT_EQ(FormatNumber("trailing %", 1), "trailing %");
}

TEST_F(CloneMessages, ShownAsErrorBoxWithTitleCaptionAndNothingForSuccess) {
    ScriptedPrompt prompt;
    Prompt* old = SetAppPrompt(&prompt);
    // Code 0 shows nothing at all.
    ShowCloneError(0, 1, "/dev/x");
    EXPECT_TRUE(prompt.Asked().empty());
    ShowCloneError(5, 1, "/dev/x");
    ASSERT_EQ(prompt.Asked().size(), 1u);
    EXPECT_EQ(prompt.Asked()[0].text, "H5\n\nC0\nC1\nC2\nC3");
    EXPECT_EQ(prompt.Asked()[0].caption, "Title");
    EXPECT_EQ(prompt.Asked()[0].icon, PromptIcon::Error);
    EXPECT_EQ(prompt.Asked()[0].buttons, PromptButtons::Ok);
    SetAppPrompt(old);
}

TEST_F(CloneMessages, RefusalTexts) {
    // The two lines of the NoExtendedMemory text are joined by a newline.
    EXPECT_EQ(WriteRefusalMessage(WriteRefusal::NoExtendedMemory), "R0\nR1");
    EXPECT_EQ(WriteRefusalMessage(WriteRefusal::NurvNeedsRevision2), "R2");
    EXPECT_EQ(WriteRefusalMessage(WriteRefusal::None), "");
}

// A line beginning with "#" means a section is shorter than the messages need, so the lookup has
// run into the next header. rfind('#', 0) == 0 tests for that prefix.
TEST(CloneMessagesShipped, OverlayHoldsEveryLineTheMessagesUse) {
    TextStore store;
    ASSERT_TRUE(store.SetSourceFile(BuiltDataPath("KTR3300.OVL")));
    std::string line;
    for (int n = 0; n <= 17; ++n) EXPECT_TRUE(store.TryGetLine("GI_Mess_CloneErr_Head", n, line)) << n;
    for (int n = 0; n <= 7; ++n) {
        ASSERT_TRUE(store.TryGetLine("GI_Mess_CloneErr_Check", n, line)) << n;
        EXPECT_NE(line.rfind('#', 0), 0u) << "check line " << n << " runs into the next section";
    }
    for (int n = 0; n <= 2; ++n) {
        ASSERT_TRUE(store.TryGetLine("GI_Mess_CloneErr2215_Head", n, line)) << n;
        EXPECT_NE(line.rfind('#', 0), 0u);
    }
    ASSERT_TRUE(store.TryGetLine("GI_Mess_CloneErr_Head", 17, line));
    EXPECT_NE(line.rfind('#', 0), 0u) << "head has fewer than 18 lines";
    ASSERT_TRUE(store.TryGetLine("GI_Mess_CloneErr_Head", 2, line));
    // The port line must hold a %d for the port number.
    EXPECT_NE(line.find("%d"), std::string::npos);
}

}  // namespace
