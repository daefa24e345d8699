/*
 * Gathers the isolates woken between two polls and passes each wake on to the parent. A waker from
 * make_isolate_waker() inserts its isolate first and wakes the parent second, so a poll started by
 * that wake finds the isolate in the set. Each class guards its state with its own mutex.
 */
#include "ready_set.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace tarvex_engine {

void ReadySet::insert(const tarvex_records::automations::IsolateId& isolate) {
    const std::scoped_lock lock(mutex_);
    if (std::find(ids_.begin(), ids_.end(), isolate) != ids_.end()) return;
    ids_.push_back(isolate);
}

std::vector<tarvex_records::automations::IsolateId> ReadySet::take() {
    const std::scoped_lock lock(mutex_);
    return std::exchange(ids_, {});
}

void ReadySet::put_back_first(std::vector<tarvex_records::automations::IsolateId> isolates) {
    const std::scoped_lock lock(mutex_);
    // An isolate woken again since take() is in both lists, and dropping it here keeps the set
    // free of duplicates. With ids_ [C, A] and isolates [A, B] the result is [A, B, C].
    std::erase_if(ids_, [&](const auto& id) {
        return std::find(isolates.begin(), isolates.end(), id) != isolates.end();
    });
    isolates.insert(isolates.end(), std::make_move_iterator(ids_.begin()),
                    std::make_move_iterator(ids_.end()));
    ids_ = std::move(isolates);
}

void ParentSlot::set(std::function<void()> wake) {
    auto held = std::make_shared<const std::function<void()>>(std::move(wake));
    const std::scoped_lock lock(mutex_);
    wake_ = std::move(held);
}

void ParentSlot::wake() const {
    std::shared_ptr<const std::function<void()>> wake;
    {
        const std::scoped_lock lock(mutex_);
        // The copied pointer keeps the callable alive if set() replaces it during the call.
        wake = wake_;
    }
    if (wake && *wake) (*wake)();
}

tarvex_jsrt::event_loop::Waker make_isolate_waker(std::shared_ptr<ReadySet> ready,
                                                  std::shared_ptr<ParentSlot> parent,
                                                  tarvex_records::automations::IsolateId isolate) {
    return tarvex_jsrt::event_loop::Waker(
        [ready = std::move(ready), parent = std::move(parent), isolate = std::move(isolate)] {
            ready->insert(isolate);
            parent->wake();
        });
}

} // namespace tarvex_engine
