/*
 * Turns a template body into the commands it runs. The body is cut into pieces first, then each
 * piece is scanned once from left to right, copying literal text and replacing references by
 * looking them up in the captures. Capture text goes straight to the output and is never scanned
 * again, so a `$1` inside a captured text stays as it is.
 */
#include "session/runtime/automation/template_body.hpp"

#include "session/runtime/automation/command_pieces.hpp"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>

namespace tarvex_core::session::runtime::automation {
namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_name_start(char c) { return c == '_' || is_ascii_letter(c); }
bool is_name_char(char c) { return is_name_start(c) || is_ascii_digit(c); }

std::string_view capture_at(std::span<const CallbackArgument> captures, std::uint64_t index) {
    if (index >= captures.size()) return {};
    return captures[index].first;
}

// The first capture with the name wins, and captures without a name are passed over.
std::string_view capture_named(std::span<const CallbackArgument> captures, std::string_view name) {
    for (const CallbackArgument& capture : captures) {
        if (capture.second && *capture.second == name) return capture.first;
    }
    return {};
}

// No value means that the reference is a name, not that it is an error. Leading zeros are
// accepted: `007` is group 7, while `1a` is looked up as a name.
std::optional<std::uint64_t> parse_index(std::string_view reference) {
    if (reference.empty()) return std::nullopt;
    for (char c : reference) {
        if (!is_ascii_digit(c)) return std::nullopt;
    }
    std::uint64_t index = 0;
    const auto [end, error] =
        std::from_chars(reference.data(), reference.data() + reference.size(), index);
    // Too many digits for 64 bits names no group; such a reference writes nothing.
    if (error != std::errc{} || end != reference.data() + reference.size()) {
        // No capture list is this long, so `capture_at` finds the index out of range and gives
        // empty text.
        return std::numeric_limits<std::uint64_t>::max();
    }
    return index;
}

// `${reference}`: all digits is a group number, anything else a group name.
std::string_view braced_capture(std::span<const CallbackArgument> captures,
                                std::string_view reference) {
    if (const std::optional<std::uint64_t> index = parse_index(reference)) {
        return capture_at(captures, *index);
    }
    return capture_named(captures, reference);
}

} // namespace

std::string fill_template(std::string_view body, std::span<const CallbackArgument> captures) {
    std::string out;
    out.reserve(body.size());
    std::size_t at = 0;
    while (at < body.size()) {
        const std::size_t dollar = body.find('$', at);
        // With no `$` left, `dollar` is `npos` and the length is far too large, but `substr` stops
        // at the end, so the whole rest is copied.
        out.append(body.substr(at, dollar - at));
        if (dollar == std::string_view::npos) break;
        at = dollar + 1;
        if (at == body.size()) {
            out.push_back('$');
            break;
        }
        const char next = body[at];
        if (next == '$') {
            out.push_back('$');
            ++at;
        } else if (next == '{') {
            const std::size_t close = body.find('}', at + 1);
            if (close == std::string_view::npos) {
                // `at` stays on the brace, so the next round copies it as plain text and still
                // fills later references: `${a $1` with group 1 `x` becomes `${a x`.
                out.push_back('$');
                continue;
            }
            out.append(braced_capture(captures, body.substr(at + 1, close - at - 1)));
            at = close + 1;
        } else if (is_ascii_digit(next)) {
            // Takes a single digit, so `$12` is group 1 followed by a literal `2`; group 12 needs
            // `${12}`.
            out.append(capture_at(captures, static_cast<std::uint64_t>(next - '0')));
            ++at;
        } else if (is_name_start(next)) {
            std::size_t end = at;
            while (end < body.size() && is_name_char(body[end]))
                ++end;
            out.append(capture_named(captures, body.substr(at, end - at)));
            at = end;
        } else {
            // The character after the `$` is not consumed; the next round copies it with the text
            // that follows.
            out.push_back('$');
        }
    }
    return out;
}

std::vector<std::string> template_commands(std::string_view body,
                                           std::span<const CallbackArgument> captures,
                                           std::string_view separator) {
    std::vector<std::string> commands;
    for (std::string_view piece : split_input_commands(body, separator)) {
        // A piece whose references all come out empty is still added, as an empty command.
        commands.push_back(fill_template(piece, captures));
    }
    return commands;
}

} // namespace tarvex_core::session::runtime::automation
