#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarvex_jsrt::event_loop {

/// One frame of a script stack trace, innermost first in a trace.
struct StackFrame {
    std::string function_name; ///< empty for anonymous code
    std::optional<std::string> file;
    std::optional<int> line;   ///< 1-based
    std::optional<int> column; ///< 1-based
};

/// A value thrown by script that nobody caught.
struct ScriptException {
    std::optional<std::string> name;    ///< the error's `name`, when the value has a string one
    std::optional<std::string> message; ///< the error's `message`, likewise
    /// V8's one-line text with the "Uncaught " (or "Uncaught (in promise) ") prefix.
    std::string exception_message;
    std::vector<StackFrame> frames;
};

/// A failure of the host itself (a stalled evaluation, a heap limit), with its display text.
struct HostError {
    std::string text;
};

/// What a poll, a load or an evaluation reports when it fails.
using ScriptError = std::variant<ScriptException, HostError>;

/// The text shown to people: the exception message and one "    at ..." line per frame, or the
/// host error's text.
[[nodiscard]] std::string display_text(const ScriptError& error);
[[nodiscard]] std::string display_text(const ScriptException& exception);

} // namespace tarvex_jsrt::event_loop
