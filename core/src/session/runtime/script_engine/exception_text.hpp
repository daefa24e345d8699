#pragma once

#include "event_loop/script_error.hpp"

#include <string>

namespace tarvex_core::session::runtime::script_engine {

/// The text the session shows for an uncaught script error: a header naming where it came from
/// (the package and version, the module's file name, or "A script"), the message, and up to
/// eight "at" lines of the user's own frames. A host error shows its own text.
[[nodiscard]] std::string format_js_exception(const tarvex_jsrt::event_loop::ScriptError& error);

} // namespace tarvex_core::session::runtime::script_engine
