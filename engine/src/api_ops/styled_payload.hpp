#pragma once

#include "api_ops/op_frame.hpp"
#include "session/styled_line.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace v8 {
class Array;
class Value;
} // namespace v8

// The packed styled text that the entry module writes for styled echoes: one string, one table
// of 32-bit words and one array of callbacks, read here without building a script object per
// run. Lengths count UTF-16 code units, as the script sees them.

namespace tarvex_engine::api_ops {

using tarvex_core::session::SharedLine;
using tarvex_core::session::runtime::IsolateId;
using tarvex_core::session::runtime::SessionId;
using tarvex_core::session::runtime::SharedLines;
using tarvex_records::terminal_text::SharedText;

/// The records table read in place; the words need not be aligned.
class PackedWords {
public:
    PackedWords() = default;
    explicit PackedWords(std::span<const std::byte> bytes) : bytes_(bytes) {}
    explicit PackedWords(std::span<const std::uint32_t> words) : bytes_(std::as_bytes(words)) {}

    [[nodiscard]] std::size_t size() const { return bytes_.size() / sizeof(std::uint32_t); }
    [[nodiscard]] std::uint32_t operator[](std::size_t index) const;

private:
    std::span<const std::byte> bytes_;
};

/// The payload's send-link count, or 0 when the records are too short to hold one.
[[nodiscard]] std::uint32_t packed_send_count(PackedWords records);

/// Nothing when the payload keeps to its layout; otherwise the reason, without "tarvex: ".
[[nodiscard]] std::expected<void, std::string>
packed_echo_validate(std::string_view text, PackedWords records, std::size_t callback_count);

/// The callbacks of one echo, kept in the isolate's link registry.
struct LinkBinding {
    std::vector<std::uint64_t> link_ids;
    SessionId session = 0;
    SharedText token;
    /// The calling isolate, which its send links name.
    IsolateId isolate{};
};

/// Keeps each function in the calling isolate's link registry, oldest dropped past its
/// capacity. Any element that is not a function refuses the whole list before one is kept.
[[nodiscard]] std::expected<LinkBinding, std::string>
link_callbacks_bind(OpCall& call, std::span<const v8::Local<v8::Value>> callbacks);

/// One line per payload line, with send links as command links and function links bound
/// through `binding`. The payload must have passed `packed_echo_validate`.
[[nodiscard]] std::expected<std::vector<SharedLine>, std::string>
packed_echo_decode(std::string_view text, PackedWords records, const LinkBinding& binding);

/// The elements of `callbacks`, read before anything is checked or kept, since a getter may
/// run script; none when one threw, leaving its exception for the script.
[[nodiscard]] std::optional<std::vector<v8::Local<v8::Value>>>
read_link_callbacks(OpCall& call, v8::Local<v8::Array> callbacks);

/// The lines of a styled echo: the payload validated, send links only for a caller that may
/// send, the callbacks kept, the lines built. Nothing is kept when it fails.
[[nodiscard]] std::expected<SharedLines, StyledEchoError>
styled_echo_lines(OpCall& call, std::string_view text, PackedWords records,
                  std::span<const v8::Local<v8::Value>> callbacks);

} // namespace tarvex_engine::api_ops
