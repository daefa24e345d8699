#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex_platform::text {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

/// Whether a decoder accepts the three-byte encodings of U+D800..U+DFFF. Strict UTF-8 never
/// does; the generalised form used to carry unpaired UTF-16 surrogates (WTF-8) does.
enum class Surrogates { Refused, Accepted };

/// One step of decoding. An invalid step covers the maximal subpart of an ill-formed sequence
/// (at least one byte), so each bad run becomes one U+FFFD as the Unicode standard recommends.
struct DecodedCodePoint {
    char32_t code_point; // kReplacementCharacter when not valid
    std::size_t length;  // bytes consumed, 1 to 4
    bool valid;
};

/// Decodes the sequence that starts at `offset`, which must be less than `text.size()`.
[[nodiscard]] DecodedCodePoint decode_utf8(std::string_view text, std::size_t offset,
                                           Surrogates surrogates = Surrogates::Refused);

/// Appends the UTF-8 form of `code_point`. Surrogate code points get their generalised
/// three-byte form; values above U+10FFFF become U+FFFD.
void append_utf8(std::string& out, char32_t code_point);

/// Byte offset of the first byte that does not start a well-formed sequence, or nothing when
/// all of `text` is valid UTF-8.
[[nodiscard]] std::optional<std::size_t> first_invalid_utf8(std::string_view text);

[[nodiscard]] bool is_valid_utf8(std::string_view text);

/// `text` with each maximal ill-formed subpart replaced by U+FFFD; valid text comes back as is.
[[nodiscard]] std::string to_valid_utf8_lossy(std::string_view text);

/// Number of code points; each ill-formed subpart counts as one (it would become one U+FFFD).
[[nodiscard]] std::size_t count_code_points(std::string_view text);

/// The longest prefix of at most `max_bytes` bytes that does not cut a sequence in two.
/// The result views `text`.
[[nodiscard]] std::string_view truncate_utf8_bytes(std::string_view text, std::size_t max_bytes);

/// The prefix holding the first `max_code_points` code points (ill-formed subparts count as one).
/// The result views `text`.
[[nodiscard]] std::string_view truncate_code_points(std::string_view text,
                                                    std::size_t max_code_points);

/// Whether `code_point` has the White_Space property of the Unicode character database.
[[nodiscard]] bool is_white_space(char32_t code_point);

/// `text` without leading and trailing Unicode white space; trimming stops at an ill-formed
/// sequence, which is never white space. The result views `text`.
[[nodiscard]] std::string_view trim_white_space(std::string_view text);

} // namespace tarvex_platform::text
