/*
 * Queues connection changes and messages under one mutex, so they come out in the order they
 * arrived, and wakes the waiting thread after the lock is released.
 */
#include "inspector/inbox.hpp"

#include "inspector/limits.hpp"

namespace tarvex_jsrt::inspector {

bool Inbox::push_message(FrontEndMessage message) {
    {
        std::lock_guard lock(mutex_);
        // Connection events share the queue but not this count, so a full backlog of messages
        // cannot keep a disconnect out.
        if (messages_ >= kMaxPendingInboundMessages) return false;
        items_.emplace_back(std::move(message));
        ++messages_;
    }
    arrived_.notify_all();
    return true;
}

void Inbox::push_event(InboxItem event) {
    {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(event));
    }
    arrived_.notify_all();
}

std::optional<InboxItem> Inbox::take() {
    std::lock_guard lock(mutex_);
    if (items_.empty()) return std::nullopt;
    InboxItem item = std::move(items_.front());
    items_.pop_front();
    if (std::holds_alternative<FrontEndMessage>(item)) --messages_;
    return item;
}

void Inbox::wait_for(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The predicate returns at once for items queued before the wait and ignores spurious wakeups.
    arrived_.wait_for(lock, timeout, [this] { return !items_.empty(); });
}

} // namespace tarvex_jsrt::inspector
