#include "json/messages.hpp"

#include "json/float_text.hpp"

#include <fmt/format.h>

#include <cmath>

namespace tarvex_platform::json {
namespace {

// Quotes a string the way the messages have always shown it: double quotes, backslash escapes
// for quotes, backslashes and common control characters, \u{..} for the other controls.
void append_quoted(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\0':
            out += "\\0";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                fmt::format_to(std::back_inserter(out), "\\u{{{:x}}}", static_cast<unsigned>(c));
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

std::string float_description(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    return double_text(value);
}

} // namespace

std::string describe(const Found& found) {
    switch (found.kind) {
    case Found::Kind::Null:
        return "null";
    case Found::Kind::Bool:
        return fmt::format("boolean `{}`", found.boolean);
    case Found::Kind::Unsigned:
        return fmt::format("integer `{}`", found.unsigned_value);
    case Found::Kind::Signed:
        return fmt::format("integer `{}`", found.signed_value);
    case Found::Kind::Float:
        return fmt::format("floating point `{}`", float_description(found.float_value));
    case Found::Kind::String: {
        std::string text = "string ";
        append_quoted(text, found.text);
        return text;
    }
    case Found::Kind::Sequence:
        return "sequence";
    case Found::Kind::Map:
        return "map";
    }
    return {};
}

std::string invalid_type_message(const Found& found, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", describe(found), expected);
}

std::string invalid_value_message(const Found& found, std::string_view expected) {
    return fmt::format("invalid value: {}, expected {}", describe(found), expected);
}

std::string invalid_length_message(std::size_t length, std::string_view expected) {
    return fmt::format("invalid length {}, expected {}", length, expected);
}

std::string missing_field_message(std::string_view name) {
    return fmt::format("missing field `{}`", name);
}

std::string duplicate_field_message(std::string_view name) {
    return fmt::format("duplicate field `{}`", name);
}

std::string unknown_variant_message(std::string_view name,
                                    std::span<const std::string_view> choices) {
    std::string text = fmt::format("unknown variant `{}`, ", name);
    switch (choices.size()) {
    case 0:
        text += "there are no variants";
        return text;
    case 1:
        fmt::format_to(std::back_inserter(text), "expected `{}`", choices[0]);
        return text;
    case 2:
        fmt::format_to(std::back_inserter(text), "expected `{}` or `{}`", choices[0], choices[1]);
        return text;
    default:
        break;
    }
    text += "expected one of ";
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (i > 0) text += ", ";
        fmt::format_to(std::back_inserter(text), "`{}`", choices[i]);
    }
    return text;
}

std::string record_expectation(std::string_view record_name) {
    return fmt::format("struct {}", record_name);
}

std::string record_array_expectation(std::string_view record_name, std::size_t field_count) {
    return fmt::format("struct {} with {} element{}", record_name, field_count,
                       field_count == 1 ? "" : "s");
}

} // namespace tarvex_platform::json
