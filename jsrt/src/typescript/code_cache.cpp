/*
 * Frames a V8 code cache for storage and checks it on the way back. Encoding writes a magic line,
 * an identity line, a line with the payload's size and CRC-32, then the payload; decoding strips
 * these in the same order and gives nothing at the first mismatch. Both sides build the size line
 * with one function, so they cannot drift apart.
 */
#include "typescript/code_cache.hpp"

#include <fmt/format.h>
#include <zlib.h>

#include <charconv>
#include <cstdint>

namespace tarvex_jsrt::typescript {
namespace {

constexpr std::string_view kMagic = "tarvex v8 code cache 1\n";

std::uint32_t crc_of(std::string_view bytes) {
    // zlib takes the length as uInt: feed the payload in pieces it can count.
    constexpr std::size_t kChunk = 1u << 30;
    // A null buffer asks zlib for the CRC's starting value.
    uLong crc = crc32(0, nullptr, 0);
    for (std::size_t offset = 0; offset < bytes.size(); offset += kChunk) {
        const std::string_view piece = bytes.substr(offset, kChunk);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(piece.data()),
                    static_cast<uInt>(piece.size()));
    }
    return static_cast<std::uint32_t>(crc);
}

// "<size> <crc>\n" as the header's last line.
std::string payload_line(std::string_view payload) {
    return fmt::format("{} {}\n", payload.size(), crc_of(payload));
}

} // namespace

std::string code_cache_identity(std::string_view engine_version, std::string_view snapshot,
                                std::string_view compiler_version, std::size_t script_size) {
    return fmt::format("v8 {} snapshot {} typescript {} script {} bytes", engine_version, snapshot,
                       compiler_version, script_size);
}

std::string encode_code_cache(std::string_view identity, std::string_view payload) {
    std::string file;
    file += kMagic;
    file += identity;
    file += '\n';
    file += payload_line(payload);
    file += payload;
    return file;
}

std::optional<std::string_view> decode_code_cache(std::string_view file,
                                                  std::string_view identity) {
    if (!file.starts_with(kMagic)) return std::nullopt;
    file.remove_prefix(kMagic.size());
    // The newline check refuses a file whose identity merely begins with the wanted one.
    if (!file.starts_with(identity) || file.substr(identity.size(), 1) != "\n") {
        return std::nullopt;
    }
    file.remove_prefix(identity.size() + 1);
    const std::size_t line_end = file.find('\n');
    if (line_end == std::string_view::npos) return std::nullopt;
    std::size_t size = 0;
    const auto parsed = std::from_chars(file.data(), file.data() + line_end, size);
    // A wrong size is refused before the payload is hashed.
    if (parsed.ec != std::errc() || size != file.size() - line_end - 1) return std::nullopt;
    const std::string_view payload = file.substr(line_end + 1);
    // Comparing the rebuilt line checks the CRC and the exact spelling together: the payload
    // "hello" needs "5 907060870" and a newline.
    if (file.substr(0, line_end + 1) != payload_line(payload)) return std::nullopt;
    return payload;
}

} // namespace tarvex_jsrt::typescript
