/*
 * Carries answers of async ops from any thread to promises on the runtime's thread. start
 * registers a resolver under a fresh id, the op delivers a settle function for that id into the
 * mutex-guarded inbox, and settle_delivered moves the queue into unsettled_ and works through it
 * in order. The id is the only link between the two sides, so an answer whose id has left the
 * table is skipped.
 */
#include "event_loop/pending_ops.hpp"

#include <v8.h>

namespace tarvex_jsrt::event_loop {

bool OpInbox::deliver(PendingOpId id, SettleFunction settle) {
    {
        std::lock_guard lock(mutex_);
        // Checked under the same lock as the push, so an answer is either queued before close
        // empties the queue or refused.
        if (closed_) return false;
        delivered_.emplace_back(id, std::move(settle));
    }
    // Wakes after the lock is released, so the wake call never runs while this thread holds the
    // mutex.
    wake_->wake();
    return true;
}

std::vector<std::pair<PendingOpId, SettleFunction>> OpInbox::take() {
    std::lock_guard lock(mutex_);
    return std::exchange(delivered_, {});
}

void OpInbox::close() {
    std::vector<std::pair<PendingOpId, SettleFunction>> dropped; // destroyed unlocked
    // Declared after the vector and so destroyed before it: the mutex is free again when the
    // dropped functions are destroyed.
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(delivered_);
}

PendingOps::PendingOps(std::shared_ptr<WakeSlot> wake)
    : inbox_(std::make_shared<OpInbox>(std::move(wake))) {}

PendingOps::~PendingOps() { cancel_all(); }

std::optional<PendingOps::Started> PendingOps::start(v8::Isolate* isolate,
                                                     v8::Local<v8::Context> context) {
    v8::Local<v8::Promise::Resolver> resolver;
    if (!v8::Promise::Resolver::New(context).ToLocal(&resolver)) return std::nullopt;
    const PendingOpId id{next_id_++};
    pending_.emplace(id, Pending{v8::Global<v8::Promise::Resolver>(isolate, resolver), {}});
    return Started{id, resolver->GetPromise()};
}

std::shared_ptr<void> PendingOps::track_work() {
    ++*work_;
    // A shared_ptr with a deleter runs it even for a null pointer, once the last copy goes. The
    // lambda holds its own reference to the counter, which is a plain integer without
    // synchronization.
    return std::shared_ptr<void>(nullptr, [work = work_](void*) { --*work; });
}

void PendingOps::on_teardown(PendingOpId id, std::function<void()> cancel) {
    auto found = pending_.find(id);
    // Each op has one hook: a second call replaces the first, and a hook for an id no longer in
    // the table is discarded.
    if (found != pending_.end()) found->second.cancel = std::move(cancel);
}

std::size_t PendingOps::settle_delivered(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                         const SettleRunner& run) {
    for (auto& answer : inbox_->take())
        unsettled_.push_back(std::move(answer));
    std::size_t settled = 0;
    while (settled < unsettled_.size() && !isolate->IsExecutionTerminating()) {
        // The index advances before the answer runs, so an entry counts as consumed even when its
        // op is gone or the loop breaks; the erase at the end relies on this.
        auto& [id, settle] = unsettled_[settled++];
        auto found = pending_.find(id);
        if (found == pending_.end()) continue;
        v8::HandleScope handles(isolate);
        // Takes a local handle first, because erasing the entry destroys the Global that keeps the
        // resolver alive.
        v8::Local<v8::Promise::Resolver> resolver = found->second.resolver.Get(isolate);
        pending_.erase(found);
        v8::TryCatch try_catch(isolate);
        OpSettlement settlement = run ? run(settle) : settle(isolate, context);
        if (settlement.value.IsEmpty()) {
            if (try_catch.HasTerminated()) break;
            // An empty value with nothing caught rejects with undefined.
            settlement = {OpSettlement::Kind::Reject, try_catch.HasCaught()
                                                          ? try_catch.Exception()
                                                          : v8::Undefined(isolate).As<v8::Value>()};
            try_catch.Reset();
        }
        const bool fulfil = settlement.kind == OpSettlement::Kind::Fulfil;
        // Settling fails only when script execution is being terminated.
        if (fulfil ? resolver->Resolve(context, settlement.value).IsNothing()
                   : resolver->Reject(context, settlement.value).IsNothing()) {
            break;
        }
        isolate->PerformMicrotaskCheckpoint();
    }
    unsettled_.erase(unsettled_.begin(), unsettled_.begin() + static_cast<std::ptrdiff_t>(settled));
    return settled;
}

void PendingOps::cancel_all() {
    inbox_->close();
    unsettled_.clear();
    // Hooks may reach back (an Asio handler completing at once): take the table first.
    std::map<PendingOpId, Pending> pending = std::move(pending_);
    // A moved-from map has unspecified contents, so clearing it makes the table surely empty
    // before the hooks run.
    pending_.clear();
    for (auto& [id, op] : pending) {
        if (op.cancel) op.cancel();
    }
}

} // namespace tarvex_jsrt::event_loop
