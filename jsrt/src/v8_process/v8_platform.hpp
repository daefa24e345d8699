#pragma once

#include <v8-isolate.h>

#include <chrono>
#include <functional>
#include <string_view>

namespace v8 {
class Platform;
} // namespace v8

namespace tarvex_jsrt::v8_process {

/// Initialises V8 and its platform for the whole process; later calls do nothing.
/// Safe to call from any thread; must run before the first isolate is created. V8's flags are
/// process-wide and fixed here: import assertions are parsed (JSON modules), nothing else changes.
/// At exit, once every isolate made by `new_isolate` is disposed, V8 is disposed and the
/// platform's worker threads are joined; while one is still live, V8 is left running instead.
/// The worker threads start with the first background task V8 posts, not here.
void initialize_v8_platform();

/// The flags `initialize_v8_platform` starts V8 with.
[[nodiscard]] std::string_view v8_flags();

/// The platform's task queues, which `v8::platform::PumpMessageLoop` takes.
[[nodiscard]] v8::Platform& v8_platform();

/// A new isolate on the process's platform (started if need be), counted as live until
/// `dispose_isolate`, so that the process's end knows whether V8 may be taken down.
[[nodiscard]] v8::Isolate* new_isolate(const v8::Isolate::CreateParams& params);

/// Drops the platform's queues for `isolate`, then disposes it.
void dispose_isolate(v8::Isolate* isolate);

/// Isolates made by `new_isolate` and not yet disposed.
[[nodiscard]] int live_isolates();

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

} // namespace tarvex_jsrt::v8_process
