#include "session/runtime/action_queue.hpp"

namespace tarvex_core::session::runtime {

namespace {

// Spent places are given back once there are this many and they are most of the storage.
constexpr std::size_t kFewestSpentToCompact = 32;

} // namespace

void ActionQueue::push_front(RuntimeAction action) {
    if (head_ == 0) {
        items_.insert(items_.begin(), std::move(action));
        return;
    }
    items_[--head_] = std::move(action);
}

void ActionQueue::pop_front() {
    items_[head_] = action::Nop{};
    ++head_;
    if (head_ == items_.size()) {
        clear();
        return;
    }
    // A queue that never runs empty would otherwise grow by every action it ever held.
    if (head_ >= kFewestSpentToCompact && head_ * 2 >= items_.size()) {
        items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
}

} // namespace tarvex_core::session::runtime
