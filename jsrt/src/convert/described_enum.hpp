#pragma once

#include "convert/value_converter.hpp"
#include "json/enum_text.hpp"

#include <vector>

namespace tarvex_jsrt::convert {

/// An enumeration that declares its names with `json_variants` crosses to scripts as the
/// variant's name, and is read from a name (see `read_variant_name`) compared exactly.
template <tarvex_platform::json::DescribedEnum E>
requires(!NamedEnum<E>) struct Codec<E> {
    static Converted<E> read(const Scope& s, v8::Local<v8::Value> v) {
        auto name = read_variant_name(s, v);
        if (!name) return std::unexpected(std::move(name.error()));
        constexpr auto& table = tarvex_platform::json::kVariantTable<E>;
        if (const std::optional<E> found = table.find(*name)) return *found;
        return std::unexpected(unknown_variant(
            *name, std::vector<std::string_view>(table.names.begin(), table.names.end())));
    }
    static Converted<v8::Local<v8::Value>> write(const Scope& s, E value) {
        return write_text(s, tarvex_platform::json::variant_name(value));
    }
};

} // namespace tarvex_jsrt::convert
