/*
 * Makes ids and map records for tests and runs a mapper over an in-memory tier. `MapperHarness`
 * owns the tier, the io_context and the mapper; `put` publishes an area straight into the
 * snapshot, while the mapper's own operations also queue work that `drain` lets the actor carry
 * out. `SessionTier` hands the storing to an `EphemeralBackend` and adds what tests steer and
 * observe: ids it created, operations asked for, and refusals. Its lists and ids are guarded by
 * one mutex, which is released before anything is awaited or called back.
 */
#pragma once

#include "cloud_api/await_now.hpp"
#include "mapper/mapper.hpp"
#include "model/area_index.hpp"
#include "storage/ephemeral_backend.hpp"
#include "testing/run_until.hpp"
#include "testing/temp_dir.hpp"

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tarvex_maps::mapper::testing {

namespace map = tarvex_cloud::map;

using tarvex_cloud::cloud_api::testing::await_now;

// Ids differ in the last byte, so those of different `n` never meet, and the first byte keeps them
// apart from `exit_id` of the same number.
inline map::AreaId area_id(std::uint8_t n) {
    map::AreaId id;
    id.bytes[0] = 0xa0;
    id.bytes[15] = n;
    return id;
}

/// The area most tests place their rooms in.
inline const map::AreaId kArea = area_id(1);

// Tests use these for labels as well as exits.
inline map::Uuid exit_id(std::uint8_t n) {
    map::Uuid id;
    id.bytes[0] = 0xe0;
    id.bytes[15] = n;
    return id;
}

/// An exit to room `to` of `area`, with no way back named.
inline map::Exit exit_to(std::uint8_t id, map::Direction from, const map::AreaId& area,
                         std::int32_t to, float weight = 1) {
    map::Exit exit;
    exit.id = exit_id(id);
    exit.from_direction = from;
    exit.to_area_id = area;
    exit.to_room_number = to;
    exit.weight = weight;
    return exit;
}

inline map::RoomWithDetails room(std::int32_t number, std::vector<map::Exit> exits = {},
                                 std::string title = {}) {
    map::RoomWithDetails record;
    record.room_number = number;
    record.title = std::move(title);
    record.exits = std::move(exits);
    return record;
}

// Every area gets the same name, so a test that tells areas apart by name sets it afterwards.
// Without `access` the area carries no word on who owns it.
inline map::AreaWithDetails area_of(const map::AreaId& id, std::vector<map::RoomWithDetails> rooms,
                                    std::optional<map::AreaAccess> access = std::nullopt) {
    map::AreaWithDetails area;
    area.area.id = id;
    area.area.name = "Area";
    area.area.access = access;
    area.rooms = std::move(rooms);
    return area;
}

/// Someone else's area, shared with the user.
inline map::AreaAccess shared_access() { return map::AreaAccess{.is_owner = false}; }

/// The session tier as the composite presents it: every area it created is a session-tier
/// area. Records the operations it is asked for, in order, and fails those of the area `refuse`
/// names.
class SessionTier final : public tarvex_maps::storage::MapBackend {
public:
    // Hands out a copy made under the lock, so the caller's list stays as it was while further
    // operations are recorded.
    std::vector<std::string> calls() const {
        const std::lock_guard lock(mutex_);
        return calls_;
    }
    // Stays in force for all later checked operations, not just the next; another call replaces
    // the area. Creations are not refused.
    void refuse(const map::AreaId& area) { refused_ = area; }
    /// The next area created gets `area` as its id, as a tier whose ids collide would give.
    void create_next_as(const map::AreaId& area) { next_id_ = area; }
    /// Called with the next area created before the creation answers, as a sync that lists it
    /// meanwhile would see it.
    void on_next_create(std::function<void(const map::Area&)> seen) {
        next_seen_ = std::move(seen);
    }

    Task<map::Area> create_area(tarvex_cloud::map::NewArea request) override {
        // The inner tier stores the area under an id of its own. An id given by `create_next_as`
        // is put into the answer alone, so the inner tier does not know the area by it.
        auto area = co_await inner_.create_area(std::move(request));
        if (area) {
            const std::lock_guard lock(mutex_);
            // Taken out as it is used, so one creation is affected. If the creation fails, the id
            // waits for the next one that succeeds.
            if (next_id_) area->id = *std::exchange(next_id_, std::nullopt);
            // The version rises only when the id is new to the set; a repeated id leaves both
            // unchanged.
            if (session_.insert(area->id).second) ++session_changes_;
        }
        // Called after the lock is released, since the callback may lead back into this tier and a
        // `std::mutex` cannot be locked twice by one thread. The callback is given up even when
        // the creation failed, and then it is not called.
        if (auto seen = std::exchange(next_seen_, nullptr); seen && area) seen(*area);
        co_return area;
    }
    // Ids are only ever added: a deleted area is still a session area here.
    std::set<map::AreaId> session_area_ids() const override {
        const std::lock_guard lock(mutex_);
        return session_;
    }
    // Changes exactly when the set of ids does, so an equal number means an equal set.
    std::uint64_t store_ids_version() const override {
        const std::lock_guard lock(mutex_);
        return session_changes_;
    }
    // Reads go straight through: they are neither recorded nor refused.
    Task<std::vector<map::Area>> list_areas() override { return inner_.list_areas(); }
    Task<map::AreaWithDetails> get_area(map::AreaId area) override { return inner_.get_area(area); }
    Task<void> update_area(map::AreaId area, std::optional<std::string> name,
                           tarvex_cloud::map::AtlasChange atlas) override {
        return checked("update_area", area, inner_.update_area(area, std::move(name), atlas));
    }
    Task<void> delete_area(map::AreaId area) override {
        return checked("delete_area", area, inner_.delete_area(area));
    }
    Task<void> set_area_property(map::AreaId area, std::string name, std::string value) override {
        return checked("set_area_property", area,
                       inner_.set_area_property(area, std::move(name), std::move(value)));
    }
    Task<void> delete_area_property(map::AreaId area, std::string name) override {
        return checked("delete_area_property", area,
                       inner_.delete_area_property(area, std::move(name)));
    }
    // Operations on a room are checked by its area, so `refuse` covers all rooms of the area.
    Task<map::Room> upsert_room(map::RoomKey room, tarvex_cloud::map::RoomUpdate update) override {
        return checked("upsert_room", room.area_id, inner_.upsert_room(room, std::move(update)));
    }
    Task<void> delete_room(map::RoomKey room) override {
        return checked("delete_room", room.area_id, inner_.delete_room(room));
    }
    Task<void> set_room_property(map::RoomKey room, std::string name, std::string value) override {
        return checked("set_room_property", room.area_id,
                       inner_.set_room_property(room, std::move(name), std::move(value)));
    }
    Task<void> delete_room_property(map::RoomKey room, std::string name) override {
        return checked("delete_room_property", room.area_id,
                       inner_.delete_room_property(room, std::move(name)));
    }
    Task<void> add_room_tag(map::RoomKey room, std::string tag) override {
        return checked("add_room_tag", room.area_id, inner_.add_room_tag(room, std::move(tag)));
    }
    Task<void> remove_room_tag(map::RoomKey room, std::string tag) override {
        return checked("remove_room_tag", room.area_id,
                       inner_.remove_room_tag(room, std::move(tag)));
    }
    // Creations of exits, labels and shapes skip `checked`, so `calls` does not list them.
    Task<map::Exit> create_exit(map::RoomKey from, tarvex_cloud::map::NewExit exit) override {
        return inner_.create_exit(from, std::move(exit));
    }
    Task<void> update_exit(map::AreaId area, tarvex_cloud::map::ExitId exit,
                           tarvex_cloud::map::ExitChanges changes) override {
        return checked("update_exit", area, inner_.update_exit(area, exit, std::move(changes)));
    }
    Task<void> delete_exit(map::AreaId area, tarvex_cloud::map::ExitId exit) override {
        return checked("delete_exit", area, inner_.delete_exit(area, exit));
    }
    Task<map::Label> create_label(map::AreaId area, tarvex_cloud::map::NewLabel label) override {
        return inner_.create_label(area, std::move(label));
    }
    Task<void> update_label(map::AreaId area, tarvex_cloud::map::LabelId label,
                            tarvex_cloud::map::LabelUpdate update) override {
        return checked("update_label", area, inner_.update_label(area, label, std::move(update)));
    }
    Task<void> delete_label(map::AreaId area, tarvex_cloud::map::LabelId label) override {
        return checked("delete_label", area, inner_.delete_label(area, label));
    }
    Task<map::Shape> create_shape(map::AreaId area, tarvex_cloud::map::NewShape shape) override {
        return inner_.create_shape(area, std::move(shape));
    }
    Task<void> update_shape(map::AreaId area, tarvex_cloud::map::ShapeId shape,
                            tarvex_cloud::map::ShapeUpdate update) override {
        return checked("update_shape", area, inner_.update_shape(area, shape, std::move(update)));
    }
    Task<void> delete_shape(map::AreaId area, tarvex_cloud::map::ShapeId shape) override {
        return checked("delete_shape", area, inner_.delete_shape(area, shape));
    }

private:
    // Wraps an operation on `area`. The inner call arrives as a task that is awaited only when the
    // area is not refused.
    template <typename T> Task<T> checked(std::string name, map::AreaId area, Task<T> call) {
        {
            // The inner block ends the lock before the coroutine can suspend; a mutex held across
            // a wait could be released on another thread.
            const std::lock_guard lock(mutex_);
            // Recorded before the refusal, so `calls` shows refused operations too.
            calls_.push_back(std::move(name));
        }
        // With no area refused the optional is empty and equals no id.
        if (refused_ == area) {
            co_return std::unexpected(tarvex_cloud::cloud_api::CloudError{
                tarvex_cloud::cloud_api::CloudError::Internal{"refused"}});
        }
        // The task is moved since it can be awaited only once.
        co_return co_await std::move(call);
    }

    tarvex_maps::storage::EphemeralBackend inner_;
    // Mutable so that the const readers can lock it.
    mutable std::mutex mutex_;
    std::set<map::AreaId> session_;
    std::uint64_t session_changes_ = 0;
    std::vector<std::string> calls_;
    std::optional<map::AreaId> refused_;
    std::optional<map::AreaId> next_id_;
    std::function<void(const map::Area&)> next_seen_;
};

/// A mapper over a session tier, its actor on an io_context the test runs.
class MapperHarness {
public:
    explicit MapperHarness(MapperOptions options = {})
        : backend_(std::make_shared<SessionTier>()),
          mapper_(mapper_new(backend_, cache_.path() / "cache", io_.get_executor(), options)) {}

    Mapper& mapper() { return *mapper_; }
    std::shared_ptr<Mapper> shared() { return mapper_; }
    SessionTier& backend() { return *backend_; }
    boost::asio::io_context& io() { return io_; }
    model::SharedSnapshot snapshot() { return mapper_->snapshot(); }

    /// Puts `area` into the snapshot as the load would.
    void put(map::AreaWithDetails area) {
        // Copied first, because `area` is moved into the index below.
        const map::AreaId id = area.area.id;
        auto index =
            std::make_shared<const model::AreaIndex>(model::area_index_build(std::move(area)));
        model::SharedSnapshot current = mapper_->snapshot();
        // `publish` answers false when the new snapshot was not taken. Each try commits the same
        // index on top of `current`, so the index is built once however often this repeats.
        // Nothing is queued, so `queued` counts only the operations a test makes.
        while (!mapper_->publish(current, std::make_shared<const model::MapperSnapshot>(
                                              model::mapper_commit(*current, id, index)))) {
        }
    }

    /// Runs the actor until every queued operation is handled.
    bool drain() {
        // A failed operation counts as handled: with 5 queued, 4 applied and 1 refused the sum is
        // 5 and the wait ends. Waiting for `applied` alone would run into the time limit.
        return tarvex_testing::run_until(io_, std::chrono::seconds(10), [this] {
            const SyncCounters& counters = mapper_->sync_counters();
            return counters.queued == counters.applied + counters.failed;
        });
    }

    // A running total that does not fall as operations are handled, so it can be checked before or
    // after a drain.
    std::uint64_t queued() const { return mapper_->sync_counters().queued; }

    // The area must be loaded, as `at` throws otherwise. The reference lives in the mapper's
    // current snapshot: once a write replaces the area, fetch it again unless the test holds the
    // older snapshot.
    const model::AreaIndex& area(const map::AreaId& id) { return *snapshot()->areas.at(id); }
    // The room must exist, since the result of the search is dereferenced unchecked; the reference
    // lasts as long as that of `area`.
    const model::IndexedRoom& room_of(const map::AreaId& id, std::int32_t number) {
        return *area_find_room(area(id), number);
    }

private:
    // The order matters: the mapper is built from the directory, the io_context and the tier, so
    // it comes last, and it is let go first when the harness ends.
    tarvex_testing::TempDir cache_;
    boost::asio::io_context io_;
    std::shared_ptr<SessionTier> backend_;
    std::shared_ptr<Mapper> mapper_;
};

} // namespace tarvex_maps::mapper::testing
