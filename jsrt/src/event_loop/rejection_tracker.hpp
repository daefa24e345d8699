#pragma once

#include "event_loop/script_error.hpp"

#include <v8-local-handle.h>
#include <v8-persistent-handle.h>
#include <v8-promise.h>

#include <optional>
#include <vector>

namespace tarvex_jsrt::event_loop {

/// Promise rejections that have no handler yet. A handler added later (before the check after
/// the microtask checkpoint) takes the rejection back. Owning thread only.
class RejectionTracker {
public:
    /// Feeds one notification of the isolate's promise-reject callback.
    void on_reject(v8::Isolate* isolate, const v8::PromiseRejectMessage& message);

    /// The first rejection still unhandled, described with the "Uncaught (in promise) " prefix;
    /// every tracked rejection is forgotten.
    [[nodiscard]] std::optional<ScriptException> take_unhandled(v8::Isolate* isolate,
                                                                v8::Local<v8::Context> context);
    [[nodiscard]] bool empty() const { return pending_.empty(); }
    void clear() { pending_.clear(); }

private:
    struct Pending {
        v8::Global<v8::Promise> promise;
        v8::Global<v8::Value> reason;
    };
    std::vector<Pending> pending_;
};

} // namespace tarvex_jsrt::event_loop
