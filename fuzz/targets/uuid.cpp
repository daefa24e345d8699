// The UUID reader: it accepts exactly the forms it names (checked here by a reader of its
// own), and what it accepts formats as lower-case hyphenated text that reads back equal.
#include "uuid/uuid.hpp"

#include "json/codec.hpp"
#include "support/check.hpp"
#include "text/ascii.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

namespace {

namespace uuid = tarvex_platform::uuid;
using tarvex_fuzz::fail;
using tarvex_fuzz::require;

constexpr std::size_t kHexDigits = 32;
constexpr std::size_t kHyphenatedLength = 36;
// Zero-based places in the 36-character form, which leave digit groups of 8, 4, 4, 4 and 12.
constexpr std::size_t kHyphenPositions[] = {8, 13, 18, 23};
constexpr std::string_view kUrnPrefix = "urn:uuid:";

// The cast matters for bytes from 0x80 up: as a negative char they would be outside what
// std::isxdigit accepts.
bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Length alone picks the form: 32 characters must all be hex digits, 36 must be those digits plus
// the four hyphens. Either letter case passes.
bool is_plain_form(std::string_view text) {
    if (text.size() == kHexDigits) return std::ranges::all_of(text, is_hex);
    if (text.size() != kHyphenatedLength) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool hyphen_place =
            std::ranges::find(kHyphenPositions, i) != std::end(kHyphenPositions);
        // A hyphen anywhere else fails as a non-digit, and a digit in a hyphen's place fails too.
        if (hyphen_place ? text[i] != '-' : !is_hex(text[i])) return false;
    }
    return true;
}

// At most one wrapper is taken off, since what is inside goes straight to is_plain_form: a URN
// within braces is refused.
bool is_accepted_form(std::string_view text) {
    // The length test comes first because front() and back() need a non-empty text and size() - 2
    // must not wrap round.
    if (text.size() >= 2 && text.front() == '{' && text.back() == '}') {
        return is_plain_form(text.substr(1, text.size() - 2));
    }
    // A URN's scheme and namespace are case-insensitive.
    if (tarvex_platform::text::equals_ignoring_ascii_case(text.substr(0, kUrnPrefix.size()),
                                                          kUrnPrefix)) {
        return is_plain_form(text.substr(kUrnPrefix.size()));
    }
    return is_plain_form(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = uuid::parse_uuid(text);
    // Both directions count: accepting a form outside the reference and refusing one within it
    // each fail.
    if (parsed.has_value() != is_accepted_form(text)) {
        fail(std::source_location::current(), "{} {} though it is {}an accepted form", text,
             parsed ? "reads" : "is refused", is_accepted_form(text) ? "" : "not ");
    }
    if (!parsed) return 0;
    const std::string formatted = uuid::format_uuid(*parsed);
    // is_plain_form runs first and also allows 32 digits and upper case, hence the two further
    // tests. It leaves only hex digits and hyphens, so std::isupper gets no negative char.
    require(is_plain_form(formatted) && formatted.size() == kHyphenatedLength &&
                std::ranges::none_of(formatted, [](char c) { return std::isupper(c) != 0; }),
            "a UUID formats as lower-case hyphenated text");
    auto again = uuid::parse_uuid(formatted);
    require(again && *again == *parsed, "formatted text reads back as the same UUID");
    return 0;
}
