#pragma once

namespace v8 {
class Isolate;
class Platform;
} // namespace v8

namespace tarvex_jsrt::process {

/// Initialises V8 and its platform for the whole process; later calls do nothing.
/// Safe to call from any thread; must run before the first isolate is created. V8's flags are
/// process-wide and fixed here: import assertions are parsed (JSON modules), nothing else changes.
void initialize_v8_platform();

/// The process's platform; `initialize_v8_platform` must have run.
[[nodiscard]] v8::Platform& v8_platform();

/// Installs the fatal-error and out-of-memory hooks on `isolate`: they log the thread, the
/// location and the message, flush the log, then abort the process (V8 cannot continue).
void install_fatal_error_hooks(v8::Isolate* isolate);

} // namespace tarvex_jsrt::process
