/*
 * Turns bytes in a named character set into UTF-8 and extracts that name from a Content-Type
 * value. Decoding looks for a byte order mark first, then at the given name, and falls back to
 * lossy UTF-8 when ICU cannot use the name. Invalid bytes are replaced rather than reported, so
 * callers get text in every case.
 */
#include "text/charset.hpp"

#include "text/ascii.hpp"
#include "text/byte_order_marks.hpp"
#include "text/utf8.hpp"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <memory>
#include <optional>

namespace tarvex_platform::text {
namespace {

// Lets `unique_ptr` close the ICU converter on every return path.
struct CharsetConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

// Decodes through ICU, whose converters put U+FFFD where bytes do not decode; none when ICU
// knows no such character set.
std::optional<std::string> decode_with(std::string_view bytes, const std::string& name) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, CharsetConverterCloser> converter(
        ucnv_open(name.c_str(), &status));
    if (U_FAILURE(status)) return std::nullopt;
    const icu::UnicodeString decoded(bytes.data(), static_cast<int32_t>(bytes.size()),
                                     converter.get(), status);
    if (U_FAILURE(status)) return std::nullopt;
    std::string text;
    decoded.toUTF8String(text);
    return text;
}

// A missing name counts as UTF-8, so the empty result of `charset_of_content_type` can be passed
// straight on.
bool names_utf8(std::string_view charset) {
    const std::string lower = to_ascii_lowercase(charset);
    return lower.empty() || lower == "utf-8" || lower == "utf8";
}

} // namespace

std::string decode_to_utf8(std::string_view bytes, std::string_view charset) {
    // The marks are tested before `charset` is consulted, so they override it, and are cut off so
    // they do not appear in the text.
    if (bytes.starts_with(kUtf8Mark)) return to_valid_utf8_lossy(bytes.substr(kUtf8Mark.size()));
    if (bytes.starts_with(kUtf16BigEndianMark)) {
        return decode_with(bytes.substr(kUtf16BigEndianMark.size()), "UTF-16BE").value_or("");
    }
    if (bytes.starts_with(kUtf16LittleEndianMark)) {
        return decode_with(bytes.substr(kUtf16LittleEndianMark.size()), "UTF-16LE").value_or("");
    }
    if (names_utf8(charset)) return to_valid_utf8_lossy(bytes);
    if (auto decoded = decode_with(bytes, std::string(charset))) return std::move(*decoded);
    return to_valid_utf8_lossy(bytes);
}

std::string charset_of_content_type(std::string_view content_type) {
    std::string_view rest = content_type;
    while (true) {
        const std::size_t separator = rest.find(';');
        if (separator == std::string_view::npos) return {};
        // The first pass drops the media type, and later passes drop the parameter just examined,
        // so the loop ends when no semicolon is left.
        rest.remove_prefix(separator + 1);
        std::string_view parameter = trim_ascii_white_space(rest.substr(0, rest.find(';')));
        const std::size_t equals = parameter.find('=');
        if (equals == std::string_view::npos) continue;
        if (!equals_ignoring_ascii_case(trim_ascii_white_space(parameter.substr(0, equals)),
                                        "charset")) {
            continue;
        }
        std::string_view value = trim_ascii_white_space(parameter.substr(equals + 1));
        // Quotes are removed only as a pair; the length test keeps a lone quote from counting as
        // both ends. The value keeps its letter case.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        return std::string(value);
    }
}

} // namespace tarvex_platform::text
