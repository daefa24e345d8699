/*
 * Turns the host text of a URL into one serialised form, or an error that says why it is refused.
 * Bracketed text goes through the IPv6 parser and serialiser, an opaque host is checked and
 * escaped, and anything else is percent-decoded, made ASCII and then tested for an IPv4 ending.
 * That test comes last because decoding and the UTS #46 mapping can both produce digits that the
 * input did not show. The one piece of shared state is the ICU converter, built on first use.
 */
#include "url/host.hpp"

#include "text/ascii.hpp"
#include "text/percent_decode.hpp"
#include "text/utf8.hpp"
#include "url/encode.hpp"

#include <fmt/format.h>
#include <unicode/uidna.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tarvex_platform::url {
namespace {

// Gives each refusal the same outer message and carries the specific reason as the inner error.
Error host_error(std::string_view why) {
    return Error("not a valid host name", Error(std::string(why)));
}

bool is_forbidden_host_byte(char c) {
    // The explicit length is needed because the text begins with a NUL; built from the bare
    // literal, the view would be empty.
    constexpr std::string_view kForbidden = std::string_view("\0\t\n\r #/:<>?@[\\]^|", 17);
    return kForbidden.find(c) != std::string_view::npos;
}

bool is_forbidden_domain_byte(char c) {
    // Plain char may be signed, and a byte such as 0xE9 would then be negative and count as below
    // 0x20.
    const auto byte = static_cast<unsigned char>(c);
    // A '%' that is left after the single decoding in parse_host is refused: "a%2541" becomes
    // "a%41", which is not decoded again to "aA".
    return is_forbidden_host_byte(c) || byte < 0x20 || c == '%' || byte == 0x7F;
}

// WHATWG's "domain to ASCII" leaves hyphen placement and DNS lengths unchecked.
constexpr std::uint32_t kIgnoredIdnaErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

struct IdnaDeleter {
    void operator()(UIDNA* idna) const { uidna_close(idna); }
};

/// The shared UTS #46 converter; ICU's converter is immutable, so threads may share it.
const UIDNA* idna_converter() {
    // Initialised once, even when threads race to the first call. If ICU cannot open the
    // converter, the pointer stays null and each later name that needs it is refused.
    static const std::unique_ptr<UIDNA, IdnaDeleter> converter = [] {
        UErrorCode status = U_ZERO_ERROR;
        constexpr std::uint32_t kOptions =
            UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII;
        return std::unique_ptr<UIDNA, IdnaDeleter>(uidna_openUTS46(kOptions, &status));
    }();
    return converter.get();
}

bool needs_idna(std::string_view domain) {
    if (!std::ranges::all_of(domain, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return true;
    }
    // An ASCII name needs UTS #46 only to check its punycode labels.
    std::size_t start = 0;
    // The bound is <= so that a trailing dot still yields its empty last label; start then becomes
    // size + 1 and the loop ends. In "a.XN--b" the second label starts at 2 and its first four
    // bytes match in either case.
    while (start <= domain.size()) {
        const std::size_t end = std::min(domain.find('.', start), domain.size());
        if (text::equals_ignoring_ascii_case(
                domain.substr(start, std::min<std::size_t>(4, end - start)), "xn--")) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// An empty name passes through here as an empty string; parse_host refuses it afterwards.
Result<std::string> domain_to_ascii(const std::string& domain) {
    if (!needs_idna(domain)) return text::to_ascii_lowercase(domain);
    const UIDNA* converter = idna_converter();
    if (!converter) return std::unexpected(Error("international domain names are unavailable"));
    std::string ascii(domain.size() * 2 + 16, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        const std::int32_t length = uidna_nameToASCII_UTF8(
            converter, domain.data(), static_cast<std::int32_t>(domain.size()), ascii.data(),
            static_cast<std::int32_t>(ascii.size()), &info, &status);
        // ICU reports the length it needs when the first guess is too small, so the second attempt
        // gets that much room. Another overflow would end the loop and count as a refusal.
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            ascii.assign(static_cast<std::size_t>(length), '\0');
            continue;
        }
        // Bad labels are reported in info.errors while status still reads as success, so both have
        // to be checked.
        if (U_FAILURE(status) || (info.errors & ~kIgnoredIdnaErrors) != 0) break;
        ascii.resize(static_cast<std::size_t>(length));
        return ascii;
    }
    return std::unexpected(host_error("UTS #46 refuses it"));
}

/// One IPv4 part: decimal, octal after "0", hexadecimal after "0x". Nothing on bad text;
/// values past 2^32 are capped there, which every caller refuses.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view part) {
    // An empty part is no number, but "0x" with nothing after it passes below and gives 0. "0"
    // alone stays decimal, and "010" is octal 8.
    if (part.empty()) return std::nullopt;
    unsigned radix = 10;
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        part.remove_prefix(2);
        radix = 16;
    } else if (part.size() >= 2 && part[0] == '0') {
        part.remove_prefix(1);
        radix = 8;
    }
    // 2^33 lies above the largest limit parse_ipv4 uses, 2^32, so a capped value still fails
    // there. The cap also keeps value * radix + digit far from overflowing 64 bits, however long
    // the part is.
    constexpr std::uint64_t kCap = std::uint64_t{1} << 33;
    std::uint64_t value = 0;
    for (const char c : part) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (radix == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (radix == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        // Catches 8 and 9 in an octal part such as "09".
        if (digit >= radix) return std::nullopt;
        value = std::min(value * radix + digit, kCap);
    }
    return value;
}

// The result holds at least one part, so callers may use back() without a check: "" gives one
// empty part, and "a." gives "a" and an empty part.
std::vector<std::string_view> split_dots(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('.', start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

bool ends_in_a_number(std::string_view domain) {
    std::vector<std::string_view> parts = split_dots(domain);
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    const std::string_view last = parts.back();
    if (!last.empty() && std::ranges::all_of(last, [](char c) { return c >= '0' && c <= '9'; })) {
        return true;
    }
    return parse_ipv4_number(last).has_value();
}

Result<std::string> parse_ipv4(std::string_view domain) {
    std::vector<std::string_view> parts = split_dots(domain);
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return std::unexpected(host_error("an IPv4 address has four parts"));
    std::vector<std::uint64_t> numbers;
    for (const std::string_view part : parts) {
        const std::optional<std::uint64_t> number = parse_ipv4_number(part);
        if (!number) return std::unexpected(host_error("not an IPv4 number"));
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) return std::unexpected(host_error("an IPv4 part is above 255"));
    }
    // The last part fills all the bytes the earlier parts leave, which is 5 - n bytes for n parts.
    // "1.2.3" has three, so its last part may go up to 65535 and the result is 1.2.0.3.
    const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit) return std::unexpected(host_error("an IPv4 address is too large"));
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        address += numbers[i] << (8 * (3 - i));
    }
    return fmt::format("{}.{}.{}.{}", (address >> 24) & 0xFF, (address >> 16) & 0xFF,
                       (address >> 8) & 0xFF, address & 0xFF);
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

using Ipv6Pieces = std::array<std::uint16_t, 8>;

/// Reads the dotted IPv4 tail of an IPv6 address into two pieces at `piece_index`.
bool read_ipv4_tail(std::string_view input, std::size_t& pointer, Ipv6Pieces& pieces,
                    std::size_t& piece_index) {
    // The four numbers fill two pieces, so index 6 is the last place where they fit.
    if (piece_index > 6) return false;
    int numbers_seen = 0;
    while (pointer < input.size()) {
        int value = -1;
        if (numbers_seen > 0) {
            if (input[pointer] != '.' || numbers_seen >= 4) return false;
            ++pointer;
        }
        if (pointer >= input.size() || input[pointer] < '0' || input[pointer] > '9') return false;
        while (pointer < input.size() && input[pointer] >= '0' && input[pointer] <= '9') {
            const int digit = input[pointer] - '0';
            if (value == -1) {
                value = digit;
            } else if (value == 0) {
                // A second digit after a leading 0 is refused, so "01" is not taken for 1 or for
                // octal.
                return false;
            } else {
                value = value * 10 + digit;
            }
            if (value > 255) return false;
            ++pointer;
        }
        // Two numbers share a piece, the first moving up by eight bits: 192 then 168 gives 0xC0A8.
        // This relies on the piece being zero on entry.
        pieces[piece_index] = static_cast<std::uint16_t>(pieces[piece_index] * 0x100 + value);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
    }
    return numbers_seen == 4;
}

// Fills pieces from the left and notes in compress where "::" stood; the pieces read after it are
// moved to the right end once the length is known.
std::optional<Ipv6Pieces> parse_ipv6(std::string_view input) {
    Ipv6Pieces pieces{};
    std::size_t piece_index = 0;
    std::optional<std::size_t> compress;
    std::size_t pointer = 0;
    if (!input.empty() && input[0] == ':') {
        if (input.size() < 2 || input[1] != ':') return std::nullopt;
        pointer = 2;
        // The "::" takes up one index itself, so it stands for at least one zero piece.
        compress = ++piece_index;
    }
    while (pointer < input.size()) {
        if (piece_index == 8) return std::nullopt;
        if (input[pointer] == ':') {
            // A second "::" would make the lengths of both gaps ambiguous.
            if (compress) return std::nullopt;
            ++pointer;
            compress = ++piece_index;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        while (length < 4 && pointer < input.size() && hex_value(input[pointer]) >= 0) {
            value = value * 0x10 + static_cast<unsigned>(hex_value(input[pointer]));
            ++pointer;
            ++length;
        }
        if (pointer < input.size() && input[pointer] == '.') {
            if (length == 0) return std::nullopt;
            // The digits were just read as hexadecimal, so go back and let the tail reader take
            // them as decimal.
            pointer -= length;
            if (!read_ipv4_tail(input, pointer, pieces, piece_index)) return std::nullopt;
            break;
        }
        if (pointer < input.size() && input[pointer] == ':') {
            ++pointer;
            // A single ':' at the end is refused; "1::" passes because its second ':' is handled
            // at the top of the loop.
            if (pointer >= input.size()) return std::nullopt;
        } else if (pointer < input.size()) {
            return std::nullopt;
        }
        pieces[piece_index++] = static_cast<std::uint16_t>(value);
    }
    if (compress) {
        // For "::1" the 1 sits at index 1 with compress at 1, so one swap exchanges pieces 1 and 7
        // and leaves zeros in between.
        std::size_t swaps = piece_index - *compress;
        piece_index = 7;
        while (piece_index != 0 && swaps > 0) {
            std::swap(pieces[piece_index], pieces[*compress + swaps - 1]);
            --piece_index;
            --swaps;
        }
    } else if (piece_index != 8) {
        return std::nullopt;
    }
    return pieces;
}

std::string serialize_ipv6(const Ipv6Pieces& pieces) {
    // The first longest run of two or more zero pieces becomes "::".
    std::size_t best_start = 8;
    // Starting at 1 keeps a lone zero piece from being shortened, and the strict comparison below
    // keeps the first of two equal runs.
    std::size_t best_length = 1;
    for (std::size_t i = 0; i < 8;) {
        std::size_t end = i;
        while (end < 8 && pieces[end] == 0)
            ++end;
        if (end - i > best_length) {
            best_start = i;
            best_length = end - i;
        }
        i = end == i ? i + 1 : end;
    }
    std::string out = "[";
    for (std::size_t i = 0; i < 8; ++i) {
        if (i == best_start) {
            // After an earlier piece one ':' is already written, so one more completes the "::".
            // With 2001:db8:0:0:0:0:0:1 this gives "2001:db8:" + ":" + "1".
            out += i == 0 ? "::" : ":";
            i += best_length - 1;
            continue;
        }
        out += fmt::format("{:x}", pieces[i]);
        if (i != 7) out += ':';
    }
    return out + "]";
}

// The text is not percent-decoded, so '%' is allowed here, and an empty host passes the check.
Result<std::string> parse_opaque_host(std::string_view input) {
    if (std::ranges::any_of(input, is_forbidden_host_byte)) {
        return std::unexpected(host_error("it holds a forbidden character"));
    }
    return percent_encode(input, EncodeSet::C0Control);
}

} // namespace

Result<std::string> parse_host(std::string_view input, HostKind kind) {
    if (input.starts_with('[')) {
        if (!input.ends_with(']'))
            return std::unexpected(host_error("an IPv6 address lacks its ']'"));
        // A text that starts with '[' and ends with ']' has at least two bytes, so the subtraction
        // cannot wrap.
        const std::optional<Ipv6Pieces> pieces = parse_ipv6(input.substr(1, input.size() - 2));
        if (!pieces) return std::unexpected(host_error("not an IPv6 address"));
        return serialize_ipv6(*pieces);
    }
    if (kind == HostKind::Opaque) return parse_opaque_host(input);
    // Decoding comes before the UTF-8 repair because escapes can spell out non-ASCII characters or
    // broken sequences.
    const std::string domain = text::to_valid_utf8_lossy(text::percent_decode(input));
    auto ascii = domain_to_ascii(domain);
    if (!ascii) return ascii;
    if (ascii->empty()) return std::unexpected(host_error("it is empty"));
    // Checked on the ASCII form, so characters that came from an escape or from the mapping are
    // caught as well.
    if (std::ranges::any_of(*ascii, is_forbidden_domain_byte)) {
        return std::unexpected(host_error("it holds a forbidden character"));
    }
    if (ends_in_a_number(*ascii)) return parse_ipv4(*ascii);
    return ascii;
}

} // namespace tarvex_platform::url
