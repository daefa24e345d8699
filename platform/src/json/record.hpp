#pragma once

#include "json/codec.hpp"

#include <array>
#include <bitset>
#include <concepts>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

// A record is a plain struct described once by a field table, found through a `json_fields`
// hook declared beside the struct:
//
//     struct Exit {
//         std::string direction;
//         std::int64_t to = 0;
//         std::optional<std::string> door;
//     };
//     constexpr auto json_fields(json::Tag<Exit>) {
//         return json::record("Exit",
//                             json::field("direction", &Exit::direction),
//                             json::field("to", &Exit::to),
//                             json::field("door", &Exit::door).or_default().omit_none());
//     }
//
// Such a record reads from an object (members in any order, unknown members skipped, a
// repeated member refused) or from an array of its fields in table order, and writes as an
// object with its members in table order.

namespace tarvex_platform::json {

/// What a member missing from a document means for its field.
enum class Absence {
    /// The object form fails with "missing field `x`", except that an absent `std::optional`
    /// field becomes none; an array form too short to reach the field fails with
    /// "invalid length N, expected struct R with M elements".
    Fails,
    /// The field keeps the value the record was made with, in either form.
    KeepsDefault,
};

/// How an empty `std::optional` field is written.
enum class NoneOutput { Null, Omitted };

template <typename T> inline constexpr bool kIsOptional = false;
template <typename T> inline constexpr bool kIsOptional<std::optional<T>> = true;

/// One field of a record table; made by `field`, adjusted by `or_default` and `omit_none`.
template <typename Record, typename Member, typename FieldCodec> struct Field {
    using RecordType = Record;
    using MemberType = Member;
    using CodecType = FieldCodec;

    std::string_view name;
    Member Record::*member = nullptr;
    Absence absence = Absence::Fails;
    NoneOutput none_output = NoneOutput::Null;

    /// An absent member leaves the field's default in place.
    constexpr Field or_default() const {
        Field copy = *this;
        copy.absence = Absence::KeepsDefault;
        return copy;
    }

    /// An empty optional is left out when writing rather than written as null.
    constexpr Field omit_none() const requires kIsOptional<Member> {
        Field copy = *this;
        copy.none_output = NoneOutput::Omitted;
        return copy;
    }
};

/// A field under the JSON member `name`, read and written by `Codec<Member>` or by the codec
/// named first: `field<UpdateModeCodec>("mode", &LockedPackage::mode)`.
template <typename FieldCodec = void, typename Record, typename Member>
constexpr auto field(std::string_view name, Member Record::*member) {
    using Chosen = std::conditional_t<std::is_void_v<FieldCodec>, Codec<Member>, FieldCodec>;
    return Field<Record, Member, Chosen>{.name = name, .member = member};
}

template <typename Record, typename... Fields> struct RecordTable {
    std::string_view name;
    std::tuple<Fields...> fields;
};

/// A record's fields in declaration order; `name` is the record's name in messages.
template <typename First, typename... Rest>
constexpr auto record(std::string_view name, First first, Rest... rest) {
    using Record = typename First::RecordType;
    static_assert((std::same_as<typename Rest::RecordType, Record> && ...),
                  "every field must belong to the same record");
    return RecordTable<Record, First, Rest...>{name, {first, rest...}};
}

template <typename T>
concept DescribedRecord = requires {
    json_fields(Tag<T>{});
};

template <DescribedRecord T> inline constexpr auto kFieldTable = json_fields(Tag<T>{});

namespace detail {

template <typename Table> constexpr bool has_unique_names(const Table& table) {
    return std::apply(
        [](const auto&... fields) {
            const std::string_view names[] = {fields.name...};
            for (std::size_t i = 0; i < std::size(names); ++i) {
                for (std::size_t j = i + 1; j < std::size(names); ++j) {
                    if (names[i] == names[j]) return false;
                }
            }
            return true;
        },
        table.fields);
}

} // namespace detail

template <DescribedRecord T> struct Codec<T> {
    static constexpr const auto& kTable = kFieldTable<T>;
    static constexpr std::size_t kFieldCount = std::tuple_size_v<decltype(kTable.fields)>;
    static_assert(detail::has_unique_names(kTable), "a record names a member twice");

    static Result<void> read(Reader& reader, T& out) {
        auto kind = reader.peek();
        if (!kind) return std::unexpected(std::move(kind.error()));
        if (*kind == ValueKind::Object) return read_object(reader, out);
        if (*kind == ValueKind::Array) return read_array(reader, out);
        return std::unexpected(reader.invalid_type(record_expectation(kTable.name)));
    }

    static Result<void> read(const Value& value, T& out) {
        if (const Object* members = value.as_object()) {
            return read_members(std::span<const Member>(members->begin(), members->end()), out);
        }
        if (const Array* elements = value.as_array()) return read_elements(*elements, out);
        return std::unexpected(
            Error(invalid_type_message(found_in(value), record_expectation(kTable.name))));
    }

    static void write(Writer& writer, const T& value) {
        writer.begin_object();
        write_members(writer, value);
        writer.end_object();
    }

    /// The record's members without the braces around them, for a document that flattens the
    /// record into an object of its own.
    static void write_members(Writer& writer, const T& value) {
        for_each_field([&](const auto& field) {
            const auto& member = value.*field.member;
            if constexpr (kIsOptional<MemberOf<decltype(field)>>) {
                if (!member && field.none_output == NoneOutput::Omitted) return true;
            }
            writer.write_key(field.name);
            CodecOf<decltype(field)>::write(writer, member);
            return true;
        });
    }

    /// Reads the record from members already taken apart, in their order: unknown names are
    /// skipped and a name given twice is refused, as in text. Errors carry no position.
    static Result<void> read_members(std::span<const Member> members, T& out) {
        Seen seen;
        std::size_t expected = 0;
        for (const Member& member : members) {
            const std::size_t index = field_index(member.name, expected);
            if (index == kFieldCount) continue;
            if (seen[index]) return std::unexpected(Error(duplicate_field_message(member.name)));
            seen.set(index);
            expected = index + 1;
            Result<void> result;
            visit_field_at(index, [&](const auto& field) {
                result = CodecOf<decltype(field)>::read(member.value, out.*field.member);
            });
            if (!result) return result;
        }
        return settle_object(seen, out, [](std::string message) { return Error(message); });
    }

private:
    using Seen = std::bitset<kFieldCount>;
    template <typename F> using MemberOf = typename std::remove_cvref_t<F>::MemberType;
    template <typename F> using CodecOf = typename std::remove_cvref_t<F>::CodecType;

    // Calls `visit(field, index)` for each field in order while it returns true; false when
    // a call stopped the walk.
    template <typename Visit> static bool for_each_field(Visit&& visit) {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            return (call_visit(visit, std::get<I>(kTable.fields), I) && ...);
        }
        (std::make_index_sequence<kFieldCount>{});
    }
    template <typename Visit, typename F>
    static bool call_visit(Visit& visit, const F& field, std::size_t index) {
        if constexpr (std::is_invocable_v<Visit&, const F&, std::size_t>) {
            return visit(field, index);
        } else {
            return visit(field);
        }
    }

    static constexpr std::array<std::string_view, kFieldCount> kNames = std::apply(
        [](const auto&... fields) {
            return std::array<std::string_view, kFieldCount>{fields.name...};
        },
        kTable.fields);

    // Names are a few bytes long: compared in place, where the library's compare is a call.
    static bool same_name(std::string_view name, std::string_view key) {
        if (name.size() != key.size()) return false;
        for (std::size_t i = 0; i < name.size(); ++i) {
            if (name[i] != key[i]) return false;
        }
        return true;
    }

    // The field named `key`, or kFieldCount for none. Documents are mostly written in table
    // order, so the field after the last one read is tried first.
    static std::size_t field_index(std::string_view key, std::size_t expected) {
        if (expected < kFieldCount && same_name(kNames[expected], key)) return expected;
        for (std::size_t i = 0; i < kFieldCount; ++i) {
            if (same_name(kNames[i], key)) return i;
        }
        return kFieldCount;
    }

    // Calls `visit(field)` for the field at `index`, which is below kFieldCount.
    template <typename Visit> static void visit_field_at(std::size_t index, Visit&& visit) {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (void)((I == index ? (visit(std::get<I>(kTable.fields)), true) : false) || ...);
        }
        (std::make_index_sequence<kFieldCount>{});
    }

    static Result<void> read_object(Reader& reader, T& out) {
        if (auto begin = reader.begin_object(); !begin) return begin;
        Seen seen;
        std::size_t expected = 0;
        while (true) {
            auto key = reader.next_key();
            if (!key) return std::unexpected(std::move(key.error()));
            if (!*key) break;
            const std::size_t index = field_index(**key, expected);
            if (index == kFieldCount) {
                if (auto skipped = reader.skip_value(); !skipped) return skipped;
                continue;
            }
            if (seen[index]) {
                return std::unexpected(reader.error(duplicate_field_message(kNames[index])));
            }
            seen.set(index);
            expected = index + 1;
            Result<void> result;
            visit_field_at(index, [&](const auto& field) {
                result = CodecOf<decltype(field)>::read(reader, out.*field.member);
            });
            if (!result) return result;
        }
        return settle_object(seen, out, [&](std::string message) { return reader.error(message); });
    }

    static Result<void> read_array(Reader& reader, T& out) {
        if (auto begin = reader.begin_array(); !begin) return begin;
        Result<void> result;
        std::size_t given = 0;
        bool closed = false;
        for_each_field([&](const auto& field) {
            auto more = reader.next_element();
            if (!more) {
                result = std::unexpected(std::move(more.error()));
                return false;
            }
            if (!*more) {
                closed = true;
                return false;
            }
            ++given;
            result = CodecOf<decltype(field)>::read(reader, out.*field.member);
            return result.has_value();
        });
        if (!result) return result;
        if (!closed) return reader.end_array();
        return settle_array(given, [&](std::string message) { return reader.error(message); });
    }

    static Result<void> read_elements(const Array& elements, T& out) {
        Result<void> result;
        for_each_field([&](const auto& field, std::size_t index) {
            if (index >= elements.size()) return false;
            result = CodecOf<decltype(field)>::read(elements[index], out.*field.member);
            return result.has_value();
        });
        if (!result) return result;
        if (elements.size() < kFieldCount) {
            return settle_array(elements.size(),
                                [](std::string message) { return Error(message); });
        }
        if (elements.size() > kFieldCount) {
            return std::unexpected(
                Error(invalid_length_message(elements.size(), "fewer elements in array")));
        }
        return {};
    }

    // After an object: the first absent field that may not be absent fails the read.
    template <typename MakeError>
    static Result<void> settle_object(const Seen& seen, T& out, MakeError make_error) {
        Result<void> result;
        for_each_field([&](const auto& field, std::size_t index) {
            if (seen[index] || field.absence == Absence::KeepsDefault) return true;
            if constexpr (kIsOptional<MemberOf<decltype(field)>>) {
                (out.*field.member).reset();
                return true;
            } else {
                result = std::unexpected(make_error(missing_field_message(field.name)));
                return false;
            }
        });
        return result;
    }

    // After an array of `given` elements: the first later field that may not be absent fails
    // the read, naming its position.
    template <typename MakeError>
    static Result<void> settle_array(std::size_t given, MakeError make_error) {
        Result<void> result;
        for_each_field([&](const auto& field, std::size_t index) {
            if (index < given || field.absence == Absence::KeepsDefault) return true;
            result = std::unexpected(make_error(
                invalid_length_message(index, record_array_expectation(kTable.name, kFieldCount))));
            return false;
        });
        return result;
    }
};

} // namespace tarvex_platform::json
