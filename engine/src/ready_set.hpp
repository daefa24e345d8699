#pragma once

#include "automations/isolate_token.hpp"
#include "event_loop/waker.hpp"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tarvex_engine {

/// The isolates that have work for the next engine poll. Shared by the engine and every
/// isolate's waker, which may wake on any thread; a set, so wakes between two polls coalesce.
class ReadySet {
public:
    /// No effect when `isolate` is in the set already.
    void insert(const tarvex_records::automations::IsolateId& isolate);
    /// Everything in the set, in insertion order, leaving it empty.
    [[nodiscard]] std::vector<tarvex_records::automations::IsolateId> take();
    /// Puts `isolates` (taken and not polled) back ahead of the rest, in their order, so that
    /// an isolate that keeps waking itself cannot hold them back.
    void put_back_first(std::vector<tarvex_records::automations::IsolateId> isolates);

private:
    std::mutex mutex_;
    std::vector<tarvex_records::automations::IsolateId> ids_;
};

/// The waker of the run loop's latest engine poll; every isolate wake wakes it again.
class ParentSlot {
public:
    void set(std::function<void()> wake);
    /// Calls the held waker, if any, outside the lock.
    void wake() const;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const std::function<void()>> wake_;
};

/// The waker the engine hands one isolate's event loop: puts the isolate into the ready set,
/// then wakes the parent.
[[nodiscard]] tarvex_jsrt::event_loop::Waker
make_isolate_waker(std::shared_ptr<ReadySet> ready, std::shared_ptr<ParentSlot> parent,
                   tarvex_records::automations::IsolateId isolate);

} // namespace tarvex_engine
