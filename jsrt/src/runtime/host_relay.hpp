#pragma once

#include "event_loop/waker.hpp"

#include <v8-function-callback.h>
#include <v8-persistent-handle.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace v8 {
class Isolate;
class Value;
} // namespace v8

namespace tarvex_jsrt::runtime {

/// Carries the host calls of a runtime whose script runs on a thread of its own back to the
/// runtime's owning thread. Script that cannot be paused (a long top level) runs on the other
/// thread, but every native function it calls runs on the owner, between the owner's own work:
/// what those functions touch stays the owner's alone. The evaluating thread lets go of the
/// isolate while its call runs, so only one thread is ever inside the isolate. Internal to jsrt.
class HostRelay {
public:
    /// From now until `stop`, native calls made on `evaluating` wait for `serve`; `wake` tells
    /// the owner one is waiting. Owning thread.
    void start(std::thread::id evaluating, event_loop::Waker wake);
    /// Refuses the waiting call and later ones: they stop the script instead of running, as
    /// does the return of a call already served. Owning thread.
    void stop();

    /// Runs the waiting calls on the calling (owning) thread for about `slice`, taking the
    /// isolate's lock for each; true when any ran.
    bool serve(v8::Isolate* isolate, std::chrono::microseconds slice);

    /// Whether a native call made now is the evaluating thread's, to go through the relay
    /// (which refuses it from `stop` on).
    [[nodiscard]] bool relays_this_thread() const;
    /// Evaluating thread, holding the isolate: whether its script may go on (no `stop` yet).
    [[nodiscard]] bool admits_this_thread() const;
    /// Evaluating thread: runs `callback` with `info` on the owner and waits for it; what it
    /// throws is thrown here, and a stopped script stays stopped.
    void call(const v8::FunctionCallbackInfo<v8::Value>& info, v8::FunctionCallback callback);
    /// Evaluating thread: runs `work` on the owner with the runtime's context entered.
    void run(v8::Isolate* isolate, std::function<void()> work);

private:
    struct Request {
        std::function<void()> work;
        v8::Global<v8::Value> thrown;
        bool terminated = false;
        bool done = false;
    };
    void relay(v8::Isolate* isolate, Request& request);
    void run_on_owner(v8::Isolate* isolate, Request& request);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    // Read on every native call of the runtime, so kept out of the mutex.
    std::atomic<std::thread::id> evaluating_{};
    bool open_ = false;
    Request* waiting_ = nullptr;
    std::optional<event_loop::Waker> wake_;
};

/// The callback to install for `callback` in `isolate`: itself, or, for a runtime that may
/// evaluate on another thread, a trampoline that relays it (`data` then carries `callback`).
struct HostCallback {
    v8::FunctionCallback callback;
    v8::Local<v8::Value> data;
};
[[nodiscard]] HostCallback host_callback(v8::Isolate* isolate, v8::FunctionCallback callback);

} // namespace tarvex_jsrt::runtime
