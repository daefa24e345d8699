/*
 * Lets other threads drop references to script values while the values stay in a table on the
 * runtime's thread. Copies of a handle share one token, whose destructor queues its id and wakes
 * the owner, which then erases the value.
 */
#include "handles/shared_handle.hpp"

namespace tarvex_jsrt::handles {

SharedHandle::Token::~Token() {
    std::shared_ptr<ReleaseQueue> alive = queue.lock();
    if (!alive) return;
    {
        std::lock_guard lock(alive->mutex);
        alive->released.push_back(id);
    }
    // Woken after unlocking, because the notification runs on this thread and may lead to a drain
    // that takes the same mutex.
    alive->wake->wake();
}

SharedHandleTable::SharedHandleTable(std::shared_ptr<event_loop::WakeSlot> wake)
    : queue_(std::make_shared<SharedHandle::ReleaseQueue>()) {
    queue_->wake = std::move(wake);
}

SharedHandle SharedHandleTable::share(v8::Isolate* isolate, v8::Local<v8::Value> value) {
    const std::uint64_t id = next_id_++;
    values_.emplace(id, v8::Global<v8::Value>(isolate, value));
    return SharedHandle(std::make_shared<const SharedHandle::Token>(
        id, std::weak_ptr<SharedHandle::ReleaseQueue>(queue_)));
}

v8::MaybeLocal<v8::Value> SharedHandleTable::get(v8::Isolate* isolate,
                                                 const SharedHandle& handle) const {
    // Ids start at 1 in every table, so the queue's identity tells the tables apart.
    if (!handle.token_ || handle.token_->queue.lock() != queue_) return {};
    auto found = values_.find(handle.token_->id);
    if (found == values_.end()) return {};
    return found->second.Get(isolate);
}

std::size_t SharedHandleTable::release_dropped() {
    std::vector<std::uint64_t> released;
    {
        std::lock_guard lock(queue_->mutex);
        // Swapping keeps the lock short; the V8 handles are released outside it.
        released.swap(queue_->released);
    }
    for (std::uint64_t id : released)
        values_.erase(id);
    return released.size();
}

} // namespace tarvex_jsrt::handles
