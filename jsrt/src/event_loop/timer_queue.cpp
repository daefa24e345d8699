/*
 * Runs script timers on Asio and hands those that fired to the owner one at a time. Starting a
 * timer arms an Asio wait; its handler records the timer as due and wakes the owner, who then
 * takes due calls until none is left. The timer map owns every timer until it is taken for its
 * last run, cancelled or cleared, and the due set only orders those that fired. One non-recursive
 * mutex guards both.
 */
#include "event_loop/timer_queue.hpp"

#include <v8.h>

#include <algorithm>

namespace tarvex_jsrt::event_loop {
namespace {

constexpr std::chrono::milliseconds kMinInterval{1};

} // namespace

TimerQueue::TimerQueue(boost::asio::io_context& io, std::shared_ptr<WakeSlot> wake)
    : io_(io), wake_(std::move(wake)), self_(std::make_shared<TimerQueue*>(this)) {}

TimerQueue::~TimerQueue() { clear(); }

// A handler already queued with success can still run after this; it finds no timer under its id
// and returns.
void TimerQueue::clear() {
    const std::scoped_lock lock(mutex_);
    for (auto& [id, timer] : timers_)
        timer->timer.cancel();
    timers_.clear();
    due_.clear();
}

std::uint32_t TimerQueue::start(v8::Isolate* isolate, v8::Local<v8::Function> callback,
                                std::span<const v8::Local<v8::Value>> arguments,
                                std::chrono::milliseconds delay, TimerRepeat repeat) {
    const std::scoped_lock lock(mutex_);
    // An interval started with delay 0 is first due at once and then 1 ms after each take.
    delay = std::max(delay, std::chrono::milliseconds(0));
    // An interval of 0 would re-run in every poll and keep the loop spinning.
    const std::chrono::milliseconds interval = std::max(delay, kMinInterval);
    // Ids wrap after four billion timers; skip 0 and ids still in use.
    while (next_id_ == 0 || timers_.contains(next_id_))
        ++next_id_;
    const std::uint32_t id = next_id_++;
    auto timer = std::make_unique<Timer>(Timer{
        .sequence = next_sequence_++,
        .deadline = std::chrono::steady_clock::now() + delay,
        .interval = interval,
        .repeat = repeat,
        .due = false,
        .callback = v8::Global<v8::Function>(isolate, callback),
        .arguments = {},
        .timer = boost::asio::steady_timer(io_),
    });
    for (v8::Local<v8::Value> argument : arguments)
        timer->arguments.emplace_back(isolate, argument);
    // The timer lives on the heap, so this reference survives the move into the map.
    Timer& armed = *timer;
    timers_.emplace(id, std::move(timer));
    arm(id, armed);
    return id;
}

// Called with the mutex held, by `start` and `take_next_due`; the handler locks it itself when it
// runs later.
void TimerQueue::arm(std::uint32_t id, Timer& timer) {
    timer.due = false;
    timer.timer.expires_at(timer.deadline);
    timer.timer.async_wait(
        [weak = std::weak_ptr<TimerQueue*>(self_), id](const boost::system::error_code& error) {
            std::shared_ptr<TimerQueue*> self = weak.lock();
            if (!self || error == boost::asio::error::operation_aborted) return;
            TimerQueue& queue = **self;
            const std::scoped_lock lock(queue.mutex_);
            auto found = queue.timers_.find(id);
            if (found == queue.timers_.end()) return;
            if (found->second->due) return;
            found->second->due = true;
            queue.due_.insert(due_key(id, *found->second));
            // The notification runs with the mutex held, so it must not call back into the queue.
            queue.wake_->wake();
        });
}

void TimerQueue::cancel(std::uint32_t id) {
    const std::scoped_lock lock(mutex_);
    auto found = timers_.find(id);
    if (found == timers_.end()) return;
    found->second->timer.cancel();
    // The key is rebuilt from the deadline, so a timer's deadline must not change while it is in
    // the due set.
    if (found->second->due) due_.erase(due_key(id, *found->second));
    timers_.erase(found);
}

bool TimerQueue::empty() const {
    const std::scoped_lock lock(mutex_);
    return timers_.empty();
}

std::size_t TimerQueue::size() const {
    const std::scoped_lock lock(mutex_);
    return timers_.size();
}

bool TimerQueue::has_due() const {
    const std::scoped_lock lock(mutex_);
    return !due_.empty();
}

std::optional<TimerQueue::DueCall> TimerQueue::take_next_due(v8::Isolate* isolate) {
    const std::scoped_lock lock(mutex_);
    if (due_.empty()) return std::nullopt;
    const std::uint32_t id = std::get<2>(*due_.begin());
    due_.erase(due_.begin());
    auto next = timers_.find(id);
    if (next == timers_.end()) return std::nullopt;
    Timer& timer = *next->second;
    // Local handles are made before the timer can be erased, and they need the caller's handle
    // scope to be open.
    DueCall call{.callback = timer.callback.Get(isolate), .arguments = {}};
    for (const auto& argument : timer.arguments)
        call.arguments.push_back(argument.Get(isolate));
    switch (timer.repeat) {
    case TimerRepeat::Once:
        timers_.erase(next);
        break;
    case TimerRepeat::Interval:
        // Counts from now, not from the old deadline, so a late poll causes no burst: a 10 ms
        // interval due at 100 but taken at 137 is next due at 147.
        timer.deadline = std::chrono::steady_clock::now() + timer.interval;
        arm(next->first, timer);
        break;
    }
    return call;
}

} // namespace tarvex_jsrt::event_loop
