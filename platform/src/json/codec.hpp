#pragma once

#include "error/error.hpp"
#include "json/messages.hpp"
#include "json/reader.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"

#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tarvex_platform::json {

/// How values of `T` are read from and written to JSON. A codec has three static functions:
///
///     static Result<void> read(Reader& reader, T& out);      // from text
///     static Result<void> read(const Value& value, T& out);  // from a parsed tree
///     static void write(Writer& writer, const T& value);
///
/// Readers work on a value-initialised `out`, so what a document leaves out keeps its default.
/// Errors from text carry the position (`Reader::error`); errors from a tree carry none.
/// Scalars, strings, `std::optional`, `std::vector`, `std::map<std::string, T>` and `Value` are
/// built in; records get theirs from a field table (record.hpp), enumerations from a variant
/// table (enum_text.hpp); anything else specialises `Codec` or is named per field.
template <typename T> struct Codec;

/// Carries a type to the `json_fields` and `json_variants` hooks, found by argument-dependent
/// lookup in the namespace of the type they describe.
template <typename T> struct Tag {};

template <typename T>
concept JsonInteger = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
                      !std::same_as<T, wchar_t> && !std::same_as<T, char8_t> &&
                      !std::same_as<T, char16_t> && !std::same_as<T, char32_t>;

/// The name messages use for a number type: "u8" ... "u64", "i8" ... "i64".
template <JsonInteger T> constexpr std::string_view integer_type_name() {
    constexpr std::string_view kUnsigned[] = {"u8", "u16", "", "u32", "", "", "", "u64"};
    constexpr std::string_view kSigned[] = {"i8", "i16", "", "i32", "", "", "", "i64"};
    return std::is_signed_v<T> ? kSigned[sizeof(T) - 1] : kUnsigned[sizeof(T) - 1];
}

namespace detail {

// Stores an integer found in a document, or returns why it cannot be a T.
template <JsonInteger T> std::optional<std::string> store_integer(const Found& found, T& out) {
    switch (found.kind) {
    case Found::Kind::Unsigned:
        if (!std::in_range<T>(found.unsigned_value)) break;
        out = static_cast<T>(found.unsigned_value);
        return std::nullopt;
    case Found::Kind::Signed:
        if (!std::in_range<T>(found.signed_value)) break;
        out = static_cast<T>(found.signed_value);
        return std::nullopt;
    case Found::Kind::Null:
    case Found::Kind::Bool:
    case Found::Kind::Float:
    case Found::Kind::String:
    case Found::Kind::Sequence:
    case Found::Kind::Map:
        return invalid_type_message(found, integer_type_name<T>());
    }
    return invalid_value_message(found, integer_type_name<T>());
}

// The number just read as shown in messages; none when a float literal is out of range.
std::optional<Found> found_number(const Number& number);

// A double narrowed to float the way IEEE arithmetic does it, overflowing to infinity
// rather than leaving the result undefined.
float narrow_to_float(double value);

} // namespace detail

template <> struct Codec<bool> {
    static Result<void> read(Reader& reader, bool& out) {
        auto value = reader.read_bool();
        if (!value) return std::unexpected(std::move(value.error()));
        out = *value;
        return {};
    }
    static Result<void> read(const Value& value, bool& out) {
        const std::optional<bool> flag = value.as_bool();
        if (!flag)
            return std::unexpected(Error(invalid_type_message(found_in(value), "a boolean")));
        out = *flag;
        return {};
    }
    static void write(Writer& writer, bool value) { writer.write_bool(value); }
};

template <JsonInteger T> struct Codec<T> {
    static Result<void> read(Reader& reader, T& out) {
        auto kind = reader.peek();
        if (!kind) return std::unexpected(std::move(kind.error()));
        if (*kind != ValueKind::Number) {
            return std::unexpected(reader.invalid_type(integer_type_name<T>()));
        }
        auto number = reader.read_number();
        if (!number) return std::unexpected(std::move(number.error()));
        const std::optional<Found> found = detail::found_number(*number);
        if (!found) return std::unexpected(reader.error("number out of range"));
        if (auto message = detail::store_integer(*found, out)) {
            return std::unexpected(reader.error(*message));
        }
        return {};
    }
    static Result<void> read(const Value& value, T& out) {
        if (auto message = detail::store_integer(found_in(value), out)) {
            return std::unexpected(Error(std::move(*message)));
        }
        return {};
    }
    static void write(Writer& writer, T value) {
        if constexpr (std::is_signed_v<T>) {
            writer.write_signed(value);
        } else {
            writer.write_unsigned(value);
        }
    }
};

template <> struct Codec<double> {
    static Result<void> read(Reader& reader, double& out);
    static Result<void> read(const Value& value, double& out);
    static void write(Writer& writer, double value) { writer.write_double(value); }
};

/// A 32-bit float read from text is rounded once, from the literal straight to 32 bits.
template <> struct Codec<float> {
    static Result<void> read(Reader& reader, float& out);
    static Result<void> read(const Value& value, float& out);
    static void write(Writer& writer, float value) { writer.write_float(value); }
};

template <> struct Codec<std::string> {
    static Result<void> read(Reader& reader, std::string& out) {
        auto text = reader.read_string();
        if (!text) return std::unexpected(std::move(text.error()));
        out.assign(*text);
        return {};
    }
    static Result<void> read(const Value& value, std::string& out) {
        const std::string* text = value.as_string();
        if (text == nullptr) {
            return std::unexpected(Error(invalid_type_message(found_in(value), "a string")));
        }
        out = *text;
        return {};
    }
    static void write(Writer& writer, const std::string& value) { writer.write_string(value); }
};

template <> struct Codec<Value> {
    static Result<void> read(Reader& reader, Value& out) { return read_value(reader, out); }
    static Result<void> read(const Value& value, Value& out) {
        out = value;
        return {};
    }
    static void write(Writer& writer, const Value& value) { write_value(writer, value); }
};

/// null is none; anything else is read as a `T`.
template <typename T> struct Codec<std::optional<T>> {
    static Result<void> read(Reader& reader, std::optional<T>& out) {
        auto kind = reader.peek();
        if (!kind) return std::unexpected(std::move(kind.error()));
        if (*kind == ValueKind::Null) {
            out.reset();
            return reader.read_null();
        }
        return Codec<T>::read(reader, out.emplace());
    }
    static Result<void> read(const Value& value, std::optional<T>& out) {
        if (value.is_null()) {
            out.reset();
            return {};
        }
        return Codec<T>::read(value, out.emplace());
    }
    static void write(Writer& writer, const std::optional<T>& value) {
        if (!value) {
            writer.write_null();
            return;
        }
        Codec<T>::write(writer, *value);
    }
};

template <typename T> struct Codec<std::vector<T>> {
    static Result<void> read(Reader& reader, std::vector<T>& out) {
        out.clear();
        if (auto begin = reader.begin_array(); !begin) return begin;
        while (true) {
            auto more = reader.next_element();
            if (!more) return std::unexpected(std::move(more.error()));
            if (!*more) return {};
            if (auto element = Codec<T>::read(reader, out.emplace_back()); !element) {
                return element;
            }
        }
    }
    static Result<void> read(const Value& value, std::vector<T>& out) {
        const Array* elements = value.as_array();
        if (elements == nullptr) {
            return std::unexpected(Error(invalid_type_message(found_in(value), "a sequence")));
        }
        out.clear();
        out.reserve(elements->size());
        for (const Value& element : *elements) {
            if (auto read = Codec<T>::read(element, out.emplace_back()); !read) return read;
        }
        return {};
    }
    static void write(Writer& writer, const std::vector<T>& values) {
        writer.begin_array();
        for (const T& value : values)
            Codec<T>::write(writer, value);
        writer.end_array();
    }
};

/// A name repeated in one object keeps its last value.
template <typename T> struct Codec<std::map<std::string, T>> {
    static Result<void> read(Reader& reader, std::map<std::string, T>& out) {
        out.clear();
        if (auto begin = reader.begin_object(); !begin) return begin;
        while (true) {
            auto key = reader.next_key();
            if (!key) return std::unexpected(std::move(key.error()));
            if (!*key) return {};
            std::string name(**key);
            T value{};
            if (auto read = Codec<T>::read(reader, value); !read) return read;
            out.insert_or_assign(std::move(name), std::move(value));
        }
    }
    static Result<void> read(const Value& value, std::map<std::string, T>& out) {
        const Object* members = value.as_object();
        if (members == nullptr) {
            return std::unexpected(Error(invalid_type_message(found_in(value), "a map")));
        }
        out.clear();
        for (const Member& member : *members) {
            T element{};
            if (auto read = Codec<T>::read(member.value, element); !read) return read;
            out.insert_or_assign(member.name, std::move(element));
        }
        return {};
    }
    static void write(Writer& writer, const std::map<std::string, T>& values) {
        writer.begin_object();
        for (const auto& [name, value] : values) {
            writer.write_key(name);
            Codec<T>::write(writer, value);
        }
        writer.end_object();
    }
};

/// Reads the next value of `reader` into `out`, which should start value-initialised.
template <typename T> [[nodiscard]] Result<void> read(Reader& reader, T& out) {
    return Codec<T>::read(reader, out);
}

/// Reads a parsed tree into `out`, which should start value-initialised.
template <typename T> [[nodiscard]] Result<void> read(const Value& value, T& out) {
    return Codec<T>::read(value, out);
}

template <typename T> void write(Writer& writer, const T& value) { Codec<T>::write(writer, value); }

/// Reads a whole document as a `T`; only white space may follow the value. Failures read
/// "<message> at line L column C".
template <typename T>
[[nodiscard]] Result<T> from_text(std::string_view text, ReaderOptions options = {}) {
    Reader reader(text, options);
    T value{};
    if (auto read = Codec<T>::read(reader, value); !read) {
        return std::unexpected(std::move(read.error()));
    }
    if (auto end = reader.finish(); !end) return std::unexpected(std::move(end.error()));
    return value;
}

/// Reads a parsed tree as a `T`.
template <typename T> [[nodiscard]] Result<T> from_value(const Value& value) {
    T out{};
    if (auto read = Codec<T>::read(value, out); !read) {
        return std::unexpected(std::move(read.error()));
    }
    return out;
}

/// Writes `value` as a document; fails only on a refused non-finite float.
template <typename T>
[[nodiscard]] Result<std::string> to_text(const T& value, WriterOptions options = {}) {
    Writer writer(options);
    Codec<T>::write(writer, value);
    return std::move(writer).finish();
}

/// `value` as a tree, as reading its written text would give it.
template <typename T> [[nodiscard]] Result<Value> to_value(const T& value) {
    auto text = to_text(value, {.layout = Layout::Compact});
    if (!text) return std::unexpected(std::move(text.error()));
    return parse(*text);
}

} // namespace tarvex_platform::json
