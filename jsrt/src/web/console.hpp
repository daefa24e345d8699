#pragma once

#include <v8-local-handle.h>

#include <functional>
#include <string_view>

namespace v8 {
class Context;
} // namespace v8

namespace tarvex_jsrt::web {

enum class ConsoleLevel { Debug, Log, Info, Warn, Error };

/// Where a runtime's console output goes; supplied by the runtime's owner. Called on the
/// runtime's thread with one formatted message (arguments joined by spaces).
using ConsoleSink = std::function<void(ConsoleLevel level, std::string_view text)>;

/// Installs `console` (log, info, debug, trace, warn, error, assert) writing to the runtime's sink.
void install_console(v8::Local<v8::Context> context);

} // namespace tarvex_jsrt::web
