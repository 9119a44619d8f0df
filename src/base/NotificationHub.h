#pragma once
// The program's message bus: loosely coupled parts tell each other about
// changes by posting small notifications. Delivery is at once (inside the
// sender's call), on the hub's next 10 ms tick, or as a query that collects
// the listeners' replies. Listeners may come and go at any time, also while
// a notification is being delivered.
#include "base/cmcTask.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

enum class NotificationMode : uint8_t { Queued = 0, Immediate = 1, Query = 2 };

struct Notification {
    uint8_t id = 0;
    NotificationMode mode = NotificationMode::Queued;
    const void* sender = nullptr;  // optional; id 4 carries a colour in it
    int value = 0;
    std::vector<uint8_t> payload;  // the hub's own copy of the caller's bytes

    const uint8_t* Payload() const { return payload.empty() ? nullptr : payload.data(); }
    int PayloadLength() const { return static_cast<int>(payload.size()); }
    // A text payload (sent with its terminating zero); "" when there is none.
    const char* Text() const;
};

// One reply to a query. Replies to one query form a list in answer order;
// they stay valid until the next query at the same level or the hub's end.
class NotificationReply {
public:
    int value = 0;
    int value2 = 0;
    std::vector<uint8_t> payload;

    const NotificationReply* Next() const { return next_.get(); }
    // Replies of a query made by a listener while it answered this one.
    const NotificationReply* NestedReplies() const { return child_.get(); }

private:
    friend class NotificationHub;
    std::unique_ptr<NotificationReply> next_;
    std::unique_ptr<NotificationReply> child_;
    NotificationReply* parent_ = nullptr;
};

using NotificationCallback = void (*)(void* context, const Notification& notification);

class NotificationHub {
public:
    static constexpr int kTickMs = 10;

    // Starts the hub's 10 ms tick.
    NotificationHub();
    // Stops the tick; queued notifications are dropped undelivered.
    ~NotificationHub();
    NotificationHub(const NotificationHub&) = delete;
    NotificationHub& operator=(const NotificationHub&) = delete;

    // Newest registration first; registering a pair again replaces the old entry.
    void AddListener(NotificationCallback callback, void* context);
    // The entry is skipped from now on and freed on a later tick.
    void RemoveListener(NotificationCallback callback, void* context);

    // Delivered to every listener before returning.
    void SendNow(uint8_t id, const void* sender, int value);
    void SendNow(uint8_t id, const void* sender, int value, const void* payload, int length);
    void SendNowText(uint8_t id, const void* sender, int value, const std::string& text);

    // Delivered on a later tick; a post from inside a queued delivery waits
    // for the following tick.
    void Post(uint8_t id, const void* sender, int value);
    void Post(uint8_t id, const void* sender, int value, const void* payload, int length);
    void PostText(uint8_t id, const void* sender, int value, const std::string& text);

    // Delivers at once and returns the first reply, or nullptr when nobody answered.
    const NotificationReply* Query(uint8_t id, const void* sender, int value);
    // From a listener inside a query delivery: adds one reply. Ignored outside a query.
    void Reply(int value, int value2);
    void Reply(int value, int value2, const void* payload, int length);

    // One tick now (same guard as the timer's tick).
    void Tick() { task_.Tick(); }

    // Listener entries still held, including removed ones not yet freed.
    int ListenerEntries() const { return static_cast<int>(listeners_.size()); }
    // Queue entries still held (undelivered or delivered but not yet freed).
    int QueuedCount() const { return static_cast<int>(queue_.size()); }

private:
    struct Listener {
        NotificationCallback callback;
        void* context;
        bool removed;
    };
    struct QueueEntry {
        std::unique_ptr<Notification> notification;
        bool fresh;
        bool delivered;
    };

    static void TickHandler(void* self, cmcTask& task);
    void RunTick();
    void Deliver(const Notification& n);
    void Enqueue(std::unique_ptr<Notification> n);
    static std::unique_ptr<Notification> Make(uint8_t id, NotificationMode mode, const void* sender, int value,
                                              const void* payload, int length);

    cmcTask task_;
    std::list<Listener> listeners_;
    std::list<QueueEntry> queue_;
    NotificationReply root_;
    NotificationReply* cursor_ = &root_;
    // Listener entries are freed only when no delivery walk is under way
    // (a nested event loop inside a listener can run a tick).
    int deliveryDepth_ = 0;
};

// The program's hub. Without one installed, a hub created on first use.
NotificationHub& AppHub();
// Installs the hub (not owned; nullptr restores the default). Returns the previous one.
NotificationHub* SetAppHub(NotificationHub* hub);
