#include "json/reader.hpp"

#include "json/messages.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <charconv>
#include <cstring>
#include <limits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvex_platform::json {
namespace {

enum StringByte : std::uint8_t { kPlain, kQuote, kBackslash, kControl, kNonAscii };

constexpr std::array<std::uint8_t, 256> make_string_bytes() {
    std::array<std::uint8_t, 256> classes{};
    for (std::size_t byte = 0; byte < classes.size(); ++byte) {
        if (byte < 0x20) {
            classes[byte] = kControl;
        } else if (byte >= 0x80) {
            classes[byte] = kNonAscii;
        }
    }
    classes['"'] = kQuote;
    classes['\\'] = kBackslash;
    return classes;
}
constexpr std::array<std::uint8_t, 256> kStringBytes = make_string_bytes();

// Scanning a word at a time reads the first byte of the text from the low end of the word.
static_assert(std::endian::native == std::endian::little);

constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;
constexpr std::uint64_t kEveryHighBit = 0x8080808080808080ULL;

// Whether any of eight bytes needs the careful loop: a quote, a backslash, a control character
// or a byte of a multi-byte sequence. Plain ASCII text is skipped a word at a time.
bool has_special_byte(std::uint64_t word) {
    const auto has_zero = [](std::uint64_t v) { return (v - kEveryByte) & ~v & kEveryHighBit; };
    const std::uint64_t below_space = (word - kEveryByte * 0x20) & ~word & kEveryHighBit;
    return (below_space | has_zero(word ^ (kEveryByte * '"')) |
            has_zero(word ^ (kEveryByte * '\\')) | (word & kEveryHighBit)) != 0;
}

// The first byte at or after `cursor` that is not plain string text.
const char* skip_plain_bytes(const char* cursor, const char* end) {
#if defined(__SSE2__)
    // Sixteen at a time: as signed bytes, control characters and the bytes of multi-byte
    // sequences are both below a space.
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(' ');
    while (end - cursor >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cursor));
        const __m128i special = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
            _mm_cmplt_epi8(bytes, space));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(special));
        if (mask != 0) return cursor + std::countr_zero(mask);
        cursor += 16;
    }
#endif
    while (end - cursor >= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, cursor, sizeof word);
        if (has_special_byte(word)) break;
        cursor += 8;
    }
    while (cursor != end && kStringBytes[static_cast<unsigned char>(*cursor)] == kPlain) {
        ++cursor;
    }
    return cursor;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void append_utf8(std::string& out, std::uint32_t code_point) {
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

// Called only for a literal out of a float type's range, which is either far above one or
// far below it: says which, from the place of the first significant digit and the exponent.
bool magnitude_at_least_one(std::string_view text) {
    constexpr std::int64_t kExponentCap = 1'000'000'000;
    std::size_t i = text.starts_with('-') ? 1 : 0;
    std::int64_t first_digit_power = 0;
    bool significant = false;
    for (; i < text.size() && is_digit(text[i]); ++i) {
        if (significant || text[i] != '0') {
            if (significant) ++first_digit_power;
            significant = true;
        }
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && is_digit(text[i]); ++i) {
            if (significant) continue;
            --first_digit_power;
            significant = text[i] != '0';
        }
    }
    std::int64_t exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool negative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
        for (; i < text.size(); ++i) {
            exponent = std::min(exponent * 10 + (text[i] - '0'), kExponentCap);
        }
        if (negative) exponent = -exponent;
    }
    return first_digit_power + exponent >= 0;
}

template <typename Float> std::optional<Float> parse_float_text(std::string_view text) {
    Float value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc{}) return value;
    assert(ec == std::errc::result_out_of_range);
    if (magnitude_at_least_one(text)) return std::nullopt;
    return text.starts_with('-') ? -Float{0} : Float{0};
}

constexpr std::string_view kControlInString =
    "control character (\\u0000-\\u001F) found while parsing a string";

// What a skip checks, in one pass without the steps' results: each helper gives the first
// byte after what it took, or null where the checking walk would fail (or where this pass
// gives up), so that the walk can run from the start and place the error.
bool is_json_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

const char* fast_skip_space(const char* p, const char* end) {
    constexpr std::uint64_t kEightSpaces = kEveryByte * ' ';
    while (p != end && is_json_space(*p)) {
        ++p;
        while (end - p >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, p, sizeof word);
            const std::uint64_t not_spaces = word ^ kEightSpaces;
            if (not_spaces != 0) {
                p += std::countr_zero(not_spaces) / 8;
                break;
            }
            p += 8;
        }
    }
    return p;
}

const char* fast_hex_quad(const char* p, const char* end, std::uint32_t& value) {
    if (end - p < 4) return nullptr;
    value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hex_value(*p++);
        if (digit < 0) return nullptr;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return p;
}

// After the backslash: an escape the walk's decoding takes.
const char* fast_escape(const char* p, const char* end) {
    if (p == end) return nullptr;
    switch (*p++) {
    case '"':
    case '\\':
    case '/':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't':
        return p;
    case 'u':
        break;
    default:
        return nullptr;
    }
    std::uint32_t first = 0;
    p = fast_hex_quad(p, end, first);
    if (p == nullptr || (first >= 0xDC00 && first <= 0xDFFF)) return nullptr;
    if (first < 0xD800 || first > 0xDBFF) return p;
    if (end - p < 2 || p[0] != '\\' || p[1] != 'u') return nullptr;
    std::uint32_t second = 0;
    p = fast_hex_quad(p + 2, end, second);
    if (p == nullptr || second < 0xDC00 || second > 0xDFFF) return nullptr;
    return p;
}

// Reading one UTF-8 sequence from its lead byte: whole, or stopped at the byte that ended it
// (an invalid byte, taken) or at the end of the input.
enum class Utf8Sequence { Whole, Invalid, CutOff };

// Accepts exactly the well-formed sequences: no overlong forms, no surrogates, nothing above
// U+10FFFF. Answers where reading stopped and how.
std::pair<const char*, Utf8Sequence> read_utf8_sequence(const char* p, const char* end) {
    const auto lead = static_cast<unsigned char>(*p++);
    int continuation_bytes = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuation_bytes = 1;
    } else if (lead == 0xE0) {
        continuation_bytes = 2;
        low = 0xA0;
    } else if (lead == 0xED) {
        continuation_bytes = 2;
        high = 0x9F;
    } else if (lead >= 0xE1 && lead <= 0xEF) {
        continuation_bytes = 2;
    } else if (lead == 0xF0) {
        continuation_bytes = 3;
        low = 0x90;
    } else if (lead == 0xF4) {
        continuation_bytes = 3;
        high = 0x8F;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
        continuation_bytes = 3;
    } else {
        return {p, Utf8Sequence::Invalid};
    }
    for (int i = 0; i < continuation_bytes; ++i) {
        if (p == end) return {p, Utf8Sequence::CutOff};
        const auto byte = static_cast<unsigned char>(*p++);
        if (byte < low || byte > high) return {p, Utf8Sequence::Invalid};
        low = 0x80;
        high = 0xBF;
    }
    return {p, Utf8Sequence::Whole};
}

// At a byte of 0x80 or more: one well-formed UTF-8 sequence, as the walk checks it.
const char* fast_utf8_sequence(const char* p, const char* end) {
    const auto [after, read] = read_utf8_sequence(p, end);
    return read == Utf8Sequence::Whole ? after : nullptr;
}

// After the opening quote.
const char* fast_string(const char* p, const char* end) {
    while (true) {
        p = skip_plain_bytes(p, end);
        if (p == end) return nullptr;
        switch (kStringBytes[static_cast<unsigned char>(*p)]) {
        case kQuote:
            return p + 1;
        case kBackslash:
            p = fast_escape(p + 1, end);
            break;
        case kNonAscii:
            p = fast_utf8_sequence(p, end);
            break;
        default:
            return nullptr;
        }
        if (p == nullptr) return nullptr;
    }
}

const char* fast_digits(const char* p, const char* end) {
    while (p != end && is_digit(*p))
        ++p;
    return p;
}

// A number as the walk's scan takes it: what follows is checked by the caller.
const char* fast_number(const char* p, const char* end) {
    if (*p == '-') ++p;
    if (p == end) return nullptr;
    if (*p == '0') {
        ++p;
        if (p != end && is_digit(*p)) return nullptr;
    } else if (is_digit(*p)) {
        p = fast_digits(p + 1, end);
    } else {
        return nullptr;
    }
    if (p != end && *p == '.') {
        ++p;
        if (p == end || !is_digit(*p)) return nullptr;
        p = fast_digits(p, end);
    }
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p != end && (*p == '+' || *p == '-')) ++p;
        if (p == end || !is_digit(*p)) return nullptr;
        p = fast_digits(p, end);
    }
    return p;
}

const char* fast_literal(const char* p, const char* end, std::string_view word) {
    if (static_cast<std::size_t>(end - p) < word.size()) return nullptr;
    if (std::memcmp(p, word.data(), word.size()) != 0) return nullptr;
    return p + word.size();
}

// A member's name and its colon, from the opening quote; then the value's first byte.
const char* fast_key(const char* p, const char* end) {
    if (p == end || *p != '"') return nullptr;
    p = fast_string(p + 1, end);
    if (p == nullptr) return nullptr;
    p = fast_skip_space(p, end);
    if (p == end || *p != ':') return nullptr;
    return fast_skip_space(p + 1, end);
}

// One whole value from its first byte. Nesting past a fixed depth is left to the walk.
const char* fast_skip_value(const char* p, const char* end) {
    constexpr std::size_t kDepth = 64;
    std::array<char, kDepth> closers{};
    std::size_t depth = 0;
    while (true) {
        if (p == end) return nullptr;
        // One value, or the opening of a container.
        switch (*p) {
        case '{':
        case '[': {
            if (depth == kDepth) return nullptr;
            const char closer = *p == '{' ? '}' : ']';
            p = fast_skip_space(p + 1, end);
            if (p != end && *p == closer) {
                ++p;
                break;
            }
            closers[depth++] = closer;
            if (closer == '}' && (p = fast_key(p, end)) == nullptr) return nullptr;
            continue;
        }
        case '"':
            p = fast_string(p + 1, end);
            break;
        case 't':
            p = fast_literal(p, end, "true");
            break;
        case 'f':
            p = fast_literal(p, end, "false");
            break;
        case 'n':
            p = fast_literal(p, end, "null");
            break;
        default:
            p = fast_number(p, end);
            break;
        }
        // After a value: the next entry, or the closing of containers.
        while (true) {
            if (p == nullptr) return nullptr;
            if (depth == 0) return p;
            p = fast_skip_space(p, end);
            if (p == end) return nullptr;
            if (*p == closers[depth - 1]) {
                ++p;
                --depth;
                continue;
            }
            if (*p != ',') return nullptr;
            p = fast_skip_space(p + 1, end);
            if (closers[depth - 1] == '}') p = fast_key(p, end);
            break;
        }
        if (p == nullptr) return nullptr;
    }
}

} // namespace

std::optional<double> number_to_double(const Number& number) {
    switch (number.kind) {
    case NumberKind::Unsigned:
        return static_cast<double>(number.unsigned_value);
    case NumberKind::Signed:
        return static_cast<double>(number.signed_value);
    case NumberKind::Float:
        return parse_float_text<double>(number.text);
    }
    return std::nullopt;
}

std::optional<float> number_to_float(const Number& number) {
    return parse_float_text<float>(number.text);
}

Reader::Reader(std::string_view text, ReaderOptions options)
    : begin_(text.data()), end_(text.data() + text.size()), cursor_(begin_), options_(options) {}

// Pretty documents are mostly indentation, so runs of spaces are taken a word at a time. The
// cursor is copied to a local: writes through it could alias anything, which would keep the
// member in memory on every step.
void Reader::skip_whitespace_run() {
    constexpr std::uint64_t kEightSpaces = kEveryByte * ' ';
    const char* cursor = cursor_;
    const char* const end = end_;
    while (cursor != end) {
        const char c = *cursor;
        if (c == ' ') {
            ++cursor;
            while (end - cursor >= 8) {
                std::uint64_t word = 0;
                std::memcpy(&word, cursor, sizeof word);
                const std::uint64_t not_spaces = word ^ kEightSpaces;
                if (not_spaces != 0) {
                    cursor += std::countr_zero(not_spaces) / 8;
                    break;
                }
                cursor += 8;
            }
            continue;
        }
        if (c != '\n' && c != '\r' && c != '\t') break;
        ++cursor;
    }
    cursor_ = cursor;
}

Error Reader::error_at(std::size_t offset, std::string_view message) const {
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (begin_[i] != '\n') continue;
        ++line;
        line_start = i + 1;
    }
    return Error(fmt::format("{} at line {} column {}", message, line, offset - line_start));
}

Error Reader::error(std::string_view message) const {
    return error_at(static_cast<std::size_t>(cursor_ - begin_), message);
}

// Errors about the character not yet taken point at that character.
Error Reader::error_at_next(std::string_view message) const {
    const auto size = static_cast<std::size_t>(end_ - begin_);
    return error_at(std::min(static_cast<std::size_t>(cursor_ - begin_) + 1, size), message);
}

Result<char> Reader::prepare_spaced_value() {
    if (colon_pending_) {
        skip_whitespace();
        if (cursor_ == end_) return std::unexpected(error_at_next("EOF while parsing an object"));
        if (*cursor_ != ':') return std::unexpected(error_at_next("expected `:`"));
        ++cursor_;
        colon_pending_ = false;
    }
    skip_whitespace();
    if (cursor_ == end_) return std::unexpected(error_at_next("EOF while parsing a value"));
    return *cursor_;
}

Result<void> Reader::read_literal(std::string_view rest) {
    for (const char expected : rest) {
        if (cursor_ == end_) return std::unexpected(error("EOF while parsing a value"));
        if (*cursor_++ != expected) return std::unexpected(error("expected ident"));
    }
    return {};
}

Result<void> Reader::read_null() {
    auto next = prepare_value();
    if (!next) return std::unexpected(std::move(next.error()));
    if (*next != 'n') return std::unexpected(invalid_type("unit"));
    ++cursor_;
    return read_literal("ull");
}

Result<bool> Reader::read_bool() {
    auto next = prepare_value();
    if (!next) return std::unexpected(std::move(next.error()));
    if (*next != 't' && *next != 'f') return std::unexpected(invalid_type("a boolean"));
    ++cursor_;
    const bool value = *next == 't';
    if (auto rest = read_literal(value ? "rue" : "alse"); !rest) {
        return std::unexpected(std::move(rest.error()));
    }
    return value;
}

Result<Number> Reader::read_number() {
    auto next = prepare_value();
    if (!next) return std::unexpected(std::move(next.error()));
    if (*next != '-' && !is_digit(*next)) return std::unexpected(invalid_type("a number"));
    return scan_number();
}

Result<Number> Reader::scan_number() {
    const char* const start = cursor_;
    const bool negative = *cursor_ == '-';
    if (negative) ++cursor_;
    if (cursor_ == end_) return std::unexpected(error("EOF while parsing a value"));
    const char lead = *cursor_++;
    std::uint64_t significand = 0;
    bool too_long = false;
    if (lead == '0') {
        // One leading zero only: "01" is not a number.
        if (cursor_ != end_ && is_digit(*cursor_)) {
            return std::unexpected(error_at_next("invalid number"));
        }
    } else if (is_digit(lead)) {
        significand = static_cast<std::uint64_t>(lead - '0');
        constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
        for (; cursor_ != end_ && is_digit(*cursor_); ++cursor_) {
            const auto digit = static_cast<std::uint64_t>(*cursor_ - '0');
            if (too_long || significand > (kMax - digit) / 10) {
                too_long = true;
                continue;
            }
            significand = significand * 10 + digit;
        }
    } else {
        return std::unexpected(error("invalid number"));
    }
    bool is_float = too_long;
    if (cursor_ != end_ && *cursor_ == '.') {
        ++cursor_;
        if (cursor_ == end_) return std::unexpected(error_at_next("EOF while parsing a value"));
        if (!is_digit(*cursor_)) return std::unexpected(error_at_next("invalid number"));
        while (cursor_ != end_ && is_digit(*cursor_))
            ++cursor_;
        is_float = true;
    }
    if (cursor_ != end_ && (*cursor_ == 'e' || *cursor_ == 'E')) {
        ++cursor_;
        if (cursor_ != end_ && (*cursor_ == '+' || *cursor_ == '-')) ++cursor_;
        if (cursor_ == end_) return std::unexpected(error("EOF while parsing a value"));
        if (!is_digit(*cursor_++)) return std::unexpected(error("invalid number"));
        while (cursor_ != end_ && is_digit(*cursor_))
            ++cursor_;
        is_float = true;
    }
    Number number{.text = std::string_view(start, static_cast<std::size_t>(cursor_ - start))};
    constexpr std::uint64_t kLowestSignedMagnitude = std::uint64_t{1} << 63;
    if (is_float) {
        number.kind = NumberKind::Float;
    } else if (!negative) {
        number.kind = NumberKind::Unsigned;
        number.unsigned_value = significand;
    } else if (significand == 0 || significand > kLowestSignedMagnitude) {
        // -0 has no integer form; below the signed range only a float can hold it.
        number.kind = NumberKind::Float;
    } else {
        number.kind = NumberKind::Signed;
        number.signed_value = static_cast<std::int64_t>(0 - significand);
    }
    return number;
}

Result<std::string_view> Reader::read_string() {
    auto next = prepare_value();
    if (!next) return std::unexpected(std::move(next.error()));
    if (*next != '"') return std::unexpected(invalid_type("a string"));
    return scan_string();
}

Result<std::string_view> Reader::scan_string() {
    ++cursor_;
    const char* const start = cursor_;
    const char* run = start; // first byte not yet copied when the text needs decoding
    bool decoded = false;
    while (true) {
        cursor_ = skip_plain_bytes(cursor_, end_);
        if (cursor_ == end_) return std::unexpected(error("EOF while parsing a string"));
        switch (kStringBytes[static_cast<unsigned char>(*cursor_)]) {
        case kQuote: {
            std::string_view text(start, static_cast<std::size_t>(cursor_ - start));
            if (decoded) {
                scratch_.append(run, cursor_);
                text = scratch_;
            }
            ++cursor_;
            return text;
        }
        case kBackslash:
            if (!decoded) scratch_.clear();
            decoded = true;
            scratch_.append(run, cursor_);
            if (auto escape = decode_escape(); !escape) {
                return std::unexpected(std::move(escape.error()));
            }
            run = cursor_;
            break;
        case kControl:
            ++cursor_;
            return std::unexpected(error(kControlInString));
        case kNonAscii:
            if (auto sequence = check_utf8_sequence(); !sequence) {
                return std::unexpected(std::move(sequence.error()));
            }
            break;
        default:
            assert(false && "plain bytes were skipped");
            break;
        }
    }
}

Result<void> Reader::decode_escape() {
    ++cursor_;
    if (cursor_ == end_) return std::unexpected(error("EOF while parsing a string"));
    const char kind = *cursor_++;
    switch (kind) {
    case '"':
        scratch_ += '"';
        return {};
    case '\\':
        scratch_ += '\\';
        return {};
    case '/':
        scratch_ += '/';
        return {};
    case 'b':
        scratch_ += '\b';
        return {};
    case 'f':
        scratch_ += '\f';
        return {};
    case 'n':
        scratch_ += '\n';
        return {};
    case 'r':
        scratch_ += '\r';
        return {};
    case 't':
        scratch_ += '\t';
        return {};
    case 'u':
        break;
    default:
        return std::unexpected(error("invalid escape"));
    }
    constexpr std::uint32_t kHighSurrogateFirst = 0xD800;
    constexpr std::uint32_t kLowSurrogateFirst = 0xDC00;
    constexpr std::uint32_t kLowSurrogateLast = 0xDFFF;
    auto first = read_hex_quad();
    if (!first) return std::unexpected(std::move(first.error()));
    std::uint32_t code_point = *first;
    if (code_point >= kLowSurrogateFirst && code_point <= kLowSurrogateLast) {
        return std::unexpected(error("lone leading surrogate in hex escape"));
    }
    if (code_point >= kHighSurrogateFirst && code_point < kLowSurrogateFirst) {
        // A high surrogate is only half a character: its low half must follow as "\uXXXX".
        for (const char expected : {'\\', 'u'}) {
            if (cursor_ == end_) return std::unexpected(error("EOF while parsing a string"));
            if (*cursor_++ != expected) {
                return std::unexpected(error("unexpected end of hex escape"));
            }
        }
        auto second = read_hex_quad();
        if (!second) return std::unexpected(std::move(second.error()));
        if (*second < kLowSurrogateFirst || *second > kLowSurrogateLast) {
            return std::unexpected(error("lone leading surrogate in hex escape"));
        }
        code_point =
            0x10000 + ((code_point - kHighSurrogateFirst) << 10) + (*second - kLowSurrogateFirst);
    }
    append_utf8(scratch_, code_point);
    return {};
}

Result<std::uint32_t> Reader::read_hex_quad() {
    constexpr std::ptrdiff_t kDigits = 4;
    if (end_ - cursor_ < kDigits) {
        cursor_ = end_;
        return std::unexpected(error("EOF while parsing a string"));
    }
    std::uint32_t value = 0;
    for (std::ptrdiff_t i = 0; i < kDigits; ++i) {
        const int digit = hex_value(*cursor_++);
        if (digit < 0) return std::unexpected(error("invalid escape"));
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
}

Result<void> Reader::check_utf8_sequence() {
    const auto [after, read] = read_utf8_sequence(cursor_, end_);
    cursor_ = after;
    if (read == Utf8Sequence::Invalid) return std::unexpected(error("invalid unicode code point"));
    if (read == Utf8Sequence::CutOff) return std::unexpected(error("EOF while parsing a string"));
    return {};
}

Result<void> Reader::enter_container() {
    if (--remaining_depth_ == 0) return std::unexpected(error_at_next("recursion limit exceeded"));
    ++cursor_;
    first_in_container_ = true;
    return {};
}

// The container just closed was itself an element or member value of its parent, so the
// parent is past its first entry.
void Reader::leave_container() {
    ++remaining_depth_;
    first_in_container_ = false;
}

Result<void> Reader::begin_array() {
    auto next = prepare_value();
    if (!next) return std::unexpected(std::move(next.error()));
    if (*next != '[') return std::unexpected(invalid_type("a sequence"));
    return enter_container();
}

Result<bool> Reader::next_element() {
    skip_whitespace();
    if (cursor_ == end_) return std::unexpected(error_at_next("EOF while parsing a list"));
    if (*cursor_ == ']') {
        ++cursor_;
        leave_container();
        return false;
    }
    if (!first_in_container_) {
        if (*cursor_ != ',') return std::unexpected(error_at_next("expected `,` or `]`"));
        ++cursor_;
        skip_whitespace();
        if (cursor_ == end_) return std::unexpected(error_at_next("EOF while parsing a value"));
        if (*cursor_ == ']') return std::unexpected(error_at_next("trailing comma"));
    }
    first_in_container_ = false;
    return true;
}

Result<void> Reader::end_array() { return close_after_last(']', "EOF while parsing a list"); }

// The caller has read every entry it wants, so only the closing bracket may follow.
Result<void> Reader::close_after_last(char bracket, std::string_view eof_message) {
    assert(!colon_pending_ && "the last member's value was not read");
    skip_whitespace();
    if (cursor_ == end_) return std::unexpected(error_at_next(eof_message));
    if (*cursor_ == bracket) {
        ++cursor_;
        leave_container();
        return {};
    }
    if (*cursor_ == ',') {
        ++cursor_;
        skip_whitespace();
        if (cursor_ != end_ && *cursor_ == bracket) {
            return std::unexpected(error_at_next("trailing comma"));
        }
    }
    return std::unexpected(error_at_next("trailing characters"));
}

Result<void> Reader::begin_object() {
    auto next = prepare_value();
    if (!next) return std::unexpected(std::move(next.error()));
    if (*next != '{') return std::unexpected(invalid_type("a map"));
    return enter_container();
}

Result<std::optional<std::string_view>> Reader::next_key() {
    assert(!colon_pending_ && "the previous member's value was not read");
    skip_whitespace();
    if (cursor_ == end_) return std::unexpected(error_at_next("EOF while parsing an object"));
    if (*cursor_ == '}') {
        ++cursor_;
        leave_container();
        return std::nullopt;
    }
    if (!first_in_container_) {
        if (*cursor_ != ',') return std::unexpected(error_at_next("expected `,` or `}`"));
        ++cursor_;
        skip_whitespace();
        if (cursor_ == end_) return std::unexpected(error_at_next("EOF while parsing a value"));
        if (*cursor_ == '}') return std::unexpected(error_at_next("trailing comma"));
    }
    if (*cursor_ != '"') return std::unexpected(error_at_next("key must be a string"));
    first_in_container_ = false;
    auto key = scan_string();
    if (!key) return std::unexpected(std::move(key.error()));
    colon_pending_ = true;
    return *key;
}

Result<void> Reader::end_object() { return close_after_last('}', "EOF while parsing an object"); }

Result<void> Reader::skip_scalar(char first) {
    switch (first) {
    case '"': {
        auto text = scan_string();
        if (!text) return std::unexpected(std::move(text.error()));
        return {};
    }
    case 'n':
        ++cursor_;
        return read_literal("ull");
    case 't':
        ++cursor_;
        return read_literal("rue");
    case 'f':
        ++cursor_;
        return read_literal("alse");
    default:
        break;
    }
    if (first != '-' && !is_digit(first)) return std::unexpected(error_at_next("expected value"));
    auto number = scan_number();
    if (!number) return std::unexpected(std::move(number.error()));
    return {};
}

// Iterative, with the open containers on a stack of bracket bytes, so that a deeply nested
// value that is being ignored costs no recursion. Opening a container here takes a level
// without the budget check; closing it through next_element/next_key gives it back.
Result<void> Reader::skip_value() {
    auto first = prepare_value();
    if (!first) return std::unexpected(std::move(first.error()));
    // Most skipped values are well formed: one quick pass takes them, and the checking walk
    // below runs only to find where a value fails.
    if (const char* past = fast_skip_value(cursor_, end_)) {
        cursor_ = past;
        first_in_container_ = false;
        return {};
    }
    skip_stack_.clear();
    while (true) {
        const char lead = *cursor_;
        if (lead == '[' || lead == '{') {
            ++cursor_;
            --remaining_depth_;
            first_in_container_ = true;
            skip_stack_ += lead;
        } else {
            if (auto scalar = skip_scalar(lead); !scalar) return scalar;
            first_in_container_ = false;
        }
        while (true) {
            if (skip_stack_.empty()) return {};
            if (skip_stack_.back() == '[') {
                auto more = next_element();
                if (!more) return std::unexpected(std::move(more.error()));
                if (*more) break;
            } else {
                auto key = next_key();
                if (!key) return std::unexpected(std::move(key.error()));
                if (*key) break;
            }
            skip_stack_.pop_back();
        }
        if (auto next = prepare_value(); !next) return std::unexpected(std::move(next.error()));
    }
}

Result<void> Reader::finish() {
    assert(!colon_pending_ && "the last member's value was not read");
    skip_whitespace();
    if (cursor_ != end_) return std::unexpected(error_at_next("trailing characters"));
    return {};
}

Error Reader::invalid_type(std::string_view expected) {
    auto next = prepare_value();
    if (!next) return std::move(next.error());
    const auto found_error = [&](const Found& found) {
        return error(invalid_type_message(found, expected));
    };
    switch (*next) {
    case 'n':
    case 't':
    case 'f':
        if (auto literal = skip_scalar(*next); !literal) return std::move(literal.error());
        return found_error(*next == 'n' ? Found::null() : Found::of_bool(*next == 't'));
    case '"': {
        auto text = scan_string();
        if (!text) return std::move(text.error());
        return found_error(Found::of_string(*text));
    }
    case '[':
        return found_error(Found::sequence());
    case '{':
        return found_error(Found::map());
    default:
        break;
    }
    if (*next != '-' && !is_digit(*next)) return error_at_next("expected value");
    auto number = scan_number();
    if (!number) return std::move(number.error());
    switch (number->kind) {
    case NumberKind::Unsigned:
        return found_error(Found::of_unsigned(number->unsigned_value));
    case NumberKind::Signed:
        return found_error(Found::of_signed(number->signed_value));
    case NumberKind::Float:
        break;
    }
    const std::optional<double> value = number_to_double(*number);
    if (!value) return error("number out of range");
    return found_error(Found::of_float(*value));
}

} // namespace tarvex_platform::json
