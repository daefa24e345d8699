#include "sessions/session_maps.hpp"

#include "map/client/cloud_backend.hpp"
#include "mapper/mapper.hpp"
#include "mapper/mapper_pool.hpp"
#include "storage/cached/cached_backend.hpp"
#include "storage/composite_backend.hpp"
#include "storage/ephemeral_backend.hpp"
#include "storage/local_backend.hpp"
#include "sync/sync_engine.hpp"

#include <memory>
#include <utility>

namespace tarvex_ui::sessions {
namespace {

namespace maps = tarvex_maps;

maps::model::AreaSet area_set(const std::set<tarvex_records::settings::AreaId>& ids) {
    return {ids.begin(), ids.end()};
}

// Cloud areas are read through memory and the user's cache files below `cache_dir`.
std::shared_ptr<maps::storage::MapBackend> cloud_tier(const SessionMapsOptions& options) {
    return std::make_shared<maps::storage::cached::CachedBackend>(
        tarvex_cloud::map::client::CloudBackend::create({
            .api_base_url = options.api_base_url,
            .credential = options.credential.value_or(tarvex_cloud::cloud_api::CredentialSlot{}),
            .upgrade_notice = options.upgrade_notice,
        }),
        options.cache_dir);
}

} // namespace

SharedMapper open_session_mapper(SessionMapsOptions options) {
    auto composite = std::make_shared<maps::storage::CompositeBackend>(
        std::make_shared<maps::storage::EphemeralBackend>(),
        std::make_shared<maps::storage::LocalBackend>(options.local_store_dir),
        cloud_tier(options));
    const boost::asio::any_io_executor strand = maps::mapper::mapper_strand();
    SharedMapper opened = maps::mapper::mapper_new(std::move(composite), options.cache_dir, strand);
    // False only for maps with no remote tier: nothing to sync, nothing to tell.
    (void)maps::sync::sync_engine_start(opened, strand);
    if (!options.disabled_areas.empty())
        set_session_disabled_areas(*opened, options.disabled_areas);
    maps::mapper::mapper_set_map_scopes(*opened, area_set(options.hidden_atlases),
                                        area_set(options.hidden_areas));
    return opened;
}

void set_session_map_scopes(maps::mapper::Mapper& mapper,
                            const tarvex_records::map_keys::MapScopes& scopes,
                            std::string_view server) {
    maps::mapper::mapper_set_map_scopes(
        mapper, area_set(tarvex_records::map_keys::hidden_atlas_ids(scopes, server)),
        area_set(tarvex_records::map_keys::hidden_area_ids(scopes, server)));
}

void set_session_disabled_areas(maps::mapper::Mapper& mapper,
                                const std::set<tarvex_records::settings::AreaId>& areas) {
    maps::mapper::mapper_set_disabled_areas(mapper, area_set(areas));
}

} // namespace tarvex_ui::sessions
