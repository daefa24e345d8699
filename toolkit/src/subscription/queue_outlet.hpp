#pragma once

#include "subscription/subscription.hpp"

#include <deque>
#include <utility>

namespace tarvex_toolkit::subscription::detail {

/// Keeps what a stream sends in a queue its owner drains on its own thread: runs a stream
/// without the runner.
class QueueOutlet final : public Outlet {
public:
    explicit QueueOutlet(std::deque<AnyMessage>& sink) : sink_(sink) {}
    bool send(AnyMessage message) override {
        sink_.push_back(std::move(message));
        return true;
    }

private:
    std::deque<AnyMessage>& sink_;
};

} // namespace tarvex_toolkit::subscription::detail
