// The overlay checker on damaged copies of the shipped overlay: it reports
// and exits 0 (clean) or 1 (errors found), never a crash, a hang or the
// program's own fatal stop.
#include "support/TestSupport.h"
#include "support/MarkupMutator.h"
#include "support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

namespace {

TEST(DamagedOverlayLint, ReportsAndExitsWithItsStatus) {
    const std::string shipped = ReadFileBytes(BuiltDataPath("KTR3300.OVL"));
    ASSERT_FALSE(shipped.empty());
    const std::regex summary("(^|\n)lint: [0-9]+ errors? in [0-9]+ checks\n$");
    TempDir dir;
    for (uint32_t seed : {101u, 102u, 103u, 104u, 105u, 106u}) {
        MarkupMutator mutate(seed);
        const std::string path = dir.File("D" + std::to_string(seed) + ".OVL");
        WriteFileBytes(path, mutate.MutateFile(shipped, 2 + static_cast<int>(mutate.Below(12))));
        const BoundedResult r = RunCliBounded({"--overlay", path, "lint"}, 20);
        ASSERT_FALSE(r.timedOut) << "seed " << seed;
        ASSERT_EQ(r.signal, 0) << "seed " << seed << "\n" << r.result.err;
        EXPECT_TRUE(r.result.exitCode == 0 || r.result.exitCode == 1)
            << "seed " << seed << " exit " << r.result.exitCode << "\n" << r.result.out << r.result.err;
        EXPECT_TRUE(std::regex_search(r.result.out, summary)) << "seed " << seed << "\n" << r.result.out;
        EXPECT_EQ(r.result.exitCode == 0, r.result.out.find("lint: 0 errors") != std::string::npos)
            << "seed " << seed << "\n" << r.result.out;
    }
}

// An outline whose lines step in and out ("+a", " +b", ...) read each deeper
// line a second time; the store went back to body line 0 for that, so a long
// body took time quadratic in its length (minutes for this one).
TEST(DamagedOverlayLint, LongZigzagOutlineDoesNotHang) {
    std::string shipped = ReadFileBytes(BuiltDataPath("KTR3300.OVL"));
    shipped.resize(shipped.rfind("#End_Of_Ovl"));
    std::string body;
    for (int k = 0; k < 40000; ++k) body += k % 2 == 0 ? "+a\n" : " +b{(%CL_PMenu_Copy)}\n";
    TempDir dir;
    const std::string path = dir.File("Z.OVL");
    WriteFileBytes(path, shipped + "#Zig_BasicCell\n{($Basic)}\n#Zig_Body\n" + body + "#\n#End_Of_Ovl\n");
    const BoundedResult r = RunCliBounded({"--overlay", path, "lint"}, 20);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.result.exitCode, 0) << r.result.out << r.result.err;
    EXPECT_THAT(r.result.out, testing::HasSubstr("lint: 0 errors"));
}

}  // namespace
