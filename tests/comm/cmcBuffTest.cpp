/*
 * Tests the growable byte buffer cmcBuff by comparing its contents against plain vectors and a
 * double-ended queue. It covers hex parsing, resizing and growth, appending and assigning
 * (including from the buffer itself), queue-style removal from the front with compaction, and the
 * moved-from state. Death tests check that an index or a size outside the contents ends the
 * process with exit code 3.
 */
#include "comm/cmcBuff.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

namespace {
// Copies exactly Length() bytes from Data() into a vector, so EXPECT_EQ can compare whole contents
// and print both sides when they differ.
std::vector<uint8_t> Bytes(const cmcBuff& b) { return {b.Data(), b.Data() + b.Length()}; }
}  // namespace

// Hex digits of either case are paired in the order they appear, so separators between the two
// digits of a pair do not split it ("0 1 2 3" gives 01 23). A lone last digit becomes a high
// nibble ("ABC" gives AB C0), and text without hex digits gives an empty buffer.
TEST(cmcBuff, FromHexPairsNibblesAndSkipsEverythingElse) {
    struct Case {
        const char* text;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"FEFE EE EF E4", {0xFE, 0xFE, 0xEE, 0xEF, 0xE4}},
        {"ABC", {0xAB, 0xC0}},
        {"", {}},
        {"xyz -", {}},
        {"fe:Fd", {0xFE, 0xFD}},
        {"0 1 2 3", {0x01, 0x23}},
        {"FEFE EE EF E0 2140 0001 FD", {0xFE, 0xFE, 0xEE, 0xEF, 0xE0, 0x21, 0x40, 0x00, 0x01, 0xFD}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Bytes(cmcBuff::FromHex(c.text)), c.bytes) << c.text;
    }
}

TEST(cmcBuff, ResizeGrowsWithZerosAndAQuarterInAdvance) {
    cmcBuff b;
    EXPECT_EQ(b.Length(), 0);
    // An empty buffer still reports a capacity of one byte, and Clear returns to that same state
    // further down.
    EXPECT_EQ(b.Capacity(), 1);
    EXPECT_EQ(b.Resize(10), 10);
    EXPECT_EQ(Bytes(b), std::vector<uint8_t>(10, 0));

    b.FillAll(7);
    // Growth adds a quarter of the old length in advance, using integer division: 100 + 10/4 = 100
    // + 2 = 102.
    b.Resize(100);  // grows to 100 + 10/4
    EXPECT_EQ(b.Capacity(), 102);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(b.At(i), 7);
    for (int i = 10; i < 100; ++i) EXPECT_EQ(b.At(i), 0);

    b.Resize(3);  // shrinking keeps the block
    EXPECT_EQ(b.Capacity(), 102);
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{7, 7, 7}));
}

TEST(cmcBuff, AppendAndAssignKeepContents) {
    cmcBuff b;
    b.Append(1);
    const uint8_t two[] = {2, 3};
    b.AppendBytes(two, 2);
    b.AppendRepeated(9, 3);
    cmcBuff other = cmcBuff::FromHex("AA BB");
    b.AppendBuffer(other);
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{1, 2, 3, 9, 9, 9, 0xAA, 0xBB}));

    // Appending a buffer to itself doubles it even when the storage moves.
    b.AppendBuffer(b);
    EXPECT_EQ(b.Length(), 16);
    EXPECT_EQ(b.At(8), 1);
    EXPECT_EQ(b.At(15), 0xBB);

    cmcBuff copy(b);
    EXPECT_TRUE(copy == b);
    copy.At(0) = 42;
    EXPECT_EQ(b.At(0), 1) << "copies are deep";

    b.AssignBytes(two, 2);
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{2, 3}));
    b.Assign(other);
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{0xAA, 0xBB}));
    // The source pointer lies inside the buffer's own storage, so the expected single byte 0xBB
    // shows that an overlapping source is read correctly.
    b.AssignBytes(b.Data() + 1, 1);  // part of itself
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{0xBB}));
    b.Clear();
    EXPECT_EQ(b.Length(), 0);
    EXPECT_EQ(b.Capacity(), 1);
}

TEST(cmcBuff, PopFrontIsAQueueAndCompactsAfter4096ConsumedBytes) {
    cmcBuff b;
    // PopFront returns an int, so -1 for an empty buffer cannot be confused with any byte value
    // from 0 to 255.
    EXPECT_EQ(b.PopFront(), -1);
    EXPECT_EQ(b.Length(), 0);

    const int total = 10000;
    // The values i*7 are cast to uint8_t, so they wrap modulo 256 and every byte value occurs.
    // This makes an off-by-one in the order visible.
    for (int i = 0; i < total; ++i) b.Append(static_cast<uint8_t>(i * 7));
    const int capacityBefore = b.Capacity();
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(b.PopFront(), static_cast<uint8_t>(i * 7));
    // Consumed space is kept until more than 4096 bytes lie in front.
    EXPECT_EQ(b.Capacity(), capacityBefore - 4096);
    EXPECT_EQ(b.PopFront(), static_cast<uint8_t>(4096 * 7));
    // When the 4097th byte is taken, the space in front is released: the capacity becomes exactly
    // what remains, 10000 - 4097 = 5903.
    EXPECT_EQ(b.Capacity(), total - 4097) << "compacted to exactly the contents";
    for (int i = 4097; i < total; ++i) ASSERT_EQ(b.PopFront(), static_cast<uint8_t>(i * 7));
    EXPECT_EQ(b.PopFront(), -1);

    // Interleaving appends and removals keeps order across compactions.
    cmcBuff q;
    int next = 0, expect = 0;
    // Each round adds 300 bytes and takes 250, so the front moves past the 4096-byte point several
    // times. After 50 rounds, 2500 bytes remain.
    for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < 300; ++i) q.Append(static_cast<uint8_t>(next++));
        for (int i = 0; i < 250; ++i) ASSERT_EQ(q.PopFront(), static_cast<uint8_t>(expect++));
    }
    EXPECT_EQ(q.Length(), next - expect);
}

TEST(cmcBuff, DropFrontRemovesAtMostTheContents) {
    cmcBuff b = cmcBuff::FromHex("01 02 03 04");
    // DropFront returns how many bytes it actually removed. A request of 5 with one byte left
    // removes only that byte and returns 1.
    EXPECT_EQ(b.DropFront(0), 0);
    EXPECT_EQ(b.DropFront(3), 3);
    EXPECT_EQ(Bytes(b), std::vector<uint8_t>{4});
    EXPECT_EQ(b.DropFront(5), 1);
    EXPECT_EQ(b.Length(), 0);
    b.Append(5);
    EXPECT_EQ(Bytes(b), std::vector<uint8_t>{5});
}

TEST(cmcBuff, MovedFromBufferIsUsableAndEmpty) {
    cmcBuff a = cmcBuff::FromHex("0102");
    cmcBuff b(std::move(a));
    EXPECT_EQ(b.Length(), 2);
    EXPECT_EQ(a.Length(), 0);  // NOLINT(bugprone-use-after-move): documented state
    a.Append(3);
    EXPECT_EQ(Bytes(a), std::vector<uint8_t>{3});

    // Every operation on a moved-from buffer, including the empty ones.
    auto exercise = [](cmcBuff& from) {
        const uint8_t none = 0;
        cmcBuff alsoMoved = cmcBuff::FromHex("06");
        cmcBuff sink(std::move(alsoMoved));
        from.AppendRepeated(0x11, 0);
        from.AppendBytes(&none, 0);
        from.AppendBuffer(alsoMoved);  // NOLINT(bugprone-use-after-move)
        from.AssignBytes(&none, 0);
        from.FillAll(0x22);
        from.Compact();
        EXPECT_EQ(from.PopFront(), -1);
        EXPECT_EQ(from.DropFront(1), 0);
        // Even FillAll and Compact on the moved-from buffer leave it equal to a fresh empty
        // buffer.
        EXPECT_TRUE(from == cmcBuff());
        from.AppendRepeated(0x33, 2);
        EXPECT_EQ(Bytes(from), (std::vector<uint8_t>{0x33, 0x33}));
    };
    {
        cmcBuff from = cmcBuff::FromHex("0405");
        cmcBuff to(std::move(from));
        exercise(from);  // NOLINT(bugprone-use-after-move)
        EXPECT_EQ(Bytes(to), (std::vector<uint8_t>{4, 5}));
    }
    {
        cmcBuff from = cmcBuff::FromHex("0405");
        cmcBuff to;
        to = std::move(from);
        exercise(from);  // NOLINT(bugprone-use-after-move)
        EXPECT_EQ(Bytes(to), (std::vector<uint8_t>{4, 5}));
    }
}

// Random mixes of the queue operations against a plain double-ended queue:
// contents and order must survive growth, front removal and compaction.
TEST(cmcBuff, RandomOperationsKeepTheContentsOfAPlainQueue) {
    // The fixed seed makes every run take the same path, so a failure at a given op number can be
    // repeated.
    std::mt19937 rng(4096);
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    cmcBuff b;
    std::deque<uint8_t> want;
    int maxLength = 0;
    for (int op = 0; op < 200000; ++op) {
        // The nine branches set the mix: single appends and single pops each get two of the nine
        // outcomes, while resize, compact and clear act only rarely.
        switch (pick(9)) {
        case 0:
        case 1: {
            const auto v = static_cast<uint8_t>(rng());
            b.Append(v);
            want.push_back(v);
            break;
        }
        case 2: {
            // A block may be empty, since pick(700) can return 0.
            std::vector<uint8_t> block(static_cast<size_t>(pick(700)));
            for (auto& v : block) v = static_cast<uint8_t>(rng());
            b.AppendBytes(block.data(), static_cast<int>(block.size()));
            want.insert(want.end(), block.begin(), block.end());
            break;
        }
        case 3:
        case 4: {
            const int got = b.PopFront();
            if (want.empty()) {
                ASSERT_EQ(got, -1);
            } else {
                ASSERT_EQ(got, want.front());
                want.pop_front();
            }
            break;
        }
        case 5: {
            const int n = pick(600);
            const int dropped = b.DropFront(n);
            // The queue model fixes the expected count: a request larger than the contents removes
            // only what is there.
            ASSERT_EQ(dropped, std::min(n, static_cast<int>(want.size())));
            want.erase(want.begin(), want.begin() + dropped);
            break;
        }
        case 6: {  // now and then: shrink, or grow and set the new bytes
            // Only one draw in twenty resizes. The new length is from 0 to the current length plus
            // 299, so both shrinking and growing happen.
            if (pick(20) != 0) break;
            const int n = pick(static_cast<int>(want.size()) + 300);
            b.Resize(n);
            while (static_cast<int>(want.size()) > n) want.pop_back();
            // Each newly exposed byte is written through At, so the comparison does not depend on
            // what growth put there.
            for (int i = static_cast<int>(want.size()); i < n; ++i) {
                b.At(i) = static_cast<uint8_t>(i);
                want.push_back(static_cast<uint8_t>(i));
            }
            break;
        }
        case 7:
            if (pick(50) == 0) b.Compact();
            break;
        case 8:
            if (pick(500) == 0) {
                b.Clear();
                want.clear();
            }
            break;
        }
        maxLength = std::max(maxLength, b.Length());
        ASSERT_EQ(b.Length(), static_cast<int>(want.size())) << "op " << op;
        ASSERT_LE(b.Length(), b.Capacity()) << "op " << op;
        // The full byte-by-byte comparison runs only every 997 operations to keep the run short;
        // the length checks above run after every operation.
        if (op % 997 == 0 && !want.empty()) {
            ASSERT_TRUE(std::equal(want.begin(), want.end(), b.Data())) << "op " << op;
        }
    }
    ASSERT_TRUE(std::equal(want.begin(), want.end(), b.Data()));
    // If the queue never exceeded three times the compaction threshold, the compaction paths would
    // not have been exercised by the random run.
    EXPECT_GT(maxLength, 3 * cmcBuff::kCompactThreshold) << "the queue must grow past the compaction point";
}

TEST(cmcBuffDeathTest, IndexOutsideTheContentsStops) {
    cmcBuff b = cmcBuff::FromHex("0102");
    EXPECT_EXIT(b.At(2), testing::ExitedWithCode(3), "Out of cmcBuff element !");
    EXPECT_EXIT(b.At(-1), testing::ExitedWithCode(3), "Out of cmcBuff element !");
    // Growing within the capacity exposed bytes; shrinking hides them again.
    b.Resize(1);
    EXPECT_EXIT(b.At(1), testing::ExitedWithCode(3), "Out of cmcBuff element !");
    // A negative length given to Resize stops the process with the same message as a bad index.
    EXPECT_EXIT(b.Resize(-1), testing::ExitedWithCode(3), "Out of cmcBuff element !");
}
