#pragma once

#include <chrono>
#include <functional>

namespace v8 {
class Isolate;
class Platform;
} // namespace v8

namespace tarvex_jsrt::process {

/// Initialises V8 and its platform for the whole process; later calls do nothing.
/// Safe to call from any thread; must run before the first isolate is created. V8's flags are
/// process-wide and fixed here: import assertions are parsed (JSON modules), nothing else changes.
void initialize_v8_platform();

/// The platform's task queues, which `v8::platform::PumpMessageLoop` and
/// `NotifyIsolateShutdown` take; `initialize_v8_platform` must have run.
[[nodiscard]] v8::Platform& v8_platform();

/// Told that V8 posted a foreground task for an isolate (finalization cleanup, GC steps,
/// `Atomics.waitAsync`...), on the posting thread, which may be any. `delay` is zero for a task
/// that may run now.
using ForegroundTaskListener = std::function<void(std::chrono::duration<double> delay)>;

/// Routes `isolate`'s foreground task posts to `listener`, which its owner uses to wake the
/// thread that pumps them. Clear it before the isolate is disposed.
void set_foreground_task_listener(v8::Isolate* isolate, ForegroundTaskListener listener);
void clear_foreground_task_listener(v8::Isolate* isolate);

/// Installs the fatal-error and out-of-memory hooks on `isolate`: they log the thread, the
/// location and the message, flush the log, then abort the process (V8 cannot continue).
void install_fatal_error_hooks(v8::Isolate* isolate);

} // namespace tarvex_jsrt::process
