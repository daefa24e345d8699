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

namespace detail {

template <typename ReadMember>
tarvex_platform::Result<void> read_record_members(const tarvex_platform::json::Object& members,
                                                  const ManifestRecordShape& shape,
                                                  ReadMember& read_member) {
    namespace json = tarvex_platform::json;
    std::bitset<kMaxManifestRecordMembers> seen;
    for (const json::Member& member : members) {
        const std::optional<std::size_t> index = member_index(shape, member.name);
        if (!index) continue;
        if (seen[*index]) {
            return std::unexpected(
                tarvex_platform::Error(json::duplicate_field_message(shape.keys[*index])));
        }
        seen.set(*index);
        if (auto read = read_member(member.value, *index); !read) return read;
    }
    if (shape.required && !seen[*shape.required]) {
        return std::unexpected(
            tarvex_platform::Error(json::missing_field_message(shape.keys[*shape.required])));
    }
    return {};
}

template <typename ReadMember>
tarvex_platform::Result<void> read_record_elements(const tarvex_platform::json::Array& elements,
                                                   const ManifestRecordShape& shape,
                                                   ReadMember& read_member) {
    namespace json = tarvex_platform::json;
    if (elements.size() > shape.keys.size()) {
        return std::unexpected(tarvex_platform::Error(
            json::invalid_length_message(elements.size(), "fewer elements in array")));
    }
    for (std::size_t index = 0; index < elements.size(); ++index) {
        if (auto read = read_member(elements[index], index); !read) return read;
    }
    if (shape.required && elements.size() <= *shape.required) {
        return std::unexpected(tarvex_platform::Error(json::invalid_length_message(
            elements.size(), json::record_array_expectation(shape.name, shape.keys.size()))));
    }
    return {};
}

} // namespace detail

/// Reads the record from a parsed value by the rules of the text form, the value read as it
/// is: a member named twice cannot occur, but a member and its alias still count as one
/// given twice; an array longer than the record fails with "invalid length N, expected fewer
/// elements in array". Errors carry no position. `read_member(value, index)` reads one
/// member's value. Nesting is bounded by the parser's budget that made the value.
template <typename ReadMember>
[[nodiscard]] tarvex_platform::Result<void>
read_manifest_record(const tarvex_platform::json::Value& value, const ManifestRecordShape& shape,
                     ReadMember&& read_member) {
    namespace json = tarvex_platform::json;
    if (const json::Object* members = value.as_object()) {
        return detail::read_record_members(*members, shape, read_member);
    }
    if (const json::Array* elements = value.as_array()) {
        return detail::read_record_elements(*elements, shape, read_member);
    }
    return std::unexpected(tarvex_platform::Error(
        json::invalid_type_message(json::found_in(value), json::record_expectation(shape.name))));
}

} // namespace tarvex_records::script_packages
