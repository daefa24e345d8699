#pragma once

#include "event_loop/waker.hpp"

#include <v8-local-handle.h>
#include <v8-persistent-handle.h>
#include <v8-promise.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace v8 {
class Context;
class Isolate;
class Value;
} // namespace v8

namespace tarvex_jsrt::event_loop {

struct PendingOpId {
    std::uint64_t value;
    auto operator<=>(const PendingOpId&) const = default;
};

/// How an async op's promise settles: fulfilled or rejected with `value`. An empty `value`
/// means script threw while the answer was being converted; the promise is rejected with
/// that exception.
struct OpSettlement {
    enum class Kind { Fulfil, Reject };
    Kind kind;
    v8::Local<v8::Value> value;
};

/// Turns an op's native answer into its settlement; runs inside a poll, on the owning thread,
/// with the runtime's context entered.
using SettleFunction = std::move_only_function<OpSettlement(v8::Isolate*, v8::Local<v8::Context>)>;

/// Runs one answer's settle function for `settle_delivered`: at once, or where the host's
/// code must run (the owner's thread, for a runtime polled on another); what the function
/// throws is thrown in the caller's isolate.
using SettleRunner = std::function<OpSettlement(SettleFunction&)>;

/// Where answers of async ops arrive. Shared by the runtime and every op still working, on any
/// thread: once the runtime is gone it is closed, and answers arriving later are dropped (the
/// answer is destroyed on the thread that delivered it).
class OpInbox {
public:
    explicit OpInbox(std::shared_ptr<WakeSlot> wake) : wake_(std::move(wake)) {}

    /// Queues the answer of op `id` and wakes the runtime's owner; false when closed.
    bool deliver(PendingOpId id, SettleFunction settle);
    /// Every answer delivered so far, in delivery order.
    [[nodiscard]] std::vector<std::pair<PendingOpId, SettleFunction>> take();
    /// Refuses later answers and drops queued ones.
    void close();

private:
    std::shared_ptr<WakeSlot> wake_;
    std::mutex mutex_;
    bool closed_ = false;
    std::vector<std::pair<PendingOpId, SettleFunction>> delivered_;
};

/// The promises of one runtime's async ops that wait for their answers. A pending op keeps the
/// event loop pending. Answers come through the shared `OpInbox` from any thread; the promises
/// settle only inside a poll (`settle_delivered`). Dropping the table closes the inbox and runs
/// every op's cancel hook, so work still in flight stops and its late answer is harmless.
/// Owning thread only, except the inbox.
class PendingOps {
public:
    explicit PendingOps(std::shared_ptr<WakeSlot> wake);
    PendingOps(const PendingOps&) = delete;
    PendingOps& operator=(const PendingOps&) = delete;
    ~PendingOps();

    struct Started {
        PendingOpId id;
        v8::Local<v8::Promise> promise;
    };
    /// A new pending promise in `context`; nothing when V8 cannot make one (an exception is
    /// then in flight).
    [[nodiscard]] std::optional<Started> start(v8::Isolate* isolate,
                                               v8::Local<v8::Context> context);
    /// Runs `cancel` at teardown unless op `id` settled before. Owning thread only.
    void on_teardown(PendingOpId id, std::function<void()> cancel);

    [[nodiscard]] const std::shared_ptr<OpInbox>& inbox() const { return inbox_; }
    [[nodiscard]] bool empty() const { return pending_.empty(); }
    [[nodiscard]] std::size_t size() const { return pending_.size(); }

    /// Counts one piece of op work running on the loop until the returned guard goes. The count
    /// outlives the table, so work that ends after the runtime is gone may still drop its guard.
    [[nodiscard]] std::shared_ptr<void> track_work();
    /// Op work started through `track_work` that has not ended yet, cancelled or not.
    [[nodiscard]] std::size_t work_in_flight() const { return *work_; }

    /// Settles every delivered answer in delivery order, with a microtask checkpoint after each
    /// (exceptions escaping one reach the isolate's message listener like any uncaught one).
    /// Returns how many settled. A terminated script ends the pass; the rest wait for the next.
    /// `run`, when given, runs each settle function.
    std::size_t settle_delivered(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                 const SettleRunner& run = {});

    /// Stops every op and forgets its promise (teardown).
    void cancel_all();

private:
    struct Pending {
        v8::Global<v8::Promise::Resolver> resolver;
        std::function<void()> cancel;
    };

    std::shared_ptr<OpInbox> inbox_;
    std::shared_ptr<std::size_t> work_ = std::make_shared<std::size_t>(0);
    std::map<PendingOpId, Pending> pending_;
    std::vector<std::pair<PendingOpId, SettleFunction>> unsettled_;
    std::uint64_t next_id_ = 1;
};

} // namespace tarvex_jsrt::event_loop
