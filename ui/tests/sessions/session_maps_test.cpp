/*
 * Opens sessions over a local map store, a loopback cloud map service or neither, and checks what
 * their mappers load, sync and cache. Stores and credentials are set up before open(), then
 * run_until drives the session until the expected rows, areas or request counts appear. The
 * service's counters show where data came from: a fetch count that stays put while an area is
 * present means it was read from disk. Several tests wait for an idle sync first, so that what
 * follows can be put down to the wake they send.
 */
#include "sessions/session_maps.hpp"

#include "map_generator/seeded_maps.hpp"
#include "map_service/map_service.hpp"
#include "mapper/mapper.hpp"
#include "model/mapper_snapshot.hpp"
#include "record_files/home_folders.hpp"
#include "session_stream_fixture.hpp"
#include "storage/area_file.hpp"
#include "storage/local_store.hpp"
#include "testing/file_opens.hpp"
#include "testing/http_server.hpp"
#include "uuid/uuid.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace tarvex_ui::sessions {
namespace {

namespace maps = tarvex_maps;
namespace map = tarvex_cloud::map;
using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ContainsRegex;

// The same token is given to the loopback service and published by the tests that sign in, so the
// two must stay equal.
const tarvex_cloud::cloud_api::CloudCredential kSignedIn{.token = "token-7"};

// Builds a small area with one room, number 1, which the edit test later renames. Two bytes of the
// id are set and n fills the last, so areas with different n have different ids.
map::AreaWithDetails area_doc(std::uint8_t n, std::string name) {
    map::AreaWithDetails area;
    area.area.id.bytes[0] = 0xa0;
    area.area.id.bytes[15] = n;
    area.area.name = std::move(name);
    area.area.rev = 1;
    // The edit test writes to its area, so the area is marked as owned and editable.
    area.area.access = map::AreaAccess{.is_owner = true, .can_edit = true};
    map::RoomWithDetails room;
    room.room_number = 1;
    room.title = "Hall";
    area.rooms.push_back(std::move(room));
    return area;
}

// Sessions of the server "ice" opened the way the main window opens them, with the server's
// local map store below the home folder and, when a test says so, the cloud's map API on a
// loopback server.
class SessionMapsTest : public testing_support::SessionStreamFixture {
protected:
    // The assertions end this helper, not the calling test; a failed store shows up there as
    // missing maps.
    void store_locally(const map::AreaWithDetails& area) {
        const auto store = maps::storage::local_store_dir(home_.path(), "ice");
        ASSERT_TRUE(store.has_value());
        const auto folder = maps::storage::local_areas_dir(*store);
        ASSERT_TRUE(maps::storage::write_area_file(
                        area, folder, maps::storage::local_area_file(*store, area.area.id))
                        .has_value());
    }
    void use_cloud(std::optional<tarvex_cloud::cloud_api::CloudCredential> credential) {
        api_base_url_ = http_.url("/");
        // Published before the session opens. The sign-in test publishes to slot_ again later and
        // expects the open session to use it, so the copy in cloud_credential_ has to share its
        // state with slot_.
        slot_.publish(std::move(credential));
        cloud_credential_ = slot_;
    }

    SharedMapper mapper() { return record().data.params->mapper; }
    bool holds(const map::AreaWithDetails& area) {
        // Takes a new snapshot on each call, so a run_until condition sees areas that arrive while
        // it waits.
        return mapper()->snapshot()->areas.contains(area.area.id);
    }
    bool shows(std::string_view row) {
        // Kept in a variable because begin and end must come from the same vector.
        const std::vector<std::string> rows = main_rows();
        return std::find(rows.begin(), rows.end(), row) != rows.end();
    }

    // Declared before service_, which is built on it and must be destroyed first.
    tarvex_testing::HttpServer http_;
    tarvex_testing::services::MapService service_{http_, kSignedIn.token};
    tarvex_cloud::cloud_api::CredentialSlot slot_;
};

TEST_F(SessionMapsTest, AnAreaInTheServersLocalStoreIsLoadedAndCounted) {
    const map::AreaWithDetails area = area_doc(1, "Midgaard");
    store_locally(area);
    open(SessionStart::Offline);
    ASSERT_TRUE(run_until([&] { return main_rows().size() >= 3; }))
        << ::testing::PrintToString(main_rows());
    EXPECT_TRUE(shows("Loading maps...")) << ::testing::PrintToString(main_rows());
    // The time varies from run to run, so the row is matched by pattern. One area gives "area";
    // the test with 100 expects "areas".
    EXPECT_THAT(main_rows(), Contains(ContainsRegex("^Loaded 1 map area in [0-9]+ms\\.$")));
    EXPECT_TRUE(holds(area));
}

// The start of a session over a local store of 100 areas, to the end of the sync tick its
// load wakes: each area file is opened once, and the snapshot is built whole once.
TEST_F(SessionMapsTest, AStartOpensEachAreaFileOnceAndBuildsTheSnapshotOnce) {
    constexpr std::size_t kAreas = 100;
    // 3000 rooms over 100 areas average 30 each, inside the limits of 10 and 60.
    const tarvex_testing::services::MapShape shape{.rooms = 3000,
                                                   .areas = kAreas,
                                                   .min_area_rooms = 10,
                                                   .max_area_rooms = 60,
                                                   .description_words = 6,
                                                   .tagged_every = 0};
    for (const map::AreaWithDetails& area : tarvex_testing::services::seeded_map(shape, 44))
        store_locally(area);
    const auto store = maps::storage::local_store_dir(home_.path(), "ice");
    ASSERT_TRUE(store.has_value());
    // Created after the areas are stored, so their writing is not part of the count.
    tarvex_testing::FileOpenCounter opens(maps::storage::local_areas_dir(*store), ".json");
    const std::uint64_t builds = maps::model::snapshot_builds();

    open(SessionStart::Offline);
    ASSERT_TRUE(run_until([&] {
        return std::ranges::any_of(main_rows(), [](const std::string& row) {
            return row.starts_with("Loaded 100 map areas in ");
        });
    })) << ::testing::PrintToString(main_rows());
    // The row about loaded maps can come before the sync tick ends. Counting right after it would
    // miss a second read or build caused by that tick.
    ASSERT_TRUE(run_until([&] {
        const auto status = mapper()->sync_status();
        return status->state == tarvex_maps::mapper::SyncState::Idle &&
               status->last_success.has_value();
    })) << "the tick the load wakes";
    EXPECT_EQ(mapper()->snapshot()->areas.size(), kAreas);
    EXPECT_EQ(opens.opens(), kAreas);
    // Compared with the count taken before open(), since the counter is not specific to this
    // session.
    EXPECT_EQ(maps::model::snapshot_builds(), builds + 1);
    EXPECT_TRUE(opens.counting());
}

TEST_F(SessionMapsTest, WithoutMapsTheSessionSaysThereAreNone) {
    open(SessionStart::Offline);
    ASSERT_TRUE(run_until([&] { return shows("No maps to load."); }))
        << ::testing::PrintToString(main_rows());
    EXPECT_TRUE(shows("Loading maps..."));
    EXPECT_TRUE(mapper()->snapshot()->areas.empty());
}

TEST_F(SessionMapsTest, ASignedInSessionSyncsCloudAreasAndClosingEndsTheSync) {
    const map::AreaWithDetails cloud = area_doc(2, "Shared keep");
    service_.put(cloud);
    use_cloud(kSignedIn);
    open(SessionStart::Offline);
    ASSERT_TRUE(run_until([&] { return holds(cloud) && service_.count("GET /sync") >= 1; }));
    ASSERT_TRUE(run_until([&] { return record().runtime_tx.has_value(); }))
        << ::testing::PrintToString(main_rows());
    // Lets the first sync complete, so the fetch awaited below belongs to the edit made elsewhere.
    ASSERT_TRUE(run_until([&] {
        return mapper()->sync_status()->state == tarvex_maps::mapper::SyncState::Idle &&
               mapper()->sync_status()->last_success.has_value();
    }));

    // A change elsewhere reaches the session at the next wake.
    service_.edit_elsewhere(cloud.area.id, "Great hall");
    // Read before the wake; read after it, the count might already include the new fetch and the
    // wait would never end.
    const int fetched = service_.fetches(cloud.area.id);
    mapper()->wake_sync();
    ASSERT_TRUE(run_until([&] { return service_.fetches(cloud.area.id) > fetched; }));

    // Keeps the mapper alive past the session, so that it can still be asked whether it closed and
    // be woken once more.
    const SharedMapper held = mapper();
    ASSERT_TRUE(close());
    ASSERT_TRUE(
        tarvex_testing::run_until(io_, testing_support::kWait, [&] { return stream_done_; }));
    // The runtime threads are joined before closed() is checked, so the check does not race with
    // their shutdown.
    ASSERT_TRUE(tarvex_core::session::registry::runtime_thread_list_drain_and_join().has_value());
    EXPECT_TRUE(held->closed());
    const int syncs = service_.count("GET /sync");
    held->wake_sync();
    // That no request comes can only be seen by waiting: a sync still alive would have this long
    // to answer the wake.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(service_.count("GET /sync"), syncs) << "the sync engine ended with the session";
}

TEST_F(SessionMapsTest, AnEditRefetchesAndTheNextRunReadsCloudAreasFromTheCache) {
    const map::AreaWithDetails cloud = area_doc(4, "Vault");
    service_.put(cloud);
    use_cloud(kSignedIn);
    open(SessionStart::Offline);
    ASSERT_TRUE(run_until([&] { return holds(cloud); }));
    EXPECT_EQ(service_.fetches(cloud.area.id), 1);
    (void)maps::mapper::mapper_upsert_room(*mapper(), {cloud.area.id, 1}, {.title = "Strongroom"});
    // The path ends in the room's number, 1, so the count covers the edited room alone.
    const std::string put =
        "PUT /areas/" + tarvex_platform::uuid::format_uuid(cloud.area.id) + "/1";
    ASSERT_TRUE(run_until([&] { return service_.count(put) == 1; }));
    // A tick while the edit's answer is still on its way defers the area to a later tick: wake
    // the sync once the mapper has taken the answer and no tick runs.
    ASSERT_TRUE(run_until([&] {
        return mapper()->pending_area_ops().count(cloud.area.id) == 0 &&
               mapper()->sync_status()->state == tarvex_maps::mapper::SyncState::Idle;
    }));
    // The sync is already idle here, so idleness alone would not show that the woken tick has run.
    // A last_success that differs from this one does.
    const tarvex_maps::mapper::SharedSyncStatus before = mapper()->sync_status();
    mapper()->wake_sync();
    // The fetch is counted when the service answers; the cache file is written after it, by
    // the time the tick completes.
    ASSERT_TRUE(run_until([&] {
        const tarvex_maps::mapper::SharedSyncStatus now = mapper()->sync_status();
        return service_.fetches(cloud.area.id) == 2 &&
               now->state == tarvex_maps::mapper::SyncState::Idle &&
               now->last_success != before->last_success;
    }));

    // The next run's mapper, made the way a session makes it, lists and reads the file.
    const int listed = service_.count("GET /areas") + service_.count("GET /sync");
    // It shares the first run's cache folder but has an empty local store of its own, so the area
    // can come from the cloud or the cache and nowhere else.
    const SharedMapper next = open_session_mapper({
        .local_store_dir = home_.path() / "next-local",
        .cache_dir = home_.path() / tarvex_records::record_files::kMapCacheFolder,
        .api_base_url = api_base_url_,
        .credential = slot_,
    });
    boost::asio::io_context io;
    auto loading =
        boost::asio::co_spawn(io, maps::mapper::mapper_load_areas(next), boost::asio::use_future);
    // Returns when the load has finished, so the future is ready and get() does not block.
    io.run();
    ASSERT_TRUE(loading.get().has_value());
    EXPECT_TRUE(next->snapshot()->areas.contains(cloud.area.id));
    // The new mapper did ask the service for a listing, yet the fetch count below stays at 2: the
    // listing came from the cloud, the area from the file.
    EXPECT_GT(service_.count("GET /areas") + service_.count("GET /sync"), listed);
    EXPECT_EQ(service_.fetches(cloud.area.id), 2) << "the next run read the cache file";
    // run() stopped the context when it ran out of work; without a restart the next run() would
    // return at once and the mapper would not be closed.
    io.restart();
    boost::asio::co_spawn(io, maps::mapper::mapper_close(next), boost::asio::detached);
    io.run();
}

TEST_F(SessionMapsTest, SigningInWakesEverySessionsMapper) {
    const map::AreaWithDetails cloud = area_doc(3, "Tower");
    service_.put(cloud);
    use_cloud(std::nullopt);
    open(SessionStart::Offline);
    ASSERT_TRUE(run_until([&] { return shows("No maps to load."); }));
    EXPECT_EQ(service_.count("GET /sync"), 0) << "signed out, nothing is sent";

    // Published before the wake, so the woken sync finds the credential.
    slot_.publish(kSignedIn);
    sessions::wake_session_mappers(sessions_);
    ASSERT_TRUE(run_until([&] { return holds(cloud); }));
    EXPECT_GE(service_.count("GET /sync"), 1);
}

} // namespace
} // namespace tarvex_ui::sessions
