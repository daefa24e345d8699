#pragma once

#include "map/client/cloud_backend.hpp"
#include "storage/cached/cache_files.hpp"
#include "storage/id_hash.hpp"
#include "storage/map_backend.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tarvex_maps::storage::cached {

/// How the last read of an area through the tier was answered.
enum class AreaLoadStatus : std::uint8_t {
    /// From the in-memory copy or the cache file.
    Cached = 0,
    Fetched = 1,
};

/// The cloud tier with a cache: whole areas kept in memory and in per-user cache files below
/// `cache_dir`, answered while their version matches the one that listings, sync listings and
/// fetches indexed. Edits and area writes go to the service first; an accepted one forgets
/// its area, so that the next read fetches it. A change of credential or user empties the
/// memory state; cache files outlive the tier.
///
/// No file is read or written while the user is unknown: the first listing or read of a
/// credential asks `me` once. A read that waited on the service stores what it fetched only
/// when no edit, eviction, listing, credential change or new user passed over its area
/// meanwhile; it still returns it.
///
/// Shared by reference count and called from any task at once: every map has a lock of its
/// own, held for one lookup, store or scan, never across a request or file work (which runs
/// on the blocking pool).
class CachedBackend final : public MapBackend {
public:
    /// Removes the JSON files an older layout kept directly in `cache_dir` first.
    CachedBackend(std::shared_ptr<map::client::CloudBackend> inner,
                  std::filesystem::path cache_dir);

    Task<map::Area> create_area(map::NewArea request) override;
    Task<std::vector<map::Area>> list_areas() override;
    /// An owned copy of what `get_shared_area` answers.
    Task<map::AreaWithDetails> get_area(map::AreaId area) override;
    /// The copy kept in memory itself when it is current.
    Task<SharedAreaRead> get_shared_area(map::AreaId area) override;
    [[nodiscard]] std::optional<std::uint8_t> area_status(const map::AreaId& area) const override;
    /// The service's sync listing, handed back unchanged; nothing is stored.
    Task<std::optional<std::vector<map::SyncRow>>> sync_rows() override;
    /// A user other than the one held selects that user's folder and empties the memory state.
    Task<std::optional<map::Me>> me() override;
    [[nodiscard]] std::shared_ptr<map::client::CloudBackend> cloud_client() const override;
    [[nodiscard]] bool is_available() const override;
    /// Drops the area from memory and removes every cache file of it, whatever its version.
    boost::asio::awaitable<void> evict_area(map::AreaId area) override;
    /// Drops every area the rows do not name, with its files, and indexes the rows' versions.
    boost::asio::awaitable<void> apply_sync_listing(std::vector<map::SyncRow> rows) override;
    [[nodiscard]] bool is_remote() const override;
    Task<void> update_area(map::AreaId area, std::optional<std::string> name,
                           map::AtlasChange atlas) override;
    Task<void> delete_area(map::AreaId area) override;
    Task<std::vector<map::AtlasListItem>> list_atlases() override;
    Task<map::Atlas> create_atlas(std::string name) override;
    Task<map::Atlas> rename_atlas(map::AtlasId atlas, std::string name) override;
    Task<void> delete_atlas(map::AtlasId atlas) override;
    Task<void> set_area_property(map::AreaId area, std::string name, std::string value) override;
    Task<void> delete_area_property(map::AreaId area, std::string name) override;
    /// The inner room put, "/areas/{id}/{n}".
    Task<map::Room> upsert_room(map::RoomKey room, map::RoomUpdate update) override;
    Task<void> delete_room(map::RoomKey room) override;
    Task<void> set_room_property(map::RoomKey room, std::string name, std::string value) override;
    Task<void> delete_room_property(map::RoomKey room, std::string name) override;
    Task<void> add_room_tag(map::RoomKey room, std::string tag) override;
    Task<void> remove_room_tag(map::RoomKey room, std::string tag) override;
    /// Forgets the exit's own area only, wherever the exit leads.
    Task<map::Exit> create_exit(map::RoomKey from, map::NewExit exit) override;
    Task<void> update_exit(map::AreaId area, map::ExitId exit, map::ExitChanges changes) override;
    Task<void> delete_exit(map::AreaId area, map::ExitId exit) override;
    Task<map::Label> create_label(map::AreaId area, map::NewLabel label) override;
    Task<void> update_label(map::AreaId area, map::LabelId label, map::LabelUpdate update) override;
    Task<void> delete_label(map::AreaId area, map::LabelId label) override;
    Task<map::Shape> create_shape(map::AreaId area, map::NewShape shape) override;
    Task<void> update_shape(map::AreaId area, map::ShapeId shape, map::ShapeUpdate update) override;
    Task<void> delete_shape(map::AreaId area, map::ShapeId shape) override;
    /// The shared credential counter of the inner client.
    [[nodiscard]] std::uint64_t credential_generation() const override;

    /// Drops the area's copy, index entry, status and the one cache file its entry names;
    /// never fails (a file that cannot be removed is logged).
    boost::asio::awaitable<void> forget_cached_area(map::AreaId area);

private:
    // What a read saw when it began: a store is made only while both are unchanged.
    struct Stamp {
        std::uint64_t epoch = 0;
        std::uint64_t area = 0;
    };
    using AreaSet = std::unordered_set<map::AreaId, IdHash>;

    void check_credential_generation();
    boost::asio::awaitable<void> learn_user();
    [[nodiscard]] std::optional<std::filesystem::path> user_cache_dir() const;
    [[nodiscard]] Stamp stamp_of(const map::AreaId& area);
    void raise_generation(const map::AreaId& area);
    // Clears memory, index and statuses, and makes every read under way store nothing.
    void reset_memory_state();
    [[nodiscard]] std::optional<CacheVersion> indexed_version(const map::AreaId& area) const;
    [[nodiscard]] SharedAreaRead memory_hit(const map::AreaId& area, const CacheVersion& version,
                                            Stamp stamp);
    boost::asio::awaitable<SharedAreaRead> read_from_file(map::AreaId area, CacheVersion version,
                                                          Stamp stamp);
    Task<SharedAreaRead> fetch(map::AreaId area, Stamp stamp);
    // Memory, index and status of a fetched area, when the stamp still holds.
    [[nodiscard]] bool store_fetched(const SharedAreaRead& area, Stamp stamp);
    void index_versions(const std::vector<std::pair<map::AreaId, CacheVersion>>& versions);
    boost::asio::awaitable<void> retain_cached_areas(AreaSet kept);
    boost::asio::awaitable<void> remove_area_cache_files(std::vector<map::AreaId> areas,
                                                         std::optional<std::string> spared);
    template <typename T>
    Task<T> forget_if_accepted(map::AreaId area, tarvex_cloud::cloud_api::CloudResult<T> result);

    std::shared_ptr<map::client::CloudBackend> inner_;
    std::filesystem::path cache_dir_;

    mutable std::shared_mutex user_mutex_;
    std::optional<map::Uuid> current_user_;
    std::atomic<std::uint64_t> seen_credential_generation_;
    // One more than the credential generation `me` was last asked for by `learn_user`.
    std::atomic<std::uint64_t> user_asked_for_{0};

    // Generations: the epoch is raised by a credential change or a new user, an area's by
    // everything that forgets or drops it. Taken before any store a read makes.
    std::mutex stamp_mutex_;
    std::uint64_t epoch_ = 0;
    std::unordered_map<map::AreaId, std::uint64_t, IdHash> area_generations_;

    mutable std::shared_mutex memory_mutex_;
    std::unordered_map<map::AreaId, SharedAreaRead, IdHash> memory_;
    mutable std::shared_mutex index_mutex_;
    std::unordered_map<map::AreaId, CacheVersion, IdHash> cache_index_;
    mutable std::shared_mutex status_mutex_;
    std::unordered_map<map::AreaId, AreaLoadStatus, IdHash> statuses_;
};

} // namespace tarvex_maps::storage::cached
