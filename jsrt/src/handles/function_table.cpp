/*
 * Keeps persistent script functions in two ways: a table with reusable positions and a ring that
 * overwrites its oldest entry. Table holds may end on any thread, so they only note their position
 * in a shared, locked list; the table's next push or get empties that list and releases the
 * handles on its own thread.
 */
#include "handles/function_table.hpp"

#include <atomic>
#include <cassert>
#include <mutex>
#include <utility>

namespace tarvex_jsrt::handles {

// The positions whose holds ended; a hold may end on another thread than the table's.
struct FunctionTable::Ended {
    std::mutex mutex;
    std::vector<std::size_t> positions;
    std::atomic<bool> any{false};
};

// What a hold owns: the position it frees when its last copy is gone.
struct FunctionTable::Hold {
    std::weak_ptr<Ended> ended;
    std::size_t position = 0;
};

FunctionTable::FunctionTable() : ended_(std::make_shared<Ended>()) {}

std::size_t FunctionTable::push(v8::Isolate* isolate, v8::Local<v8::Function> function) {
    // Collecting first lets this push reuse a slot whose hold has just ended.
    collect();
    if (free_.empty()) {
        functions_.emplace_back(isolate, function);
        return functions_.size() - 1;
    }
    const std::size_t position = free_.back();
    free_.pop_back();
    functions_[position].Reset(isolate, function);
    return position;
}

v8::MaybeLocal<v8::Function> FunctionTable::get(v8::Isolate* isolate, std::size_t position) {
    collect();
    if (position >= functions_.size() || functions_[position].IsEmpty()) return {};
    return functions_[position].Get(isolate);
}

void FunctionTable::remove(std::size_t position) {
    // Ignoring an empty slot keeps each position in the free list at most once; a duplicate would
    // give two functions the same slot.
    if (position >= functions_.size() || functions_[position].IsEmpty()) return;
    functions_[position].Reset();
    free_.push_back(position);
}

std::shared_ptr<const void> FunctionTable::hold(std::size_t position) {
    auto* kept = new Hold{.ended = ended_, .position = position};
    // The deleter must not touch the V8 handle, as it may run on a foreign thread. The weak
    // reference tells it whether the table still exists.
    return std::shared_ptr<const void>(kept, [](const Hold* hold) {
        if (auto ended = hold->ended.lock()) {
            const std::lock_guard lock(ended->mutex);
            ended->positions.push_back(hold->position);
            ended->any.store(true, std::memory_order_release);
        }
        delete hold;
    });
}

void FunctionTable::collect() {
    // Spares the lock on the common path where no hold has ended.
    if (!ended_->any.load(std::memory_order_acquire)) return;
    std::vector<std::size_t> positions;
    {
        const std::lock_guard lock(ended_->mutex);
        positions.swap(ended_->positions);
        // Cleared under the same lock as the swap, so a hold ending afterwards sets it again and
        // is not missed.
        ended_->any.store(false, std::memory_order_relaxed);
    }
    for (const std::size_t position : positions)
        remove(position);
}

FunctionRing::FunctionRing(std::size_t capacity) : slots_(capacity) {
    assert(capacity > 0 && "a function ring needs at least one slot");
}

std::uint64_t FunctionRing::push(v8::Isolate* isolate, v8::Local<v8::Function> function) {
    const std::uint64_t id = next_id_++;
    // With 4 slots, ids 1 and 5 share slot 1. After id 5 is stored, looking up 1 finds a different
    // id there and returns empty.
    Slot& slot = slots_[id % slots_.size()];
    slot.id = id;
    slot.function.Reset(isolate, function);
    return id;
}

v8::MaybeLocal<v8::Function> FunctionRing::get(v8::Isolate* isolate, std::uint64_t id) const {
    if (slots_.empty()) return {};
    const Slot& slot = slots_[id % slots_.size()];
    if (slot.id != id || slot.function.IsEmpty()) return {};
    return slot.function.Get(isolate);
}

} // namespace tarvex_jsrt::handles
