#pragma once

#include "channel/watch.hpp"
#include "storage/id_hash.hpp"
#include "storage/map_backend.hpp"

#include <atomic>
#include <memory>
#include <shared_mutex>
#include <unordered_set>

namespace tarvex_maps::storage {

namespace map = tarvex_cloud::map;
using tarvex_cloud::cloud_api::CloudResult;

/// The one map backend a session's mapper, sync engine and map editor talk to: it sends each
/// operation to the tier that owns the area or atlas it names. The session tier owns the
/// areas this composite created there, the local tier the areas and atlases it has seen
/// there (from a lazy first listing, its listings, creations and imports), and the cloud tier
/// every other id, whether or not it is available. It also keeps the ids it has seen in the
/// cloud tier, for the GUI to tell cloud maps apart.
///
/// Every id set has its own read-write lock, held only for one lookup or change, never while
/// a tier is awaited. An id leaves a set only when its delete succeeded or found nothing, so a
/// failed delete keeps its routing.
class CompositeBackend final : public MapBackend {
public:
    CompositeBackend(std::shared_ptr<MapBackend> session, std::shared_ptr<MapBackend> local,
                     std::shared_ptr<MapBackend> cloud);

    /// A session map to the session tier; else the local tier for a local atlas, the cloud
    /// tier for any other atlas, and without one the cloud tier while it is available.
    Task<map::Area> create_area(map::NewArea request) override;
    /// The session areas, the local ones, then the cloud ones while the cloud is available; a
    /// failing cloud listing is logged and left out.
    Task<std::vector<map::Area>> list_areas() override;
    Task<map::AreaWithDetails> get_area(map::AreaId area) override;
    Task<SharedAreaRead> get_shared_area(map::AreaId area) override;
    /// The session ids, the local ones, then the cloud ones while the cloud is available; a
    /// failing cloud listing is logged and left out. Reads no area whole.
    Task<TierIds> list_ids() override;
    /// Asks the owner by the ids seen so far, without waiting for the first listing.
    [[nodiscard]] std::optional<std::uint8_t> area_status(const map::AreaId& area) const override;
    /// The owner's, as for the status.
    [[nodiscard]] std::uint64_t area_read_cost(const map::AreaId& area) const override;
    /// Always into the local tier.
    Task<void> import_area(map::AreaWithDetails area) override;
    /// The cloud rows, then the local and session ones; falls back to rows built from the
    /// cloud listing when the cloud has no sync listing.
    Task<std::optional<std::vector<map::SyncRow>>> sync_rows() override;
    Task<std::optional<map::Me>> me() override;
    [[nodiscard]] std::shared_ptr<map::client::CloudBackend> cloud_client() const override;
    boost::asio::awaitable<void> evict_area(map::AreaId area) override;
    /// Hands the cloud tier the rows of areas neither local nor session.
    boost::asio::awaitable<void> apply_sync_listing(std::vector<map::SyncRow> rows) override;
    [[nodiscard]] bool is_remote() const override;
    Task<void> update_area(map::AreaId area, std::optional<std::string> name,
                           map::AtlasChange atlas) override;
    Task<void> delete_area(map::AreaId area) override;
    Task<std::vector<map::AtlasListItem>> list_atlases() override;
    /// The owning tier's, by the atlas ids seen so far.
    [[nodiscard]] std::optional<std::string> atlas_name(const map::AtlasId& atlas) const override;
    Task<map::Atlas> create_atlas(std::string name) override;
    /// `LocalAtlasCopy::Create` makes it in the local tier; else as `create_atlas`.
    Task<map::Atlas> create_atlas_cloud_first(std::string name, LocalAtlasCopy copy) override;
    Task<map::Atlas> rename_atlas(map::AtlasId atlas, std::string name) override;
    Task<void> delete_atlas(map::AtlasId atlas) override;
    /// Refuses to file a session map, or to move a map between the local and cloud tiers.
    Task<void> move_area_to_atlas(map::AreaId area, std::optional<map::AtlasId> atlas) override;
    [[nodiscard]] std::set<map::AtlasId> cloud_atlas_ids() const override;
    [[nodiscard]] std::set<map::AreaId> cloud_area_ids() const override;
    [[nodiscard]] std::set<map::AreaId> session_area_ids() const override;
    /// Counts the changes of the cloud and session id sets.
    [[nodiscard]] std::uint64_t store_ids_version() const override;
    [[nodiscard]] std::set<map::AtlasId> local_atlas_ids() const override;
    [[nodiscard]] std::set<map::AreaId> local_area_ids() const override;
    Task<void> set_area_property(map::AreaId area, std::string name, std::string value) override;
    Task<void> delete_area_property(map::AreaId area, std::string name) override;
    Task<map::Room> upsert_room(map::RoomKey room, map::RoomUpdate update) override;
    Task<void> delete_room(map::RoomKey room) override;
    Task<void> set_room_property(map::RoomKey room, std::string name, std::string value) override;
    Task<void> delete_room_property(map::RoomKey room, std::string name) override;
    Task<void> add_room_tag(map::RoomKey room, std::string tag) override;
    Task<void> remove_room_tag(map::RoomKey room, std::string tag) override;
    Task<map::Exit> create_exit(map::RoomKey from, map::NewExit exit) override;
    Task<void> update_exit(map::AreaId area, map::ExitId exit, map::ExitChanges changes) override;
    Task<void> delete_exit(map::AreaId area, map::ExitId exit) override;
    Task<map::Label> create_label(map::AreaId area, map::NewLabel label) override;
    Task<void> update_label(map::AreaId area, map::LabelId label, map::LabelUpdate update) override;
    Task<void> delete_label(map::AreaId area, map::LabelId label) override;
    Task<map::Shape> create_shape(map::AreaId area, map::NewShape shape) override;
    Task<void> update_shape(map::AreaId area, map::ShapeId shape, map::ShapeUpdate update) override;
    Task<void> delete_shape(map::AreaId area, map::ShapeId shape) override;
    /// Handed whole to the tier owning `area`.
    boost::asio::awaitable<std::vector<CloudResult<void>>>
    apply_area_edits(map::AreaId area, std::vector<AreaEdit> edits) override;
    /// The cloud tier's, whether or not it is available.
    [[nodiscard]] std::uint64_t credential_generation() const override;

    /// One set of ids behind its own lock.
    class IdSet {
    public:
        [[nodiscard]] bool contains(const map::AreaId& id) const;
        void insert(const map::AreaId& id);
        void erase(const map::AreaId& id);
        [[nodiscard]] std::set<map::AreaId> copy() const;
        /// How many inserts and erases changed the set.
        [[nodiscard]] std::uint64_t changes() const { return changes_.load(); }

    private:
        mutable std::shared_mutex mutex_;
        std::unordered_set<map::AreaId, IdHash> ids_;
        std::atomic<std::uint64_t> changes_{0};
    };

private:
    // The first listing of the local tier's ids, once for the composite's life; concurrent
    // first callers wait for the one that runs it. Failed listings are dropped silently.
    boost::asio::awaitable<void> load_local_ids();
    // The tier owning `area` by the ids seen so far.
    [[nodiscard]] const std::shared_ptr<MapBackend>& tier_of(const map::AreaId& area) const;
    boost::asio::awaitable<std::shared_ptr<MapBackend>> owning_tier(map::AreaId area);
    // The owner of `atlas`: local when seen there, else cloud.
    [[nodiscard]] const std::shared_ptr<MapBackend>& atlas_tier(const map::AtlasId& atlas) const;
    // `call` on the tier owning `area`, awaited with its answer handed back unchanged.
    template <typename T, typename Call> Task<T> routed(map::AreaId area, Call call);
    void note_local_ids(const TierIds& ids);
    std::vector<map::SyncRow> local_and_session_rows_of(const std::vector<map::Area>& local,
                                                        const std::vector<map::Area>& session);

    std::shared_ptr<MapBackend> session_;
    std::shared_ptr<MapBackend> local_;
    std::shared_ptr<MapBackend> cloud_;
    IdSet session_area_ids_;
    IdSet local_area_ids_;
    IdSet local_atlas_ids_;
    IdSet cloud_area_ids_;
    IdSet cloud_atlas_ids_;
    std::atomic<bool> load_started_{false};
    tarvex_platform::channel::WatchSender<bool> local_ids_loaded_;
};

} // namespace tarvex_maps::storage
