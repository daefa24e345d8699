#pragma once

#include "error/error.hpp"
#include "json/codec.hpp"
#include "json/messages.hpp"
#include "json/reader.hpp"
#include "json/value.hpp"

#include <bitset>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

// The manifest, its permissions block and its parameters are read member by member rather than
// through field tables: they accept a second key for one member, and they are written leaving
// out every member that holds its default, which field tables do not do.

namespace tarvex_records::script_packages {

/// A second key that reads into one of a record's members ("options" for a manifest's
/// "params"); giving both counts as giving the member twice.
struct MemberAlias {
    std::string_view key;
    std::size_t member;
};

/// How one record of the manifest is laid out in JSON.
struct ManifestRecordShape {
    std::string_view name;                  ///< in messages, as "struct <name>"
    std::span<const std::string_view> keys; ///< member keys in declared order
    std::optional<std::size_t> required;    ///< the one member without a default, if any
    std::span<const MemberAlias> aliases = {};
};

inline constexpr std::size_t kMaxManifestRecordMembers = 16;

namespace detail {

inline std::optional<std::size_t> member_index(const ManifestRecordShape& shape,
                                               std::string_view key) {
    for (std::size_t i = 0; i < shape.keys.size(); ++i) {
        if (shape.keys[i] == key) return i;
    }
    for (const MemberAlias& alias : shape.aliases) {
        if (alias.key == key) return alias.member;
    }
    return std::nullopt;
}

template <typename ReadMember>
tarvex_platform::Result<void> read_record_object(tarvex_platform::json::Reader& reader,
                                                 const ManifestRecordShape& shape,
                                                 ReadMember& read_member) {
    namespace json = tarvex_platform::json;
    if (auto begin = reader.begin_object(); !begin) return begin;
    std::bitset<kMaxManifestRecordMembers> seen;
    while (true) {
        auto key = reader.next_key();
        if (!key) return std::unexpected(std::move(key.error()));
        if (!*key) break;
        const std::optional<std::size_t> index = member_index(shape, **key);
        if (!index) {
            if (auto skipped = reader.skip_value(); !skipped) return skipped;
            continue;
        }
        if (seen[*index]) {
            return std::unexpected(reader.error(json::duplicate_field_message(shape.keys[*index])));
        }
        seen.set(*index);
        if (auto read = read_member(reader, *index); !read) return read;
    }
    if (shape.required && !seen[*shape.required]) {
        return std::unexpected(
            reader.error(json::missing_field_message(shape.keys[*shape.required])));
    }
    return {};
}

template <typename ReadMember>
tarvex_platform::Result<void> read_record_array(tarvex_platform::json::Reader& reader,
                                                const ManifestRecordShape& shape,
                                                ReadMember& read_member) {
    namespace json = tarvex_platform::json;
    if (auto begin = reader.begin_array(); !begin) return begin;
    std::size_t given = 0;
    bool closed = false;
    while (given < shape.keys.size()) {
        auto more = reader.next_element();
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) {
            closed = true;
            break;
        }
        if (auto read = read_member(reader, given); !read) return read;
        ++given;
    }
    if (!closed) {
        if (auto end = reader.end_array(); !end) return end;
    }
    if (shape.required && given <= *shape.required) {
        return std::unexpected(reader.error(json::invalid_length_message(
            given, json::record_array_expectation(shape.name, shape.keys.size()))));
    }
    return {};
}

} // namespace detail

/// Reads the record at the reader's position: an object, whose keys are matched exactly and in
/// any order (unknown keys skipped with their values; a key given twice refused with "duplicate
/// field `k`"; a missing required member refused with "missing field `k`"), or an array of the
/// members in declared order (a short array leaves the rest at their defaults; one too long
/// fails with "trailing characters"). Anything else fails with "invalid type: ..., expected
/// struct <name>". `read_member(reader, index)` reads the value of member `index` into the
/// caller's record, which starts with every member at its default.
template <typename ReadMember>
[[nodiscard]] tarvex_platform::Result<void>
read_manifest_record(tarvex_platform::json::Reader& reader, const ManifestRecordShape& shape,
                     ReadMember&& read_member) {
    namespace json = tarvex_platform::json;
    auto kind = reader.peek();
    if (!kind) return std::unexpected(std::move(kind.error()));
    if (*kind == json::ValueKind::Object)
        return detail::read_record_object(reader, shape, read_member);
    if (*kind == json::ValueKind::Array)
        return detail::read_record_array(reader, shape, read_member);
    return std::unexpected(reader.invalid_type(json::record_expectation(shape.name)));
}

/// Reads a record held in a parsed tree by writing the tree out compactly and reading that
/// text, so both forms follow one set of rules; positions in errors refer to that text.
template <typename T>
[[nodiscard]] tarvex_platform::Result<void>
read_manifest_record_from_tree(const tarvex_platform::json::Value& value, T& out) {
    namespace json = tarvex_platform::json;
    auto text = json::to_text(value, {.layout = json::Layout::Compact});
    if (!text) return std::unexpected(std::move(text.error()));
    auto record = json::from_text<T>(*text);
    if (!record) return std::unexpected(std::move(record.error()));
    out = std::move(*record);
    return {};
}

} // namespace tarvex_records::script_packages
