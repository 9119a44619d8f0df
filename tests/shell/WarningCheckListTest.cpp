// The warning check list over crafted images: which sheets get errors and
// warnings, the tree marks that follow, and the clone write it blocks.
#include "shell/WarningCheckList.h"

#include "cells/CellDispatcher.h"
#include "cells/CellLabels.h"
#include "cells/LabelTable.h"
#include "definitions/ChoiceIndex.h"
#include "radio/ChannelRecord.h"
#include "radio/EepromImage.h"
#include "shell/DocumentHost.h"
#include "support/LineStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// The check list and branch texts, and every choice list the channel cells
// look their values up in (one empty sheet each).
std::vector<std::string> CheckOverlay() {
    std::vector<std::string> lines = {"#GI_Sys_AppTitle", "Title",
            "#GI_WarningCheckList",
            "{(%CT_Null.CL_Check_User_Tone_Encode:GI_Sheet_UserTone)}",
            "#GI_Mess_DataError", "Some settings are invalid.", "Correct them first.",
            "#GI_Tree_Branch_Mch_Bank",
            "+Bank %d{(%%CallSheet:[St_ChBank]GI_Sheet_Mch_%s,Bank %d,%d,%d)}",
            "#GI_Tree_Branch_Mch_Free",
            "+All channels{(%%CallSheet:[St_ChBank]GI_Sheet_Mch_%s,Bank %d,%d,0)}",
            "#GI_AppInd_TimerOff", "OFF"};
    // Several uses can share one choice list. Set insertion reports a repeated key, so each list
    // gets exactly one section.
    std::set<std::string> done;
    for (const auto& use : ChoiceListsNamed()) {
        if (!done.insert(use.key).second) continue;
        lines.push_back("#" + use.key + "_Cells");
        // Each section is a single-cell sheet.
        lines.push_back("{(%Flex0[0])}E0");
    }
    return lines;
}

// Builds the reference of a 16-channel bank sheet. Bank 1 gives "Bank 16,1,16": the last field is
// bank x 16, the bank's first channel.
std::string BankRef(const char* family, int bank) {
    return std::string("[St_ChBank]GI_Sheet_Mch_") + family + ",Bank 16," + std::to_string(bank) + "," +
           std::to_string(bank * 16);
}

// Every test starts from a map-sized image with the model bits set, the same image as initial, in
// bank mode.
class WarningCheck : public testing::Test {
protected:
    explicit WarningCheck(ModelType m = ModelType::NurvPmr) {
        doc_.model = m;
        doc_.working.Resize(map::kMapSize);
        SetModelBits(doc_.working, m);
        doc_.initial = doc_.working;
        SetBankFree(false);
    }
    // Bit 2 (0x04) of 0x61 switches bank-free mode; the other bits are kept.
    void SetBankFree(bool on) {
        const uint8_t b = doc_.working.GetByte(0x61);
        doc_.working.SetByte(0x61, on ? (b | 0x04) : (b & ~0x04));
    }
    // A used digital channel whose selective call setting is sane (1) or
    // not (0: the channel cells show an invalid mark).
    void PutDigitalChannel(int ch, int sel) {
        ChannelRecord rec(&doc_.working);
        rec.LoadRecord(ChannelKindOf(doc_.model), ch);
        rec.used = true;
        rec.rxFrequency = rec.txFrequency = 440000000;
        rec.signalFlags |= 1;
        // Bits 11 and 12 of optionB hold sel; the rest of optionB is kept.
        rec.optionB = static_cast<uint16_t>((rec.optionB & ~(3u << 11)) | (sel << 11));
        rec.optionB |= 1u << 15;  // channel mute set: not a mark of its own
        rec.StoreRecord(0, ch);
    }
    // The host, choice index and dispatcher are built anew on each run, so every run sees the
    // document as it is at that moment.
    WarningCheckResult Run() {
        DocumentHost host(doc_);
        ChoiceIndex choices(&store_.Store());
        CellDispatcher dispatcher(host, store_.Store(), choices);
        return RunWarningChecks(dispatcher, store_.Store(), doc_.working, doc_.model);
    }

    ModelDocument doc_;
    LineStore store_{CheckOverlay()};
};

TEST_F(WarningCheck, GeneratedLinesFollowTheMemoryOrganisation) {
    struct Case {
        ModelType model;
        bool bankFree;
        std::vector<std::string> parameters;
    };
    // An LMR 128 image in bank mode has eight bank sheets, with references for banks 0 to 7.
    std::vector<std::string> lmr8;
    for (int b = 0; b < 8; ++b) lmr8.push_back(BankRef("LMR", b));
    const Case cases[] = {
        {ModelType::Lmr128, false, lmr8},
        {ModelType::Pmr256, true, {"[St_ChBank]GI_Sheet_Mch_PMR,Bank 256,17,0"}},
        {ModelType::NurvLmr, true, {"[St_ChBank]GI_Sheet_Mch_LMR,Bank 256,17,0"}},
    };
    for (const Case& c : cases) {
        EepromImage image;
        image.Resize(map::kMapSize);
        SetModelBits(image, c.model);
        image.SetByte(0x61, c.bankFree ? 0x04 : 0x00);
        const auto lines = MemoryChannelCheckLines(image, c.model);
        ASSERT_EQ(lines.size(), c.parameters.size()) << ModelName(c.model);
        for (size_t i = 0; i < lines.size(); ++i) {
            CellSpec spec;
            ParseCell(spec, lines[i].markup, nullptr, nullptr, false);
            EXPECT_EQ(spec.label, cl::CL_Check_Mch);
            EXPECT_EQ(spec.parameter, c.parameters[i]) << ModelName(c.model) << " line " << i;
            // Bank-mode lines are indexed by their bank; the single bank-free line has index 0.
            EXPECT_EQ(lines[i].index, c.bankFree ? 0 : static_cast<int>(i));
        }
    }
    EepromImage image;
    image.Resize(map::kMapSize);
    SetModelBits(image, ModelType::NurvPmr);
    image.SetByte(0x61, 0);
    // NurvPmr in bank mode gives 16 bank lines, twice the eight of Lmr128.
    EXPECT_EQ(MemoryChannelCheckLines(image, ModelType::NurvPmr).size(), 16u);
}

TEST_F(WarningCheck, AConflictOnOneChannelMarksItsBankAndBlocksTheWriteUntilFixed) {
    PutDigitalChannel(20, 1);
    WarningCheckResult clean = Run();
    EXPECT_EQ(clean.errorCount, 0);
    EXPECT_FALSE(clean.BlocksCloneWrite());

    // Channel 20 lies in bank 1, so the error names BankRef("PMR", 1), ending in ",1,16".
    PutDigitalChannel(20, 0);  // bank 1 holds channels 16-31
    WarningCheckResult bad = Run();
    EXPECT_EQ(bad.errorCount, 1);
    ASSERT_EQ(bad.errors, std::vector<std::string>{BankRef("PMR", 1)});
    EXPECT_TRUE(bad.BlocksCloneWrite());
    EXPECT_TRUE(bad.lastHadReference);

    const std::string message = CloneWriteBlockedMessage(store_.Store(), bad, doc_.working, doc_.model);
    // rfind with start 0 returns 0 only when the message begins with the data error text.
    EXPECT_EQ(message.rfind("Some settings are invalid.\nCorrect them first.", 0), 0u) << message;
    EXPECT_NE(message.find("\n  Bank 1"), std::string::npos) << "names the sheet as the tree does: " << message;

    SetBankFree(true);  // the same channel now lies on the one all-channel sheet
    WarningCheckResult free = Run();
    ASSERT_EQ(free.errors, std::vector<std::string>{"[St_ChBank]GI_Sheet_Mch_PMR,Bank 256,17,0"});
    EXPECT_EQ(SheetCaption(store_.Store(), free.errors[0], doc_.working, doc_.model), "All channels");

    SetBankFree(false);
    PutDigitalChannel(20, 1);
    EXPECT_FALSE(Run().BlocksCloneWrite()) << "fixing the channel unblocks the write";
}

TEST_F(WarningCheck, WarningsAreListedButDoNotBlock) {
    // A user tone whose decode high edge lies below its low edge.
    ChannelRecord tone(&doc_.working);
    tone.LoadRecord(kind::UserTone, FirstRow(kind::UserTone) + 3);
    tone.decodeLow[0] = 2000;
    tone.decodeHigh[0] = 1000;
    tone.StoreRecord(0, FirstRow(kind::UserTone) + 3);
    WarningCheckResult r = Run();
    EXPECT_EQ(r.warnings, std::vector<std::string>{"GI_Sheet_UserTone"});
    EXPECT_EQ(r.warningCount, 1);
    EXPECT_EQ(r.errorCount, 0);
    EXPECT_FALSE(r.BlocksCloneWrite());
}

// Error references are matched regardless of letter case. A collapsed parent of an error sheet
// gets the error mark and an expanded one does not; with lastHadReference false, nothing is
// marked.
TEST(WarningTree, MarksFollowListedSheetsCollapsedParentsAndErrorsWin) {
    WarningCheckResult r;
    r.lastHadReference = true;
    r.errors = {"[st_chbank]gi_sheet_mch_pmr,bank 16,5,80", "Both"};
    r.warnings = {"Common", "Both"};
    auto tree = [] {
        std::vector<WarningTreeNode> top(3);
        top[0].reference = "Root";
        top[0].expanded = true;
        top[1].reference = "Mch";
        top[1].children.resize(2);
        top[1].children[0].reference = "[St_ChBank]GI_Sheet_Mch_PMR,Bank 16,4,64";
        top[1].children[1].reference = "[St_ChBank]GI_Sheet_Mch_PMR,Bank 16,5,80";
        top[2].reference = "Common";
        top[2].children.resize(1);
        top[2].children[0].reference = "Both";
        top[2].children[0].overlay = kOverlayError;  // stale: not cleared (only the first node's subtree is)
        return top;
    };
    auto t = tree();
    t[0].overlay = kOverlayWarning;  // stale mark on the first node is cleared
    MarkWarningTree(t, r);
    EXPECT_EQ(t[0].overlay, kOverlayNone);
    EXPECT_EQ(t[1].children[1].overlay, kOverlayError) << "letter case ignored";
    EXPECT_EQ(t[1].children[0].overlay, kOverlayNone);
    EXPECT_EQ(t[1].overlay, kOverlayError) << "collapsed parent of an error";
    EXPECT_EQ(t[2].overlay, kOverlayError) << "warning itself, but its collapsed child has an error";
    EXPECT_EQ(t[2].children[0].overlay, kOverlayError) << "both lists: the error wins";

    t = tree();
    t[1].expanded = true;
    MarkWarningTree(t, r);
    EXPECT_EQ(t[1].overlay, kOverlayNone) << "an expanded parent is not marked";

    t = tree();
    r.lastHadReference = false;
    MarkWarningTree(t, r);
    EXPECT_EQ(t[1].overlay, kOverlayNone) << "no marks when the last check had no sheet";
}

TEST(DelayedWarningCheckTest, DueOnceAfterTheDelayAndEachRequestRestartsIt) {
    int64_t now = 1000;
    // A fake clock drives the timer. Requests come at 1000 and 1200; nothing is due at 1400 and
    // the check is due at 1450, so the delay, counted from the last request, is over 200 ms and at
    // most 250 ms.
    OneShotTimer::SetClockSource([&] { return now; });
    DelayedWarningCheck check;
    EXPECT_FALSE(check.TakeDue());
    check.Request();
    now += 200;
    check.Request();
    now += 200;
    EXPECT_FALSE(check.TakeDue()) << "restarted 200 ms ago";
    now += 50;
    EXPECT_TRUE(check.TakeDue());
    EXPECT_FALSE(check.TakeDue()) << "discarded once taken";
    EXPECT_FALSE(check.Pending());
    // Replaces the lambda, which refers to the local now, before that variable goes out of scope.
    OneShotTimer::SetClockSource({});
}

}  // namespace
