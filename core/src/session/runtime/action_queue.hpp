#pragma once

#include "session/runtime/runtime_action.hpp"

#include <cstddef>
#include <utility>
#include <vector>

namespace tarvex_core::session::runtime {

/// The actions that scripts, the automations and the dispatcher queue on the session's runtime
/// thread. What is queued during a dispatch runs right after it; what scripts queue at other
/// times goes to the back of the runtime channel at the next turn.
///
/// A first-in first-out queue over one vector that keeps its storage when emptied, so a queue
/// used turn after turn stops allocating once it has grown to its usual length.
class ActionQueue {
public:
    using iterator = std::vector<RuntimeAction>::iterator;
    using const_iterator = std::vector<RuntimeAction>::const_iterator;

    [[nodiscard]] bool empty() const { return head_ == items_.size(); }
    [[nodiscard]] std::size_t size() const { return items_.size() - head_; }

    void push_back(RuntimeAction action) { items_.push_back(std::move(action)); }
    /// Puts `action` first; cheap only while actions have been taken from the front.
    void push_front(RuntimeAction action);
    template <typename... Args> RuntimeAction& emplace_back(Args&&... args) {
        return items_.emplace_back(std::forward<Args>(args)...);
    }

    [[nodiscard]] RuntimeAction& front() { return items_[head_]; }
    [[nodiscard]] const RuntimeAction& front() const { return items_[head_]; }
    [[nodiscard]] RuntimeAction& back() { return items_.back(); }
    [[nodiscard]] const RuntimeAction& back() const { return items_.back(); }
    [[nodiscard]] RuntimeAction& operator[](std::size_t index) { return items_[head_ + index]; }
    [[nodiscard]] const RuntimeAction& operator[](std::size_t index) const {
        return items_[head_ + index];
    }
    [[nodiscard]] RuntimeAction& at(std::size_t index) { return items_.at(head_ + index); }
    [[nodiscard]] const RuntimeAction& at(std::size_t index) const {
        return items_.at(head_ + index);
    }

    /// Drops the first action at once, with what it holds.
    void pop_front();
    /// Drops every action, keeping the storage.
    void clear() {
        items_.clear();
        head_ = 0;
    }

    [[nodiscard]] iterator begin() { return items_.begin() + static_cast<std::ptrdiff_t>(head_); }
    [[nodiscard]] iterator end() { return items_.end(); }
    [[nodiscard]] const_iterator begin() const {
        return items_.begin() + static_cast<std::ptrdiff_t>(head_);
    }
    [[nodiscard]] const_iterator end() const { return items_.end(); }

private:
    std::vector<RuntimeAction> items_;
    // Actions before it have been taken; their places hold spent `Nop`s until compacted.
    std::size_t head_ = 0;
};

} // namespace tarvex_core::session::runtime
