/*
 * Runs a TypeScript module against a real mapper and checks the result twice: by the line the
 * script echoes, and by the area files left on disk. The fixture puts a script factory and a
 * mapper into the session's start settings, and the test writes the module, starts the session,
 * waits for the echo and closes it. Only after the session thread has ended does a second local
 * backend read the same `maps` directory, so the final checks don't depend on the mapper's memory.
 */
#include "api_entry.hpp"
#include "engine.hpp"
#include "engine_harness.hpp"
#include "mapper/mapper.hpp"
#include "mapper/mapper_pool.hpp"
#include "session/registry/session_registry.hpp"
#include "session/runtime/runtime_thread_fixture.hpp"
#include "storage/composite_backend.hpp"
#include "storage/ephemeral_backend.hpp"
#include "storage/local_backend.hpp"

#include <boost/asio/co_spawn.hpp>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace tarvex_engine {

using tarvex_core::session::runtime::SessionId;
namespace action = tarvex_core::session::runtime::action;
namespace registry = tarvex_core::session::registry;
namespace {

using testing_support::write_file;

constexpr SessionId kMapperSession = 64;

// Reports itself unavailable whatever it holds; composite() passes it as the last of its three
// backends.
class SignedOut final : public tarvex_maps::storage::EphemeralBackend {
public:
    [[nodiscard]] bool is_available() const override { return false; }
};

// A TypeScript module builds, reads, searches, exports, imports, renames and deletes through
// the scripting API, in a real session runtime with a real mapper over a local store.
class MapperSessionTest
    : public ::tarvex_core::session::runtime::testing_support::RuntimeThreadTest {
protected:
    MapperSessionTest() : RuntimeThreadTest(kMapperSession) {}

    static void SetUpTestSuite() { testing_support::ToolingSuite::SetUpTestSuite(); }
    static void TearDownTestSuite() { testing_support::ToolingSuite::TearDownTestSuite(); }

    std::shared_ptr<tarvex_maps::storage::MapBackend> composite() const {
        return std::make_shared<tarvex_maps::storage::CompositeBackend>(
            std::make_shared<tarvex_maps::storage::EphemeralBackend>(),
            std::make_shared<tarvex_maps::storage::LocalBackend>(home_.path() / "maps"),
            std::make_shared<SignedOut>());
    }

    // Fills in start_, so call it before start(). The cache sits beside `maps`, not inside it,
    // which keeps it out of the directory stored_areas() reads.
    void use_engine() {
        EngineConfig config{.entries = api_entry_modules(),
                            .tooling = testing_support::ToolingSuite::tooling_,
                            .module_set_deadline = std::chrono::seconds(5)};
        start_->build_scripts = script_engine_factory(std::move(config));
        start_->mapper = tarvex_maps::mapper::mapper_new(composite(), home_.path() / "cache",
                                                         tarvex_maps::mapper::mapper_strand());
    }

    /// Every area the local store holds, read afresh from its files.
    std::vector<tarvex_cloud::map::AreaWithDetails> stored_areas() {
        auto local = std::make_shared<tarvex_maps::storage::LocalBackend>(home_.path() / "maps");
        // Stays empty until the coroutine completes, which tells "not finished yet" apart from
        // "finished and found no areas".
        std::optional<std::vector<tarvex_cloud::map::AreaWithDetails>> areas;
        // The store goes in as a parameter, not a capture: the coroutine frame keeps its own
        // shared_ptr, whereas captures would die with the temporary lambda while the coroutine is
        // still suspended.
        boost::asio::co_spawn(
            io_,
            [](std::shared_ptr<tarvex_maps::storage::LocalBackend> store)
                -> boost::asio::awaitable<std::vector<tarvex_cloud::map::AreaWithDetails>> {
                std::vector<tarvex_cloud::map::AreaWithDetails> found;
                auto listing = store->list_areas();
                auto listed = co_await std::move(listing);
                // A failed listing looks like an empty store here, and an area that can't be read
                // is left out below, so callers must check the count.
                if (!listed) co_return found;
                for (const auto& area : *listed) {
                    auto reading = store->get_area(area.id);
                    auto read = co_await std::move(reading);
                    if (read) found.push_back(std::move(*read));
                }
                co_return found;
            }(local),
            [&](std::exception_ptr, std::vector<tarvex_cloud::map::AreaWithDetails> found) {
                areas = std::move(found);
            });
        EXPECT_TRUE(tarvex_testing::run_until(io_, std::chrono::seconds(10),
                                              [&] { return areas.has_value(); }));
        return areas.value_or(std::vector<tarvex_cloud::map::AreaWithDetails>{});
    }
};

TEST_F(MapperSessionTest, AModuleBuildsReadsFindsExportsImportsRenamesAndDeletesAnArea) {
    // `area` was taken before the rooms were added, so area.room(hall) is expected to be null
    // while `fresh` finds the room. The tag goes in as " well " and is looked up as "WELL",
    // covering trimming and letter case. `hall` is reused on `copy`, which relies on import
    // keeping room numbers.
    write_file(home_.path() / "ice" / "modules" / "map.ts", R"ts(
import { mapper, echo } from "tarvex:core";
const out: string[] = [];
const area = await mapper.createArea("Keep");
const hall = mapper.createRoom(area, { title: "Hall", description: "A hall.", externalId: "g1" });
const yard = mapper.createRoom(area, { title: "Yard", x: 1 });
await mapper.createRoomExit(area, hall, { from_direction: "East", to_area_id: area.id,
  to_room_number: yard, to_direction: "West" });
await mapper.createRoomExit(area, yard, { from_direction: "West", to_area_id: area.id,
  to_room_number: hall });
await mapper.createLabel(area, { x: 0, y: -1, width: 2, height: 1, text: "Keep" });
await mapper.createShape(area, { x: -1, y: -1, width: 3, height: 2 });
mapper.addRoomTag(area, yard, " well ");
mapper.setRoomProperty(area, hall, "note", "start");
const fresh = mapper.getAreaById(area.id);
const room = fresh.room(hall)!;
out.push(room.title, String(room.externalId), String(room.data("note")), String(fresh.room(99)),
  String(fresh.labels.length), String(fresh.shapes.length), String(area.room(hall)),
  String(fresh instanceof Area), String(area.isEphemeral));
out.push(mapper.getPathBetweenRooms(area, room, area, yard).map((k) => k[1]).join(">"));
out.push(String(mapper.findNearestRoomWithTag(room, "WELL")?.room_number));
out.push(String(mapper.findRoomByExternalId("g1")?.title));
out.push(String(mapper.listRoomsByTitleDescriptionAndVisibleExits("Hall", "A hall.", ["East"]).length));
const copy = await mapper.importArea(await mapper.exportArea(area));
mapper.renameArea(copy, "Keep copy");
mapper.setRoomTitle(copy, hall, "Great hall");
mapper.deleteArea(area);
out.push(mapper.areas.map((a) => a.name).join("+"));
echo("MAP " + out.join("|"));
)ts");
    use_engine();
    start();
    ASSERT_TRUE(run_until([&] { return main_.shows("Loaded 1 script module."); }))
        << fmt::format("{}", fmt::join(main_.lines, "\n"));
    // Matches the prefix alone, so a wrong result ends the wait at once and fails in the full
    // comparison below, with the session's lines printed.
    ASSERT_TRUE(run_until([&] {
        return std::ranges::any_of(
            main_.lines, [](const std::string& line) { return line.starts_with("MAP "); });
    })) << fmt::format("{}", fmt::join(main_.lines, "\n"));
    // Fields follow the order of the pushes: the first null is the missing room 99, the second the
    // older `area` handle; 1>2 is the path from hall to yard, and the 2 after it is the tagged
    // yard.
    EXPECT_TRUE(main_.shows("MAP Hall|g1|start|null|1|1|null|true|false|1>2|2|Hall|1|Keep copy"))
        << fmt::format("{}", fmt::join(main_.lines, "\n"));

    // Closing the session drains the mapper's queue into the files.
    send(action::Close{});
    // Wait for the session to leave the registry, then join its thread, so that nothing is still
    // being written when the files are read.
    ASSERT_TRUE(run_until([&] { return !registry::session_registry_get(id_).has_value(); }));
    thread_->thread.join();
    thread_.reset();
    const auto areas = stored_areas();
    // The original was deleted, so just the imported copy remains.
    ASSERT_EQ(areas.size(), 1U);
    EXPECT_EQ(areas[0].area.name, "Keep copy");
    ASSERT_EQ(areas[0].rooms.size(), 2U);
    // Looks the hall up by number so the check doesn't depend on the order of stored rooms.
    const auto great = std::ranges::find_if(
        areas[0].rooms, [](const auto& stored) { return stored.room_number == 1; });
    ASSERT_NE(great, areas[0].rooms.end());
    EXPECT_EQ(great->title, "Great hall");
    EXPECT_EQ(great->external_id, "g1");
    ASSERT_EQ(great->exits.size(), 1U);
    // The exit must lead to the copy's own id; had import kept the original's id, it would point
    // at the deleted area.
    EXPECT_EQ(great->exits[0].to_area_id, areas[0].area.id);
    EXPECT_EQ(areas[0].labels.size(), 1U);
}

} // namespace
} // namespace tarvex_engine
