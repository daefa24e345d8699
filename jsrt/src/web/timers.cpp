/*
 * Connects the script timer functions to the timer queue in the runtime context. Starting a timer
 * checks the callback, then the limit, then converts the delay, and returns the id that the queue
 * gave it. Clearing turns an id back into a cancel on the same queue.
 */
#include "web/timers.hpp"

#include "ops/errors.hpp"
#include "runtime/runtime_context.hpp"
#include "web/globals.hpp"

#include <fmt/format.h>
#include <v8.h>

#include <cmath>
#include <limits>
#include <vector>

namespace tarvex_jsrt::web {
namespace {

// Fractions are cut off, so 1.9 becomes 1 ms; a missing, negative, NaN or infinite delay becomes
// 0. The conversion can run a script's `valueOf`, which may throw.
std::chrono::milliseconds delay_of(v8::Isolate* isolate, v8::Local<v8::Value> value) {
    if (value->IsUndefined()) return std::chrono::milliseconds(0);
    double number = 0;
    if (!value->NumberValue(isolate->GetCurrentContext()).To(&number)) return {};
    if (!std::isfinite(number) || number < 0) return std::chrono::milliseconds(0);
    // Browsers treat delays beyond a signed 32-bit count of milliseconds as 0, not as forever.
    if (number > std::numeric_limits<std::int32_t>::max()) return std::chrono::milliseconds(0);
    return std::chrono::milliseconds(static_cast<std::int64_t>(number));
}

// `setTimeout` and `setInterval` differ only in the `Repeat` they pass to the queue.
template <event_loop::TimerRepeat Repeat>
void set_timer(const v8::FunctionCallbackInfo<v8::Value>& info) {
    v8::Isolate* isolate = info.GetIsolate();
    if (!info[0]->IsFunction()) {
        ops::throw_type_error(isolate, "the timer callback must be a function");
        return;
    }
    runtime::RuntimeContext& runtime = runtime::RuntimeContext::of(isolate);
    // A flood of timers would hold memory and keep the owner's loop busy for good.
    if (runtime.timer_limit && runtime.timers.size() >= *runtime.timer_limit) {
        ops::throw_error(
            isolate, ops::ErrorClass::RangeError,
            fmt::format("too many timers: at most {} may be live at once", *runtime.timer_limit));
        return;
    }
    // delay_of also returns 0 when the conversion throws, which looks like a real delay. The
    // TryCatch tells the two apart, and rethrowing hands the exception to the script before any
    // timer starts.
    v8::TryCatch rethrow(isolate);
    const std::chrono::milliseconds delay = delay_of(isolate, info[1]);
    if (rethrow.HasCaught()) {
        rethrow.ReThrow();
        return;
    }
    std::vector<v8::Local<v8::Value>> arguments;
    // Skips the callback and the delay: `setTimeout(f, 10, 'a')` passes only 'a'.
    for (int i = 2; i < info.Length(); ++i)
        arguments.push_back(info[i]);
    const std::uint32_t id =
        runtime.timers.start(isolate, info[0].As<v8::Function>(), arguments, delay, Repeat);
    info.GetReturnValue().Set(id);
}

void clear_timer(const v8::FunctionCallbackInfo<v8::Value>& info) {
    v8::Isolate* isolate = info.GetIsolate();
    if (!info[0]->IsNumber()) return;
    const double id = info[0].As<v8::Number>()->Value();
    // Written as a negated range so that NaN is refused too; casting NaN or an out-of-range double
    // to an integer is undefined behaviour. An id of 3.7 cancels timer 3.
    if (!(id >= 1 && id <= std::numeric_limits<std::uint32_t>::max())) return;
    runtime::RuntimeContext::of(isolate).timers.cancel(static_cast<std::uint32_t>(id));
}

} // namespace

void install_timers(v8::Local<v8::Context> context) {
    v8::Local<v8::Object> global = context->Global();
    // The timer queue is locked against the owner's loop, so a busy package's timers cost the
    // owner nothing.
    constexpr NativeThread kHere = NativeThread::Caller;
    define_function(context, global, "setTimeout", set_timer<event_loop::TimerRepeat::Once>, 1,
                    kHere);
    define_function(context, global, "setInterval", set_timer<event_loop::TimerRepeat::Interval>, 1,
                    kHere);
    // Both names share one function and one queue, so either can stop a timeout or an interval.
    define_function(context, global, "clearTimeout", clear_timer, 0, kHere);
    define_function(context, global, "clearInterval", clear_timer, 0, kHere);
}

} // namespace tarvex_jsrt::web
