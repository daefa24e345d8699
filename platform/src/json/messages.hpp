#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tarvex_platform::json {

/// The value a reader met where it expected something else, as shown in messages.
/// A `Found` holding text borrows it; build the message before the text goes away.
struct Found {
    enum class Kind { Null, Bool, Unsigned, Signed, Float, String, Sequence, Map };

    Kind kind = Kind::Null;
    bool boolean = false;
    std::uint64_t unsigned_value = 0;
    std::int64_t signed_value = 0;
    double float_value = 0;
    std::string_view text;

    static Found null() { return {}; }
    static Found of_bool(bool value) {
        Found found = with_kind(Kind::Bool);
        found.boolean = value;
        return found;
    }
    static Found of_unsigned(std::uint64_t value) {
        Found found = with_kind(Kind::Unsigned);
        found.unsigned_value = value;
        return found;
    }
    static Found of_signed(std::int64_t value) {
        Found found = with_kind(Kind::Signed);
        found.signed_value = value;
        return found;
    }
    static Found of_float(double value) {
        Found found = with_kind(Kind::Float);
        found.float_value = value;
        return found;
    }
    static Found of_string(std::string_view value) {
        Found found = with_kind(Kind::String);
        found.text = value;
        return found;
    }
    static Found sequence() { return with_kind(Kind::Sequence); }
    static Found map() { return with_kind(Kind::Map); }

private:
    static Found with_kind(Kind kind) {
        Found found;
        found.kind = kind;
        return found;
    }
};

/// "null", "boolean `true`", "integer `5`", "floating point `1.5`", "string \"a\\\"b\"",
/// "sequence" or "map".
[[nodiscard]] std::string describe(const Found& found);

/// "invalid type: <found>, expected <expected>".
[[nodiscard]] std::string invalid_type_message(const Found& found, std::string_view expected);
/// "invalid value: <found>, expected <expected>", for a value of the right kind out of range.
[[nodiscard]] std::string invalid_value_message(const Found& found, std::string_view expected);
/// "invalid length <length>, expected <expected>".
[[nodiscard]] std::string invalid_length_message(std::size_t length, std::string_view expected);
/// "missing field `<name>`".
[[nodiscard]] std::string missing_field_message(std::string_view name);
/// "duplicate field `<name>`".
[[nodiscard]] std::string duplicate_field_message(std::string_view name);
/// "unknown variant `<name>`, expected ..." listing `choices` in order: "expected `a`",
/// "expected `a` or `b`", "expected one of `a`, `b`, `c`", or "there are no variants".
[[nodiscard]] std::string unknown_variant_message(std::string_view name,
                                                  std::span<const std::string_view> choices);

/// What a record reader expects: "struct <name>".
[[nodiscard]] std::string record_expectation(std::string_view record_name);
/// What a record's array form must hold: "struct <name> with <count> elements" ("1 element").
[[nodiscard]] std::string record_array_expectation(std::string_view record_name,
                                                   std::size_t field_count);

} // namespace tarvex_platform::json
