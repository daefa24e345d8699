#pragma once

#include "channel/bounded.hpp"
#include "channel/oneshot.hpp"
#include "channel/unbounded.hpp"
#include "map/sync_row.hpp"
#include "mapper/pending_area_ops.hpp"
#include "mapper/published_snapshot.hpp"
#include "mapper/sync_operation.hpp"
#include "mapper/sync_status.hpp"
#include "model/mapper_snapshot.hpp"
#include "storage/map_backend.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace tarvex_maps::mapper {

namespace map = tarvex_cloud::map;

using tarvex_cloud::cloud_api::CloudError;
using tarvex_cloud::cloud_api::CloudResult;
using tarvex_maps::storage::MapBackend;

/// Session maps together may hold this many rooms; a write adding rooms beyond is dropped.
inline constexpr std::size_t kEphemeralRoomCap = 2'000'000;

/// How many areas the start-up load reads at once. Reads wait mostly on files or the network,
/// and each hands its area over for indexing, so enough run at once to keep every worker of
/// the blocking pool busy.
inline constexpr std::size_t kAreasReadAtOnce = 16;

struct MapperOptions {
    /// Tests lower it to reach it with small maps.
    std::size_t ephemeral_room_cap = kEphemeralRoomCap;
};

/// An area the start-up load read from the local tier, which keeps no copy of its own: the
/// row it read it at and the index it published for it.
struct JustLoadedArea {
    map::SyncRow row;
    model::SharedAreaIndex index;
};
using JustLoadedAreas = std::map<map::AreaId, JustLoadedArea>;

/// The session's map: all its loaded areas as one immutable snapshot that any thread reads
/// without a lock, and the writes that publish a changed snapshot by compare-and-swap (never a
/// lock: a writer that lost the race computes its change again on the winner's snapshot) and
/// then queue the same change for the tier that stores the area. One sync actor task performs
/// the queue in order on the backend; dropping the mapper closes the queue, and the actor ends
/// once it has performed what was left.
///
/// Held through a shared pointer; safe to use from any thread.
class Mapper {
public:
    using ActorDone = tarvex_platform::channel::OneshotReceiver<std::monostate>;

    /// `actor_done` fires (or closes) when the sync actor has ended.
    Mapper(std::shared_ptr<MapBackend> backend,
           tarvex_platform::channel::UnboundedSender<SyncOperation> sync_tx, ActorDone actor_done,
           std::shared_ptr<SyncCounters> counters, std::shared_ptr<PendingAreaOps> pending,
           MapperOptions options);

    [[nodiscard]] model::SharedSnapshot snapshot() const { return snapshot_.load(); }
    /// Publishes `desired` when the cell still holds `expected`, and announces it; otherwise
    /// `expected` becomes what the cell holds and nothing is published.
    [[nodiscard]] bool publish(model::SharedSnapshot& expected, model::SharedSnapshot desired) {
        if (!snapshot_.compare_exchange_strong(expected, std::move(desired))) return false;
        announcer_.announce(snapshot_, *backend_);
        return true;
    }
    /// Announces the snapshot again when a map moved between the backend's stores since the
    /// last announcement (a listing or a delete changes them without a publish).
    void announce_store_changes() { announcer_.announce_if_stores_changed(snapshot_, *backend_); }
    /// The snapshot last announced, with its serial; every publish made before this call on
    /// this thread is in it.
    [[nodiscard]] PublishedSnapshot published() const { return announcer_.last(); }
    /// Wakes for each publish after this call (the GUI's windows follow the maps with it).
    [[nodiscard]] tarvex_platform::channel::WatchReceiver<PublishedSnapshot>
    published_changes() const {
        return announcer_.changes();
    }

    [[nodiscard]] const std::shared_ptr<MapBackend>& backend() const { return backend_; }
    [[nodiscard]] const SyncCounters& sync_counters() const { return *counters_; }
    [[nodiscard]] const PendingAreaOps& pending_area_ops() const { return *pending_; }
    /// Raised by the sync engine each time it puts a refetched area in or takes a vanished one
    /// out, so the map editor knows to rebuild its area list.
    [[nodiscard]] std::atomic<std::uint64_t>& sync_generation() { return sync_generation_; }
    [[nodiscard]] const std::atomic<std::uint64_t>& sync_generation() const {
        return sync_generation_;
    }
    [[nodiscard]] const MapperOptions& options() const { return options_; }
    /// The current sync status, loaded without a lock.
    [[nodiscard]] SharedSyncStatus sync_status() const { return sync_status_.load(); }
    /// Only the sync engine publishes, one record after another (`sync_status_publish`).
    void publish_sync_status(SharedSyncStatus status) { sync_status_.store(std::move(status)); }

    /// What the last start-up load read from the local tier, for the sync engine's next tick
    /// to take as fetched already; replaces what an earlier load noted.
    void note_just_loaded(JustLoadedAreas areas);
    /// What the last load noted, once: a later call answers nothing until the next load.
    [[nodiscard]] JustLoadedAreas take_just_loaded();

    /// Wakes the sync engine; a wake while none waits is kept for its next wait.
    void wake_sync();
    /// The engine's end of the wake signal; none once taken.
    [[nodiscard]] std::optional<tarvex_platform::channel::MpscReceiver<std::monostate>>
    take_sync_wake();

    /// Queues `operation` for the actor, counting it; when the actor is gone it is counted as
    /// failed and logged instead. Never fails to the caller.
    void send_sync_op(SyncOperation operation);
    /// True the first time only: the room cap is warned about once per mapper.
    [[nodiscard]] bool first_cap_warning() { return !cap_warned_.exchange(true); }
    /// Refuses further operations, so the actor ends once it has performed the queued ones,
    /// and wakes the sync engine so it ends too; gives the signal of the actor's end the first
    /// time only.
    [[nodiscard]] std::optional<ActorDone> close_sync_queue();
    /// Closing has begun: the sync engine starts no further tick.
    [[nodiscard]] bool closed() const { return closing_.load(); }
    /// Counts operations that closing gave up on as failed.
    void count_unfinished(std::uint64_t operations) { counters_->failed.fetch_add(operations); }

private:
    using SyncSender = tarvex_platform::channel::UnboundedSender<SyncOperation>;

    std::shared_ptr<MapBackend> backend_;
    // Null once closed; a send holds its own reference while it sends.
    std::atomic<std::shared_ptr<const SyncSender>> sync_tx_;
    std::optional<ActorDone> actor_done_;
    std::atomic<bool> closing_{false};
    std::shared_ptr<SyncCounters> counters_;
    std::shared_ptr<PendingAreaOps> pending_;
    struct SyncWake {
        tarvex_platform::channel::BoundedSender<std::monostate> sender;
        std::optional<tarvex_platform::channel::MpscReceiver<std::monostate>> receiver;
    };
    static SyncWake make_sync_wake();

    SyncWake sync_wake_;
    std::atomic<model::SharedSnapshot> snapshot_;
    // After `snapshot_`, whose first value it starts from.
    SnapshotAnnouncer announcer_;
    std::atomic<SharedSyncStatus> sync_status_;
    std::atomic<std::uint64_t> sync_generation_{0};
    std::atomic<bool> cap_warned_{false};
    std::mutex just_loaded_mutex_;
    JustLoadedAreas just_loaded_;
    MapperOptions options_;
};

/// A mapper over `backend` with an empty map, its sync actor started on `executor` (give it a
/// strand of its own on a pool). `cache_dir` is created; failing that is logged, not fatal.
[[nodiscard]] std::shared_ptr<Mapper> mapper_new(std::shared_ptr<MapBackend> backend,
                                                 const std::filesystem::path& cache_dir,
                                                 boost::asio::any_io_executor executor,
                                                 MapperOptions options = {});

/// How long closing waits for the actor to store what is queued.
inline constexpr std::chrono::seconds kSyncCloseTimeout{10};

/// Closes the mapper's queue and waits, at most `timeout`, for the actor to perform what is
/// queued; operations still unfinished then are counted as failed and logged. The sync engine
/// ends after the tick it may be in.
boost::asio::awaitable<void> mapper_close(std::shared_ptr<Mapper> mapper,
                                          std::chrono::milliseconds timeout = kSyncCloseTimeout);

/// The snapshot of this moment; later writes do not change it.
[[nodiscard]] model::SharedSnapshot mapper_snapshot(const Mapper& mapper);
[[nodiscard]] model::AreaSet mapper_disabled_areas(const Mapper& mapper);
/// Whether the user has not switched the area off; scopes are not asked.
[[nodiscard]] bool mapper_is_area_active(const Mapper& mapper, const map::AreaId& area);

/// `mapper.send_sync_op`.
void mapper_send_sync_op(Mapper& mapper, SyncOperation operation);

/// Whether writing `rooms` into `area` would take the session maps past the room cap. Logs
/// the cap's one warning when it would. Areas of other tiers are never capped.
[[nodiscard]] bool ephemeral_room_cap_exceeded(Mapper& mapper, const map::AreaId& area,
                                               std::span<const model::RoomNumber> rooms);

struct AreaLoadReport {
    std::string name;
    std::chrono::nanoseconds load_time{};
    map::AreaId id;
    std::int64_t rev = 0;
    /// Someone else's area shared with the user.
    bool shared = false;
    std::optional<std::uint8_t> status;
};

struct AreaLoad {
    std::chrono::nanoseconds listing_time{};
    std::vector<AreaLoadReport> reports;
};

/// Loads every area the backend holds (`MapBackend::list_ids`), a few at a time, each read
/// once, and publishes them; each area is indexed as it arrives and the snapshot is built
/// once, on the blocking pool, not on the caller's thread. An area that fails to load is
/// logged and left out. Writes published meanwhile are kept, applied to the built snapshot
/// one by one. Notes the local areas it read for the sync engine, which it wakes, and starts
/// the snapshot's route index on the blocking pool. Fails only when the listing fails (or the
/// snapshot cannot be built).
boost::asio::awaitable<CloudResult<AreaLoad>> mapper_load_areas(std::shared_ptr<Mapper> mapper);

/// Whether a write was made or the session maps' room cap dropped it.
enum class RoomWrite { Written, DroppedByCap };

// Room and exit writes. They change the snapshot at once and queue the change; an area or
// room that is not loaded leaves the snapshot as it is, and the change is queued all the same.
// A value that is not a finite number is dropped from a write, with a warning.

RoomWrite mapper_upsert_room(Mapper& mapper, const map::RoomKey& room,
                             tarvex_cloud::map::RoomUpdate patch);
RoomWrite
mapper_update_rooms(Mapper& mapper, const map::AreaId& area,
                    std::vector<std::pair<model::RoomNumber, tarvex_cloud::map::RoomUpdate>> rooms);

/// What `mapper_create_rooms` did.
enum class RoomsCreation { Created, NumberTaken, AreaMissing, DroppedByCap };
struct CreatedRooms {
    RoomsCreation outcome = RoomsCreation::Created;
    /// The number another writer holds, with `NumberTaken`.
    model::RoomNumber taken = 0;
};
/// Makes the rooms, each written with its patch, only when the area is loaded and holds none
/// of their numbers at the moment of the write: the check is part of the compare-and-swap, so
/// a room another writer made meanwhile is never written over. Queues the rooms only when it
/// made them.
CreatedRooms
mapper_create_rooms(Mapper& mapper, const map::AreaId& area,
                    std::vector<std::pair<model::RoomNumber, tarvex_cloud::map::RoomUpdate>> rooms);

struct CreatedRoom {
    model::RoomNumber room_number = 0;
    RoomWrite write = RoomWrite::Written;
};
/// A new room numbered one above the area's highest (1 in an area without rooms or not
/// loaded), written with `patch`. Fails when the highest is the largest i32.
CloudResult<CreatedRoom> mapper_create_room(Mapper& mapper, const map::AreaId& area,
                                            tarvex_cloud::map::RoomUpdate patch);

/// Removes the room and clears every loaded exit that led to it. Queues nothing: the caller
/// queues `DeleteRoom`.
void mapper_delete_room(Mapper& mapper, const map::RoomKey& room);
/// The same for several rooms of one area, in one write.
void mapper_delete_rooms(Mapper& mapper, const map::AreaId& area,
                         std::span<const model::RoomNumber> numbers);
/// The tag is trimmed and upper-cased; one that is empty then is no write at all.
void mapper_add_room_tag(Mapper& mapper, const map::RoomKey& room, std::string_view tag);
void mapper_remove_room_tag(Mapper& mapper, const map::RoomKey& room, std::string_view tag);
void mapper_set_room_property(Mapper& mapper, const map::RoomKey& room, std::string name,
                              std::string value);
/// Removes the room's property `name`; whether the room had it. Queued only when it had.
bool mapper_delete_room_property(Mapper& mapper, const map::RoomKey& room, std::string_view name);
/// One change of a room's properties or tags, as `mapper_edit_room_details` takes them.
namespace room_detail {
struct SetProperty {
    model::RoomNumber room = 0;
    std::string name;
    std::string value;
};
struct DeleteProperty {
    model::RoomNumber room = 0;
    std::string name;
};
struct AddTag {
    model::RoomNumber room = 0;
    std::string tag;
};
struct RemoveTag {
    model::RoomNumber room = 0;
    std::string tag;
};
} // namespace room_detail
using RoomDetailEdit = std::variant<room_detail::SetProperty, room_detail::DeleteProperty,
                                    room_detail::AddTag, room_detail::RemoveTag>;

/// Makes the changes, in order, to the rooms of one area in one write, as the single writes do
/// them (tags trimmed and upper-cased; a missing room changes nothing); queues each, a property
/// deletion only when the property was there.
void mapper_edit_room_details(Mapper& mapper, const map::AreaId& area,
                              std::vector<RoomDetailEdit> edits);
/// Waits until the sync actor has performed what was queued for `area` so far (or `timeout`
/// passed, or the mapper began closing), so a storage call made directly (a creation, an
/// export) sees the edits queued just before it: an exit from a room made a moment ago.
boost::asio::awaitable<void>
mapper_settle_area(std::shared_ptr<Mapper> mapper, map::AreaId area,
                   std::chrono::milliseconds timeout = kSyncCloseTimeout);

/// Creates the exit in storage first (which gives its id), then in the snapshot; waits for
/// the area's queued edits first, so the room it leaves is stored.
boost::asio::awaitable<CloudResult<map::Exit>> mapper_create_exit(std::shared_ptr<Mapper> mapper,
                                                                  map::RoomKey room,
                                                                  tarvex_cloud::map::NewExit exit);
void mapper_set_exit(Mapper& mapper, const map::RoomKey& room,
                     const tarvex_cloud::map::ExitId& exit, tarvex_cloud::map::ExitChanges patch);
void mapper_delete_exit(Mapper& mapper, const map::RoomKey& room,
                        const tarvex_cloud::map::ExitId& exit);

// Area operations.

boost::asio::awaitable<CloudResult<map::AreaId>>
mapper_create_area(std::shared_ptr<Mapper> mapper, tarvex_cloud::map::NewArea request);
void mapper_delete_area(Mapper& mapper, const map::AreaId& area);
void mapper_rename_area(Mapper& mapper, const map::AreaId& area, std::string name);
void mapper_move_area_to_atlas(Mapper& mapper, const map::AreaId& area,
                               std::optional<map::AtlasId> atlas);
/// Whether the area lives in the session tier, loaded or not.
[[nodiscard]] bool mapper_is_area_ephemeral(const Mapper& mapper, const map::AreaId& area);
void mapper_set_area_active(Mapper& mapper, const map::AreaId& area, bool active);
void mapper_set_disabled_areas(Mapper& mapper, model::AreaSet disabled);
void mapper_set_map_scopes(Mapper& mapper, model::AreaSet scoped_out_atlases,
                           model::AreaSet scoped_out_areas);

// Labels, shapes, area properties and secret marks. Creations wait for the area's queued
// edits first, as exit creation does.

boost::asio::awaitable<CloudResult<map::Label>>
mapper_create_label(std::shared_ptr<Mapper> mapper, map::AreaId area,
                    tarvex_cloud::map::NewLabel label);
void mapper_set_label(Mapper& mapper, const map::AreaId& area,
                      const tarvex_cloud::map::LabelId& label,
                      tarvex_cloud::map::LabelUpdate patch);
void mapper_delete_label(Mapper& mapper, const map::AreaId& area,
                         const tarvex_cloud::map::LabelId& label);
boost::asio::awaitable<CloudResult<map::Shape>>
mapper_create_shape(std::shared_ptr<Mapper> mapper, map::AreaId area,
                    tarvex_cloud::map::NewShape shape);
void mapper_set_shape(Mapper& mapper, const map::AreaId& area,
                      const tarvex_cloud::map::ShapeId& shape,
                      tarvex_cloud::map::ShapeUpdate patch);
void mapper_delete_shape(Mapper& mapper, const map::AreaId& area,
                         const tarvex_cloud::map::ShapeId& shape);
void mapper_set_area_property(Mapper& mapper, const map::AreaId& area, std::string name,
                              std::string value);

/// Removes the area's property `name`; whether the area had it. Queued only when it had.
bool mapper_delete_area_property(Mapper& mapper, const map::AreaId& area, std::string_view name);

struct RoomPropertyName {
    model::RoomNumber room_number = 0;
    std::string name;
};

/// What `mapper_set_secret_marks` marks, all in one area.
struct SecretMarks {
    map::AreaId area_id;
    /// True marks secret, false unmarks.
    bool secret = true;
    std::vector<model::RoomNumber> rooms{};
    std::vector<map::Uuid> exits{};
    std::vector<tarvex_cloud::map::LabelId> labels{};
    std::vector<tarvex_cloud::map::ShapeId> shapes{};
    std::vector<RoomPropertyName> room_properties{};
    std::vector<std::string> area_properties{};
};

/// Marks the selection in one publish; ids and names the area lacks are passed over. Changes
/// only the snapshot: storing the marks is the caller's job.
void mapper_set_secret_marks(Mapper& mapper, const SecretMarks& marks);

/// `index` with `label` in place of any label of its id, last in the list; `rev` raised.
[[nodiscard]] model::AreaIndex area_index_upsert_label(const model::AreaIndex& index,
                                                       const map::Label& label);
[[nodiscard]] model::AreaIndex area_index_upsert_shape(const model::AreaIndex& index,
                                                       const map::Shape& shape);

} // namespace tarvex_maps::mapper
