/*
 * Splits a complete HTTP answer into its status line and body, checking as it goes: encoding
 * first, then the end of the head, then the status.
 */
#include "discovery/discovery_answer.hpp"

#include "text/utf8.hpp"

#include <fmt/format.h>

namespace tarvex_inspector::discovery {
namespace {

using tarvex_platform::Error;

constexpr std::string_view kHeadEnd = "\r\n\r\n";
constexpr std::string_view kStatusOk = "200";

// With no line feed, find gives npos and substr keeps the whole head, as when the head is a status
// line alone.
std::string_view status_line_of(std::string_view head) {
    std::string_view line = head.substr(0, head.find('\n'));
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
}

} // namespace

tarvex_platform::Result<std::string> discovery_answer_body(std::string_view received) {
    // Checked before anything is cut out, so the status line quoted in an error and the returned
    // body are both valid UTF-8.
    if (auto bad = tarvex_platform::text::first_invalid_utf8(received)) {
        return std::unexpected(
            Error(fmt::format("inspector answer is not valid UTF-8 (byte {})", *bad)));
    }
    const std::size_t head_end = received.find(kHeadEnd);
    if (head_end == std::string_view::npos) {
        return std::unexpected(Error("malformed HTTP response from inspector"));
    }
    const std::string_view status = status_line_of(received.substr(0, head_end));
    // The digits may stand anywhere in the line: "HTTP/1.1 200 OK" passes, "HTTP/1.1 404 Not
    // Found" does not.
    if (status.find(kStatusOk) == std::string_view::npos) {
        return std::unexpected(Error(fmt::format("inspector returned non-200: {}", status)));
    }
    return std::string(received.substr(head_end + kHeadEnd.size()));
}

} // namespace tarvex_inspector::discovery
