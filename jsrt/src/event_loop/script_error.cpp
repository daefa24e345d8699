/*
 * Renders script and host errors as display text. The variant overload passes exceptions on to the
 * ScriptException overload, which appends one line per frame to the message.
 */
#include "event_loop/script_error.hpp"

#include <fmt/format.h>

namespace tarvex_jsrt::event_loop {
namespace {

std::string frame_location(const StackFrame& frame) {
    std::string location = frame.file.value_or("<anonymous>");
    if (frame.line) location += fmt::format(":{}", *frame.line);
    if (frame.line && frame.column) location += fmt::format(":{}", *frame.column);
    return location;
}

} // namespace

std::string display_text(const ScriptException& exception) {
    std::string text = exception.exception_message;
    for (const StackFrame& frame : exception.frames) {
        if (frame.function_name.empty()) {
            text += fmt::format("\n    at {}", frame_location(frame));
        } else {
            text += fmt::format("\n    at {} ({})", frame.function_name, frame_location(frame));
        }
    }
    return text;
}

std::string display_text(const ScriptError& error) {
    if (const auto* exception = std::get_if<ScriptException>(&error)) {
        return display_text(*exception);
    }
    // HostError is the only other alternative of the variant, so this get matches.
    return std::get<HostError>(error).text;
}

} // namespace tarvex_jsrt::event_loop
