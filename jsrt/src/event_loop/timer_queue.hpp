#pragma once

#include "event_loop/waker.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <v8-function.h>
#include <v8-persistent-handle.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <tuple>
#include <vector>

namespace tarvex_jsrt::event_loop {

/// Whether a timer fires once or again after each run.
enum class TimerRepeat { Once, Interval };

/// The script timers of one runtime, each an Asio steady timer on the runtime's `io_context`.
/// A firing timer only marks itself due and wakes the owner; callbacks run later, inside a poll.
/// Owning thread only, except that a poll may run on another thread while the owner's loop goes
/// on firing timers (a runtime evaluating elsewhere): the bookkeeping both touch is locked.
/// Dropping the queue cancels every timer, and handlers that arrive after it died do nothing.
class TimerQueue {
public:
    TimerQueue(boost::asio::io_context& io, std::shared_ptr<WakeSlot> wake);
    TimerQueue(const TimerQueue&) = delete;
    TimerQueue& operator=(const TimerQueue&) = delete;
    ~TimerQueue();

    /// Starts a timer; returns its id (never 0). Negative delays count as 0.
    std::uint32_t start(v8::Isolate* isolate, v8::Local<v8::Function> callback,
                        std::span<const v8::Local<v8::Value>> arguments,
                        std::chrono::milliseconds delay, TimerRepeat repeat);
    /// Stops a timer; unknown ids are ignored.
    void cancel(std::uint32_t id);
    [[nodiscard]] bool empty() const;
    /// Timers started and not yet finished or cancelled.
    [[nodiscard]] std::size_t size() const;
    [[nodiscard]] bool has_due() const;

    /// A due timer's callback and arguments, ready to call.
    struct DueCall {
        v8::Local<v8::Function> callback;
        std::vector<v8::Local<v8::Value>> arguments;
    };
    /// The next due timer in deadline order, then creation order, or nothing. A one-shot timer is
    /// removed, an interval re-armed, before its callback runs, so the callback may clear it.
    [[nodiscard]] std::optional<DueCall> take_next_due(v8::Isolate* isolate);

    /// Drops every timer now (teardown).
    void clear();

private:
    struct Timer {
        std::uint64_t sequence;
        std::chrono::steady_clock::time_point deadline;
        std::chrono::milliseconds interval;
        TimerRepeat repeat;
        bool due = false;
        v8::Global<v8::Function> callback;
        std::vector<v8::Global<v8::Value>> arguments;
        boost::asio::steady_timer timer;
    };
    void arm(std::uint32_t id, Timer& timer);
    // Due timers in firing order: deadline, then creation order. Kept apart so that taking the
    // next one stays cheap with thousands of timers live.
    using DueKey = std::tuple<std::chrono::steady_clock::time_point, std::uint64_t, std::uint32_t>;
    static DueKey due_key(std::uint32_t id, const Timer& timer) {
        return {timer.deadline, timer.sequence, id};
    }

    boost::asio::io_context& io_;
    std::shared_ptr<WakeSlot> wake_;
    mutable std::mutex mutex_;
    // Handlers hold it weakly: a handler that outlives the queue finds it expired.
    std::shared_ptr<TimerQueue*> self_;
    std::map<std::uint32_t, std::unique_ptr<Timer>> timers_;
    std::set<DueKey> due_;
    std::uint32_t next_id_ = 1;
    std::uint64_t next_sequence_ = 0;
};

} // namespace tarvex_jsrt::event_loop
