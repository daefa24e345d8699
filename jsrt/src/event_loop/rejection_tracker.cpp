/*
 * Keeps promises rejected without a handler until someone asks which is still unhandled. on_reject
 * adds and removes entries as V8 reports events, and take_unhandled drops those handled meanwhile,
 * describes the oldest one left and empties the list. Global handles keep promise and reason alive
 * between the two calls.
 */
#include "event_loop/rejection_tracker.hpp"

#include "event_loop/exceptions.hpp"

#include <v8.h>

#include <algorithm>

namespace tarvex_jsrt::event_loop {

void RejectionTracker::on_reject(v8::Isolate* isolate, const v8::PromiseRejectMessage& message) {
    v8::Local<v8::Promise> promise = message.GetPromise();
    switch (message.GetEvent()) {
    case v8::kPromiseRejectWithNoHandler: {
        v8::Local<v8::Value> reason = message.GetValue();
        if (reason.IsEmpty()) reason = v8::Undefined(isolate);
        pending_.push_back(
            {v8::Global<v8::Promise>(isolate, promise), v8::Global<v8::Value>(isolate, reason)});
        return;
    }
    case v8::kPromiseHandlerAddedAfterReject:
        // Matches by promise identity, so equal reasons on other promises stay tracked.
        std::erase_if(pending_, [&](const Pending& p) { return p.promise == promise; });
        return;
    // Resolving or rejecting an already resolved promise changes nothing about its handlers, so
    // the list stays as it is.
    case v8::kPromiseRejectAfterResolved:
    case v8::kPromiseResolveAfterResolved:
        return;
    }
}

std::optional<ScriptException> RejectionTracker::take_unhandled(v8::Isolate* isolate,
                                                                v8::Local<v8::Context> context) {
    if (pending_.empty()) return std::nullopt;
    v8::HandleScope handles(isolate);
    // One marked handled after it was rejected (a module evaluation whose failure its load
    // reports) was never unhandled.
    std::erase_if(pending_,
                  [&](const Pending& p) { return p.promise.Get(isolate)->HasHandler(); });
    if (pending_.empty()) return std::nullopt;
    // With three rejections left, the first is described and the other two are dropped unreported.
    v8::Local<v8::Value> reason = pending_.front().reason.Get(isolate);
    pending_.clear();
    return describe_exception(isolate, context, reason, v8::Local<v8::Message>(),
                              UncaughtKind::InPromise);
}

} // namespace tarvex_jsrt::event_loop
