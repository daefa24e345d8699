#include "app/map_scope_updates.hpp"

#include "app/app.hpp"
#include "app/requests/requests.hpp"
#include "cloud_api/cloud_error.hpp"
#include "mapper/mapper.hpp"
#include "sessions/session_mapper_handle.hpp"
#include "sessions/session_maps.hpp"
#include "storage/area_file.hpp"
#include "storage/local_store.hpp"
#include "support/app_fixture.hpp"
#include "testing/temp_dir.hpp"
#include "view/editor_state.hpp"
#include "windows/main_window/request.hpp"
#include "windows/map_editor/state.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace tarvex_ui::app {
namespace {

namespace maps = tarvex_maps;
namespace map = tarvex_cloud::map;
namespace records = tarvex_records;
namespace runtime_event = tarvex_core::session::runtime::event;
namespace main_window = windows::main_window;
using records::map_keys::ScopeStatus;
using Kind = ScopeTarget::Kind;
using tarvex_core::session::runtime::SessionEvent;

constexpr SessionId kSession = 5;

AreaId id_of(std::uint8_t n) {
    AreaId id;
    id.bytes[0] = 0xa0;
    id.bytes[15] = n;
    return id;
}

map::AreaWithDetails local_area(std::uint8_t n, std::string name,
                                std::optional<AreaId> atlas = std::nullopt) {
    map::AreaWithDetails area;
    area.area.id = id_of(n);
    area.area.name = std::move(name);
    area.area.atlas_id = atlas;
    if (atlas) area.area.atlas_name = "Realms";
    return area;
}

// A session of "ice" whose mapper holds the areas of its local store, in an application state
// with no home folder (nothing is written).
class MapScopeUpdatesTest : public ::testing::Test {
protected:
    void open(const std::vector<map::AreaWithDetails>& areas, bool signed_in = false,
              const std::vector<map::Atlas>& atlases = {}) {
        state_ = testing::app_state(signed_in);
        const std::filesystem::path store = home_.path() / "ice" / "local";
        for (const map::Atlas& atlas : atlases) {
            ASSERT_TRUE(
                maps::storage::write_atlas_file(atlas, maps::storage::local_atlases_dir(store),
                                                maps::storage::local_atlas_file(store, atlas.id))
                    .has_value());
        }
        for (const map::AreaWithDetails& area : areas) {
            ASSERT_TRUE(
                maps::storage::write_area_file(area, maps::storage::local_areas_dir(store),
                                               maps::storage::local_area_file(store, area.area.id))
                    .has_value());
        }
        mapper_ = sessions::open_session_mapper(
            {.local_store_dir = store, .cache_dir = home_.path() / "maps"});
        boost::asio::io_context io;
        boost::asio::co_spawn(io, tarvex_maps::mapper::mapper_load_areas(mapper_),
                              boost::asio::detached);
        io.run();
        testing::add_session(state_, kSession, "ice");
        state_.sessions.at(kSession).data.params = std::make_shared<const sessions::SessionParams>(
            sessions::SessionParams{.mapper = mapper_});
    }

    AppTask report(SessionEvent event) {
        return app_update(state_, message::Session{std::move(event), kSession});
    }
    AppTask located(std::uint8_t n) { return report(runtime_event::MapRoom{1, id_of(n)}); }
    // The windows' messages `task` sends at once, handled before anything else, as the
    // runtime does.
    void deliver(const AppTask& task) {
        for (const AppMessage& sent : task.ready_messages()) {
            if (std::holds_alternative<message::Window>(sent)) (void)app_update(state_, sent);
        }
    }
    void press_notice_button() {
        (void)requests::handle_request(state_, testing::window_id(1),
                                       main_window::request::DismissNotice{kSession});
    }

    sessions::SessionData& data() { return state_.sessions.at(kSession).data; }
    std::optional<std::string> notice() {
        return data().notice ? std::optional(data().notice->text) : std::nullopt;
    }
    ScopeStatus status(Kind kind, const AreaId& id) {
        return records::map_keys::scope_status(state_.map_scopes, {kind, id}, "ice");
    }

    tarvex_testing::TempDir home_;
    AppState state_;
    tarvex_core::session::runtime::SharedMapper mapper_;
};

TEST_F(MapScopeUpdatesTest, TheTenthReportInARowInOneMapTiesItAndUndoTakesItBackForTheSession) {
    open({local_area(1, "Midgaard"), local_area(2, "Sewers"), local_area(3, "Keep", id_of(90)),
          local_area(4, "Tower", id_of(90))});
    for (int i = 0; i < 9; ++i)
        (void)located(1);
    (void)located(2);
    EXPECT_EQ(data().map_scope_prompt.candidate_count, 1U) << "another map restarts the count";
    EXPECT_EQ(status(Kind::Area, id_of(1)), ScopeStatus::Unscoped);

    // Two areas of one atlas are one map: the atlas.
    for (int i = 0; i < 9; ++i)
        (void)located(i % 2 == 0 ? 3 : 4);
    EXPECT_FALSE(notice().has_value());
    const AppTask tenth = located(4);
    EXPECT_THAT(tenth.names(), ::testing::Contains("after")) << "the notice expires";
    EXPECT_EQ(status(Kind::Atlas, id_of(90)), ScopeStatus::AssociatedHere);
    EXPECT_EQ(notice(), "'Realms' now shows on ice");
    EXPECT_EQ(data().notice->button, "Undo");

    press_notice_button();
    EXPECT_FALSE(notice().has_value());
    EXPECT_EQ(status(Kind::Atlas, id_of(90)), ScopeStatus::Unscoped);
    EXPECT_TRUE(state_.map_scopes.atlases.contains(id_of(90))) << "emptied, not removed";
    for (int i = 0; i < 10; ++i)
        (void)located(3);
    (void)report(runtime_event::MapAreaUsed{id_of(4)});
    EXPECT_EQ(status(Kind::Atlas, id_of(90)), ScopeStatus::Unscoped) << "undone for the session";
}

// The local tier's area files leave the atlas's name out; its record names it.
TEST_F(MapScopeUpdatesTest, ANoticeOfAnAtlasWhoseAreasCarryNoNameNamesItByItsRecord) {
    map::AreaWithDetails filed = local_area(3, "Keep", id_of(90));
    filed.area.atlas_name.reset();
    open({filed}, false, {map::Atlas{.id = id_of(90), .name = "tbaMUD"}});
    for (int i = 0; i < 10; ++i)
        (void)located(3);
    EXPECT_EQ(notice(), "'tbaMUD' now shows on ice");
}

// A session's player location reaches the map editors on its maps, one opened later too, and
// no editor of another session's maps.
TEST_F(MapScopeUpdatesTest, ThePlayersLocationReachesTheEditorsOfTheSessionsMapsOnly) {
    open({local_area(1, "Midgaard"), local_area(2, "Sewers")});
    const auto other = sessions::open_session_mapper(
        {.local_store_dir = home_.path() / "fire" / "local", .cache_dir = home_.path() / "maps"});
    const auto open_editor = [&](std::uint64_t id, tarvex_core::session::runtime::SharedMapper on) {
        deliver(app_update(
            state_, message::WindowOpened{
                        testing::window_id(id),
                        windows::map_editor::Open{sessions::session_mapper_handle(std::move(on)),
                                                  SharedText("ice")}}));
        return &testing::window_at<windows::map_editor::State>(state_, testing::window_id(id));
    };
    const windows::map_editor::State* editor = open_editor(7, mapper_);
    const windows::map_editor::State* elsewhere = open_editor(8, other);
    // Where an editor shows the player: its canvas's area and the room it marks.
    const auto shown = [](const windows::map_editor::State* at) {
        return at->view ? at->view->area : std::nullopt;
    };
    const auto player = [](const windows::map_editor::State* at) {
        return at->view ? at->view->player_position : std::nullopt;
    };
    ASSERT_NE(editor->view, nullptr);
    EXPECT_FALSE(player(editor).has_value());

    deliver(report(runtime_event::MapRoom{4, id_of(2)}));
    EXPECT_EQ(shown(editor), id_of(2));
    EXPECT_EQ(player(editor), (tarvex_records::map_keys::RoomKey{id_of(2), 4}));
    EXPECT_FALSE(player(elsewhere).has_value()) << "another server's map keeps its own player";

    const windows::map_editor::State* later = open_editor(9, mapper_);
    EXPECT_EQ(shown(later), id_of(2));
    EXPECT_EQ(player(later), (tarvex_records::map_keys::RoomKey{id_of(2), 4}));
}

// The expiry a notice's task sends after 8 s; none when the task has no delay.
std::optional<AppMessage> notice_expiry(const AppTask& task) {
    for (const auto& action : task.actions()) {
        if (const auto* delay = std::get_if<tarvex_toolkit::task::Delay>(&action.operation)) {
            EXPECT_EQ(delay->delay, std::chrono::seconds(8));
            return std::any_cast<AppMessage>(delay->message);
        }
    }
    return std::nullopt;
}

TEST_F(MapScopeUpdatesTest, ANoticeExpiresAfterItsOwnEightSecondsAndANewerOneOutlivesIt) {
    open({local_area(1, "Midgaard"), local_area(2, "Sewers")});
    AppTask tied;
    for (int i = 0; i < 10; ++i)
        tied = located(1);
    const std::optional<AppMessage> first = notice_expiry(tied);
    ASSERT_TRUE(first.has_value());
    for (int i = 0; i < 10; ++i)
        tied = located(2);
    const std::optional<AppMessage> second = notice_expiry(tied);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(notice(), "'Sewers' now shows on ice");

    (void)app_update(state_, *first);
    EXPECT_EQ(notice(), "'Sewers' now shows on ice") << "the replaced notice's expiry is stale";
    (void)app_update(state_, *second);
    EXPECT_FALSE(notice().has_value());
}

TEST_F(MapScopeUpdatesTest, AMapAScriptUsesIsTiedAtOnceButNeverASessionMap) {
    open({local_area(1, "Midgaard")});
    (void)report(runtime_event::MapAreaUsed{id_of(1)});
    EXPECT_EQ(status(Kind::Area, id_of(1)), ScopeStatus::AssociatedHere);
    EXPECT_EQ(notice(), "'Midgaard' now shows on ice");

    boost::asio::io_context io;
    std::optional<AreaId> session_map;
    std::string refused;
    boost::asio::co_spawn(
        io,
        tarvex_maps::mapper::mapper_create_area(
            mapper_, {.name = "Scratch", .lifetime = tarvex_cloud::map::AreaLifetime::Session}),
        [&](const std::exception_ptr&, tarvex_cloud::cloud_api::CloudResult<AreaId> created) {
            if (created) session_map = *created;
            else refused = tarvex_cloud::cloud_api::cloud_error_text(created.error());
        });
    io.run();
    ASSERT_TRUE(session_map.has_value()) << refused;
    (void)report(runtime_event::MapAreaUsed{*session_map});
    for (int i = 0; i < 10; ++i)
        (void)report(runtime_event::MapRoom{1, *session_map});
    EXPECT_EQ(status(Kind::Area, *session_map), ScopeStatus::Unscoped);
    EXPECT_FALSE(state_.map_scopes.areas.contains(*session_map));
}

TEST_F(MapScopeUpdatesTest, AMatchInAMapOfOtherServersOffersItOnceAndShowHereAddsThisServer) {
    open({local_area(1, "Midgaard")});
    records::map_keys::set_scope_server(state_.map_scopes, {Kind::Area, id_of(1)}, "fire", true);
    records::map_keys::set_scope_server(state_.map_scopes, {Kind::Area, id_of(1)}, "earth", true);
    (void)report(runtime_event::MapRescueOffer{
        .name = std::nullopt, .area = id_of(1), .linked_area = std::nullopt});
    EXPECT_EQ(notice(), "Rooms here match 'Midgaard' (shown on earth, fire)");
    EXPECT_EQ(data().notice->button, "Show here too");

    press_notice_button();
    EXPECT_EQ(status(Kind::Area, id_of(1)), ScopeStatus::AssociatedHere);
    EXPECT_FALSE(mapper_->snapshot()->scoped_out_areas->contains(id_of(1)))
        << "the session's mapper shows it again";

    records::map_keys::set_scope_server(state_.map_scopes, {Kind::Area, id_of(1)}, "ice", false);
    (void)report(runtime_event::MapRescueOffer{
        .name = SharedText("Old town"), .area = id_of(1), .linked_area = std::nullopt});
    EXPECT_FALSE(notice().has_value()) << "offered once per map and session";
}

TEST_F(MapScopeUpdatesTest, AMapAScriptCreatesIsTiedSilentlyOnlyWhileSignedIn) {
    for (const bool signed_in : {false, true}) {
        SCOPED_TRACE(signed_in);
        open({local_area(1, "Midgaard")}, signed_in);
        (void)report(runtime_event::MapAreaNotice{id_of(1)});
        EXPECT_EQ(status(Kind::Area, id_of(1)),
                  signed_in ? ScopeStatus::AssociatedHere : ScopeStatus::Unscoped);
        EXPECT_FALSE(notice().has_value());
    }
}

} // namespace
} // namespace tarvex_ui::app
