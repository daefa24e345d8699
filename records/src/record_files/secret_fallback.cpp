#include "record_files/secret_fallback.hpp"

#include "files/write_file_atomic.hpp"
#include "json/writer.hpp"
#include "text/utf8.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace tarvex_records::record_files {
namespace {

using tarvex_platform::Error;
using tarvex_platform::Result;

constexpr std::string_view kHexDigits = "0123456789abcdef";

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// XOR is its own inverse, so one function scrambles and unscrambles.
std::string xor_with_key(std::string_view bytes, const FallbackKey& key) {
    std::string out(bytes);
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<char>(static_cast<unsigned char>(out[i]) ^
                                   static_cast<unsigned char>(key.text()[i % kFallbackKeyLength]));
    }
    return out;
}

} // namespace

Result<FallbackKey> FallbackKey::from_text(std::string_view text) {
    if (text.size() != kFallbackKeyLength) {
        return std::unexpected(
            Error(fmt::format("invalid secret fallback key: expected {} characters, found {} bytes",
                              kFallbackKeyLength, text.size())));
    }
    const bool printable =
        std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
    if (!printable) {
        return std::unexpected(
            Error("invalid secret fallback key: only printable ASCII characters are allowed"));
    }
    return FallbackKey(std::string(text));
}

std::string hex_encode_lower(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text += kHexDigits[byte >> 4];
        text += kHexDigits[byte & 0x0F];
    }
    return text;
}

std::optional<std::string> hex_decode(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = hex_value(text[i]);
        const int low = hex_value(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes += static_cast<char>(high << 4 | low);
    }
    return bytes;
}

std::string fallback_text_encode(std::string_view secret, const FallbackKey& key) {
    return hex_encode_lower(xor_with_key(secret, key));
}

std::expected<std::string, UnscrambleFailure> fallback_text_unscramble(std::string_view text,
                                                                       const FallbackKey& key) {
    const std::optional<std::string> bytes = hex_decode(text);
    if (!bytes) return std::unexpected(UnscrambleFailure::NotHex);
    std::string secret = xor_with_key(*bytes, key);
    if (!tarvex_platform::text::is_valid_utf8(secret)) {
        return std::unexpected(UnscrambleFailure::NotUtf8);
    }
    return secret;
}

std::optional<std::string> fallback_text_decode(std::string_view text, const FallbackKey& key) {
    auto secret = fallback_text_unscramble(text, key);
    if (!secret) return std::nullopt;
    return std::move(*secret);
}

std::string string_map_to_json(const std::map<std::string, std::string>& map) {
    tarvex_platform::json::Writer writer({.layout = tarvex_platform::json::Layout::Compact});
    writer.begin_object();
    for (const auto& [name, value] : map) {
        writer.write_key(name);
        writer.write_string(value);
    }
    writer.end_object();
    // Only a non-finite float can fail a writer, and there are none here.
    return std::move(writer).finish().value();
}

Result<void> write_fallback_file(const std::filesystem::path& file, std::string_view secret,
                                 const FallbackKey& key) {
    return tarvex_platform::files::write_file_atomic(
        file, fallback_text_encode(secret, key), {.mode = tarvex_platform::files::kOwnerOnlyMode});
}

} // namespace tarvex_records::record_files

namespace tarvex_platform::json {

using tarvex_records::record_files::FallbackKey;

Result<void> Codec<FallbackKey>::read(Reader& reader, FallbackKey& out) {
    auto text = reader.read_string();
    if (!text) return std::unexpected(std::move(text.error()));
    auto key = FallbackKey::from_text(*text);
    if (!key) return std::unexpected(reader.error(key.error().message()));
    out = std::move(*key);
    return {};
}

Result<void> Codec<FallbackKey>::read(const Value& value, FallbackKey& out) {
    const std::string* text = value.as_string();
    if (text == nullptr) {
        return std::unexpected(Error(invalid_type_message(found_in(value), "a string")));
    }
    auto key = FallbackKey::from_text(*text);
    if (!key) return std::unexpected(std::move(key.error()));
    out = std::move(*key);
    return {};
}

} // namespace tarvex_platform::json
