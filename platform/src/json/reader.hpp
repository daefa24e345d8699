#pragma once

#include "error/error.hpp"
#include "json/limits.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex_platform::json {

enum class ValueKind { Null, Bool, Number, String, Array, Object };

/// How a number literal was written: an integer without a minus sign that fits 64 bits
/// unsigned, an integer with a minus sign that fits 64 bits signed, or anything else (a
/// fraction, an exponent, `-0`, or an integer too large for either).
enum class NumberKind { Unsigned, Signed, Float };

/// A number literal as read. `text` is a view into the document.
struct Number {
    NumberKind kind = NumberKind::Unsigned;
    std::uint64_t unsigned_value = 0; ///< set when `kind` is Unsigned
    std::int64_t signed_value = 0;    ///< set when `kind` is Signed
    std::string_view text;
};

/// The nearest double to the number (one rounding from its text), or none when its magnitude
/// is too large for a double. Too small a magnitude gives a zero of the number's sign.
[[nodiscard]] std::optional<double> number_to_double(const Number& number);
/// As `number_to_double`, rounding the text once, directly to the nearest 32-bit float.
[[nodiscard]] std::optional<float> number_to_float(const Number& number);

/// What a parsed value tree does with a member name repeated in one object.
enum class DuplicateKeys {
    Refuse,   ///< fail with "duplicate key `k`"
    KeepLast, ///< keep the member at its first place with its last value
};

struct ReaderOptions {
    DuplicateKeys duplicate_keys = DuplicateKeys::Refuse;
};

/// A strict RFC 8259 pull reader over one document held in memory.
///
/// The caller walks the document: `peek` says what comes next, `read_*` take scalars,
/// `begin_array`/`next_element` and `begin_object`/`next_key` walk containers (after
/// `next_key` the member's value is read with the same calls). Every failure is an `Error`
/// whose text ends in " at line L column C" (lines from 1, columns in bytes from 1); after a
/// failure the reader is left where it stopped and the document should be abandoned.
///
/// The reader borrows `text`, which must outlive it. A view returned by `read_string` or
/// `next_key` stays valid until the next call on the reader. Nothing is allocated per token
/// except when a string holds escapes, which are decoded into one reused buffer.
class Reader {
public:
    explicit Reader(std::string_view text, ReaderOptions options = {});

    const ReaderOptions& options() const { return options_; }

    /// The kind of the next value, by its first character. Fails at the end of the text
    /// ("EOF while parsing a value") or at a character that starts no value ("expected
    /// value").
    [[nodiscard]] Result<ValueKind> peek() {
        auto next = prepare_value();
        if (!next) return std::unexpected(std::move(next.error()));
        switch (*next) {
        case 'n':
            return ValueKind::Null;
        case 't':
        case 'f':
            return ValueKind::Bool;
        case '"':
            return ValueKind::String;
        case '[':
            return ValueKind::Array;
        case '{':
            return ValueKind::Object;
        default:
            if (*next == '-' || (*next >= '0' && *next <= '9')) return ValueKind::Number;
            return std::unexpected(error_at_next("expected value"));
        }
    }

    [[nodiscard]] Result<void> read_null();
    [[nodiscard]] Result<bool> read_bool();
    [[nodiscard]] Result<Number> read_number();
    /// The string's text with escapes resolved; valid UTF-8.
    [[nodiscard]] Result<std::string_view> read_string();

    /// Enters an array; uses one level of the nesting budget.
    [[nodiscard]] Result<void> begin_array();
    /// Moves to the next element: true when one follows, false once the closing bracket has
    /// been taken.
    [[nodiscard]] Result<bool> next_element();
    /// Takes the closing bracket of an array whose elements the caller has all read; anything
    /// else there fails with "trailing characters" (or "trailing comma").
    [[nodiscard]] Result<void> end_array();

    /// Enters an object; uses one level of the nesting budget.
    [[nodiscard]] Result<void> begin_object();
    /// The next member's name, or none once the closing brace has been taken. The member's
    /// value must be read or skipped before the next call.
    [[nodiscard]] Result<std::optional<std::string_view>> next_key();
    /// Takes the closing brace of an object whose members the caller has all read; anything
    /// else there fails with "trailing characters" (or "trailing comma").
    [[nodiscard]] Result<void> end_object();

    /// Reads past the next value, checking that it is well formed. Nesting inside it does not
    /// count against the budget.
    [[nodiscard]] Result<void> skip_value();

    /// Succeeds when only white space is left ("trailing characters" otherwise).
    [[nodiscard]] Result<void> finish();

    /// An error with `message`, placed where reading stopped (the last character taken).
    [[nodiscard]] Error error(std::string_view message) const;
    /// An error with `message`, placed at the next character, not yet taken.
    [[nodiscard]] Error error_at_next(std::string_view message) const;

    /// The invalid-type error for the next value: a scalar is read so that the message can
    /// show it ("invalid type: string \"abc\", expected u32"). A malformed value gives its
    /// syntax error instead.
    [[nodiscard]] Error invalid_type(std::string_view expected);

private:
    // The next value's first byte, past the colon a member's name left pending. Compact text
    // has no white space to skip: it is answered here, without a call.
    [[nodiscard]] Result<char> prepare_value() {
        const char* next = cursor_;
        if (colon_pending_) {
            if (next == end_ || *next != ':') return prepare_spaced_value();
            ++next;
        }
        if (next == end_ || is_space_or_control(*next)) return prepare_spaced_value();
        cursor_ = next;
        colon_pending_ = false;
        return *next;
    }
    [[nodiscard]] Result<char> prepare_spaced_value();
    void skip_whitespace() {
        if (cursor_ != end_ && !is_space_or_control(*cursor_)) return;
        skip_whitespace_run();
    }
    void skip_whitespace_run();
    static bool is_space_or_control(char c) { return static_cast<unsigned char>(c) <= ' '; }
    [[nodiscard]] Error error_at(std::size_t offset, std::string_view message) const;
    [[nodiscard]] Result<void> enter_container();
    void leave_container();
    [[nodiscard]] Result<void> close_after_last(char bracket, std::string_view eof_message);
    [[nodiscard]] Result<void> read_literal(std::string_view rest);
    [[nodiscard]] Result<Number> scan_number();
    [[nodiscard]] Result<std::string_view> scan_string();
    [[nodiscard]] Result<void> decode_escape();
    [[nodiscard]] Result<std::uint32_t> read_hex_quad();
    [[nodiscard]] Result<void> check_utf8_sequence();
    [[nodiscard]] Result<void> skip_scalar(char first);

    const char* begin_;
    const char* end_;
    const char* cursor_;
    ReaderOptions options_;
    std::string scratch_;
    std::string skip_stack_;
    std::int64_t remaining_depth_ = kNestingBudget;
    bool first_in_container_ = false;
    bool colon_pending_ = false;
};

} // namespace tarvex_platform::json
