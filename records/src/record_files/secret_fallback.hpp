#pragma once

#include "error/error.hpp"
#include "json/codec.hpp"
#include "text/utf8.hpp"

#include <cstddef>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex_records::record_files {

/// Length of the key that scrambles the secret fallback files.
inline constexpr std::size_t kFallbackKeyLength = 32;

/// The key the program ships with. Scrambling only keeps a secret from being read at a
/// glance; the key is a setting (`secret_fallback_key`) so that a user can make their files
/// differ from every other installation's.
inline constexpr std::string_view kBuiltInFallbackKey = "tarvex/secret-fallback/scramble!";
static_assert(kBuiltInFallbackKey.size() == kFallbackKeyLength);

/// The key of the scrambled fallback files: exactly 32 printable ASCII characters.
class FallbackKey {
public:
    /// The built-in key.
    FallbackKey() : text_(kBuiltInFallbackKey) {}

    /// `text` as a key; fails with "invalid secret fallback key: ..." unless it is 32 printable
    /// ASCII characters.
    [[nodiscard]] static tarvex_platform::Result<FallbackKey> from_text(std::string_view text);

    const std::string& text() const { return text_; }
    bool is_built_in() const { return text_ == kBuiltInFallbackKey; }

    bool operator==(const FallbackKey&) const = default;

private:
    explicit FallbackKey(std::string text) : text_(std::move(text)) {}

    std::string text_;
};

/// The lower-case hexadecimal text of `bytes`, two digits per byte, high half first.
[[nodiscard]] std::string hex_encode_lower(std::string_view bytes);

/// The bytes of a hexadecimal text (digits in either case), or none for an odd length or any
/// other character. An empty text gives no bytes.
[[nodiscard]] std::optional<std::string> hex_decode(std::string_view text);

/// Why a scrambled text gave no secret.
enum class UnscrambleFailure {
    NotHex,  ///< not a hexadecimal text of even length
    NotUtf8, ///< the unscrambled bytes are not UTF-8
};

/// The scrambled text of `secret`: each byte XOR the key byte at its position modulo 32, as
/// lower-case hexadecimal. An empty secret gives an empty text.
[[nodiscard]] std::string fallback_text_encode(std::string_view secret, const FallbackKey& key);

/// The secret of a scrambled text, or why there is none.
[[nodiscard]] std::expected<std::string, UnscrambleFailure>
fallback_text_unscramble(std::string_view text, const FallbackKey& key);

/// The secret of a scrambled text, or none.
[[nodiscard]] std::optional<std::string> fallback_text_decode(std::string_view text,
                                                              const FallbackKey& key);

/// One compact JSON object of string members, "{}" when empty, with no line break at the end.
/// Members come in the map's order, which readers must not rely on.
[[nodiscard]] std::string string_map_to_json(const std::map<std::string, std::string>& map);

using tarvex_platform::text::trim_white_space;

/// Replaces `file` with the scrambled text of `secret`, readable by the owner only (0600),
/// without a line break. Fails with "write <file>" and the cause.
[[nodiscard]] tarvex_platform::Result<void> write_fallback_file(const std::filesystem::path& file,
                                                                std::string_view secret,
                                                                const FallbackKey& key);

} // namespace tarvex_records::record_files

namespace tarvex_platform::json {

/// A fallback key is written as its text and read from a text that `FallbackKey::from_text`
/// accepts.
template <> struct Codec<tarvex_records::record_files::FallbackKey> {
    static Result<void> read(Reader& reader, tarvex_records::record_files::FallbackKey& out);
    static Result<void> read(const Value& value, tarvex_records::record_files::FallbackKey& out);
    static void write(Writer& writer, const tarvex_records::record_files::FallbackKey& value) {
        writer.write_string(value.text());
    }
};

} // namespace tarvex_platform::json
