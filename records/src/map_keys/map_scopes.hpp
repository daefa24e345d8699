#pragma once

#include "error/error.hpp"
#include "json/writer.hpp"
#include "settings/settings.hpp"
#include "uuid/uuid.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace tarvex_records::map_keys {

/// Identifies an atlas of the map.
using AtlasId = tarvex_platform::uuid::Uuid;

/// The user's servers one atlas or area is associated with, by server folder name. May be
/// empty; an empty association stays until it is replaced.
struct ScopeAssociation {
    std::set<std::string> entries;

    bool operator==(const ScopeAssociation&) const = default;
};

/// Which atlases and areas belong to which servers, and the atlases the user has seen. Kept in
/// `map-scopes.json` in the home folder; the GUI holds its own copy and writes it back.
struct MapScopes {
    std::map<AtlasId, ScopeAssociation> atlases;
    std::map<settings::AreaId, ScopeAssociation> areas;
    std::set<AtlasId> seen_atlases;

    bool operator==(const MapScopes&) const = default;
};

/// The atlas's association becomes `servers`.
struct SetAtlasScope {
    AtlasId atlas_id;
    std::set<std::string> servers;
};
/// The area's association becomes `servers`.
struct SetAreaScope {
    settings::AreaId area_id;
    std::set<std::string> servers;
};
/// Adds the server to the atlas's association (made empty first when missing), or removes it.
struct SetAtlasServer {
    AtlasId atlas_id;
    std::string server;
    bool included = false;
};
/// As `SetAtlasServer`, for an area.
struct SetAreaServer {
    settings::AreaId area_id;
    std::string server;
    bool included = false;
};
/// Records that the user has seen the atlas.
struct MarkAtlasSeen {
    AtlasId atlas_id;
};

/// One change the map editor makes to a `MapScopes`.
using MapScopeChange =
    std::variant<SetAtlasScope, SetAreaScope, SetAtlasServer, SetAreaServer, MarkAtlasSeen>;

/// A server of the user's list as `parse_name_number_list` matches it.
struct ScopeServer {
    std::string name;
    std::string host;
    std::uint16_t port = 0;
};

/// Reads a whole `map-scopes.json` text: an object with the optional members "atlases" and
/// "areas" (objects from UUID text to `{"entries": [...]}`) and "seen_atlases" (an array of
/// UUID texts), or an array of the three in that order. Unknown members are skipped, a
/// repeated member fails, an id repeated in one map keeps its last association.
[[nodiscard]] tarvex_platform::Result<MapScopes> map_scopes_from_json(std::string_view text);

/// The text `write_map_scopes` writes: pretty-printed, all three members in order, ids as
/// lower-case hyphenated UUIDs, server names sorted.
[[nodiscard]] std::string map_scopes_to_json(const MapScopes& scopes);

/// Writes one association as `{"entries": [...]}`, names in sorted order.
void scope_association_to_json(const ScopeAssociation& association,
                               tarvex_platform::json::Writer& writer);

/// The scopes in `map-scopes.json` of `home`. Never fails: a missing file is the empty record;
/// an unreadable or invalid one is the empty record with "Warning: Failed to load map scopes,
/// using empty defaults: <reason>" on standard error.
[[nodiscard]] MapScopes map_scopes_load(const std::filesystem::path& home);

/// What a scope applies to: an atlas, or an area of no atlas.
struct ScopeTarget {
    enum class Kind { Atlas, Area };
    Kind kind = Kind::Area;
    tarvex_platform::uuid::Uuid id;

    auto operator<=>(const ScopeTarget&) const = default;
};

/// Where a map shows for one server.
enum class ScopeStatus {
    /// Its association names the server.
    AssociatedHere,
    /// No association, or an empty one: it shows everywhere.
    Unscoped,
    /// Its association names other servers only.
    OtherServersOnly,
};

[[nodiscard]] ScopeStatus scope_status(const MapScopes& scopes, const ScopeTarget& target,
                                       std::string_view server);
/// The target's association; empty when it has none.
[[nodiscard]] std::set<std::string> scope_servers(const MapScopes& scopes,
                                                  const ScopeTarget& target);
/// Adds `server` to the target's association (made first when missing), or removes it; the
/// association stays, possibly empty.
void set_scope_server(MapScopes& scopes, const ScopeTarget& target, std::string server,
                      bool included);

/// The atlases, and the areas, that a session of `server` does not show: those associated
/// with some servers, none of them `server` (names compared exactly). Maps without an
/// association show everywhere.
[[nodiscard]] std::set<AtlasId> hidden_atlas_ids(const MapScopes& scopes, std::string_view server);
[[nodiscard]] std::set<settings::AreaId> hidden_area_ids(const MapScopes& scopes,
                                                         std::string_view server);

/// Writes `map-scopes.json` in `home` atomically; a file there that would not load is kept
/// aside first. Fails with "Failed to write map-scopes.json at <path>" and the cause.
[[nodiscard]] tarvex_platform::Result<void> write_map_scopes(const std::filesystem::path& home,
                                                             const MapScopes& scopes);

/// Applies one change in place. Nothing is ever removed from `seen_atlases`, and no
/// association is removed from its map.
void map_scopes_apply_change(MapScopes& scopes, const MapScopeChange& change);

/// The names of the servers that any of `references` ("host" or "host:port") names, sorted and
/// once each. Hosts match ignoring ASCII letter case and the blanks around either side; a
/// reference with a port matches only that port. A text after the last colon that is not a
/// port from 0 to 65535 (an optional "+" allowed) makes the whole reference the host.
[[nodiscard]] std::set<std::string> parse_name_number_list(std::span<const std::string> references,
                                                           std::span<const ScopeServer> servers);

} // namespace tarvex_records::map_keys
