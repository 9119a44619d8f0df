/*
 * Implements the hub's three delivery modes over one listener list. SendNow and Query deliver
 * synchronously through Deliver, while Post appends to a queue that RunTick drains on the cmcTask
 * timer. Removing a listener only marks its entry; entries are freed on a tick with no Deliver
 * walk active. Query replies form a tree: cursor_ points at the empty node the next Reply fills,
 * each Reply appends a fresh empty node, and a nested Query hangs its list under that node.
 */
#include "base/NotificationHub.h"

#include <cstring>

const char* Notification::Text() const {
    // Text is returned only when the last byte is zero, so reading never runs past a payload that
    // is not text.
    if (payload.empty() || payload.back() != 0) return "";
    return reinterpret_cast<const char*>(payload.data());
}

NotificationHub::NotificationHub() {
    task_.SetHandler(&NotificationHub::TickHandler, this);
    task_.SetInterval(kTickMs);
}

NotificationHub::~NotificationHub() {
    task_.Stop();
    queue_.clear();
    listeners_.clear();
    // The reply tree is freed and the cursor sent back to root, so a Reply made during teardown is
    // ignored.
    root_.child_.reset();
    cursor_ = &root_;
}

void NotificationHub::AddListener(NotificationCallback callback, void* context) {
    if (callback == nullptr) return;
    // An existing entry for the same pair is marked removed rather than erased, so a walk under
    // way is not disturbed. The new entry goes to the front.
    RemoveListener(callback, context);
    listeners_.push_front(Listener{callback, context, false});
}

void NotificationHub::RemoveListener(NotificationCallback callback, void* context) {
    for (auto& l : listeners_) {
        if (l.callback == callback && l.context == context) l.removed = true;
    }
}

std::unique_ptr<Notification> NotificationHub::Make(uint8_t id, NotificationMode mode, const void* sender,
                                                    int value, const void* payload, int length) {
    auto n = std::make_unique<Notification>();
    n->id = id;
    n->mode = mode;
    n->sender = sender;
    n->value = value;
    // With no bytes the payload stays empty and Payload() returns nullptr.
    if (payload != nullptr && length > 0) {
        const auto* bytes = static_cast<const uint8_t*>(payload);
        n->payload.assign(bytes, bytes + length);
    }
    return n;
}

void NotificationHub::Deliver(const Notification& n) {
    ++deliveryDepth_;
    // Entries added during the walk go to the front, behind it; removed
    // ones stay in place (marked) until a tick frees them.
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
        // Callbacks may add or remove listeners. std::list insertions do not invalidate iterators
        // and nothing is erased here, so the walk stays valid.
        if (!it->removed) it->callback(it->context, n);
    }
    --deliveryDepth_;
}

void NotificationHub::SendNow(uint8_t id, const void* sender, int value) {
    SendNow(id, sender, value, nullptr, 0);
}

void NotificationHub::SendNow(uint8_t id, const void* sender, int value, const void* payload, int length) {
    auto n = Make(id, NotificationMode::Immediate, sender, value, payload, length);
    Deliver(*n);
}

void NotificationHub::SendNowText(uint8_t id, const void* sender, int value, const std::string& text) {
    // The length includes the terminating zero, so "ab" is sent as 3 bytes, which Text() requires.
    SendNow(id, sender, value, text.c_str(), static_cast<int>(text.size()) + 1);
}

void NotificationHub::Enqueue(std::unique_ptr<Notification> n) {
    queue_.push_back(QueueEntry{std::move(n), true, false});
}

void NotificationHub::Post(uint8_t id, const void* sender, int value) { Post(id, sender, value, nullptr, 0); }

void NotificationHub::Post(uint8_t id, const void* sender, int value, const void* payload, int length) {
    Enqueue(Make(id, NotificationMode::Queued, sender, value, payload, length));
}

void NotificationHub::PostText(uint8_t id, const void* sender, int value, const std::string& text) {
    Post(id, sender, value, text.c_str(), static_cast<int>(text.size()) + 1);
}

const NotificationReply* NotificationHub::Query(uint8_t id, const void* sender, int value) {
    // Replies of the previous query at this level go; a fresh empty node
    // one level down takes the first answer.
    NotificationReply* level = cursor_;
    // Trace with two replies: A is filled, then B, leaving empty node C as the cursor. The loop
    // below stops at B and cuts C, returning A then B. With no reply the first node is still empty
    // and the result is nullptr.
    level->child_ = std::make_unique<NotificationReply>();
    level->child_->parent_ = level;
    cursor_ = level->child_.get();

    auto n = Make(id, NotificationMode::Query, sender, value, nullptr, 0);
    Deliver(*n);

    // cursor_ is now the trailing empty node of this level's list.
    NotificationReply* empty = cursor_;
    cursor_ = level;
    if (level->child_.get() == empty) {
        level->child_.reset();
    } else {
        NotificationReply* p = level->child_.get();
        while (p->next_.get() != empty) p = p->next_.get();
        p->next_.reset();
    }
    return level->child_.get();
}

void NotificationHub::Reply(int value, int value2) { Reply(value, value2, nullptr, 0); }

void NotificationHub::Reply(int value, int value2, const void* payload, int length) {
    if (cursor_ == &root_) return;  // no query is being answered
    NotificationReply* node = cursor_;
    node->value = value;
    node->value2 = value2;
    node->payload.clear();
    if (payload != nullptr && length > 0) {
        const auto* bytes = static_cast<const uint8_t*>(payload);
        node->payload.assign(bytes, bytes + length);
    }
    // The fresh empty node keeps the same parent, so a query nested after this reply attaches
    // under it.
    node->next_ = std::make_unique<NotificationReply>();
    node->next_->parent_ = node->parent_;
    cursor_ = node->next_.get();
}

void NotificationHub::TickHandler(void* self, cmcTask&) { static_cast<NotificationHub*>(self)->RunTick(); }

void NotificationHub::RunTick() {
    // Entries posted during the previous tick lose their fresh mark and are deliverable now.
    for (auto& e : queue_) e.fresh = false;
    // Posts made while walking are appended fresh and wait for the next tick.
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        if (it->delivered || it->fresh) continue;
        // The entry is marked before delivery, so a tick run by a nested event loop inside a
        // listener skips it instead of delivering it twice.
        it->delivered = true;
        Deliver(*it->notification);
    }
    queue_.remove_if([](const QueueEntry& e) { return e.delivered; });
    // Entries are freed only at depth zero, so an outer walk's iterators never point at erased
    // entries.
    if (deliveryDepth_ == 0) listeners_.remove_if([](const Listener& l) { return l.removed; });
}

namespace {
NotificationHub* g_hub = nullptr;
}

NotificationHub& AppHub() {
    if (g_hub != nullptr) return *g_hub;
    // Kept for the life of the process: parts may still post during shutdown.
    static NotificationHub* fallback = new NotificationHub();
    return *fallback;
}

NotificationHub* SetAppHub(NotificationHub* hub) {
    NotificationHub* old = g_hub;
    g_hub = hub;
    return old;
}
