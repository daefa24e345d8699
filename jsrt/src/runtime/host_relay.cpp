#include "runtime/host_relay.hpp"

#include "runtime/lost_interrupt.hpp"
#include "runtime/runtime_context.hpp"

#include <v8.h>

namespace tarvex_jsrt::runtime {

namespace {

// How long the owner stays for the next call once it served one: a top level calling the host
// in a row goes on without a trip through the owner's loop each time.
constexpr std::chrono::microseconds kNextCallWait{200};

void relayed_callback(const v8::FunctionCallbackInfo<v8::Value>& info) {
    auto callback = reinterpret_cast<v8::FunctionCallback>(info.Data().As<v8::External>()->Value());
    const std::shared_ptr<HostRelay>& relay = RuntimeContext::of(info.GetIsolate()).relay;
    if (relay && relay->relays_this_thread()) {
        relay->call(info, callback);
        return;
    }
    callback(info);
}

} // namespace

HostCallback host_callback(v8::Isolate* isolate, v8::FunctionCallback callback) {
    if (!RuntimeContext::of(isolate).relay) return {callback, v8::Local<v8::Value>()};
    return {&relayed_callback, v8::External::New(isolate, reinterpret_cast<void*>(callback))};
}

void HostRelay::start(std::thread::id evaluating, event_loop::Waker wake) {
    const std::scoped_lock lock(mutex_);
    evaluating_.store(evaluating);
    open_ = true;
    wake_ = std::move(wake);
}

void HostRelay::stop() {
    {
        const std::scoped_lock lock(mutex_);
        // The evaluating thread stays known: what it calls from now on is refused, not run on it.
        open_ = false;
    }
    changed_.notify_all();
}

bool HostRelay::relays_this_thread() const {
    return evaluating_.load() == std::this_thread::get_id();
}

bool HostRelay::admits_this_thread() const {
    const std::scoped_lock lock(mutex_);
    return open_ && relays_this_thread();
}

void HostRelay::call(const v8::FunctionCallbackInfo<v8::Value>& info,
                     v8::FunctionCallback callback) {
    Request request{.work = [&info, callback] { callback(info); },
                    .thrown = {},
                    .terminated = false,
                    .done = false};
    relay(info.GetIsolate(), request);
}

void HostRelay::run(v8::Isolate* isolate, std::function<void()> work) {
    Request request{.work = std::move(work), .thrown = {}, .terminated = false, .done = false};
    relay(isolate, request);
}

void HostRelay::relay(v8::Isolate* isolate, Request& request) {
    RunWatch& watch = *RuntimeContext::of(isolate).watch;
    // A script its limit stopped goes on until V8 next checks, which in a loop of host calls
    // may be many calls later: none of them runs.
    if (watch.stop_pending()) {
        isolate->TerminateExecution();
        return;
    }
    {
        // The owner takes the isolate for the call; this thread's place in its script is kept.
        v8::Unlocker unlocker(isolate);
        std::unique_lock lock(mutex_);
        if (open_) {
            waiting_ = &request;
            changed_.notify_all();
            if (wake_) wake_->wake();
            changed_.wait(lock, [&] { return request.done || !open_; });
            if (waiting_ == &request) waiting_ = nullptr;
        }
    }
    // V8 keeps a pending termination or interrupt with the thread that held the isolate when
    // it was asked for: a stop or time limit that came while the owner served this call, or
    // after, was lost on taking the isolate back, so it is asked for again here.
    ask_again_for_lost_interrupt(isolate, watch);
    if (!request.done || request.terminated || watch.stop_pending() || !admits_this_thread()) {
        isolate->TerminateExecution();
        return;
    }
    if (!request.thrown.IsEmpty()) {
        isolate->ThrowException(request.thrown.Get(isolate));
        request.thrown.Reset();
    }
}

void HostRelay::run_on_owner(v8::Isolate* isolate, Request& request) {
    v8::Locker locker(isolate);
    v8::Isolate::Scope isolate_scope(isolate);
    v8::HandleScope handles(isolate);
    v8::Context::Scope context_scope(RuntimeContext::of(isolate).context.Get(isolate));
    v8::TryCatch try_catch(isolate);
    request.work();
    if (try_catch.HasTerminated()) {
        // The stop belongs to the script on the other thread, which stops on its return.
        request.terminated = true;
        isolate->CancelTerminateExecution();
    } else if (try_catch.HasCaught()) {
        request.thrown.Reset(isolate, try_catch.Exception());
    }
}

bool HostRelay::serve(v8::Isolate* isolate, std::chrono::microseconds slice) {
    const auto until = std::chrono::steady_clock::now() + slice;
    bool served = false;
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!waiting_) {
            if (!served || std::chrono::steady_clock::now() >= until) return served;
            if (!changed_.wait_for(lock, kNextCallWait, [&] { return waiting_ || !open_; }))
                return served;
            if (!waiting_) return served;
        }
        Request& request = *std::exchange(waiting_, nullptr);
        lock.unlock();
        run_on_owner(isolate, request);
        lock.lock();
        request.done = true;
        served = true;
        changed_.notify_all();
    }
}

} // namespace tarvex_jsrt::runtime
