/*
 * Measures how long a sync engine takes to find that nothing has changed. Generated areas become
 * one prebuilt listing body, which a loopback server returns while counting the requests it gets.
 * A mapper over ephemeral, local and cloud storage first loads every area in an untimed tick; each
 * timed iteration then wakes the engine and runs the io_context until its status settles. The
 * request counters are compared afterwards, so a run that fetched areas or listed more or less
 * than once a tick reports an error instead of a time.
 */
#include "map/map_json.hpp"
#include "storage/cloud_tier.hpp"
#include "storage/composite_backend.hpp"
#include "storage/ephemeral_backend.hpp"
#include "storage/local_backend.hpp"
#include "sync/sync_engine.hpp"
#include "testing/http_server.hpp"
#include "testing/run_until.hpp"
#include "testing/temp_dir.hpp"
#include "uuid/uuid.hpp"

#include <benchmark/benchmark.h>
#include <boost/asio/io_context.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace maps = tarvex_maps;
namespace map = tarvex_cloud::map;

constexpr int kAreas = 379;

// Splices the text in as it stands, so `json` must already be valid JSON: `[]` gives
// `{"data":[]}`.
std::string envelope(const std::string& json) { return "{\"data\":" + json + "}"; }

// A tick of a signed-in session's sync engine over 379 cloud areas none of which changed: one
// sync listing request on loopback and the comparison, no area fetched.
void sync_tick(benchmark::State& state) {
    std::vector<map::AreaWithDetails> areas(kAreas);
    std::string rows = "[";
    for (int i = 0; i < kAreas; ++i) {
        map::AreaWithDetails& area = areas[i];
        area.area.id = tarvex_platform::uuid::random_uuid_v4();
        area.area.name = "Area " + std::to_string(i);
        area.area.rev = 7;
        area.area.access = map::AreaAccess{.is_owner = true, .can_edit = true};
        area.rooms.emplace_back().room_number = 1;
        if (i > 0) rows += ",";
        // The row comes from the same area that the fallback route serves in full, so the listing
        // and the fetched area agree on id and revision.
        rows += map::map_to_text(map::sync_row_of(area.area), map::MapTextForm::Compact);
    }
    const std::string sync_body = envelope(rows + "]");

    std::atomic<int> fetches{0};
    tarvex_testing::HttpServer server;
    server.route("GET", "/me",
                 tarvex_testing::json_reply(
                     200, envelope(R"({"id":"0f4a2b3c-0000-4000-8000-00000000abcd"})")));
    std::atomic<std::int64_t> listings{0};
    server.route("GET", "/sync", [&](const tarvex_testing::RecordedRequest&) {
        ++listings;
        return tarvex_testing::json_reply(200, sync_body);
    });
    // Finds the area by the id that ends the path, and counts the request even when it ends in a
    // 404.
    server.fallback("/areas/", [&](const tarvex_testing::RecordedRequest& request) {
        ++fetches;
        for (const map::AreaWithDetails& area : areas) {
            if (request.path.ends_with(tarvex_platform::uuid::format_uuid(area.area.id))) {
                return tarvex_testing::json_reply(
                    200, envelope(map::map_to_text(area, map::MapTextForm::Compact)));
            }
        }
        return tarvex_testing::json_reply(404, R"({"error":"not found"})");
    });

    tarvex_testing::TempDir home;
    const tarvex_cloud::cloud_api::CredentialSlot slot(
        tarvex_cloud::cloud_api::CloudCredential{.token = "bench"});
    auto client = tarvex_cloud::map::client::CloudBackend::create(
        {.api_base_url = server.url(""), .credential = slot});
    auto composite = std::make_shared<maps::storage::CompositeBackend>(
        std::make_shared<maps::storage::EphemeralBackend>(),
        std::make_shared<maps::storage::LocalBackend>(home.path() / "local"),
        std::make_shared<maps::storage::CloudTier>(client));
    boost::asio::io_context io;
    auto held = maps::mapper::mapper_new(composite, home.path() / "cache", io.get_executor());
    // An hour is far longer than the waits below, so no poll or retry timer comes due within a
    // wait and adds a listing of its own.
    const maps::sync::SyncEngineTiming on_wake_only{.poll_interval = std::chrono::hours(1),
                                                    .backoff_first = std::chrono::hours(1),
                                                    .backoff_max = std::chrono::hours(1)};
    // Read before the engine starts, so that the first tick's result differs from it.
    maps::mapper::SharedSyncStatus before = held->sync_status();
    maps::sync::sync_engine_start(held, io.get_executor(), on_wake_only);
    // Holds `before` by reference, so each new assignment rearms it. A changed status is not
    // enough, since the change to Syncing is one too.
    const auto tick_ended = [&] {
        const maps::mapper::SharedSyncStatus now = held->sync_status();
        return now != before && now->state != maps::mapper::SyncState::Syncing;
    };
    if (!tarvex_testing::run_until(io, std::chrono::seconds(60), tick_ended) ||
        held->snapshot()->areas.size() != kAreas) {
        state.SkipWithError("the first tick did not load the areas");
        return;
    }
    // The first tick's fetches and listings are the baseline, leaving only the timed ticks to be
    // checked.
    const int loaded_with = fetches.load();
    const std::int64_t listed_before = listings.load();
    std::int64_t ticks = 0;

    for (auto _ : state) {
        // Must come before the wake; otherwise the previous tick's final status would still differ
        // from `before` and end the wait at once.
        before = held->sync_status();
        held->wake_sync();
        if (!tarvex_testing::run_until(io, std::chrono::seconds(10), tick_ended)) {
            state.SkipWithError("a tick did not end");
            return;
        }
        ++ticks;
    }
    // Checked after the loop to stay out of the timing.
    if (fetches.load() != loaded_with) state.SkipWithError("an unchanged area was fetched");
    if (listings.load() - listed_before != ticks) state.SkipWithError("not one listing a tick");
    state.counters["areas"] = kAreas;
}
BENCHMARK(sync_tick)->Unit(benchmark::kMillisecond);

} // namespace
