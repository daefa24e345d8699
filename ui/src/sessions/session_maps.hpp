#pragma once

#include "cloud_api/credential_slot.hpp"
#include "map_keys/map_scopes.hpp"
#include "session/runtime/mapper.hpp"

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace tarvex_ui::sessions {

using tarvex_core::session::runtime::SharedMapper;

/// What a session's maps are made from.
struct SessionMapsOptions {
    /// The server's local map store.
    std::filesystem::path local_store_dir{};
    /// The mappers' shared cache folder; the cached cloud tier keeps a folder per user in it.
    std::filesystem::path cache_dir{};
    /// The cloud service's address, trailing "/" allowed.
    std::string api_base_url{};
    /// The application's cloud credential; none: the session never signs in.
    std::optional<tarvex_cloud::cloud_api::CredentialSlot> credential{};
    /// Where the version the service announces goes; none: nowhere.
    std::optional<tarvex_cloud::cloud_api::UpgradeNoticeCell> upgrade_notice{};
    /// The areas the user switched off.
    std::set<tarvex_records::settings::AreaId> disabled_areas{};
    /// The atlases and areas scoped to other servers only.
    std::set<tarvex_records::map_keys::AtlasId> hidden_atlases{};
    std::set<tarvex_records::settings::AreaId> hidden_areas{};
};

/// The session's mapper over its three tiers (the session's own maps in memory, the local
/// store, the cloud) behind one composite, with the user's switched-off areas and scopes. Its
/// sync actor and sync engine run on a strand of their own on the mappers' pool. Blocks on
/// nothing: no file is read until the maps are loaded.
[[nodiscard]] SharedMapper open_session_mapper(SessionMapsOptions options);

/// The mapper hides the maps `scopes` ties to servers other than `server` only.
void set_session_map_scopes(tarvex_maps::mapper::Mapper& mapper,
                            const tarvex_records::map_keys::MapScopes& scopes,
                            std::string_view server);
/// The mapper treats `areas`, and no others, as switched off.
void set_session_disabled_areas(tarvex_maps::mapper::Mapper& mapper,
                                const std::set<tarvex_records::settings::AreaId>& areas);

} // namespace tarvex_ui::sessions
