#pragma once

#include "date_time/utc_time.hpp"
#include "error/error.hpp"
#include "json/codec.hpp"
#include "json/enum_text.hpp"
#include "json/record.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"
#include "uuid/uuid.hpp"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The one JSON form of the map records, shared by the local area files, the cloud service's
// bodies and the GUI's cached areas. It is the platform's record form with map-specific
// scalars: UUID and timestamp errors name what they expected, timestamps are read leniently,
// and a parsed value refuses a number no 32-bit float can hold, so that no infinity ever
// enters a map record (a written area must read back).
//
// A map record declares its fields with `map_field`, which reads and writes each member by
// `MapCodec`; lists, optionals and nested records inside it follow the same rules.

namespace tarvex_cloud::map {

namespace json = tarvex_platform::json;
using tarvex_platform::Result;
using tarvex_platform::date_time::UtcTime;
using tarvex_platform::uuid::Uuid;

/// The codec of one map field's type; the platform's codec for booleans, integers, texts and
/// records described by a field table.
template <typename T> struct MapCodec : json::Codec<T> {};

template <> struct MapCodec<Uuid> {
    static Result<void> read(json::Reader& reader, Uuid& out);
    static Result<void> read(const json::Value& value, Uuid& out);
    static void write(json::Writer& writer, const Uuid& value);
};

template <> struct MapCodec<UtcTime> {
    static Result<void> read(json::Reader& reader, UtcTime& out);
    static Result<void> read(const json::Value& value, UtcTime& out);
    static void write(json::Writer& writer, UtcTime value);
};

/// From text a number beyond the 32-bit range fails with "number out of range"; from a parsed
/// value with the invalid-value error, where the platform would give an infinity.
template <> struct MapCodec<float> {
    static Result<void> read(json::Reader& reader, float& out) {
        return json::Codec<float>::read(reader, out);
    }
    static Result<void> read(const json::Value& value, float& out);
    static void write(json::Writer& writer, float value) { writer.write_float(value); }
};

/// A parsed value's single-member object must hold null: "invalid type: ..., expected unit",
/// as from text.
template <json::DescribedEnum E> struct MapCodec<E> {
    static Result<void> read(json::Reader& reader, E& out) {
        return json::Codec<E>::read(reader, out);
    }
    static Result<void> read(const json::Value& value, E& out) {
        if (const json::Object* members = value.as_object(); members && members->size() == 1) {
            const json::Value& only = members->begin()->value;
            if (!only.is_null() && json::variant_from_name<E>(members->begin()->name)) {
                return std::unexpected(tarvex_platform::Error(
                    json::invalid_type_message(json::found_in(only), "unit")));
            }
        }
        return json::Codec<E>::read(value, out);
    }
    static void write(json::Writer& writer, E value) { json::Codec<E>::write(writer, value); }
};

/// null, or absent where the record allows it, is none.
template <typename T> struct MapCodec<std::optional<T>> {
    static Result<void> read(json::Reader& reader, std::optional<T>& out) {
        auto kind = reader.peek();
        if (!kind) return std::unexpected(std::move(kind.error()));
        if (*kind == json::ValueKind::Null) {
            out.reset();
            return reader.read_null();
        }
        return MapCodec<T>::read(reader, out.emplace());
    }
    static Result<void> read(const json::Value& value, std::optional<T>& out) {
        if (value.is_null()) {
            out.reset();
            return {};
        }
        return MapCodec<T>::read(value, out.emplace());
    }
    static void write(json::Writer& writer, const std::optional<T>& value) {
        if (!value) return writer.write_null();
        MapCodec<T>::write(writer, *value);
    }
};

namespace detail {

// Reads the elements of an array in order, handing each to `add`; the first failure ends it.
template <typename T, typename Add> Result<void> read_elements(json::Reader& reader, Add add) {
    if (auto begin = reader.begin_array(); !begin) return begin;
    while (true) {
        auto more = reader.next_element();
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) return {};
        T element{};
        if (auto read = MapCodec<T>::read(reader, element); !read) return read;
        add(std::move(element));
    }
}

template <typename T, typename Add> Result<void> read_elements(const json::Value& value, Add add) {
    const json::Array* elements = value.as_array();
    if (elements == nullptr) {
        return std::unexpected(tarvex_platform::Error(
            json::invalid_type_message(json::found_in(value), "a sequence")));
    }
    for (const json::Value& element : *elements) {
        T read_element{};
        if (auto read = MapCodec<T>::read(element, read_element); !read) return read;
        add(std::move(read_element));
    }
    return {};
}

} // namespace detail

/// From text each element is read in place.
template <typename T> struct MapCodec<std::vector<T>> {
    static Result<void> read(json::Reader& reader, std::vector<T>& out) {
        out.clear();
        if (auto begin = reader.begin_array(); !begin) return begin;
        while (true) {
            auto more = reader.next_element();
            if (!more) return std::unexpected(std::move(more.error()));
            if (!*more) return {};
            if (auto read = MapCodec<T>::read(reader, out.emplace_back()); !read) return read;
        }
    }
    static Result<void> read(const json::Value& value, std::vector<T>& out) {
        out.clear();
        if (const json::Array* elements = value.as_array()) out.reserve(elements->size());
        return detail::read_elements<T>(value,
                                        [&](T element) { out.push_back(std::move(element)); });
    }
    static void write(json::Writer& writer, const std::vector<T>& values) {
        writer.begin_array();
        for (const T& value : values)
            MapCodec<T>::write(writer, value);
        writer.end_array();
    }
};

/// An ordered set is read from an array of which a repeated element keeps its first place
/// once; it is written in its own (ascending) order.
template <typename T> struct MapCodec<std::set<T>> {
    template <typename Source> static Result<void> read(Source&& source, std::set<T>& out) {
        out.clear();
        return detail::read_elements<T>(source, [&](T element) { out.insert(std::move(element)); });
    }
    static void write(json::Writer& writer, const std::set<T>& values) {
        writer.begin_array();
        for (const T& value : values)
            MapCodec<T>::write(writer, value);
        writer.end_array();
    }
};

/// A field of a map record under the JSON member `name`.
template <typename Record, typename Member>
constexpr auto map_field(std::string_view name, Member Record::*member) {
    return json::field<MapCodec<Member>>(name, member);
}

/// `id` as the JSON string the map records write it as: 36 lower-case characters.
[[nodiscard]] inline json::Value uuid_value(const Uuid& id) {
    return json::Value(tarvex_platform::uuid::format_uuid(id));
}

/// Reads a timestamp text: RFC 3339 with "T", "t" or a space between date and time, the zone
/// as "Z", "z", "+hh:mm", "-hh:mm" or "UTC", and white space allowed after it; converted to
/// UTC.
[[nodiscard]] Result<UtcTime> parse_map_timestamp(std::string_view text);

/// Reads a map record from JSON text: one value, white space after it, a repeated member
/// refused; errors end in " at line L column C".
template <typename T> [[nodiscard]] Result<T> map_from_text(std::string_view text) {
    json::Reader reader(text);
    T value{};
    if (auto read = MapCodec<T>::read(reader, value); !read) {
        return std::unexpected(std::move(read.error()));
    }
    if (auto end = reader.finish(); !end) return std::unexpected(std::move(end.error()));
    return value;
}

/// Reads a map record from a parsed value (a cloud answer parsed whole, a repeated member's
/// last value kept); errors carry no position.
template <typename T> [[nodiscard]] Result<T> map_from_value(const json::Value& value) {
    T out{};
    if (auto read = MapCodec<T>::read(value, out); !read) {
        return std::unexpected(std::move(read.error()));
    }
    return out;
}

/// Parses a cloud answer's text as the value tree the record readers take apart: a member
/// named twice keeps its first place and its last value.
[[nodiscard]] Result<json::Value> parse_answer(std::string_view text);

enum class MapTextForm {
    /// The local map store's files: two-space indentation, no line end after the last brace.
    Pretty,
    /// Cloud request bodies and the GUI's cached areas: no white space at all.
    Compact,
};

/// Writes a map record. A non-finite float, which no map record should hold, is written null.
template <typename T> [[nodiscard]] std::string map_to_text(const T& value, MapTextForm form) {
    json::Writer writer(
        {.layout = form == MapTextForm::Pretty ? json::Layout::Pretty : json::Layout::Compact,
         .non_finite_floats = json::NonFiniteFloats::WriteNull});
    MapCodec<T>::write(writer, value);
    auto text = std::move(writer).finish();
    // Writing fails only on a refused float, and none is refused here.
    return std::move(text).value();
}

} // namespace tarvex_cloud::map
