#pragma once

#include "cloud_api/cloud_error.hpp"
#include "map/area.hpp"
#include "map/area_with_details.hpp"
#include "map/atlas.hpp"
#include "map/map_changes.hpp"
#include "map/sync_row.hpp"
#include "storage/area_edit.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tarvex_cloud::map::client {
class CloudBackend;
} // namespace tarvex_cloud::map::client

namespace tarvex_maps::storage {

namespace map = tarvex_cloud::map;
using tarvex_cloud::cloud_api::CloudResult;

/// Whether creating an atlas cloud first also files a local copy of it.
enum class LocalAtlasCopy { Skip, Create };

/// An area as read, shared and never changed: a tier that keeps whole areas hands out its own.
using SharedAreaRead = std::shared_ptr<const map::AreaWithDetails>;

/// The ids of the areas and atlases a tier holds.
struct TierIds {
    std::vector<map::AreaId> areas;
    std::vector<map::AtlasId> atlases;
};

/// The one interface every map tier implements (session, local files, the cached cloud and
/// the composite that routes between them); the mapper, the sync engine and the GUI reach
/// maps only through it. Tiers are shared by reference count and called from several tasks
/// at once, an operation possibly resuming on another worker: each tier guards its own state.
///
/// Asynchronous operations fail with a `CloudError`; their arguments are owned values, as
/// coroutine parameters must be. The plain calls answer at once from the tier's own state.
/// Operations with a body here are the defaults of a tier that does not override them; the
/// defaults that call another operation call the same object's, so overriding `create_atlas`
/// or `update_area` changes what they do.
class MapBackend {
public:
    template <typename T> using Task = boost::asio::awaitable<CloudResult<T>>;

    virtual ~MapBackend() = default;

    virtual Task<map::Area> create_area(map::NewArea request) = 0;
    virtual Task<std::vector<map::Area>> list_areas() = 0;
    virtual Task<map::AreaWithDetails> get_area(map::AreaId area) = 0;
    /// The area as `get_area` reads it, for a caller that only reads it: a tier that keeps
    /// whole areas answers without copying one. By default `get_area`'s copy, shared.
    virtual Task<SharedAreaRead> get_shared_area(map::AreaId area);
    /// What the tier holds, told without reading an area whole where the tier can (the local
    /// tier knows its areas by their file names): the areas a start-up load then reads with
    /// `get_area`, each once, and what the composite routes by. By default the ids of
    /// `list_areas` and no atlases, for a tier whose atlases nothing routes to.
    virtual Task<TierIds> list_ids();
    /// The tier's one-byte status of the area (0 or 1), or none: none by default.
    [[nodiscard]] virtual std::optional<std::uint8_t> area_status(const map::AreaId& area) const;
    /// What reading the area whole costs next to the tier's other areas (the bytes of its
    /// file, say), so that a start-up load can begin with the costliest; 0 when not known, as
    /// by default.
    [[nodiscard]] virtual std::uint64_t area_read_cost(const map::AreaId& area) const;
    /// Fails by default with `CloudError::Internal`.
    virtual Task<void> import_area(map::AreaWithDetails area);
    /// None by default: the tier has no sync listing.
    virtual Task<std::optional<std::vector<map::SyncRow>>> sync_rows();
    /// None by default.
    virtual Task<std::optional<map::Me>> me();
    /// The cloud map client the tier calls the service with; none by default.
    [[nodiscard]] virtual std::shared_ptr<map::client::CloudBackend> cloud_client() const;
    /// True by default.
    [[nodiscard]] virtual bool is_available() const;
    /// Cannot fail; does nothing by default.
    virtual boost::asio::awaitable<void> evict_area(map::AreaId area);
    /// Cannot fail; does nothing by default.
    virtual boost::asio::awaitable<void> apply_sync_listing(std::vector<map::SyncRow> rows);
    /// False by default; a remote tier gets a sync engine.
    [[nodiscard]] virtual bool is_remote() const;
    virtual Task<void> update_area(map::AreaId area, std::optional<std::string> name,
                                   map::AtlasChange atlas) = 0;
    virtual Task<void> delete_area(map::AreaId area) = 0;
    /// Empty by default.
    virtual Task<std::vector<map::AtlasListItem>> list_atlases();
    /// The atlas's name as the tier last read its record, without waiting; none when the tier
    /// has not read it, as by default.
    [[nodiscard]] virtual std::optional<std::string> atlas_name(const map::AtlasId& atlas) const;
    /// Fails by default with `CloudError::InvalidInput`, as do rename and delete.
    virtual Task<map::Atlas> create_atlas(std::string name);
    /// By default this tier's `create_atlas`.
    virtual Task<map::Atlas> create_atlas_cloud_first(std::string name, LocalAtlasCopy copy);
    virtual Task<map::Atlas> rename_atlas(map::AtlasId atlas, std::string name);
    virtual Task<void> delete_atlas(map::AtlasId atlas);
    /// By default this tier's `update_area` with no new name, filing the area into `atlas`
    /// or, for none, taking it out of its atlas.
    virtual Task<void> move_area_to_atlas(map::AreaId area, std::optional<map::AtlasId> atlas);
    /// Copies made at the call; empty by default (only the composite keeps such sets).
    [[nodiscard]] virtual std::set<map::AtlasId> cloud_atlas_ids() const;
    [[nodiscard]] virtual std::set<map::AreaId> cloud_area_ids() const;
    [[nodiscard]] virtual std::set<map::AreaId> session_area_ids() const;
    /// Raised by each change of the three sets above, so a reader copies them again only when
    /// they changed; 0 by default, as they never change.
    [[nodiscard]] virtual std::uint64_t store_ids_version() const;
    /// The atlases and areas known to live in the local tier; copies, empty by default.
    [[nodiscard]] virtual std::set<map::AtlasId> local_atlas_ids() const;
    [[nodiscard]] virtual std::set<map::AreaId> local_area_ids() const;
    virtual Task<void> set_area_property(map::AreaId area, std::string name, std::string value) = 0;
    virtual Task<void> delete_area_property(map::AreaId area, std::string name) = 0;
    virtual Task<map::Room> upsert_room(map::RoomKey room, map::RoomUpdate update) = 0;
    virtual Task<void> delete_room(map::RoomKey room) = 0;
    virtual Task<void> set_room_property(map::RoomKey room, std::string name,
                                         std::string value) = 0;
    virtual Task<void> delete_room_property(map::RoomKey room, std::string name) = 0;
    virtual Task<void> add_room_tag(map::RoomKey room, std::string tag) = 0;
    virtual Task<void> remove_room_tag(map::RoomKey room, std::string tag) = 0;
    virtual Task<map::Exit> create_exit(map::RoomKey from, map::NewExit exit) = 0;
    virtual Task<void> update_exit(map::AreaId area, map::ExitId exit,
                                   map::ExitChanges changes) = 0;
    virtual Task<void> delete_exit(map::AreaId area, map::ExitId exit) = 0;
    virtual Task<map::Label> create_label(map::AreaId area, map::NewLabel label) = 0;
    virtual Task<void> update_label(map::AreaId area, map::LabelId label,
                                    map::LabelUpdate update) = 0;
    virtual Task<void> delete_label(map::AreaId area, map::LabelId label) = 0;
    virtual Task<map::Shape> create_shape(map::AreaId area, map::NewShape shape) = 0;
    virtual Task<void> update_shape(map::AreaId area, map::ShapeId shape,
                                    map::ShapeUpdate update) = 0;
    virtual Task<void> delete_shape(map::AreaId area, map::ShapeId shape) = 0;
    /// Consecutive edits of `area` (each naming it), applied in order with one outcome each,
    /// as the matching operations would give them. By default it is those operations one after
    /// the other; a tier that holds whole area documents applies them all on one read of the
    /// area and keeps it once, each successful edit still raising `rev` by one.
    virtual boost::asio::awaitable<std::vector<CloudResult<void>>>
    apply_area_edits(map::AreaId area, std::vector<AreaEdit> edits);
    /// The generation of the credential the tier's cloud requests carry, for the sync engine
    /// to tell a sign-in apart; 0 by default.
    [[nodiscard]] virtual std::uint64_t credential_generation() const;
};

} // namespace tarvex_maps::storage
