#pragma once

#include "json/codec.hpp"

#include <array>
#include <cassert>
#include <cstddef>
#include <optional>
#include <string_view>

// An enumeration whose values files and scripts name by text declares its names once, in a
// `json_variants` hook beside it:
//
//     enum class ExitStyle { Solid, Dashed };
//     constexpr auto json_variants(json::Tag<ExitStyle>) {
//         return json::variants<ExitStyle>({{ExitStyle::Solid, "Solid"},
//                                           {ExitStyle::Dashed, "Dashed"}});
//     }
//
// It is then written as its name, read from its name (letter case counts), and converted
// with `variant_name` / `variant_from_name`.

namespace tarvex_platform::json {

template <typename E> struct Variant {
    E value;
    std::string_view name;
};

/// Names of an enumeration's values; the order is the order messages list them in.
template <typename E, std::size_t N> struct VariantTable {
    std::array<Variant<E>, N> entries;
    std::array<std::string_view, N> names;

    constexpr std::optional<E> find(std::string_view name) const {
        for (const Variant<E>& entry : entries) {
            if (entry.name == name) return entry.value;
        }
        return std::nullopt;
    }

    constexpr std::optional<std::string_view> name_of(E value) const {
        for (const Variant<E>& entry : entries) {
            if (entry.value == value) return entry.name;
        }
        return std::nullopt;
    }
};

template <typename E, std::size_t N>
constexpr VariantTable<E, N> variants(const Variant<E> (&entries)[N]) {
    VariantTable<E, N> table{};
    for (std::size_t i = 0; i < N; ++i) {
        table.entries[i] = entries[i];
        table.names[i] = entries[i].name;
    }
    return table;
}

template <typename E>
concept DescribedEnum = std::is_enum_v<E> && requires {
    json_variants(Tag<E>{});
};

template <DescribedEnum E> inline constexpr auto kVariantTable = json_variants(Tag<E>{});

/// The name of `value`. Every value of the enumeration must be in its table.
template <DescribedEnum E> constexpr std::string_view variant_name(E value) {
    const std::optional<std::string_view> name = kVariantTable<E>.name_of(value);
    assert(name && "an enumerator is missing from its variant table");
    return name.value_or(std::string_view{});
}

/// The value named `name` exactly, or "unknown variant `x`, expected ...".
template <DescribedEnum E> [[nodiscard]] Result<E> variant_from_name(std::string_view name) {
    if (const std::optional<E> value = kVariantTable<E>.find(name)) return *value;
    return std::unexpected(Error(unknown_variant_message(name, kVariantTable<E>.names)));
}

/// Text holds either the name as a string or an object of one member, the name, whose value
/// is null (`{"Dashed": null}`); a tree holds the same shapes.
template <DescribedEnum E> struct Codec<E> {
    static Result<void> read(Reader& reader, E& out) {
        auto kind = reader.peek();
        if (!kind) return std::unexpected(std::move(kind.error()));
        if (*kind == ValueKind::String) {
            auto name = reader.read_string();
            if (!name) return std::unexpected(std::move(name.error()));
            return store(reader, *name, out);
        }
        if (*kind != ValueKind::Object)
            return std::unexpected(reader.error_at_next("expected value"));
        return read_unit_object(reader, out);
    }

    static Result<void> read(const Value& value, E& out) {
        if (const std::string* name = value.as_string()) return store_name(*name, out);
        const Object* members = value.as_object();
        if (members == nullptr) {
            return std::unexpected(Error(invalid_type_message(found_in(value), "string or map")));
        }
        if (members->size() != 1) {
            return std::unexpected(
                Error(invalid_value_message(Found::map(), "map with a single key")));
        }
        const Member& only = *members->begin();
        if (auto stored = store_name(only.name, out); !stored) return stored;
        if (!only.value.is_null()) {
            return std::unexpected(
                Error(invalid_type_message(found_in(only.value), "unit variant")));
        }
        return {};
    }

    static void write(Writer& writer, E value) { writer.write_string(variant_name(value)); }

private:
    static Result<void> store(Reader& reader, std::string_view name, E& out) {
        const std::optional<E> value = kVariantTable<E>.find(name);
        if (!value) {
            return std::unexpected(
                reader.error(unknown_variant_message(name, kVariantTable<E>.names)));
        }
        out = *value;
        return {};
    }

    static Result<void> store_name(std::string_view name, E& out) {
        auto value = variant_from_name<E>(name);
        if (!value) return std::unexpected(std::move(value.error()));
        out = *value;
        return {};
    }

    static Result<void> read_unit_object(Reader& reader, E& out) {
        if (auto begin = reader.begin_object(); !begin) return begin;
        auto key = reader.next_key();
        if (!key) return std::unexpected(std::move(key.error()));
        if (!*key) return std::unexpected(reader.error("expected value"));
        if (auto stored = store(reader, **key, out); !stored) return stored;
        auto kind = reader.peek();
        if (!kind) return std::unexpected(std::move(kind.error()));
        if (*kind != ValueKind::Null) return std::unexpected(reader.invalid_type("unit"));
        if (auto null = reader.read_null(); !null) return null;
        return reader.end_object();
    }
};

} // namespace tarvex_platform::json
