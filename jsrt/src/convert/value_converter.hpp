#pragma once

#include "uuid/uuid.hpp"

#include <v8.h>

#include <array>
#include <concepts>
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

// Native records <-> script values. A record type opts in with a `RecordTraits`
// specialisation listing its fields in declared order; enums with `EnumTraits`; variants whose
// alternatives carry fields with `TaggedTraits`. Reading touches only declared names, runs
// getters and proxies like any script would, and stops at the first fault.

namespace tarvex_jsrt::convert {

/// Why a value could not be read. When `exception_pending`, script threw (a getter, a proxy
/// trap) and the exception is left in flight for the caller to propagate; `message` is empty.
struct ConvertError {
    std::string message;
    bool exception_pending = false;
};

template <typename T> using Converted = std::expected<T, ConvertError>;

using tarvex_platform::uuid::Uuid;

/// Where conversion runs: the isolate and its entered context.
struct Scope {
    v8::Isolate* isolate;
    v8::Local<v8::Context> context;
};

/// Two 64-bit halves of a 128-bit id, most significant first; scripts write `[hi, lo]`.
struct IdPair {
    std::uint64_t hi = 0;
    std::uint64_t lo = 0;
    auto operator<=>(const IdPair&) const = default;
};

/// How a field is treated when the script leaves it out (reads `undefined`).
enum class Presence { Required, Defaulted };
/// How an empty optional field is written.
enum class WriteAbsent { Null, Omit };

template <typename Record, typename T> struct FieldSpec {
    std::string_view name;
    T Record::*member;
    Presence presence;
    WriteAbsent write_absent;
};

/// One field of a record: its script name, its member, what happens when it is absent.
/// `std::optional` members are always optional; `Presence` applies to the others.
template <typename Record, typename T>
constexpr FieldSpec<Record, T> field(std::string_view name, T Record::*member,
                                     Presence presence = Presence::Required,
                                     WriteAbsent write_absent = WriteAbsent::Null) {
    return {name, member, presence, write_absent};
}

/// Specialise with `static constexpr auto fields = std::make_tuple(field(...), ...);` and
/// optionally `static constexpr bool null_prototype = true;` (objects written without one).
template <typename T> struct RecordTraits;
/// Specialise with `static constexpr std::array<std::pair<std::string_view, T>, N> names;`.
template <typename T> struct EnumTraits;
/// For `std::variant<A, B...>` of records: `static constexpr std::string_view type_name` and
/// `static constexpr std::array<std::string_view, N> names` in alternative order. Alternatives
/// whose records have no fields are unit variants, written as their name.
template <typename T> struct TaggedTraits;

template <typename T>
concept Record = requires {
    RecordTraits<T>::fields;
};
template <typename T>
concept NamedEnum = std::is_enum_v<T> && requires {
    EnumTraits<T>::names;
};
template <typename T>
concept Tagged = requires {
    TaggedTraits<T>::names;
    TaggedTraits<T>::type_name;
};

/// The word an error uses for what a value is: "undefined", "null", "string", "Number",
/// "Boolean", "bigint", "symbol", "array", "function", a built-in class name ("Date", "Map",
/// "Uint8Array"...) or "unknown" for other objects.
[[nodiscard]] std::string type_word(v8::Local<v8::Value> value);

/// "invalid type; expected: <kind>, got: <type word>".
[[nodiscard]] ConvertError invalid_type(std::string_view expected, v8::Local<v8::Value> got);
[[nodiscard]] ConvertError length_mismatch(std::size_t got, std::size_t expected);
[[nodiscard]] ConvertError missing_field(std::string_view name);
[[nodiscard]] ConvertError unknown_variant(std::string_view name,
                                           const std::vector<std::string_view>& expected);
[[nodiscard]] ConvertError pending_exception();
[[nodiscard]] ConvertError string_too_long();

/// Number: truncated and saturated, NaN -> 0. BigInt: its low 32 bits.
[[nodiscard]] Converted<std::int32_t> read_i32(const Scope& scope, v8::Local<v8::Value> value);
/// Number: truncated and saturated (negative and NaN -> 0). BigInt: its low 32 bits.
[[nodiscard]] Converted<std::uint32_t> read_u32(const Scope& scope, v8::Local<v8::Value> value);
/// Number: truncated, negative and NaN -> 0, 2^64 and above -> 2^64 - 1. BigInt: low 64 bits.
[[nodiscard]] Converted<std::uint64_t> read_u64(const Scope& scope, v8::Local<v8::Value> value);
/// Number: truncated and saturated, NaN -> 0. BigInt: its low 64 bits, two's complement.
[[nodiscard]] Converted<std::int64_t> read_i64(const Scope& scope, v8::Local<v8::Value> value);
/// Number, or BigInt by its 64-bit words (more than 16 words -> +-Infinity); rounded to float.
[[nodiscard]] Converted<float> read_f32(const Scope& scope, v8::Local<v8::Value> value);
[[nodiscard]] Converted<double> read_f64(const Scope& scope, v8::Local<v8::Value> value);
/// A string or String object, as UTF-8 (lone surrogates -> U+FFFD).
[[nodiscard]] Converted<std::string> read_text(const Scope& scope, v8::Local<v8::Value> value);
/// Any text form `tarvex_platform::uuid::parse_uuid` reads.
[[nodiscard]] Converted<Uuid> read_uuid(const Scope& scope, v8::Local<v8::Value> value);
/// `[hi, lo]` (an array of length 2) or any object with "0" and "1".
[[nodiscard]] Converted<IdPair> read_id_pair(const Scope& scope, v8::Local<v8::Value> value);
/// The variant name of a string, String object or object with exactly one own enumerable key
/// (symbols not counted; an array-index key is refused as not a string).
[[nodiscard]] Converted<std::string> read_variant_name(const Scope& scope,
                                                       v8::Local<v8::Value> value);

/// 64-bit integers as Number up to 2^53 - 1 in magnitude, else BigInt, so they round-trip.
[[nodiscard]] v8::Local<v8::Value> write_u64(v8::Isolate* isolate, std::uint64_t value);
[[nodiscard]] v8::Local<v8::Value> write_i64(v8::Isolate* isolate, std::int64_t value);
[[nodiscard]] Converted<v8::Local<v8::Value>> write_text(const Scope& scope, std::string_view text);

/// The reader and writer of one native type. Specialised below for every supported kind.
template <typename T> struct Codec;

/// Reads `value` as a `T`.
template <typename T>
[[nodiscard]] Converted<T> from_value(const Scope& scope, v8::Local<v8::Value> value) {
    return Codec<T>::read(scope, value);
}

/// Writes `value` as a script value.
template <typename T>
[[nodiscard]] Converted<v8::Local<v8::Value>> to_value(const Scope& scope, const T& value) {
    return Codec<T>::write(scope, value);
}

template <> struct Codec<std::string> {
    static Converted<std::string> read(const Scope& s, v8::Local<v8::Value> v) {
        return read_text(s, v);
    }
    static Converted<v8::Local<v8::Value>> write(const Scope& s, const std::string& t) {
        return write_text(s, t);
    }
};

template <> struct Codec<bool> {
    /// A flag is set only by `true`: any other value reads as false.
    static Converted<bool> read(const Scope&, v8::Local<v8::Value> v) { return v->IsTrue(); }
    static Converted<v8::Local<v8::Value>> write(const Scope& s, bool b) {
        return v8::Boolean::New(s.isolate, b).As<v8::Value>();
    }
};

#define TARVEX_JSRT_NUMBER_CODEC(type, reader, writer)                                             \
    template <> struct Codec<type> {                                                               \
        static Converted<type> read(const Scope& s, v8::Local<v8::Value> v) {                      \
            return reader(s, v);                                                                   \
        }                                                                                          \
        static Converted<v8::Local<v8::Value>> write(const Scope& s, type n) { return writer; }    \
    };
TARVEX_JSRT_NUMBER_CODEC(std::int32_t, read_i32, v8::Integer::New(s.isolate, n).As<v8::Value>())
TARVEX_JSRT_NUMBER_CODEC(std::uint32_t, read_u32,
                         v8::Integer::NewFromUnsigned(s.isolate, n).As<v8::Value>())
TARVEX_JSRT_NUMBER_CODEC(std::uint64_t, read_u64, write_u64(s.isolate, n))
TARVEX_JSRT_NUMBER_CODEC(std::int64_t, read_i64, write_i64(s.isolate, n))
// A float widens to double exactly.
TARVEX_JSRT_NUMBER_CODEC(float, read_f32,
                         v8::Number::New(s.isolate, static_cast<double>(n)).As<v8::Value>())
TARVEX_JSRT_NUMBER_CODEC(double, read_f64, v8::Number::New(s.isolate, n).As<v8::Value>())
#undef TARVEX_JSRT_NUMBER_CODEC

template <> struct Codec<Uuid> {
    static Converted<Uuid> read(const Scope& s, v8::Local<v8::Value> v) { return read_uuid(s, v); }
    static Converted<v8::Local<v8::Value>> write(const Scope& s, const Uuid& u) {
        return write_text(s, tarvex_platform::uuid::format_uuid(u));
    }
};

template <> struct Codec<IdPair> {
    static Converted<IdPair> read(const Scope& s, v8::Local<v8::Value> v) {
        return read_id_pair(s, v);
    }
    static Converted<v8::Local<v8::Value>> write(const Scope& s, const IdPair& pair) {
        v8::Local<v8::Value> halves[] = {write_u64(s.isolate, pair.hi),
                                         write_u64(s.isolate, pair.lo)};
        return v8::Array::New(s.isolate, halves, 2).As<v8::Value>();
    }
};

/// Absent (undefined) and null both read as empty; empty writes as null.
template <typename T> struct Codec<std::optional<T>> {
    static Converted<std::optional<T>> read(const Scope& s, v8::Local<v8::Value> v) {
        if (v->IsNullOrUndefined()) return std::optional<T>();
        auto inner = Codec<T>::read(s, v);
        if (!inner) return std::unexpected(std::move(inner.error()));
        return std::optional<T>(std::move(*inner));
    }
    static Converted<v8::Local<v8::Value>> write(const Scope& s, const std::optional<T>& o) {
        if (!o) return v8::Null(s.isolate).As<v8::Value>();
        return Codec<T>::write(s, *o);
    }
};

namespace detail {

// Reserving for a script-supplied length is capped so a huge `length` cannot exhaust memory
// before the first element is read.
constexpr std::size_t kMaxListReserveBytes = 1024 * 1024;

template <typename T> Converted<std::vector<T>> read_list(const Scope& s, v8::Local<v8::Value> v) {
    if (!v->IsArray()) return std::unexpected(invalid_type("array", v));
    v8::Local<v8::Array> array = v.As<v8::Array>();
    const std::uint32_t length = array->Length();
    std::vector<T> items;
    items.reserve(std::min<std::size_t>(length, kMaxListReserveBytes / sizeof(T)));
    for (std::uint32_t i = 0; i < length; ++i) {
        v8::Local<v8::Value> element;
        if (!array->Get(s.context, i).ToLocal(&element))
            return std::unexpected(pending_exception());
        auto item = Codec<T>::read(s, element);
        if (!item) return std::unexpected(std::move(item.error()));
        items.push_back(std::move(*item));
    }
    return items;
}

template <typename Range>
Converted<v8::Local<v8::Value>> write_list(const Scope& s, const Range& range) {
    v8::Local<v8::Array> array = v8::Array::New(s.isolate, static_cast<int>(range.size()));
    std::uint32_t index = 0;
    for (const auto& item : range) {
        auto element = Codec<std::decay_t<decltype(item)>>::write(s, item);
        if (!element) return element;
        if (array->CreateDataProperty(s.context, index++, *element).IsNothing()) {
            return std::unexpected(pending_exception());
        }
    }
    return array.As<v8::Value>();
}

} // namespace detail

/// A real Array only; its length is read once and holes read as undefined.
template <typename T> struct Codec<std::vector<T>> {
    static Converted<std::vector<T>> read(const Scope& s, v8::Local<v8::Value> v) {
        return detail::read_list<T>(s, v);
    }
    static Converted<v8::Local<v8::Value>> write(const Scope& s, const std::vector<T>& items) {
        return detail::write_list(s, items);
    }
};

/// Written as an array in the set's order (byte order for strings).
template <typename T> struct Codec<std::set<T>> {
    static Converted<std::set<T>> read(const Scope& s, v8::Local<v8::Value> v) {
        auto items = detail::read_list<T>(s, v);
        if (!items) return std::unexpected(std::move(items.error()));
        return std::set<T>(std::make_move_iterator(items->begin()),
                           std::make_move_iterator(items->end()));
    }
    static Converted<v8::Local<v8::Value>> write(const Scope& s, const std::set<T>& items) {
        return detail::write_list(s, items);
    }
};

template <NamedEnum E> struct Codec<E> {
    static Converted<E> read(const Scope& s, v8::Local<v8::Value> v) {
        auto name = read_variant_name(s, v);
        if (!name) return std::unexpected(std::move(name.error()));
        for (const auto& [text, value] : EnumTraits<E>::names) {
            if (text == *name) return value;
        }
        return std::unexpected(unknown_variant(*name, expected_names()));
    }
    static Converted<v8::Local<v8::Value>> write(const Scope& s, E value) {
        for (const auto& [text, candidate] : EnumTraits<E>::names) {
            if (candidate == value) return write_text(s, text);
        }
        return write_text(s, "");
    }

private:
    static std::vector<std::string_view> expected_names() {
        std::vector<std::string_view> names;
        for (const auto& entry : EnumTraits<E>::names)
            names.push_back(entry.first);
        return names;
    }
};

namespace detail {

template <typename T> struct IsOptional : std::false_type {};
template <typename T> struct IsOptional<std::optional<T>> : std::true_type {};

v8::MaybeLocal<v8::Value> get_property(const Scope& s, v8::Local<v8::Object> object,
                                       std::string_view name);
bool set_property(const Scope& s, v8::Local<v8::Object> object, std::string_view name,
                  v8::Local<v8::Value> value);

template <typename T> constexpr bool null_prototype() {
    if constexpr (requires { RecordTraits<T>::null_prototype; }) {
        return RecordTraits<T>::null_prototype;
    } else {
        return false;
    }
}

// Reads one field into `record`. Returns false on a fault that ends the read (stored in
// `fault`); a missing required field is only remembered, since a later wrong-kind field is
// reported first.
template <typename R, typename T>
bool read_field(const Scope& s, v8::Local<v8::Object> object, const FieldSpec<R, T>& spec,
                R& record, std::optional<ConvertError>& fault,
                std::optional<std::string_view>& first_missing) {
    v8::Local<v8::Value> value;
    if (!get_property(s, object, spec.name).ToLocal(&value)) {
        fault = pending_exception();
        return false;
    }
    if (value->IsUndefined()) {
        if constexpr (IsOptional<T>::value) {
            record.*spec.member = std::nullopt;
        } else if (spec.presence == Presence::Required && !first_missing) {
            first_missing = spec.name;
        }
        return true;
    }
    auto read = Codec<T>::read(s, value);
    if (!read) {
        fault = std::move(read.error());
        return false;
    }
    record.*spec.member = std::move(*read);
    return true;
}

template <typename R, typename T>
bool write_field(const Scope& s, v8::Local<v8::Object> object, const FieldSpec<R, T>& spec,
                 const R& record, std::optional<ConvertError>& fault) {
    const T& member = record.*spec.member;
    if constexpr (IsOptional<T>::value) {
        if (!member && spec.write_absent == WriteAbsent::Omit) return true;
    }
    auto value = Codec<T>::write(s, member);
    if (!value) {
        fault = std::move(value.error());
        return false;
    }
    if (!set_property(s, object, spec.name, *value)) {
        fault = pending_exception();
        return false;
    }
    return true;
}

} // namespace detail

/// Any object (arrays, functions and wrappers count); fields in declared order.
template <Record R> struct Codec<R> {
    static Converted<R> read(const Scope& s, v8::Local<v8::Value> v) {
        if (!v->IsObject()) return std::unexpected(invalid_type("object", v));
        return read_fields(s, v.As<v8::Object>());
    }

    /// Reads the fields of an object already known to be one (tagged variants reuse it).
    static Converted<R> read_fields(const Scope& s, v8::Local<v8::Object> object) {
        R record{};
        std::optional<ConvertError> fault;
        std::optional<std::string_view> first_missing;
        std::apply(
            [&](const auto&... specs) {
                (... && detail::read_field(s, object, specs, record, fault, first_missing));
            },
            RecordTraits<R>::fields);
        if (fault) return std::unexpected(std::move(*fault));
        if (first_missing) return std::unexpected(missing_field(*first_missing));
        return record;
    }

    static Converted<v8::Local<v8::Value>> write(const Scope& s, const R& record) {
        v8::Local<v8::Object> object =
            detail::null_prototype<R>()
                ? v8::Object::New(s.isolate, v8::Null(s.isolate), nullptr, nullptr, 0)
                : v8::Object::New(s.isolate);
        std::optional<ConvertError> fault;
        std::apply(
            [&](const auto&... specs) {
                (... && detail::write_field(s, object, specs, record, fault));
            },
            RecordTraits<R>::fields);
        if (fault) return std::unexpected(std::move(*fault));
        return object.As<v8::Value>();
    }
};

/// Externally tagged: a unit alternative is its name; one with fields is `{ Name: {...} }`.
template <Tagged V> struct Codec<V> {
    static constexpr std::size_t kCount = std::variant_size_v<V>;

    static Converted<V> read(const Scope& s, v8::Local<v8::Value> v) {
        auto name = read_variant_name(s, v);
        if (!name) return std::unexpected(std::move(name.error()));
        std::optional<std::size_t> index;
        for (std::size_t i = 0; i < kCount; ++i) {
            if (TaggedTraits<V>::names[i] == *name) index = i;
        }
        if (!index) {
            return std::unexpected(unknown_variant(
                *name, std::vector<std::string_view>(TaggedTraits<V>::names.begin(),
                                                     TaggedTraits<V>::names.end())));
        }
        return read_alternative(s, v, *index, std::make_index_sequence<kCount>{});
    }

    static Converted<v8::Local<v8::Value>> write(const Scope& s, const V& value) {
        return std::visit(
            [&]<typename A>(const A& alternative) -> Converted<v8::Local<v8::Value>> {
                const std::string_view name = TaggedTraits<V>::names[value.index()];
                if constexpr (std::tuple_size_v<decltype(RecordTraits<A>::fields)> == 0) {
                    return write_text(s, name);
                } else {
                    auto payload = Codec<A>::write(s, alternative);
                    if (!payload) return payload;
                    v8::Local<v8::Object> object = v8::Object::New(s.isolate);
                    if (!detail::set_property(s, object, name, *payload)) {
                        return std::unexpected(pending_exception());
                    }
                    return object.As<v8::Value>();
                }
            },
            value);
    }

private:
    template <std::size_t... I>
    static Converted<V> read_alternative(const Scope& s, v8::Local<v8::Value> v, std::size_t index,
                                         std::index_sequence<I...>) {
        Converted<V> result = std::unexpected(ConvertError{});
        (void)(... || (I == index && (result = read_at<I>(s, v), true)));
        return result;
    }

    template <std::size_t I> static Converted<V> read_at(const Scope& s, v8::Local<v8::Value> v) {
        using A = std::variant_alternative_t<I, V>;
        if constexpr (std::tuple_size_v<decltype(RecordTraits<A>::fields)> == 0) {
            return V(std::in_place_index<I>);
        } else {
            if (!v->IsObject()) return std::unexpected(expected_struct_variant(I, v));
            const std::string_view name = TaggedTraits<V>::names[I];
            v8::Local<v8::Value> payload;
            if (!detail::get_property(s, v.As<v8::Object>(), name).ToLocal(&payload)) {
                return std::unexpected(pending_exception());
            }
            if (!payload->IsObject()) return std::unexpected(expected_struct_variant(I, payload));
            auto alternative = Codec<A>::read_fields(s, payload.As<v8::Object>());
            if (!alternative) return std::unexpected(std::move(alternative.error()));
            return V(std::in_place_index<I>, std::move(*alternative));
        }
    }

    static ConvertError expected_struct_variant(std::size_t index, v8::Local<v8::Value> got) {
        return invalid_type(std::string("struct variant ") +
                                std::string(TaggedTraits<V>::type_name) +
                                "::" + std::string(TaggedTraits<V>::names[index]),
                            got);
    }
};

/// A real Array of texts (strings or String objects), in order; a hole or any other element
/// fails with the invalid-type error for a string.
[[nodiscard]] Converted<std::vector<std::string>> string_list_from_v8(const Scope& scope,
                                                                      v8::Local<v8::Value> value);

} // namespace tarvex_jsrt::convert
