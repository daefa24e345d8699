/*
 * Checks the actor that takes queued writes from the mapper and performs them on a storage
 * backend. A write queues an operation at once, and the actor works only while its io_context
 * runs, so tests can look at the pending state before they drain it. Each operation ends as
 * applied or failed, and the tests take queued == applied + failed as the sign that the work is
 * done. Others end the actor by dropping the mapper, by destroying the io_context or by closing,
 * and check what becomes of the queue.
 */
#include "mapper/sync_actor.hpp"

#include "mapper/mapper_harness.hpp"
#include "storage/local_backend.hpp"
#include "testing/captured_log.hpp"
#include "testing/file_replacements.hpp"
#include "uuid/uuid.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace tarvex_maps::mapper {

namespace map = tarvex_cloud::map;
namespace {

using tarvex_cloud::cloud_api::testing::await_now;
using testing::area_of;
using testing::MapperHarness;
using testing::room;

class SyncActorTest : public ::testing::Test {
protected:
    // Creates the area in the backend and loads it empty under the same id, so that writes change
    // the snapshot and also succeed in storage.
    map::AreaId stored_area() {
        auto area = await_now(harness_.backend().create_area({.name = "Stored"}));
        EXPECT_TRUE(area.has_value());
        harness_.put(area_of(area->id, {}));
        return area->id;
    }

    // Reads from the backend and not from the snapshot, so it shows what the actor has really
    // stored. A failed read becomes an empty optional.
    std::optional<map::AreaWithDetails> stored(const map::AreaId& id) {
        auto area = await_now(harness_.backend().get_area(id));
        if (!area) return std::nullopt;
        return std::move(*area);
    }

    MapperHarness harness_;
};

TEST_F(SyncActorTest, PerformsOperationsInQueueOrderAndCountsThemPending) {
    const map::AreaId id = stored_area();
    mapper_upsert_room(harness_.mapper(), {id, 1}, {.title = "Hall"});
    mapper_set_room_property(harness_.mapper(), {id, 1}, "p", "first");
    mapper_set_room_property(harness_.mapper(), {id, 1}, "p", "second");
    // Nothing has run the actor yet, so all three operations are still pending for the area.
    EXPECT_EQ(harness_.mapper().pending_area_ops().count(id), 3U);
    ASSERT_TRUE(harness_.drain());
    EXPECT_EQ(harness_.mapper().pending_area_ops().count(id), 0U);
    EXPECT_EQ(harness_.mapper().sync_counters().applied, 3U);
    const auto area = stored(id);
    ASSERT_TRUE(area.has_value());
    ASSERT_EQ(area->rooms.size(), 1U);
    EXPECT_EQ(area->rooms[0].title, "Hall");
    // Both writes set "p", so the stored value is "second" only if the operations ran in the order
    // they were queued.
    EXPECT_EQ(area->rooms[0].properties.at(0).value, "second");
}

TEST_F(SyncActorTest, AFailureIsCountedAndTheNextOperationStillRuns) {
    const map::AreaId id = stored_area();
    const map::AreaId refused = testing::area_id(66);
    harness_.backend().refuse(refused);
    const model::SharedSnapshot before = harness_.snapshot();
    // Queued first, so that its failure comes before an operation that must still be performed.
    mapper_rename_area(harness_.mapper(), refused, "Nowhere");
    mapper_rename_area(harness_.mapper(), id, "Renamed");
    ASSERT_TRUE(harness_.drain());
    EXPECT_EQ(harness_.mapper().sync_counters().failed, 1U);
    EXPECT_EQ(harness_.mapper().sync_counters().applied, 1U);
    // A failed operation leaves the pending count just as an applied one does; otherwise the area
    // would seem to have unsaved work for good.
    EXPECT_EQ(harness_.mapper().pending_area_ops().count(refused), 0U);
    EXPECT_EQ(stored(id)->area.name, "Renamed");
    EXPECT_EQ(harness_.backend().calls(), (std::vector<std::string>{"update_area", "update_area"}));
}

TEST(SyncActor, DroppingTheMapperPerformsWhatIsQueuedFirst) {
    boost::asio::io_context io;
    // The test keeps its own reference to the backend, which lets it read the area after the
    // mapper is gone.
    auto backend = std::make_shared<testing::SessionTier>();
    auto area = await_now(backend->create_area({.name = "A"}));
    ASSERT_TRUE(area.has_value());
    tarvex_testing::TempDir cache;
    auto mapper = mapper_new(backend, cache.path(), io.get_executor());
    for (int n = 1; n <= 3; ++n) {
        mapper_upsert_room(*mapper, {area->id, n}, {});
    }
    std::weak_ptr<Mapper> gone = mapper;
    // The io_context has not run yet, so the three upserts are still waiting when the test lets go
    // of the mapper.
    mapper.reset();
    io.run(); // returns only once the actor has ended
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(await_now(backend->get_area(area->id))->rooms.size(), 3U);
}

TEST(SyncActor, WithTheActorGoneAWriteCountsAsFailed) {
    auto backend = std::make_shared<testing::SessionTier>();
    tarvex_testing::TempDir cache;
    std::shared_ptr<Mapper> mapper;
    {
        boost::asio::io_context io;
        mapper = mapper_new(backend, cache.path(), io.get_executor());
    } // the actor's frame dies with its io_context
    const map::AreaId id = testing::area_id(3);
    mapper_rename_area(*mapper, id, "x");
    // With no actor to take it, the operation is counted as queued and failed in the same call.
    // The sum of the counters still adds up and nothing stays pending.
    EXPECT_EQ(mapper->sync_counters().queued, 1U);
    EXPECT_EQ(mapper->sync_counters().failed, 1U);
    EXPECT_EQ(mapper->pending_area_ops().count(id), 0U);
}

// Four writers upsert their own rooms while a reader takes the snapshot sixty times a second:
// every write reaches both the snapshot and storage.
TEST(SyncActor, ConcurrentWritersLoseNoWrite) {
    constexpr int kWriters = 4;
    constexpr int kRoomsEach = 250;
    MapperHarness harness;
    auto area = await_now(harness.backend().create_area({.name = "Busy"}));
    ASSERT_TRUE(area.has_value());
    harness.put(area_of(area->id, {}));
    const map::AreaId id = area->id;
    std::jthread actor([&harness](std::stop_token stop) {
        while (!stop.stop_requested()) {
            // Runs in short slices so that a stop request is noticed soon. An io_context that has
            // run out of work stays stopped, and restart() is what lets the next slice run
            // handlers again.
            harness.io().run_for(std::chrono::milliseconds(5));
            harness.io().restart();
        }
    });
    std::atomic<bool> writing = true;
    std::size_t reads = 0;
    std::jthread reader([&] {
        std::size_t last = 0;
        while (writing) {
            const model::SharedSnapshot snapshot = harness.snapshot();
            const std::size_t rooms = snapshot->areas.at(id)->rooms.size();
            EXPECT_GE(rooms, last); // no write is ever taken back
            last = rooms;
            ++reads;
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
    });
    std::atomic<int> ready = 0;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            // Each writer announces itself and spins until all four are there, so they start
            // together and their writes overlap.
            ++ready;
            while (ready < kWriters) {
            }
            for (int n = 0; n < kRoomsEach; ++n) {
                // The ranges do not meet: writer 2 takes rooms 500 to 749. A total of 1000 rooms
                // therefore means that no write replaced another.
                mapper_upsert_room(harness.mapper(), {id, w * kRoomsEach + n}, {.title = "w"});
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    writing = false;
    // The counter reads is a plain integer written by the reader thread, so it may be looked at
    // only after this join.
    reader.join();
    // The writers are done, but the actor thread may still be working through the queue.
    ASSERT_TRUE(tarvex_testing::wait_until(std::chrono::seconds(20), [&] {
        const SyncCounters& counters = harness.mapper().sync_counters();
        return counters.queued == counters.applied + counters.failed;
    }));
    // The actor thread is ended before this thread reads the final counters and the stored area.
    actor.request_stop();
    actor.join();
    const SyncCounters& counters = harness.mapper().sync_counters();
    EXPECT_EQ(counters.queued, std::uint64_t{kWriters * kRoomsEach});
    EXPECT_EQ(counters.applied, counters.queued);
    EXPECT_EQ(harness.area(id).rooms.size(), std::size_t{kWriters * kRoomsEach});
    EXPECT_EQ(await_now(harness.backend().get_area(id))->rooms.size(),
              std::size_t{kWriters * kRoomsEach});
    EXPECT_GT(reads, 0U);
}

} // namespace
} // namespace tarvex_maps::mapper

namespace tarvex_maps::mapper {
namespace {

TEST_F(SyncActorTest, ClosingStoresWhatIsQueuedThenRefusesWrites) {
    const map::AreaId id = stored_area();
    for (int n = 1; n <= 3; ++n) {
        mapper_upsert_room(harness_.mapper(), {id, n}, {});
    }
    // co_spawn only starts the coroutine on the io_context, which has to run for the close to
    // finish. Waiting on the future alone would block this thread, the one that runs it.
    auto closed = boost::asio::co_spawn(harness_.io(), mapper_close(harness_.shared()),
                                        boost::asio::use_future);
    ASSERT_TRUE(tarvex_testing::run_until(harness_.io(), std::chrono::seconds(10), [&] {
        return closed.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }));
    EXPECT_EQ(harness_.mapper().sync_counters().applied, 3U);
    EXPECT_EQ(stored(id)->rooms.size(), 3U);

    mapper_upsert_room(harness_.mapper(), {id, 4}, {});
    // After closing, an operation is counted as failed at once and does not stay pending.
    EXPECT_EQ(harness_.mapper().sync_counters().failed, 1U);
    EXPECT_EQ(harness_.mapper().pending_area_ops().count(id), 0U);
    EXPECT_EQ(harness_.area(id).rooms.size(), 4U); // the snapshot keeps the write
}

} // namespace
} // namespace tarvex_maps::mapper

namespace tarvex_maps::mapper {
namespace {

// Edits queued back to back for one area reach its file in one write, each still counted
// (and logged when refused) on its own; an area operation or another area's edit in between
// ends the run.
TEST(SyncActor, EditsQueuedTogetherForOneAreaReachItsFileInOneWrite) {
    auto& log = tarvex_testing::CapturedLog::instance();
    tarvex_testing::TempDir home;
    const std::filesystem::path store = home.path() / "local";
    auto local = std::make_shared<tarvex_maps::storage::LocalBackend>(store);
    auto a = await_now(local->create_area({.name = "A"}));
    auto b = await_now(local->create_area({.name = "B"}));
    ASSERT_TRUE(a && b);
    const map::AreaId id = a->id;
    // The watch starts after both areas were created, so the writes that made their files are not
    // counted.
    tarvex_testing::FileReplacements writes(store / "areas");
    ASSERT_TRUE(writes.watching());
    boost::asio::io_context io;
    auto mapper = mapper_new(local, home.path() / "cache", io.get_executor());

    constexpr int kRooms = 40;
    for (int n = 1; n <= kRooms; ++n) {
        // Sends operations straight to the queue, without a change to the snapshot, so storage
        // alone decides whether each one succeeds.
        mapper_send_sync_op(*mapper, sync_op::UpsertRoom{{.title = "Room"}, {id, n}});
    }
    // There is no room 99, so this edit is refused. It belongs to the same run as the forty rooms,
    // and its failure must not keep them from being stored.
    mapper_send_sync_op(*mapper, sync_op::SetRoomProperty{"k", "v", {id, 99}});
    mapper_send_sync_op(*mapper, sync_op::RenameArea{"Renamed", id});
    for (int n = 0; n < 5; ++n) {
        mapper_send_sync_op(*mapper,
                            sync_op::SetRoomProperty{"p" + std::to_string(n), "v", {id, 1}});
    }
    // An edit of another area ends the run, so the tag queued after it needs a file write of its
    // own.
    mapper_send_sync_op(*mapper, sync_op::UpsertRoom{{.title = "Other"}, {b->id, 1}});
    mapper_send_sync_op(*mapper, sync_op::AddRoomTag{"inn", {id, 2}});
    // 40 rooms, the refused edit, the rename, five properties and the tag make 48 for this area.
    // The one room of the other area brings the total to 49.
    EXPECT_EQ(mapper->pending_area_ops().count(id), kRooms + 8U);

    const SyncCounters& counters = mapper->sync_counters();
    ASSERT_TRUE(tarvex_testing::run_until(io, std::chrono::seconds(20), [&] {
        return counters.queued == counters.applied + counters.failed;
    }));
    EXPECT_EQ(counters.queued, kRooms + 9U);
    EXPECT_EQ(counters.failed, 1U);
    EXPECT_EQ(mapper->pending_area_ops().count(id), 0U);
    const std::string id_text = tarvex_platform::uuid::format_uuid(id);
    EXPECT_EQ(log.lines_with("Room 99 not found in area " + id_text),
              std::vector<std::string>{"tarvex_maps::mapper: Failed to handle sync operation: "
                                       "Room 99 not found in area " +
                                       id_text});
    EXPECT_EQ(writes.of(id_text + ".json"), 4)
        << "the rooms and the refused edit, the rename, the properties, the tag";
    EXPECT_EQ(writes.of(tarvex_platform::uuid::format_uuid(b->id) + ".json"), 1);

    auto stored = await_now(local->get_area(id));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->area.name, "Renamed");
    // The stored rev starts at 1 and counts applied operations, not file writes: 1 + 40 + 1 + 5 +
    // 1 is 48. The refused edit adds nothing.
    EXPECT_EQ(stored->area.rev, 1 + kRooms + 1 + 5 + 1);
    ASSERT_EQ(stored->rooms.size(), std::size_t{kRooms});
    EXPECT_EQ(stored->rooms[0].properties.size(), 5U);
    EXPECT_EQ(stored->rooms[1].tags, std::set<std::string>{"INN"});
    EXPECT_EQ(await_now(local->get_area(b->id))->rooms.at(0).title, "Other");
}

} // namespace
} // namespace tarvex_maps::mapper
