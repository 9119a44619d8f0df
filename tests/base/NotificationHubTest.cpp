/*
 * Drives NotificationHub through its listener list, immediate and queued delivery, and queries.
 * Listeners are called newest first, and a repeated join keeps one live entry per callback and
 * context pair. Removed or replaced entries are freed only on Tick, so a walk in progress stays
 * valid. Post copies its payload and waits for Tick, which the hub's own timer also runs, while
 * Query gathers Reply calls into a linked list that keeps nested queries apart. Each test first
 * makes sure a Qt application exists for that timer.
 */
#include "base/NotificationHub.h"
#include "support/QtTestApp.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {
// A listener that logs "name:id" and runs an optional action per notification.
struct Listener {
    std::string name;
    std::vector<std::string>* log;
    std::function<void(const Notification&)> action;

    // Every Listener uses this one callback, and the context given to AddListener is the Listener
    // itself, so the same function serves A, B and C.
    static void Callback(void* context, const Notification& n) {
        auto* self = static_cast<Listener*>(context);
        self->log->push_back(self->name + ":" + std::to_string(n.id));
        if (self->action) self->action(n);
    }
    // Join and Leave pass the same callback and context pair, which is what the hub matches
    // entries on.
    void Join(NotificationHub& hub) { hub.AddListener(&Listener::Callback, this); }
    void Leave(NotificationHub& hub) { hub.RemoveListener(&Listener::Callback, this); }
};

using Log = std::vector<std::string>;
}  // namespace

class NotificationHubTest : public testing::Test {
protected:
    void SetUp() override { EnsureQtApp(); }
    Log log;
    Listener a{"A", &log, {}};
    Listener b{"B", &log, {}};
    Listener c{"C", &log, {}};
};

TEST_F(NotificationHubTest, NewestListenerFirstAndOneEntryPerPair) {
    NotificationHub hub;
    a.Join(hub);
    b.Join(hub);
    a.Join(hub);  // again: replaces the old entry, now newest
    hub.SendNow(9, nullptr, 0);
    // A's second join moved it in front of B, so A is called first and only once.
    EXPECT_EQ(log, (Log{"A:9", "B:9"}));

    log.clear();
    b.Join(hub);
    b.Join(hub);
    hub.SendNow(20, nullptr, 0);
    // B moves to the front again, and the entries its two joins replaced are still counted until
    // the Tick below.
    EXPECT_EQ(log, (Log{"B:20", "A:20"}));
    hub.Tick();
    EXPECT_EQ(hub.ListenerEntries(), 2) << "replaced entries are freed on the tick";
}

TEST_F(NotificationHubTest, QueuedDeliveryWaitsForTheTickAndKeepsOrder) {
    NotificationHub hub;
    int seenValue = 0;
    const void* seenSender = nullptr;
    a.action = [&](const Notification& n) {
        seenValue = n.value;
        seenSender = n.sender;
        EXPECT_EQ(n.mode, NotificationMode::Queued);
    };
    a.Join(hub);
    hub.Post(25, &hub, 7);
    hub.Post(26, nullptr, 8);
    EXPECT_TRUE(log.empty()) << "posted notifications wait for the tick";
    hub.Tick();
    EXPECT_EQ(log, (Log{"A:25", "A:26"}));
    // The values seen come from the last delivery: notification 26 carried value 8 and a null
    // sender.
    EXPECT_EQ(seenValue, 8);
    EXPECT_EQ(seenSender, nullptr);
    EXPECT_EQ(hub.QueuedCount(), 0);
    hub.Tick();
    EXPECT_EQ(log.size(), 2u) << "delivered once only";
}

TEST_F(NotificationHubTest, PostFromInsideAQueuedDeliveryArrivesOneTickLater) {
    NotificationHub hub;
    a.action = [&](const Notification& n) {
        if (n.id == 23) hub.Post(27, nullptr, 0);
    };
    a.Join(hub);
    hub.Post(23, nullptr, 0);
    hub.Tick();
    EXPECT_EQ(log, (Log{"A:23"}));
    // 27 was posted while the Tick was delivering, so it waits for the next Tick.
    EXPECT_EQ(hub.QueuedCount(), 1);
    hub.Tick();
    EXPECT_EQ(log, (Log{"A:23", "A:27"}));
}

TEST_F(NotificationHubTest, TimerTickDeliversWithoutHelp) {
    NotificationHub hub;
    a.Join(hub);
    hub.Post(2, nullptr, 0);
    // There is no manual Tick here: pumping events lets the hub's timer deliver, waiting up to
    // 1000 ms.
    EXPECT_TRUE(PumpEventsUntil([&] { return !log.empty(); }, 1000));
    EXPECT_EQ(log, (Log{"A:2"}));
}

TEST_F(NotificationHubTest, UnregisterAndRegisterDuringDelivery) {
    NotificationHub hub;
    b.Join(hub);
    a.Join(hub);  // A is called first
    a.action = [&](const Notification& n) {
        if (n.id == 1) {
            b.Leave(hub);
            c.Join(hub);  // goes in front, behind the walk
        }
    };
    hub.SendNow(1, nullptr, 0);
    EXPECT_EQ(log, (Log{"A:1"}));
    // The three entries are A, C and B's removed entry; C went in front of the walk, so
    // notification 1 never reached it.
    EXPECT_EQ(hub.ListenerEntries(), 3) << "removed entries live until the tick";

    log.clear();
    hub.SendNow(2, nullptr, 0);
    EXPECT_EQ(log, (Log{"C:2", "A:2"}));
    hub.Tick();
    EXPECT_EQ(hub.ListenerEntries(), 2);

    // A listener that leaves inside its own call is not called again.
    log.clear();
    c.action = [&](const Notification&) { c.Leave(hub); };
    hub.Post(3, nullptr, 0);
    hub.Post(4, nullptr, 0);
    hub.Tick();
    // C leaves while it handles 3, so it receives 3 but not 4.
    EXPECT_EQ(log, (Log{"C:3", "A:3", "A:4"}));
}

TEST_F(NotificationHubTest, PayloadsAreCopies) {
    NotificationHub hub;
    std::vector<std::vector<uint8_t>> payloads;
    std::vector<std::string> texts;
    a.action = [&](const Notification& n) {
        payloads.emplace_back(n.payload);
        texts.emplace_back(n.Text());
    };
    a.Join(hub);
    uint8_t bytes[3] = {1, 2, 3};
    hub.Post(10, nullptr, 0, bytes, 3);
    bytes[0] = 99;  // the caller's buffer changes before delivery
    {
        std::string text = "Clone done";
        hub.PostText(4, reinterpret_cast<const void*>(uintptr_t{0x0000FF}), 0xFFFFFF, text);
    }  // and goes away
    hub.Post(11, nullptr, 0, bytes, 0);  // length 0: no payload
    hub.Tick();
    ASSERT_EQ(payloads.size(), 3u);
    EXPECT_EQ(payloads[0], (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(texts[1], "Clone done");
    // "Clone done" has 10 characters, and the eleventh byte is the terminating zero.
    EXPECT_EQ(payloads[1].size(), 11u) << "text payload keeps its terminating zero";
    EXPECT_TRUE(payloads[2].empty());
    EXPECT_EQ(texts[2], "");
}

TEST_F(NotificationHubTest, QueriesCollectRepliesInAnswerOrder) {
    NotificationHub hub;
    EXPECT_EQ(hub.Query(12, nullptr, 0), nullptr) << "nobody listens";
    a.Join(hub);
    EXPECT_EQ(hub.Query(12, nullptr, 0), nullptr) << "nobody answers";

    a.action = [&](const Notification& n) {
        EXPECT_EQ(n.mode, NotificationMode::Query);
        hub.Reply(1, 10);
        hub.Reply(2, 20, "cell", 4);
    };
    b.action = [&](const Notification&) { hub.Reply(3, 30); };
    b.Join(hub);  // B answers first
    const NotificationReply* r = hub.Query(12, nullptr, 0);
    std::vector<std::pair<int, int>> got;
    for (; r != nullptr; r = r->Next()) got.emplace_back(r->value, r->value2);
    // B joined last, so it answers first; A's two replies follow in the order it made them.
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{3, 30}, {1, 10}, {2, 20}}));
    const NotificationReply* first = hub.Query(12, nullptr, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(first->Next()->Next()->payload.begin(), first->Next()->Next()->payload.end()), "cell");

    hub.Reply(5, 5);  // outside a query: nothing to answer, nothing breaks
    log.clear();
    a.action = nullptr;
    b.action = nullptr;
    EXPECT_EQ(hub.Query(12, nullptr, 0), nullptr);
}

TEST_F(NotificationHubTest, NestedQueryFromInsideAnAnswer) {
    NotificationHub hub;
    // A answers query 12 by first asking query 19 itself; C answers only 19.
    a.action = [&](const Notification& n) {
        if (n.id != 12) return;
        int sum = 0, count = 0;
        for (const NotificationReply* r = hub.Query(19, nullptr, 0); r != nullptr; r = r->Next()) {
            sum += r->value;
            ++count;
        }
        hub.Reply(sum, count);
    };
    c.action = [&](const Notification& n) {
        if (n.id == 19) {
            hub.Reply(4, 0);
            hub.Reply(5, 0);
        }
    };
    b.action = [&](const Notification& n) {
        if (n.id == 12) hub.Reply(100, 0);
    };
    c.Join(hub);
    b.Join(hub);
    a.Join(hub);  // order of calls: A, B, C
    const NotificationReply* r = hub.Query(12, nullptr, 0);
    ASSERT_NE(r, nullptr);
    // A's reply sums C's nested answers 4 and 5 into value 9 with count 2.
    EXPECT_EQ(r->value, 9);
    EXPECT_EQ(r->value2, 2);
    ASSERT_NE(r->Next(), nullptr);
    EXPECT_EQ(r->Next()->value, 100);
    EXPECT_EQ(r->Next()->Next(), nullptr) << "C's answers to 19 went to the nested level only";
    ASSERT_NE(r->NestedReplies(), nullptr);
    EXPECT_EQ(r->NestedReplies()->value, 4);
}

TEST_F(NotificationHubTest, DestroyedHubDeliversNothing) {
    {
        NotificationHub hub;
        a.Join(hub);
        hub.Post(25, nullptr, 0);
        hub.Post(9, nullptr, 0, "xy", 2);
    }
    // Pumping events gives any pending delivery a chance to run, and none reaches A.
    PumpEventsFor(30);
    EXPECT_TRUE(log.empty());
}

TEST_F(NotificationHubTest, NestedEventLoopInsideADeliveryKeepsRemovedEntriesUntilItEnds) {
    NotificationHub hub;
    b.Join(hub);
    a.Join(hub);
    // A leaves, then runs a nested event loop (as a message box would): the
    // hub's timer ticks meanwhile, but the outer walk still stands on A's entry.
    a.action = [&](const Notification& n) {
        if (n.id != 3) return;
        a.Leave(hub);
        hub.Post(8, nullptr, 0);
        PumpEventsFor(40);
    };
    hub.SendNow(3, nullptr, 0);
    // A handles 3, leaves and posts 8; the nested pump ticks and delivers 8 to B alone, and then
    // the outer walk moves on from A's kept entry to B.
    EXPECT_EQ(log, (Log{"A:3", "B:8", "B:3"}));
    hub.Tick();
    // The Tick after the nested loop frees A's entry and leaves only B's.
    EXPECT_EQ(hub.ListenerEntries(), 1);
}

TEST(AppHub, InstalledHubIsTheGlobalOne) {
    EnsureQtApp();
    NotificationHub mine;
    // SetAppHub returns the previous hub, which is put back at the end so that later tests see the
    // usual global one.
    NotificationHub* old = SetAppHub(&mine);
    EXPECT_EQ(&AppHub(), &mine);
    SetAppHub(old);
    EXPECT_NE(&AppHub(), &mine);
}
