/*
 * Keeps the record of which servers each atlas and area belongs to: loads and saves it, changes it
 * and answers questions about it. File text passes through the codecs and field tables into a
 * `MapScopes`, and writing takes the same tables the other way. Edits all go through
 * `map_scopes_apply_change`, and they touch only the caller's copy until `write_map_scopes` is
 * called. The queries treat a missing association and an empty one alike, as no restriction.
 * Matching "host:port" references against servers stands apart and uses no `MapScopes`.
 */
#include "map_keys/map_scopes.hpp"

#include "files/read_file.hpp"
#include "json/record.hpp"
#include "record_files/record_file.hpp"
#include "server_config/host_port.hpp"
#include "text/ascii.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace tarvex_records::map_keys {
namespace {

namespace json = tarvex_platform::json;
namespace files = tarvex_platform::files;
using tarvex_platform::Error;
using tarvex_platform::Result;
using tarvex_platform::uuid::Uuid;

constexpr std::string_view kMapScopesFile = "map-scopes.json";

// A sorted set read from an array whose repeated elements collapse, written as an array.
template <typename T> struct SetCodec {
    // Elements are gathered in a vector first, so `out` is replaced only once the whole array has
    // been read; a bad element leaves it unchanged.
    static Result<void> read(json::Reader& reader, std::set<T>& out) {
        std::vector<T> elements;
        if (auto read = json::read(reader, elements); !read) return read;
        out = std::set<T>(elements.begin(), elements.end());
        return {};
    }
    static Result<void> read(const json::Value& value, std::set<T>& out) {
        std::vector<T> elements;
        if (auto read = json::read(value, elements); !read) return read;
        out = std::set<T>(elements.begin(), elements.end());
        return {};
    }
    static void write(json::Writer& writer, const std::set<T>& values) {
        writer.begin_array();
        for (const T& value : values)
            json::write(writer, value);
        writer.end_array();
    }
};

// An object whose member names are UUID texts; an id named twice keeps its last value.
template <typename T> struct UuidMapCodec {
    static Result<void> read(json::Reader& reader, std::map<Uuid, T>& out) {
        if (auto begin = reader.begin_object(); !begin) return begin;
        while (true) {
            auto key = reader.next_key();
            if (!key) return std::unexpected(std::move(key.error()));
            // The key has three outcomes: an error, an empty optional at the end of the object, or
            // a member name. The end of the object is the loop's only successful exit.
            if (!*key) return {};
            auto id = tarvex_platform::uuid::parse_uuid(**key);
            if (!id) return std::unexpected(reader.error(id.error().message()));
            T value{};
            if (auto read = json::read(reader, value); !read) return read;
            // Repeats are judged by the parsed id, not by its spelling. Entries go straight into
            // `out`, so anything it held before under other ids stays.
            out.insert_or_assign(*id, std::move(value));
        }
    }
    static Result<void> read(const json::Value& value, std::map<Uuid, T>& out) {
        const json::Object* members = value.as_object();
        if (members == nullptr) {
            return std::unexpected(
                Error(json::invalid_type_message(json::found_in(value), "a map")));
        }
        for (const json::Member& member : *members) {
            auto id = tarvex_platform::uuid::parse_uuid(member.name);
            if (!id) return std::unexpected(std::move(id.error()));
            T element{};
            if (auto read = json::read(member.value, element); !read) return read;
            out.insert_or_assign(*id, std::move(element));
        }
        return {};
    }
    // The map iterates in id order, so equal records give the same text however they were built
    // up.
    static void write(json::Writer& writer, const std::map<Uuid, T>& values) {
        writer.begin_object();
        for (const auto& [id, value] : values) {
            writer.write_key(tarvex_platform::uuid::format_uuid(id));
            json::write(writer, value);
        }
        writer.end_object();
    }
};

void warn_on_stderr(const Error& failure) {
    fmt::print(stderr, "Warning: Failed to load map scopes, using empty defaults: {}\n",
               failure.short_text());
}

Result<MapScopes> read_map_scopes_file(const std::filesystem::path& home) {
    const std::filesystem::path path = home / kMapScopesFile;
    auto text = files::read_text_file_if_exists(path);
    if (!text) {
        return std::unexpected(
            Error("Failed to read map-scopes.json at " + path.string(), std::move(text.error())));
    }
    // Only an absent file takes this path. A file that exists but holds no text goes on to the
    // parser like any other content.
    if (!*text) return MapScopes{};
    auto scopes = map_scopes_from_json(**text);
    if (!scopes) {
        return std::unexpected(Error("Failed to parse map-scopes.json", std::move(scopes.error())));
    }
    return scopes;
}

// A reference without a port fits every port of its host: "example.org" names servers at 4000 and
// 4001 alike, "example.org:4000" just the first. The server's host is trimmed here because the
// caller trims only the reference.
bool names_server(const server_config::HostPort& reference, const ScopeServer& server) {
    if (reference.port && *reference.port != server.port) return false;
    return tarvex_platform::text::equals_ignoring_ascii_case(
        tarvex_platform::text::trim_white_space(server.host), reference.host);
}

template <typename Id>
void set_server(std::map<Id, ScopeAssociation>& associations, const Id& id,
                const std::string& server, bool included) {
    // The lookup creates a missing association even when the server is to be removed. Taking the
    // last name out leaves an empty set, which the queries read as unscoped: a map shown only for
    // "x" shows everywhere once "x" is removed.
    std::set<std::string>& entries = associations[id].entries;
    if (included) {
        entries.insert(server);
    } else {
        entries.erase(server);
    }
}

} // namespace

constexpr auto json_fields(json::Tag<ScopeAssociation>) {
    return json::record(
        "ScopeAssociation",
        json::field<SetCodec<std::string>>("entries", &ScopeAssociation::entries).or_default());
}

// The field order matters twice: members are written in it, and the array form is read by
// position. Moving a field would make such an array load into the wrong members.
constexpr auto json_fields(json::Tag<MapScopes>) {
    return json::record(
        "MapScopes",
        json::field<UuidMapCodec<ScopeAssociation>>("atlases", &MapScopes::atlases).or_default(),
        json::field<UuidMapCodec<ScopeAssociation>>("areas", &MapScopes::areas).or_default(),
        json::field<SetCodec<Uuid>>("seen_atlases", &MapScopes::seen_atlases).or_default());
}

Result<MapScopes> map_scopes_from_json(std::string_view text) {
    return json::from_text<MapScopes>(text);
}

std::string map_scopes_to_json(const MapScopes& scopes) {
    // Only a non-finite float can fail a writer, and a map scope holds none.
    return json::to_text(scopes).value();
}

// Uses the same field table as the file, so an association written alone has the form it has
// inside the whole record.
void scope_association_to_json(const ScopeAssociation& association, json::Writer& writer) {
    json::write(writer, association);
}

// Read and parse failures both end here as a warning and an empty record, so the caller can't tell
// them from a missing file by the result.
MapScopes map_scopes_load(const std::filesystem::path& home) {
    auto scopes = read_map_scopes_file(home);
    if (scopes) return std::move(*scopes);
    warn_on_stderr(scopes.error());
    return MapScopes{};
}

namespace {

// With "y" as the server, an id associated with {"x"} is hidden, while ids with {"x", "y"} or an
// empty set are not. This is the case `scope_status` reports as `OtherServersOnly`, so the two
// tests must agree.
template <typename Id>
std::set<Id> hidden_ids(const std::map<Id, ScopeAssociation>& associations,
                        std::string_view server) {
    std::set<Id> hidden;
    for (const auto& [id, association] : associations) {
        const std::set<std::string>& servers = association.entries;
        if (!servers.empty() && servers.find(std::string(server)) == servers.end()) {
            hidden.insert(id);
        }
    }
    return hidden;
}

} // namespace

namespace {

// Both maps have the same type, so the conditional yields a reference to a member of `scopes`, not
// a copy; it is valid only as long as `scopes` is.
const std::map<tarvex_platform::uuid::Uuid, ScopeAssociation>&
associations_of(const MapScopes& scopes, ScopeTarget::Kind kind) {
    return kind == ScopeTarget::Kind::Atlas ? scopes.atlases : scopes.areas;
}

} // namespace

std::set<std::string> scope_servers(const MapScopes& scopes, const ScopeTarget& target) {
    const auto& associations = associations_of(scopes, target.kind);
    const auto found = associations.find(target.id);
    return found == associations.end() ? std::set<std::string>() : found->second.entries;
}

ScopeStatus scope_status(const MapScopes& scopes, const ScopeTarget& target,
                         std::string_view server) {
    const std::set<std::string> servers = scope_servers(scopes, target);
    if (servers.empty()) return ScopeStatus::Unscoped;
    return servers.contains(std::string(server)) ? ScopeStatus::AssociatedHere
                                                 : ScopeStatus::OtherServersOnly;
}

// Builds the matching change instead of editing the map directly, so this call and the map
// editor's changes follow the same rules.
void set_scope_server(MapScopes& scopes, const ScopeTarget& target, std::string server,
                      bool included) {
    if (target.kind == ScopeTarget::Kind::Atlas) {
        map_scopes_apply_change(scopes, SetAtlasServer{target.id, std::move(server), included});
    } else {
        map_scopes_apply_change(scopes, SetAreaServer{target.id, std::move(server), included});
    }
}

std::set<AtlasId> hidden_atlas_ids(const MapScopes& scopes, std::string_view server) {
    return hidden_ids(scopes.atlases, server);
}

std::set<settings::AreaId> hidden_area_ids(const MapScopes& scopes, std::string_view server) {
    return hidden_ids(scopes.areas, server);
}

Result<void> write_map_scopes(const std::filesystem::path& home, const MapScopes& scopes) {
    const std::filesystem::path path = home / kMapScopesFile;
    return tarvex_platform::with_context(
        record_files::replace_record_file(
            path, map_scopes_to_json(scopes),
            [](std::string_view current) { return map_scopes_from_json(current).has_value(); }),
        "Failed to write map-scopes.json at " + path.string());
}

// The two scope changes replace the whole set, the two server changes touch one name, and marking
// an atlas that is already seen changes nothing. `std::visit` needs an overload for each
// alternative, so a new kind of change doesn't compile until it is handled here.
void map_scopes_apply_change(MapScopes& scopes, const MapScopeChange& change) {
    struct Apply {
        MapScopes& scopes;
        void operator()(const SetAtlasScope& c) { scopes.atlases[c.atlas_id].entries = c.servers; }
        void operator()(const SetAreaScope& c) { scopes.areas[c.area_id].entries = c.servers; }
        void operator()(const SetAtlasServer& c) {
            set_server(scopes.atlases, c.atlas_id, c.server, c.included);
        }
        void operator()(const SetAreaServer& c) {
            set_server(scopes.areas, c.area_id, c.server, c.included);
        }
        void operator()(const MarkAtlasSeen& c) { scopes.seen_atlases.insert(c.atlas_id); }
    };
    std::visit(Apply{scopes}, change);
}

std::set<std::string> parse_name_number_list(std::span<const std::string> references,
                                             std::span<const ScopeServer> servers) {
    std::set<std::string> names;
    for (const std::string& text : references) {
        const server_config::HostPort reference =
            server_config::split_host_port(tarvex_platform::text::trim_white_space(text));
        // The search goes on after a match, since one reference may name several servers. The set
        // absorbs a server named by more than one reference.
        for (const ScopeServer& server : servers) {
            if (names_server(reference, server)) names.insert(server.name);
        }
    }
    return names;
}

} // namespace tarvex_records::map_keys
