#pragma once

#include "event_loop/script_error.hpp"

#include <string>

namespace tarvex_engine {

/// Where a frame is, as error texts show it: the file's last path segment (a package module's
/// within the package), then ":line" and ":column" when known.
[[nodiscard]] std::string frame_location(const tarvex_jsrt::event_loop::StackFrame& frame);

/// The text the session shows for an uncaught script error: a header naming where it came from
/// (the package and version, the module's file name, or "A script"), the message, and up to
/// eight "at" lines of the user's own frames. A host error shows its own text.
[[nodiscard]] std::string format_js_exception(const tarvex_jsrt::event_loop::ScriptError& error);

} // namespace tarvex_engine
