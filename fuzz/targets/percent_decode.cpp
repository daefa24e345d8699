// Percent decoding: every "%" and two hex digits becomes its byte, everything else stays, and
// what the path-segment encoder writes decodes back to the bytes it was given.
#include "text/percent_decode.hpp"

#include "support/check.hpp"
#include "url/encode.hpp"

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

namespace {

using tarvex_fuzz::fail;
using tarvex_fuzz::require;

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes left to right: a "%" takes the two characters after it when both are hex digits.
std::string decoded_by_hand(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
            hex_value(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
            continue;
        }
        out += text[i];
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string decoded = tarvex_platform::text::percent_decode(text);
    const std::string expected = decoded_by_hand(text);
    if (decoded != expected) {
        fail(std::source_location::current(), "{} decodes to {} bytes, not {}", text,
             decoded.size(), expected.size());
    }
    const std::string encoded = tarvex_platform::url::encode_path_segment(text);
    require(encoded != "." && encoded != "..", "an encoded segment is never a dot segment");
    require(encoded.find('/') == std::string::npos && encoded.find('?') == std::string::npos &&
                encoded.find('#') == std::string::npos,
            "an encoded segment holds no path or query delimiter");
    require(tarvex_platform::text::percent_decode(encoded) == text,
            "an encoded segment decodes back to its bytes");
    return 0;
}
