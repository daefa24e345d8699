/*
 * Drives the sync engine against a map service on loopback and checks what each tick requests,
 * loads, unloads and reports. Everything on the client side runs on one io_context that moves only
 * while a test runs it, so a test can set up a state between ticks and then wake the engine.
 * Results are read in two places: request counts on the service, and the mapper's snapshot, status
 * and generation. Most tests put areas on the service, call start() for the first tick, change
 * something and call tick() for the next.
 */
#include "sync/sync_engine.hpp"

#include "channel/oneshot.hpp"
#include "map_service/map_service.hpp"
#include "mapper/mapper_harness.hpp"
#include "mapper/sync_actor.hpp"
#include "storage/area_file.hpp"
#include "storage/cloud_tier.hpp"
#include "storage/composite_backend.hpp"
#include "storage/ephemeral_backend.hpp"
#include "storage/local_backend.hpp"
#include "storage/local_store.hpp"
#include "testing/captured_log.hpp"
#include "testing/file_opens.hpp"
#include "testing/http_server.hpp"
#include "testing/run_until.hpp"
#include "testing/temp_dir.hpp"
#include "uuid/uuid.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarvex_maps::sync {

namespace map = tarvex_cloud::map;
namespace {

namespace maps = tarvex_maps;
namespace fs = std::filesystem;
using mapper::testing::area_id;
using mapper::testing::area_of;
using mapper::testing::room;
using tarvex_testing::CapturedLog;

// The upper bound for every wait. It is far below the one-hour intervals of kOnlyOnWake, so a tick
// that would come only from a timer fails the test instead of passing late.
constexpr auto kWait = std::chrono::seconds(10);
// The same token goes to the client's slot and to the service, so requests are accepted unless a
// test publishes another credential.
const tarvex_cloud::cloud_api::CloudCredential kSignedIn{.token = "token-1"};

// Builds an owned, editable area with a single room numbered 1, the room whose title title_of
// reads back.
map::AreaWithDetails cloud_area(std::uint8_t n, std::string title = "Hall",
                                std::vector<map::Exit> exits = {}) {
    map::AreaWithDetails area = area_of(area_id(n), {room(1, std::move(exits), std::move(title))},
                                        map::AreaAccess{.is_owner = true, .can_edit = true});
    // A known starting revision, which later edits move away from.
    area.area.rev = 1;
    return area;
}

// A session's mapper over the composite of a session tier, a local store and the cloud tier
// talking to the map service on loopback. The sync actor starts only when asked, so a test
// can hold sync operations pending.
class SyncEngineTest : public ::testing::Test {
protected:
    // Default member initialisers have run by the time this body starts, so the server, its
    // service and the credential slot can already be used here.
    explicit SyncEngineTest() {
        (void)CapturedLog::instance();
        // The client follows the slot after this point: a credential published on slot_ later in a
        // test changes what the next requests are sent with.
        auto client = tarvex_cloud::map::client::CloudBackend::create(
            {.api_base_url = server_->url(""), .credential = slot_});
        composite_ = std::make_shared<maps::storage::CompositeBackend>(
            std::make_shared<maps::storage::EphemeralBackend>(),
            std::make_shared<maps::storage::LocalBackend>(home_.path() / "local"),
            std::make_shared<maps::storage::CloudTier>(client));
        // The mapper gets the sending end. Until start_actor() runs, nothing reads the other end,
        // so edits stay pending.
        auto [sender, receiver] = tarvex_platform::channel::make_unbounded<mapper::SyncOperation>();
        receiver_.emplace(std::move(receiver));
        // The test runs the actor itself (`start_actor`), so nothing reports its end.
        auto [done_tx, done_rx] = tarvex_platform::channel::make_oneshot<std::monostate>();
        // The sender is kept for as long as the fixture lives, so the mapper sees neither a
        // message nor a dropped sender that could pass for the actor's end.
        actor_done_tx_.emplace(std::move(done_tx));
        mapper_ =
            std::make_shared<mapper::Mapper>(composite_, std::move(sender), std::move(done_rx),
                                             counters_, pending_, mapper::MapperOptions{});
    }

    // Starts the engine and returns once its first tick has ended. Any first_tick the caller set
    // is overwritten; a test that needs the engine to wait must call sync_engine_start itself.
    void start(SyncEngineTiming timing = kOnlyOnWake) {
        // No start-up load wakes the engine here.
        timing.first_tick = FirstTick::AtStart;
        // Taken before the engine starts, so whatever the first tick publishes counts as new.
        const mapper::SharedSyncStatus before = mapper_->sync_status();
        ASSERT_TRUE(sync_engine_start(mapper_, io_.get_executor(), timing));
        ASSERT_TRUE(wait_for_tick_end(before));
    }
    // Call this at most once per test, because it moves the receiver out.
    void start_actor() {
        boost::asio::co_spawn(
            io_, mapper::mapper_sync_actor(composite_, std::move(*receiver_), pending_, counters_),
            boost::asio::detached);
    }

    // Until a tick that began after `before` was published has ended.
    bool wait_for_tick_end(const mapper::SharedSyncStatus& before) {
        // Both conditions are needed. A status equal to `before` means the tick has not begun, and
        // Syncing means it is still under way. Idle before and Idle after still count as a
        // finished tick, because it is the shared status object that is compared, not just its
        // state.
        return tarvex_testing::run_until(io_, kWait, [&] {
            const mapper::SharedSyncStatus now = mapper_->sync_status();
            return now != before && now->state != mapper::SyncState::Syncing;
        });
    }
    // Runs one tick on demand. The status is read before the wake, otherwise a quick tick could be
    // taken for the old state and the wait would time out.
    bool tick() {
        const mapper::SharedSyncStatus before = mapper_->sync_status();
        mapper_->wake_sync();
        return wait_for_tick_end(before);
    }

    // Takes a fresh snapshot each time, so the answer reflects the latest publication.
    bool loaded(const map::AreaId& id) { return mapper_->snapshot()->areas.contains(id); }
    fs::path file_of(const map::AreaId& id) {
        return maps::storage::local_area_file(home_.path() / "local", id);
    }
    // The mapper's start-up load, as a session runs it.
    bool load() {
        // The load makes progress only while io_ runs on this thread. The future is therefore
        // polled with a zero timeout between handlers, and get() is called only once it is ready;
        // blocking on it earlier would hang.
        auto loading =
            boost::asio::co_spawn(io_, mapper::mapper_load_areas(mapper_), boost::asio::use_future);
        if (!tarvex_testing::run_until(io_, kWait, [&] {
                return loading.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
            })) {
            return false;
        }
        return loading.get().has_value();
    }
    // The snapshot is held in a local because `areas` refers into it. A loaded area must contain
    // room 1, since the lookup is dereferenced unchecked.
    std::string title_of(const map::AreaId& id) {
        const auto snapshot = mapper_->snapshot();
        const auto& areas = snapshot->areas;
        if (!areas.contains(id)) return "<not loaded>";
        return std::string(model::area_find_room(*areas.at(id), 1)->title());
    }

    // With every interval at an hour, no timer fires within a test, and each tick after the first
    // is one the test asked for.
    static constexpr SyncEngineTiming kOnlyOnWake{.poll_interval = std::chrono::hours(1),
                                                  .backoff_first = std::chrono::hours(1),
                                                  .backoff_max = std::chrono::hours(1)};

    tarvex_testing::TempDir home_;
    tarvex_cloud::cloud_api::CredentialSlot slot_{kSignedIn};
    // Held by pointer so that a test can destroy the server midway and make requests fail at the
    // network.
    std::unique_ptr<tarvex_testing::HttpServer> server_ =
        std::make_unique<tarvex_testing::HttpServer>();
    tarvex_testing::services::MapService service_{*server_, kSignedIn.token};
    std::shared_ptr<maps::storage::CompositeBackend> composite_;
    std::shared_ptr<mapper::SyncCounters> counters_ = std::make_shared<mapper::SyncCounters>();
    std::shared_ptr<mapper::PendingAreaOps> pending_ = std::make_shared<mapper::PendingAreaOps>();
    // Optional because it is filled in the constructor body and later moved into the actor.
    std::optional<tarvex_platform::channel::MpscReceiver<mapper::SyncOperation>> receiver_;
    std::optional<tarvex_platform::channel::OneshotSender<std::monostate>> actor_done_tx_;
    // Declared after the objects that suspended coroutines may still use, so it is destroyed
    // before them, and before mapper_, which therefore goes first.
    boost::asio::io_context io_;
    std::shared_ptr<mapper::Mapper> mapper_;
};

TEST_F(SyncEngineTest, TheFirstTickLoadsEveryListedAreaAndAnUnchangedListingFetchesNothing) {
    service_.put(cloud_area(1));
    service_.put(cloud_area(2));
    EXPECT_EQ(mapper_->sync_status()->state, mapper::SyncState::Idle);
    start();
    EXPECT_EQ(service_.count("GET /me"), 1);
    EXPECT_TRUE(loaded(area_id(1)) && loaded(area_id(2)));
    // Two areas were loaded, which moves the generation from 0 to 2.
    EXPECT_EQ(mapper_->sync_generation().load(), 2U);
    const mapper::SharedSyncStatus done = mapper_->sync_status();
    EXPECT_EQ(done->state, mapper::SyncState::Idle);
    EXPECT_EQ(done->message, std::nullopt);
    EXPECT_TRUE(done->last_success.has_value());

    ASSERT_TRUE(tick());
    EXPECT_EQ(service_.count("GET /sync"), 2);
    EXPECT_EQ(service_.fetches(area_id(1)), 1);
    EXPECT_EQ(service_.fetches(area_id(2)), 1);
    EXPECT_EQ(service_.count("GET /me"), 1) << "the viewer is asked once per credential";
    // A tick that finds nothing to fetch still counts as a success and renews the time.
    EXPECT_GT(*mapper_->sync_status()->last_success, *done->last_success);
}

// Local areas the start-up load has just read are not read again by the tick its end wakes;
// one changed on disk since is.
TEST_F(SyncEngineTest, TheTickAfterALoadLeavesTheLocalAreasItReadAndRefetchesOneChangedSince) {
    const fs::path areas = home_.path() / "local" / "areas";
    for (std::uint8_t n = 1; n <= 2; ++n) {
        map::AreaWithDetails area = area_of(area_id(n), {room(1, {}, "Hall")});
        area.area.rev = 1;
        ASSERT_TRUE(maps::storage::write_area_file(area, areas, file_of(area_id(n))));
    }
    // Created after the files are written, so the writes above are not in the count.
    tarvex_testing::FileOpenCounter opens(areas, ".json");
    ASSERT_TRUE(load());
    ASSERT_EQ(opens.opens(), 2U);
    start();
    EXPECT_EQ(opens.opens(), 2U) << "neither file is read again";
    EXPECT_EQ(title_of(area_id(1)), "Hall");

    map::AreaWithDetails changed = area_of(area_id(1), {room(1, {}, "Great hall")});
    // The new revision accompanies the new title, so the listing shows the file as changed.
    changed.area.rev = 2;
    ASSERT_TRUE(maps::storage::write_area_file(changed, areas, file_of(area_id(1))));
    ASSERT_TRUE(tick());
    EXPECT_EQ(title_of(area_id(1)), "Great hall");
    // Two opens from the load plus two for area 1 make four, which leaves none for area 2.
    EXPECT_EQ(opens.opens(), 4U) << "the changed file: listed, then fetched";
    EXPECT_TRUE(opens.counting());
}

// A session's engine waits for the start-up load's wake: it begins no tick before.
TEST_F(SyncEngineTest, AnEngineWaitingForTheLoadTicksFirstAtTheWake) {
    service_.put(cloud_area(1));
    const mapper::SharedSyncStatus initial = mapper_->sync_status();
    SyncEngineTiming timing = kOnlyOnWake;
    // start() would force a first tick at once and wait for it, so the engine is started directly
    // here.
    timing.first_tick = FirstTick::OnWake;
    ASSERT_TRUE(sync_engine_start(mapper_, io_.get_executor(), timing));
    // Runs whatever is ready without waiting, which takes the engine as far as its first wait.
    io_.poll();
    // A tick shows itself syncing before it waits on anything.
    EXPECT_EQ(mapper_->sync_status(), initial);
    ASSERT_TRUE(tick());
    EXPECT_TRUE(loaded(area_id(1)));
    // One listing in all: the wake produced the first tick, and nothing ran before it.
    EXPECT_EQ(service_.count("GET /sync"), 1);
}

TEST_F(SyncEngineTest, ARevisionChangeRefetchesOnlyThatArea) {
    service_.put(cloud_area(1, "Hall"));
    service_.put(cloud_area(2, "Yard"));
    start();
    service_.edit_elsewhere(area_id(1), "Great hall");
    ASSERT_TRUE(tick());
    EXPECT_EQ(title_of(area_id(1)), "Great hall");
    EXPECT_EQ(service_.fetches(area_id(1)), 2);
    EXPECT_EQ(service_.fetches(area_id(2)), 1);
    // Two loads at the start and one refetch make 3; area 2, unchanged, adds nothing.
    EXPECT_EQ(mapper_->sync_generation().load(), 3U);
}

TEST_F(SyncEngineTest, AnAccessChangeUnloadsTheAreaUntilARefetchSucceeds) {
    service_.put(cloud_area(1));
    start();
    // The fetch is made to fail in the same tick as the access change. If it succeeded, the new
    // copy would replace the old one within the tick and the unloading could not be seen.
    service_.set_access(area_id(1), map::AreaAccess{.is_owner = false});
    service_.fail_fetches_of(area_id(1));
    ASSERT_TRUE(tick());
    EXPECT_FALSE(loaded(area_id(1))) << "the copy under the old rights is gone";
    EXPECT_FALSE(CapturedLog::instance().lines_with("Sync refetch of area a0000000").empty());

    service_.fail_fetches_of(std::nullopt);
    // Nothing changes on the service but the fetch working again, so this refetch comes from the
    // area still being absent.
    ASSERT_TRUE(tick());
    ASSERT_TRUE(loaded(area_id(1))) << "a failed refetch is tried again";
    EXPECT_EQ(mapper_->snapshot()->areas.at(area_id(1))->access,
              (map::AreaAccess{.is_owner = false}));
    // Ownership went with the old rights, so the reloaded area must not be counted among the
    // viewer's own.
    EXPECT_FALSE(mapper_->snapshot()->own_areas.contains(area_id(1)));
}

TEST_F(SyncEngineTest, AVanishedAreaLeavesAndAreasLeadingIntoItAreRefetched) {
    service_.put(cloud_area(1));
    // Area 2 has an exit east into area 1, which ties it to that area though its own revision
    // never changes.
    service_.put(
        cloud_area(2, "Gate", {mapper::testing::exit_to(1, map::Direction::East, area_id(1), 1)}));
    start();
    // Copies the number out of the live counter, so the later comparison has a fixed base.
    const std::uint64_t generation = mapper_->sync_generation();
    service_.remove(area_id(1));
    ASSERT_TRUE(tick());
    EXPECT_FALSE(loaded(area_id(1)));
    EXPECT_TRUE(loaded(area_id(2)));
    EXPECT_EQ(service_.fetches(area_id(2)), 2) << "its exit led into the vanished area";
    // One step for the removal of area 1 and one for the new copy of area 2.
    EXPECT_EQ(mapper_->sync_generation().load(), generation + 2);
}

TEST_F(SyncEngineTest, AnAreaWithPendingWritesIsDeferredAndTakenByTheBackOffTick) {
    service_.put(cloud_area(1, "Hall"));
    // Polling stays at an hour while the back-off is 20 to 40 milliseconds, so a later tick
    // without a wake can only be a back-off one.
    start({.poll_interval = std::chrono::hours(1),
           .backoff_first = std::chrono::milliseconds(20),
           .backoff_max = std::chrono::milliseconds(40)});
    // The actor is not running yet, so the edit shows in the mapper at once but stays pending for
    // the service.
    mapper::mapper_upsert_room(*mapper_, {area_id(1), 1}, {.title = "Mine"});
    service_.edit_elsewhere(area_id(1), "Theirs");
    ASSERT_TRUE(tick());
    EXPECT_EQ(service_.fetches(area_id(1)), 1) << "not fetched over a write on its way";
    EXPECT_EQ(title_of(area_id(1)), "Mine");

    // From here the write can reach the service. Once it is no longer pending, a back-off tick may
    // fetch the area.
    start_actor();
    ASSERT_TRUE(tarvex_testing::run_until(io_, kWait, [&] {
        return service_.fetches(area_id(1)) == 2 &&
               mapper_->sync_status()->state == mapper::SyncState::Idle;
    })) << "no wake: the back-off tick takes it";
    EXPECT_EQ(counters_->applied.load(), 1U);
    // The write was sent after the edit elsewhere, so it replaced "Theirs" on the service and the
    // fetched copy says "Mine".
    EXPECT_EQ(title_of(area_id(1)), "Mine");
    EXPECT_EQ(service_.count("PUT /areas/a0000000-0000-0000-0000-000000000001/1"), 1);
}

TEST_F(SyncEngineTest, AWriteQueuedWhileTheCopyIsOnItsWayKeepsTheAreaAsWritten) {
    service_.put(cloud_area(1, "Hall"));
    start();
    service_.edit_elsewhere(area_id(1), "Theirs");
    // The hook queues the write when the request for the area arrives, after the engine decided to
    // fetch and before it has the copy. A check made only before fetching would let this through.
    service_.on_request([this](const std::string& request) {
        if (request == "GET /areas/a0000000-0000-0000-0000-000000000001") {
            mapper::mapper_upsert_room(*mapper_, {area_id(1), 1}, {.title = "Mine"});
        }
    });
    ASSERT_TRUE(tick());
    // One fetch from the first tick and one whose copy was set aside.
    EXPECT_EQ(service_.fetches(area_id(1)), 2);
    EXPECT_EQ(title_of(area_id(1)), "Mine") << "the fetched copy is not published over the write";
}

TEST_F(SyncEngineTest, ANetworkErrorIsSilentAndShowsNetworkErrorWithTheLastSuccessKept) {
    service_.put(cloud_area(1));
    start();
    const auto last_success = mapper_->sync_status()->last_success;
    // Destroying the server makes the next request fail at the connection rather than with an
    // answer.
    server_.reset();
    ASSERT_TRUE(tick());
    const mapper::SharedSyncStatus failed = mapper_->sync_status();
    EXPECT_EQ(failed->state, mapper::SyncState::NetworkError);
    ASSERT_TRUE(failed->message.has_value());
    EXPECT_TRUE(failed->message->starts_with("Network error: ")) << *failed->message;
    EXPECT_EQ(failed->last_success, last_success);
    EXPECT_TRUE(loaded(area_id(1))) << "a failed tick unloads nothing";
    // The failure is shown in the status but leaves no line with this text in the log.
    EXPECT_TRUE(CapturedLog::instance().lines_with("Sync tick failed: Network").empty());
}

TEST_F(SyncEngineTest, SigningOutUnloadsCloudAreasAndSigningInAsksTheViewerAndLoadsThemAgain) {
    service_.put(cloud_area(1));
    start();
    ASSERT_TRUE(loaded(area_id(1)));
    // An empty slot means signed out. The tick still runs and completes, so the state is Idle and
    // not an error.
    slot_.publish(std::nullopt);
    ASSERT_TRUE(tick());
    EXPECT_FALSE(loaded(area_id(1)));
    EXPECT_EQ(mapper_->sync_status()->state, mapper::SyncState::Idle);
    EXPECT_EQ(service_.count("GET /sync"), 1) << "signed out, nothing is sent";

    slot_.publish(kSignedIn);
    ASSERT_TRUE(tick());
    // The token is the same as before, yet the viewer is asked again: publishing a credential
    // counts as a new sign-in.
    EXPECT_EQ(service_.count("GET /me"), 2);
    EXPECT_TRUE(loaded(area_id(1)));
    EXPECT_EQ(service_.fetches(area_id(1)), 2);
}

TEST_F(SyncEngineTest, ARefusedViewerEndsTheTickSignedOutAndIsAskedAgain) {
    service_.put(cloud_area(1));
    // Published before the engine starts, so the first tick already uses a token the service does
    // not accept.
    slot_.publish(tarvex_cloud::cloud_api::CloudCredential{.token = "expired"});
    start();
    EXPECT_EQ(mapper_->sync_status()->state, mapper::SyncState::SignedOut);
    // The tick stops at the viewer request and never gets as far as the listing.
    EXPECT_EQ(service_.count("GET /sync"), 0);
    EXPECT_FALSE(CapturedLog::instance().lines_with("Failed to resolve viewer identity").empty());
    // The hook may run on another thread than the test, so the list it fills is guarded.
    std::mutex mutex;
    std::vector<mapper::SyncStatus> seen;
    service_.on_request([&](const std::string&) {
        const std::lock_guard lock(mutex);
        seen.push_back(*mapper_->sync_status());
    });
    slot_.publish(kSignedIn);
    ASSERT_TRUE(tick());
    // The hook captures locals by reference and the service outlives them, so it is removed before
    // they go out of scope.
    service_.on_request(nullptr);
    EXPECT_EQ(service_.count("GET /me"), 2);
    EXPECT_TRUE(loaded(area_id(1)));
    const std::lock_guard lock(mutex);
    ASSERT_FALSE(seen.empty());
    // The first entry was taken while the tick's first request was being served, which shows the
    // status as the tick began.
    EXPECT_EQ(seen.front().state, mapper::SyncState::Syncing);
    EXPECT_EQ(seen.front().message, "Not signed in: no session") << "a tick start keeps the text";
    EXPECT_EQ(mapper_->sync_status()->message, std::nullopt) << "a completed tick clears it";
}

TEST_F(SyncEngineTest, SeveralWakesDuringATickMakeOneMoreTickAndDroppingTheMapperEndsTheEngine) {
    service_.put(cloud_area(1));
    start();
    // io_ is not running here, so all three wakes are waiting when the engine next gets a turn,
    // and they collapse into one: one listing from start() and one more make 2.
    mapper_->wake_sync();
    mapper_->wake_sync();
    mapper_->wake_sync();
    ASSERT_TRUE(
        tarvex_testing::run_until(io_, kWait, [&] { return service_.count("GET /sync") == 2; }));
    // Leaves time for a surplus tick to appear; the count alone could be read before it came.
    io_.run_for(std::chrono::milliseconds(100));
    EXPECT_EQ(service_.count("GET /sync"), 2);

    // The weak pointer shows whether anything besides the fixture still owns the mapper while the
    // engine waits.
    const std::weak_ptr<mapper::Mapper> weak = mapper_;
    mapper_.reset();
    EXPECT_TRUE(weak.expired()) << "the waiting engine holds no mapper";
    // An io_context stops when it runs out of work, so this holds only once the engine's coroutine
    // has finished.
    ASSERT_TRUE(tarvex_testing::run_until(io_, kWait, [&] { return io_.stopped(); }))
        << "the engine's wait ends and the task with it";
}

TEST_F(SyncEngineTest, AnUnverifiedAddressListsFromTheAreaListAndShowsEmailNotVerified) {
    service_.put(cloud_area(1));
    service_.set_unverified(true);
    start();
    // With the address unverified, the areas come from the plain list, and the tick still loads
    // them and records a success.
    EXPECT_EQ(service_.count("GET /areas"), 1);
    EXPECT_TRUE(loaded(area_id(1)));
    EXPECT_EQ(mapper_->sync_status()->state, mapper::SyncState::EmailNotVerified);
    EXPECT_TRUE(mapper_->sync_status()->last_success.has_value());
    service_.set_unverified(false);
    ASSERT_TRUE(tick());
    EXPECT_EQ(mapper_->sync_status()->state, mapper::SyncState::Idle);
    // Switching between the two listings must not look like a change, or every area would be
    // fetched again.
    EXPECT_EQ(service_.fetches(area_id(1)), 1) << "both listings give the same row";
}

TEST_F(SyncEngineTest, SignedInItPollsAndSignedOutItWaitsForAWake) {
    service_.put(cloud_area(1));
    start({.poll_interval = std::chrono::milliseconds(20),
           .backoff_first = std::chrono::hours(1),
           .backoff_max = std::chrono::hours(1)});
    // No wake is given: one listing from the start and at least two from the 20-millisecond poll.
    ASSERT_TRUE(
        tarvex_testing::run_until(io_, kWait, [&] { return service_.count("GET /sync") >= 3; }));
    // Signing out wakes every mapper.
    slot_.publish(std::nullopt);
    // The slot is published directly in this test, so the wake is given by hand.
    mapper_->wake_sync();
    ASSERT_TRUE(tarvex_testing::run_until(io_, kWait, [&] {
        return !loaded(area_id(1)) && mapper_->sync_status()->state == mapper::SyncState::Idle;
    }));
    // A tick that was running at the sign-out may still take the wake.
    io_.run_for(std::chrono::milliseconds(100));
    const mapper::SharedSyncStatus idle = mapper_->sync_status();
    // 100 milliseconds is five poll intervals, so an engine that still polled would have published
    // a new status by now.
    io_.run_for(std::chrono::milliseconds(100));
    EXPECT_EQ(mapper_->sync_status(), idle) << "no tick without a wake";
    slot_.publish(kSignedIn);
    ASSERT_TRUE(tick());
    EXPECT_TRUE(loaded(area_id(1)));
}

TEST_F(SyncEngineTest, ClosingTheMapperEndsTheEngineThoughTheMapperLivesOn) {
    service_.put(cloud_area(1));
    start();
    // Set by the completion handler, whether the close ended normally or with an exception.
    bool closed = false;
    boost::asio::co_spawn(io_, mapper::mapper_close(mapper_, std::chrono::milliseconds(50)),
                          [&](const std::exception_ptr&) { closed = true; });
    ASSERT_TRUE(tarvex_testing::run_until(io_, kWait, [&] { return closed; }));
    // Counted after the close has finished, so any tick that ran during it is already included.
    const int syncs = service_.count("GET /sync");
    mapper_->wake_sync();
    // The timers are an hour away, so only the wake above could cause another listing.
    io_.run_for(std::chrono::milliseconds(200));
    EXPECT_EQ(service_.count("GET /sync"), syncs) << "no tick after closing";
}

TEST_F(SyncEngineTest, TheEngineStartsOnlyOverARemoteBackend) {
    mapper::testing::MapperHarness local;
    EXPECT_EQ(local.mapper().sync_status()->state, mapper::SyncState::LocalOnly);
    // Over a purely local backend the start is declined with false, and the status stays LocalOnly
    // instead of showing a sync that cannot happen.
    EXPECT_FALSE(sync_engine_start(local.shared(), local.io().get_executor()));
    EXPECT_EQ(local.mapper().sync_status()->state, mapper::SyncState::LocalOnly);
}

} // namespace
} // namespace tarvex_maps::sync
