/*
 * Gives a map tier its behaviour for the operations it leaves alone: some bodies answer with an
 * empty or fixed value, some fail with a set `CloudError`, and some are built from the tier's own
 * virtual operations. The built ones await calls made through `this`, so the tier must outlive the
 * coroutine. No body here touches shared state, so a tier that adds some has to guard it itself.
 */
#include "storage/map_backend.hpp"

#include <utility>

namespace tarvex_maps::storage {

namespace map = tarvex_cloud::map;
using tarvex_cloud::cloud_api::CloudError;
using tarvex_cloud::cloud_api::CloudResult;
namespace {

constexpr std::string_view kNoAtlases = "this backend does not support atlases";
constexpr std::string_view kNoImport = "this backend does not support local area import";

// A bare `std::unexpected` converts to the result of `Task<map::Atlas>` and of `Task<void>` alike,
// so one helper serves create, rename and delete.
std::unexpected<CloudError> no_atlases() {
    return std::unexpected(CloudError{CloudError::InvalidInput{std::string(kNoAtlases)}});
}

} // namespace

// The area is moved out of `get_area`'s result into the shared object, so the wrapping adds no
// further copy of its content.
MapBackend::Task<SharedAreaRead> MapBackend::get_shared_area(map::AreaId area) {
    auto read = co_await get_area(area);
    if (!read) co_return std::unexpected(std::move(read.error()));
    co_return std::make_shared<const map::AreaWithDetails>(std::move(*read));
}

// A failed `list_areas` is passed on as it is; on success the ids keep the list's order and
// `atlases` stays empty.
MapBackend::Task<TierIds> MapBackend::list_ids() {
    auto areas = co_await list_areas();
    if (!areas) co_return std::unexpected(std::move(areas.error()));
    TierIds ids;
    ids.areas.reserve(areas->size());
    for (const map::Area& area : *areas)
        ids.areas.push_back(area.id);
    co_return ids;
}

std::optional<std::uint8_t> MapBackend::area_status(const map::AreaId& /*area*/) const {
    return std::nullopt;
}

std::uint64_t MapBackend::area_read_cost(const map::AreaId& /*area*/) const { return 0; }

MapBackend::Task<void> MapBackend::import_area(map::AreaWithDetails /*area*/) {
    co_return std::unexpected(CloudError{CloudError::Internal{std::string(kNoImport)}});
}

// A success holding no value, not an error: the sync engine's tick tells the two apart and builds
// its rows from `list_areas` instead.
MapBackend::Task<std::optional<std::vector<map::SyncRow>>> MapBackend::sync_rows() {
    co_return std::optional<std::vector<map::SyncRow>>();
}

MapBackend::Task<std::optional<map::Me>> MapBackend::me() { co_return std::optional<map::Me>(); }

std::shared_ptr<map::client::CloudBackend> MapBackend::cloud_client() const { return nullptr; }

bool MapBackend::is_available() const { return true; }

boost::asio::awaitable<void> MapBackend::evict_area(map::AreaId /*area*/) { co_return; }

boost::asio::awaitable<void> MapBackend::apply_sync_listing(std::vector<map::SyncRow> /*rows*/) {
    co_return;
}

bool MapBackend::is_remote() const { return false; }

MapBackend::Task<std::vector<map::AtlasListItem>> MapBackend::list_atlases() {
    co_return std::vector<map::AtlasListItem>();
}

std::optional<std::string> MapBackend::atlas_name(const map::AtlasId& /*atlas*/) const {
    return std::nullopt;
}

MapBackend::Task<map::Atlas> MapBackend::create_atlas(std::string /*name*/) {
    co_return no_atlases();
}

MapBackend::Task<map::Atlas> MapBackend::create_atlas_cloud_first(std::string name,
                                                                  LocalAtlasCopy /*copy*/) {
    co_return co_await create_atlas(std::move(name));
}

MapBackend::Task<map::Atlas> MapBackend::rename_atlas(map::AtlasId /*atlas*/,
                                                      std::string /*name*/) {
    co_return no_atlases();
}

MapBackend::Task<void> MapBackend::delete_atlas(map::AtlasId /*atlas*/) { co_return no_atlases(); }

MapBackend::Task<void> MapBackend::move_area_to_atlas(map::AreaId area,
                                                      std::optional<map::AtlasId> atlas) {
    map::AtlasChange change;
    if (atlas) {
        change.change = map::AtlasChange::FileInto{*atlas};
    } else {
        change.change = map::AtlasChange::TakeOut{};
    }
    co_return co_await update_area(area, std::nullopt, std::move(change));
}

std::set<map::AtlasId> MapBackend::cloud_atlas_ids() const { return {}; }

std::set<map::AreaId> MapBackend::cloud_area_ids() const { return {}; }

std::set<map::AreaId> MapBackend::session_area_ids() const { return {}; }

std::uint64_t MapBackend::store_ids_version() const { return 0; }

std::set<map::AtlasId> MapBackend::local_atlas_ids() const { return {}; }

std::set<map::AreaId> MapBackend::local_area_ids() const { return {}; }

// The edits are awaited strictly in turn, and a failure does not stop those after it: of three
// edits whose second fails, the outcomes are success, error, success. A caller can therefore match
// outcome to edit by position; no edits give an empty list.
boost::asio::awaitable<std::vector<CloudResult<void>>>
MapBackend::apply_area_edits(map::AreaId /*area*/, std::vector<AreaEdit> edits) {
    std::vector<CloudResult<void>> outcomes;
    outcomes.reserve(edits.size());
    for (AreaEdit& edit : edits) {
        outcomes.push_back(co_await perform_area_edit(*this, std::move(edit)));
    }
    co_return outcomes;
}

std::uint64_t MapBackend::credential_generation() const { return 0; }

} // namespace tarvex_maps::storage
