#include "exception_text.hpp"

#include "module_loader/package_specifier.hpp"

#include <fmt/format.h>

#include <array>
#include <string_view>
#include <vector>

namespace tarvex_engine {

namespace {

using tarvex_jsrt::event_loop::ScriptException;
using tarvex_jsrt::event_loop::StackFrame;

constexpr std::size_t kMaxAtLines = 8;
constexpr std::array<std::string_view, 4> kBuiltInPrefixes = {"ext:", "node:", "core:", "checkin:"};

bool is_user_frame(const StackFrame& frame) {
    if (!frame.file || frame.file->empty()) return false;
    for (const std::string_view prefix : kBuiltInPrefixes)
        if (frame.file->starts_with(prefix)) return false;
    return true;
}

std::string_view last_part(std::string_view path) {
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string_view strip_repeated(std::string_view text, std::string_view prefix) {
    while (text.starts_with(prefix))
        text.remove_prefix(prefix.size());
    return text;
}

std::string message_of(const ScriptException& exception, std::string_view name) {
    if (exception.message && !exception.message->empty()) return *exception.message;
    std::string_view text = strip_repeated(exception.exception_message, "Uncaught ");
    text = strip_repeated(text, "(in promise) ");
    const std::string named = fmt::format("{}: ", name);
    if (text.starts_with(named)) text.remove_prefix(named.size());
    return std::string(text);
}

std::string source_label(const std::vector<const StackFrame*>& user_frames) {
    if (user_frames.empty()) return "A script";
    const std::string& file = *user_frames.front()->file;
    if (auto package = tarvex_script::module_loader::parse_canonical_package_url(file))
        return fmt::format("{}@{}", package->name, package->version);
    return std::string(last_part(file));
}

std::string format_exception(const ScriptException& exception) {
    const std::string name =
        exception.name && !exception.name->empty() ? *exception.name : std::string("Error");
    const std::string message = message_of(exception, name);
    const bool uncaught = exception.exception_message.find("Uncaught") != std::string::npos;
    std::vector<const StackFrame*> user_frames;
    for (const StackFrame& frame : exception.frames)
        if (is_user_frame(frame)) user_frames.push_back(&frame);

    const std::string label = source_label(user_frames);
    std::string text = uncaught ? fmt::format("{} \u2014 uncaught {}:", label, name)
                                : fmt::format("{} \u2014 {}:", label, name);
    text += fmt::format("\n  {}", message);
    for (std::size_t i = 0; i < user_frames.size() && i < kMaxAtLines; ++i)
        text += fmt::format("\n  at {}", frame_location(*user_frames[i]));
    if (user_frames.empty() && !exception.frames.empty()) {
        const StackFrame& first = exception.frames.front();
        if (first.file && !first.file->empty())
            text += fmt::format("\n  at {}:{}", *first.file, first.line.value_or(0));
    }
    return text;
}

} // namespace

std::string frame_location(const StackFrame& frame) {
    const std::string& file = *frame.file;
    auto package = tarvex_script::module_loader::parse_canonical_package_url(file);
    std::string location(package ? last_part(package->subpath) : last_part(file));
    if (!frame.line || *frame.line <= 0) return location;
    location += fmt::format(":{}", *frame.line);
    if (frame.column && *frame.column > 0) location += fmt::format(":{}", *frame.column);
    return location;
}

std::string format_js_exception(const tarvex_jsrt::event_loop::ScriptError& error) {
    if (const auto* exception = std::get_if<ScriptException>(&error))
        return format_exception(*exception);
    return std::get<tarvex_jsrt::event_loop::HostError>(error).text;
}

} // namespace tarvex_engine
