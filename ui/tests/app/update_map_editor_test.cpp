#include "app/app.hpp"
#include "app/area_prefs.hpp"
#include "app/requests/requests.hpp"
#include "channel/bounded.hpp"
#include "channel/unbounded.hpp"
#include "compiler/warnings.hpp"
#include "session/registry/session_registry.hpp"
#include "support/app_fixture.hpp"
#include "support/app_update_support.hpp"
#include "support/log_lines.hpp"
#include "testing/temp_dir.hpp"
#include "windows/main_window/message.hpp"
#include "windows/map_editor/message.hpp"
#include "windows/map_editor/state.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_ui::app {
namespace {

using namespace update_tests;

TEST(AppUpdate, DropsWindowMessagesForWindowsItsKindDoesNotHave) {
    AppState state = app_state();
    add_main_window(state, 1);
    add_map_editor(state, 2);
    (void)testing::take_log_lines();
    const AppMessage messages[] = {
        message::Window{window_id(9),
                        boxed(main_window::TitleBar{main_window::TitleBarMessage::CloseWindow})},
        message::Window{window_id(2),
                        boxed(main_window::TitleBar{main_window::TitleBarMessage::CloseWindow})},
        message::Window{window_id(1), boxed(map_editor::SignInPressed{})},
    };
    for (const AppMessage& routed : messages) {
        SCOPED_TRACE(routed.index());
        EXPECT_TRUE(app_update(state, routed).is_none());
    }
    EXPECT_THAT(testing::take_log_lines(),
                ElementsAre("WARN tarvex_ui::app: Received message for unknown window index: 9",
                            "WARN tarvex_ui::app: Received message for unknown window index: 2",
                            "WARN tarvex_ui::app: Received message for unknown window index: 1"));
    EXPECT_EQ(testing::window_count<main_window::State>(state), 1U);
    EXPECT_EQ(testing::window_count<map_editor::State>(state), 1U);
}

TEST(AppUpdate, OpeningAWindowCarriesItsValuesToTheOpenedMessage) {
    AppState state = app_state();
    auto mapper = std::make_shared<RecordingMapper>();
    const AppTask open =
        app_update(state, message::OpenWindow{map_editor::Open{mapper, SharedText("ice")}});
    ASSERT_EQ(open.names(), std::vector<std::string>{"open_window"});
    const auto& request = std::get<tarvex_toolkit::task::OpenWindow>(open.actions()[0].operation);
    EXPECT_EQ(request.settings, map_editor::Window::settings());
    const auto opened = std::any_cast<AppMessage>(request.on_opened(request.id));
    const auto* window = as<message::WindowOpened>(opened);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->id, request.id);
    const auto* editor = std::get_if<map_editor::Open>(&window->open);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->mapper, mapper);
    EXPECT_EQ(editor->server_name, "ice");
}

TEST(AppUpdate, AnOpenedMapEditorHandsTheMapperTheUsersChoices) {
    AppState state = app_state();
    state.disabled_areas = {area(1)};
    state.map_scopes.areas[area(2)].entries = {"ice"};
    state.map_scopes.areas[area(3)].entries = {"fire"};
    auto mapper = std::make_shared<RecordingMapper>();
    add_map_editor(state, 6, mapper);
    ASSERT_EQ(mapper->disabled.size(), 1U);
    EXPECT_EQ(mapper->disabled[0], std::set<AreaId>{area(1)});
    // Tied to "fire" only, area 3 is hidden on "ice"; area 2 is "ice"'s own.
    EXPECT_EQ(mapper->hidden_areas, std::set<AreaId>{area(3)});
    EXPECT_FALSE(
        testing::window_at<map_editor::State>(state, window_id(6)).signin_banner_dismissed);
}

TEST(AreaPrefs, ChangesAreStampedAndReported) {
    const auto then = tarvex_platform::date_time::UtcTime{} + std::chrono::hours(1);
    const auto now = then + std::chrono::hours(1);
    std::map<AreaId, tarvex_records::settings::MapAreaPref> prefs = {
        {area(1), {area(1), true, then}},
        {area(2), {area(2), false, then}},
        {area(3), {area(3), true, then}},
    };
    const auto changes = update_area_prefs(prefs, {area(1), area(2), area(4)}, now);
    EXPECT_THAT(changes, ElementsAre(std::pair(area(2), true), std::pair(area(4), true),
                                     std::pair(area(3), false)));
    EXPECT_EQ(prefs.at(area(1)).updated_at, then);
    EXPECT_EQ(prefs.at(area(3)).updated_at, now);
    EXPECT_TRUE(prefs.at(area(4)).disabled);
    EXPECT_TRUE(update_area_prefs(prefs, {area(1), area(2), area(4)}, now).empty());
}

TEST(AppUpdate, SetDisabledAreasAppliesToEditorsAndPushesOnlyWhenSignedIn) {
    for (const bool signed_in : {false, true}) {
        SCOPED_TRACE(signed_in);
        AppState state = app_state(signed_in);
        state.services.home = std::filesystem::path("/nonexistent-home");
        auto mapper = std::make_shared<RecordingMapper>();
        add_map_editor(state, 2, mapper);
        state.missing_areas = {area(1), area(9)};

        const AppTask task = requests::handle_request(
            state, window_id(2), map_editor::request::SetDisabledAreas{{area(1), area(2)}});

        EXPECT_EQ(state.disabled_areas, (std::set<AreaId>{area(1), area(2)}));
        EXPECT_EQ(state.missing_areas, std::set<AreaId>{area(9)});
        // The update only asks; the mappers hear of it when the task runs.
        ASSERT_EQ(mapper->disabled.size(), 1U);
        tarvex_toolkit::task::run_sends(task.actions());
        EXPECT_EQ(mapper->disabled.back(), (std::set<AreaId>{area(1), area(2)}));
        std::vector<std::string> expected = {"persist settings", "apply disabled areas"};
        if (signed_in) expected.insert(expected.end(), {"push_area_pref", "push_area_pref"});
        EXPECT_EQ(task.names(), expected);

        // The same set again changes nothing, so nothing is pushed.
        const AppTask again = requests::handle_request(
            state, window_id(2), map_editor::request::SetDisabledAreas{{area(1), area(2)}});
        EXPECT_THAT(again.names(), ElementsAre("persist settings", "apply disabled areas"));
    }
}

TEST(AppUpdate, FetchedAreaPrefsMergeByChangeTimeAndPushWhatTheCloudLacks) {
    using tarvex_records::settings::MapAreaPref;
    const auto t = [](int hours) {
        return tarvex_platform::date_time::UtcTime{} + std::chrono::hours(hours);
    };
    AppState state = app_state(/*signed_in=*/true);
    auto mapper = std::make_shared<RecordingMapper>();
    add_map_editor(state, 2, mapper);
    state.area_prefs = {
        {area(1), {area(1), true, t(10)}},  // newer here, differs: pushed
        {area(2), {area(2), false, t(5)}},  // newer there: taken
        {area(3), {area(3), true, t(10)}},  // same time: the cloud's wins
        {area(5), {area(5), true, t(1)}},   // disabled, unknown there: pushed
        {area(6), {area(6), true, t(1)}},   // disabled, known missing: kept here
        {area(7), {area(7), false, t(1)}},  // enabled, unknown there: never pushed
        {area(8), {area(8), false, t(10)}}, // newer here, same value: nothing
    };
    state.missing_areas = {area(6)};
    const std::vector<MapAreaPref> remote = {
        {area(1), false, t(5)}, {area(2), true, t(10)}, {area(3), false, t(10)},
        {area(4), true, t(2)},  {area(8), false, t(3)},
    };

    const AppTask task = app_update(state, message::AreaPrefsFetched{remote});
    tarvex_toolkit::task::run_sends(task.actions());

    EXPECT_EQ(state.area_prefs.at(area(1)), (MapAreaPref{area(1), true, t(10)}));
    EXPECT_EQ(state.area_prefs.at(area(2)), (MapAreaPref{area(2), true, t(10)}));
    EXPECT_EQ(state.area_prefs.at(area(3)), (MapAreaPref{area(3), false, t(10)}));
    EXPECT_EQ(state.area_prefs.at(area(4)), (MapAreaPref{area(4), true, t(2)}));
    const std::set<AreaId> disabled = {area(1), area(2), area(4), area(5), area(6)};
    EXPECT_EQ(state.disabled_areas, disabled);
    EXPECT_EQ(mapper->disabled.back(), disabled);
    std::vector<AreaId> pushed;
    for (std::size_t i = 0; i < task.actions().size(); ++i) {
        if (auto result = task.run_work(i))
            pushed.push_back(as<message::AreaPrefPushed>(*result)->area);
    }
    EXPECT_THAT(pushed, ElementsAre(area(1), area(5)));
}

// GCC takes the cloud errors moved through the pushed answers for unset (its bug 80635).
TARVEX_BOGUS_UNINITIALIZED_BEGIN
TEST(AppUpdate, PushAnswersStoreTheCloudsRecordOrRememberMissingAreas) {
    AppState state = app_state(/*signed_in=*/true);
    const tarvex_records::settings::MapAreaPref stored{area(1), true,
                                                       tarvex_platform::date_time::UtcTime{}};
    (void)testing::take_log_lines();
    // The answer's own id is not the one kept: the pushed area's entry takes its values.
    (void)app_update(state,
                     message::AreaPrefPushed{
                         tarvex_cloud::cloud_api::AreaPref{
                             .area_id = area(7), .disabled = true, .updated_at = stored.updated_at},
                         area(1)});
    using E = cloud_account::CloudError;
    (void)app_update(state,
                     message::AreaPrefPushed{std::unexpected(E{E::NotFoundOrNoAccess{}}), area(2)});
    (void)app_update(state,
                     message::AreaPrefPushed{std::unexpected(E{E::Network{"no route"}}), area(3)});
    EXPECT_EQ(state.area_prefs.at(area(1)), stored);
    EXPECT_FALSE(state.area_prefs.contains(area(7)));
    EXPECT_EQ(state.missing_areas, std::set<AreaId>{area(2)});
    EXPECT_THAT(
        testing::take_log_lines(),
        ElementsAre("WARN tarvex_ui::app: area-prefs push for "
                    "00000000-0000-0000-0000-000000000003 failed: Network error: no route"));
}
TARVEX_BOGUS_UNINITIALIZED_END

TEST(AppUpdate, ScopeChangesReachEveryEditorAndTheScopesFile) {
    tarvex_testing::TempDir home;
    AppState state = app_state();
    state.services.home = home.path();
    auto mapper = std::make_shared<RecordingMapper>();
    add_map_editor(state, 2, mapper);
    add_map_editor(state, 3);

    const AppTask task = requests::handle_request(
        state, window_id(2),
        map_editor::request::ChangeMapScopes{
            {tarvex_records::map_keys::SetAreaServer{area(1), "ice", true},
             tarvex_records::map_keys::SetAreaServer{area(2), "fire", true}}});

    // The update only hands the mapper a task: the editor is on "ice", so area 2, now tied to
    // "fire" only, is hidden there once the task runs.
    EXPECT_TRUE(mapper->hidden_areas.empty());
    tarvex_toolkit::task::run_sends(task.actions());
    EXPECT_EQ(mapper->hidden_areas, std::set<AreaId>{area(2)});
    EXPECT_EQ(testing::window_at<map_editor::State>(state, window_id(3)).map_scopes,
              state.map_scopes);
    ASSERT_THAT(task.names(), ElementsAre("hand map scopes", "persist map-scopes.json"));
    ASSERT_TRUE(task.run_work(1).has_value());
    EXPECT_EQ(tarvex_records::map_keys::map_scopes_load(home.path()), state.map_scopes);
}

TEST(AppUpdate, ADismissedSigninBannerIsRememberedInTheSettingsAndSaved) {
    tarvex_testing::TempDir home;
    AppState state = app_state();
    state.services.home = home.path();
    add_map_editor(state, 2);

    const AppTask task =
        app_update(state, message::Window{window_id(2), boxed(map_editor::DismissSigninBanner{})});

    EXPECT_TRUE(testing::window_at<map_editor::State>(state, window_id(2)).signin_banner_dismissed);
    EXPECT_EQ(state.settings.dismissed_signin_banner_version, "0.4.1");
    ASSERT_THAT(task.names(), ElementsAre("persist settings"));
    ASSERT_TRUE(task.run_work(0).has_value());
    EXPECT_EQ(tarvex_records::settings::settings_load(home.path()).dismissed_signin_banner_version,
              "0.4.1");

    // An editor opened later reads the application's settings, not the file.
    std::filesystem::remove(home.path() / "settings.json");
    add_map_editor(state, 3);
    EXPECT_TRUE(testing::window_at<map_editor::State>(state, window_id(3)).signin_banner_dismissed);
}

} // namespace
} // namespace tarvex_ui::app
