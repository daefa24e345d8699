#include "app/app.hpp"
#include "app/area_prefs.hpp"
#include "app/requests/requests.hpp"
#include "channel/bounded.hpp"
#include "channel/unbounded.hpp"
#include "session/registry/session_registry.hpp"
#include "support/app_fixture.hpp"
#include "support/log_lines.hpp"
#include "testing/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_ui::app {
namespace {

using testing::add_main_window;
using testing::add_session;
using testing::app_state;
using ::testing::ElementsAre;
using testing::leaves;
using testing::window_id;
namespace main_window = windows::main_window;
namespace automations = windows::automations;
namespace map_editor = windows::map_editor;
namespace settings_window = windows::settings;
namespace runtime_event = tarvex_core::session::runtime::event;

template <typename T> const T* as(const AppMessage& message) { return std::get_if<T>(&message); }

class RecordingMapper : public map_editor::MapperHandle {
public:
    void set_disabled_areas(std::set<AreaId> areas) override { disabled.push_back(areas); }
    void set_hidden_maps(std::set<AreaId> areas, std::set<map_editor::AtlasId>) override {
        hidden_areas = std::move(areas);
    }
    std::vector<std::set<AreaId>> disabled;
    std::set<AreaId> hidden_areas;
};

AreaId area(std::uint8_t last) {
    AreaId id;
    id.bytes[15] = last;
    return id;
}

void add_map_editor(AppState& state, std::uint64_t id, map_editor::SharedMapperHandle mapper = {}) {
    const AppTask opened = app_update(
        state, message::WindowOpened{window_id(id),
                                     map_editor::Open{std::move(mapper), SharedText("ice")}});
    tarvex_toolkit::task::run_sends(opened.actions());
}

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
        message::Window{window_id(1), boxed(automations::ReloadAll{})},
        message::Window{window_id(1), boxed(settings_window::SelectSection{})},
    };
    for (const AppMessage& routed : messages) {
        SCOPED_TRACE(routed.index());
        EXPECT_TRUE(app_update(state, routed).is_none());
    }
    EXPECT_THAT(testing::take_log_lines(),
                ElementsAre("WARN tarvex_ui::app: Received message for unknown window index: 9",
                            "WARN tarvex_ui::app: Received message for unknown window index: 2",
                            "WARN tarvex_ui::app: Received message for unknown window index: 1",
                            "WARN tarvex_ui::app: Received message for unknown window index: 1",
                            "WARN tarvex_ui::app: Received message for unknown window index: 1"));
    EXPECT_EQ(testing::window_count<main_window::State>(state), 1U);
    EXPECT_EQ(testing::window_count<map_editor::State>(state), 1U);
}

TEST(AppUpdate, AWindowsTaskComesBackToTheSameWindowAndItsRequestFollows) {
    AppState state = app_state();
    add_main_window(state, 4);
    add_main_window(state, 5);

    const AppTask maximize = app_update(
        state, message::Window{window_id(4), boxed(main_window::TitleBar{
                                                 main_window::TitleBarMessage::ToggleMaximize})});
    EXPECT_THAT(maximize.names(), ElementsAre("toggle_maximize"));
    for (const auto& action : maximize.actions()) {
        EXPECT_EQ(action.window, window_id(4));
    }

    const AppTask settings = app_update(
        state, message::Window{window_id(5), boxed(main_window::TitleBar{
                                                 main_window::TitleBarMessage::SettingsPressed})});
    const auto ready = settings.ready_messages();
    ASSERT_EQ(ready.size(), 1U);
    EXPECT_NE(testing::window_open_of<settings_window::Open>(ready[0]), nullptr);

    EXPECT_TRUE(
        app_update(state, message::Window{window_id(5), boxed(main_window::MaximizedChanged{true})})
            .is_none());
    EXPECT_TRUE(testing::window_at<main_window::State>(state, window_id(5)).maximized);
    EXPECT_FALSE(testing::window_at<main_window::State>(state, window_id(4)).maximized);
}

TEST(AppUpdate, AnOpenedMainWindowGetsAStateOnceAndIsAskedForItsGeometry) {
    AppState state = app_state();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (round == 1) {
            auto& layout = testing::window_at<main_window::State>(state, window_id(3)).layout;
            layout.columns.push_back(pane_layout::PaneColumn{pane_layout::PaneNode({1, 0}), 1});
        }
        const AppTask task =
            app_update(state, message::WindowOpened{window_id(3), main_window::Open{}});
        EXPECT_THAT(task.names(),
                    ElementsAre("done", "window_position", "window_size", "window_scale_factor"));
        ASSERT_EQ(testing::window_count<main_window::State>(state), 1U);
    }
    EXPECT_EQ(leaves(state, 3).size(), 1U);
}

TEST(AppUpdate, ClosingAMainWindowClosesTheSessionsWhoseMainPaneItShowed) {
    AppState state = app_state();
    for (SessionId id : {3U, 5U, 7U}) {
        add_session(state, id, "ice");
    }
    add_main_window(state, 1, {{7, 0}, {3, 0}, {5, 2}, {7, 0}, {7, 1}});
    add_main_window(state, 2, {{5, 0}});
    state.pane_drag = PaneDrag{.source_window = window_id(1),
                               .source_handle = 1,
                               .pane = {5, 2},
                               .phase = PaneDragPhase::AwaitingCursor,
                               .cursor = {}};
    state.window_order = {window_id(1), window_id(2), window_id(1)};
    (void)testing::take_log_lines();

    const AppTask closed = app_update(state, message::WindowClosed{window_id(1)});

    EXPECT_THAT(closed.names(), ElementsAre("close-session", "close-session", "focus"));
    EXPECT_FALSE(testing::has_window<main_window::State>(state, window_id(1)));
    EXPECT_THAT(state.window_order, ElementsAre(window_id(2)));
    EXPECT_EQ(state.pane_drag.phase, PaneDragPhase::None);
    std::vector<SessionId> open;
    for (const auto& [id, record] : state.sessions) {
        open.push_back(id);
    }
    EXPECT_THAT(open, ElementsAre(5));
    // The side pane of the surviving session moves to the remaining window.
    EXPECT_THAT(leaves(state, 2), ElementsAre(SessionPaneId{5, 0}, SessionPaneId{5, 2}));
}

TEST(AppUpdate, ClosingTheLastMainWindowEndsTheApplicationWhateverElseIsOpen) {
    AppState state = app_state();
    add_main_window(state, 1);
    add_map_editor(state, 2);
    state.windows.emplace(window_id(3),
                          settings_window::make_state(window_id(3), state.cloud.handle, {}));

    EXPECT_TRUE(app_update(state, message::WindowClosed{window_id(2)}).is_none());
    EXPECT_TRUE(app_update(state, message::WindowClosed{window_id(3)}).is_none());
    add_map_editor(state, 4);
    EXPECT_THAT(app_update(state, message::WindowClosed{window_id(1)}).names(),
                ElementsAre("exit"));
}

TEST(AppUpdate, AClosedDragSourceCancelsTheDragButAnotherWindowDoesNot) {
    AppState state = app_state();
    add_main_window(state, 1);
    add_main_window(state, 2);
    add_main_window(state, 3);
    state.pane_drag.source_window = window_id(2);
    state.pane_drag.phase = PaneDragPhase::CursorKnown;
    (void)app_update(state, message::WindowClosed{window_id(1)});
    EXPECT_EQ(state.pane_drag.phase, PaneDragPhase::CursorKnown);
    (void)app_update(state, message::WindowClosed{window_id(2)});
    EXPECT_EQ(state.pane_drag.phase, PaneDragPhase::None);
}

TEST(AppUpdate, AnOpenedAutomationsWindowIsBuiltAndSentItsStartUpMessages) {
    AppState state = app_state();
    const AppTask first = app_update(
        state, message::WindowOpened{window_id(8), automations::Open{SharedText("ice"), 4}});
    std::vector<std::size_t> kinds;
    for (const AppMessage& sent : first.ready_messages()) {
        const auto* routed = as<message::Window>(sent);
        ASSERT_NE(routed, nullptr);
        EXPECT_EQ(routed->id, window_id(8));
        const auto* inner = std::get_if<windows::Box<automations::Envelope>>(&routed->message);
        ASSERT_NE(inner, nullptr);
        kinds.push_back((*inner)->message.index());
    }
    std::vector<std::size_t> expected;
    for (const automations::Message& startup : automations::startup_messages()) {
        expected.push_back(startup.index());
    }
    EXPECT_EQ(kinds, expected);
    EXPECT_EQ(testing::window_at<automations::State>(state, window_id(8)).server_name, "ice");
    EXPECT_EQ(testing::window_at<automations::State>(state, window_id(8)).session, 4U);
}

TEST(AppUpdate, AskingForAServersAutomationsWindowAgainRaisesItBoundToTheAskingSession) {
    AppState state = app_state();
    (void)app_update(state,
                     message::WindowOpened{window_id(8), automations::Open{SharedText("ice"), 4}});
    const AppTask again =
        app_update(state, message::OpenWindow{automations::Open{SharedText("ice"), 6}});
    EXPECT_THAT(again.names(), ElementsAre("gain_focus"));
    EXPECT_EQ(testing::window_count<automations::State>(state), 1U);
    EXPECT_EQ(testing::window_at<automations::State>(state, window_id(8)).session, 6U);
    // Another server gets a window of its own.
    EXPECT_THAT(
        app_update(state, message::OpenWindow{automations::Open{SharedText("fire"), 7}}).names(),
        ElementsAre("open_window"));
}

TEST(AppUpdate, AnAutomationsWindowTakesItsSessionsHostAndTheApplicationsSettings) {
    using tarvex_records::server_config::ServerConfig;
    AppState state = app_state();
    state.services.home = std::filesystem::path("/nonexistent-home");
    state.settings.advanced_scripting_features = true;
    add_session(state, 4, "ice");
    *state.sessions.at(4).data.server_config = ServerConfig{
        .host = "ice.example", .port = 4000, .trusted_link_hosts = {}, .trust_all_links = false};
    // A session whose server.json did not load holds the empty record.
    add_session(state, 5, "fire");

    (void)app_update(state,
                     message::WindowOpened{window_id(8), automations::Open{SharedText("ice"), 4}});
    (void)app_update(state,
                     message::WindowOpened{window_id(9), automations::Open{SharedText("fire"), 5}});

    const automations::State& ice = testing::window_at<automations::State>(state, window_id(8));
    EXPECT_EQ(ice.server_host, "ice.example");
    EXPECT_EQ(ice.home, std::filesystem::path("/nonexistent-home"));
    EXPECT_TRUE(ice.advanced_scripting);
    EXPECT_EQ(testing::window_at<automations::State>(state, window_id(9)).server_host,
              std::nullopt);
}

TEST(AppUpdate, TheDownloadPageOpensFromATaskWhoseFailureIsLogged) {
    AppState state = app_state();
    add_main_window(state, 1);
    (void)testing::take_log_lines();

    // Not run: it would start the desktop's browser.
    const AppTask opening =
        requests::handle_request(state, window_id(1), main_window::request::OpenDownloadPage{});
    EXPECT_THAT(opening.names(), ElementsAre("open_web_link"));
    EXPECT_TRUE(app_update(state, message::DownloadPageOpened{std::nullopt}).is_none());
    EXPECT_TRUE(app_update(state, message::DownloadPageOpened{"no browser"}).is_none());
    EXPECT_THAT(
        testing::take_log_lines(),
        ElementsAre("INFO tarvex_ui::app: opening the download page (https://tarvex.app/download)",
                    "ERROR tarvex_ui::app: failed to open the download page "
                    "(https://tarvex.app/download): no browser"));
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

TEST(AppUpdate, WindowEventsKeepGeometryFocusOrderAndTheDragsCursor) {
    AppState state = app_state();
    const WindowId one = window_id(1);
    const WindowId two = window_id(2);
    state.window_order = {two, one, one};
    state.pane_drag.source_window = one;
    state.pane_drag.phase = PaneDragPhase::AwaitingCursor;

    (void)app_update(state, message::WindowEvent{one, window_event::Focused{}});
    EXPECT_THAT(state.window_order, ElementsAre(one, two));
    const WindowGeometry& fresh = state.window_geometry.at(one);
    EXPECT_FALSE(fresh.position || fresh.cursor);
    EXPECT_EQ(fresh.size, (Size{0, 0}));
    EXPECT_EQ(fresh.scale_factor, 1.0F);

    (void)app_update(state, message::WindowEvent{one, window_event::Moved{{10, 20}}});
    (void)app_update(state, message::WindowEvent{one, window_event::Position{std::nullopt}});
    EXPECT_EQ(state.window_geometry.at(one).position, (Point{10, 20}));
    (void)app_update(state, message::WindowEvent{one, window_event::Opened{std::nullopt, {5, 6}}});
    EXPECT_EQ(state.window_geometry.at(one).position, (Point{10, 20}));
    EXPECT_EQ(state.window_geometry.at(one).size, (Size{5, 6}));

    (void)app_update(state, message::WindowEvent{two, window_event::CursorMoved{{1, 1}}});
    EXPECT_EQ(state.pane_drag.phase, PaneDragPhase::AwaitingCursor);
    (void)app_update(state, message::WindowEvent{one, window_event::CursorMoved{{3, 4}}});
    (void)app_update(state, message::WindowEvent{one, window_event::CursorMoved{{7, 8}}});
    EXPECT_EQ(state.pane_drag.phase, PaneDragPhase::CursorKnown);
    EXPECT_EQ(state.pane_drag.cursor, (Point{3, 4}));
    EXPECT_EQ(state.window_geometry.at(one).cursor, (Point{7, 8}));
    EXPECT_EQ(state.window_geometry.at(two).cursor, (Point{1, 1}));
}

TEST(AppUpdate, TheSettingsWindowOpensOnceAndIsFocusedAfterwards) {
    AppState state = app_state();
    const AppTask open = app_update(state, message::OpenWindow{settings_window::Open{}});
    ASSERT_THAT(open.names(), ElementsAre("open_window"));
    const auto& request = std::get<tarvex_toolkit::task::OpenWindow>(open.actions()[0].operation);
    EXPECT_EQ(request.settings.min_size, (Size{640, 480}));
    (void)app_update(state, std::any_cast<AppMessage>(request.on_opened(request.id)));
    ASSERT_TRUE(testing::has_window<settings_window::State>(state, request.id));

    const AppTask again = app_update(state, message::OpenWindow{settings_window::Open{}});
    ASSERT_THAT(again.names(), ElementsAre("gain_focus"));
    EXPECT_EQ(std::get<tarvex_toolkit::task::GainFocus>(again.actions()[0].operation).id,
              request.id);
}

TEST(AppUpdate, SessionTrafficReachesOnlySessionsWithARecord) {
    AppState state = app_state();
    add_main_window(state, 1, {{4, 0}});
    add_main_window(state, 2, {{9, 0}, {9, 3}});
    add_session(state, 4, "ice");
    (void)testing::take_log_lines();

    // Without a record nothing happens and nothing is logged.
    EXPECT_TRUE(app_update(state, message::Session{runtime_event::PaneRemoved{3}, 9}).is_none());
    EXPECT_EQ(leaves(state, 2).size(), 2U);
    EXPECT_TRUE(
        app_update(state, message::SessionRecordUpdate{record_message::Close{}, 9}).is_none());
    EXPECT_TRUE(testing::take_log_lines().empty());

    runtime_event::PaneOpened opened;
    opened.pane.id = 2;
    (void)app_update(state, message::Session{opened, 4});
    EXPECT_THAT(leaves(state, 1), ElementsAre(SessionPaneId{4, 0}, SessionPaneId{4, 2}));
    (void)app_update(state, message::Session{runtime_event::PaneRemoved{2}, 4});
    EXPECT_THAT(leaves(state, 1), ElementsAre(SessionPaneId{4, 0}));

    const AppTask located =
        app_update(state, message::SessionRecordUpdate{record_message::Location{12, area(1)}, 4});
    const auto messages = located.ready_messages();
    ASSERT_EQ(messages.size(), 1U);
    ASSERT_NE(as<message::CurrentLocation>(messages[0]), nullptr);
    EXPECT_EQ(as<message::CurrentLocation>(messages[0])->room_number, 12);

    // The window left without panes closes; the other main window stays.
    EXPECT_THAT(app_update(state, message::SessionRecordUpdate{record_message::Close{}, 4}).names(),
                ElementsAre("close-session", "close_window"));
    EXPECT_TRUE(state.sessions.empty());
    EXPECT_TRUE(leaves(state, 1).empty());
    EXPECT_THAT(testing::take_log_lines(), ElementsAre("INFO tarvex_ui::app: Closed session 4"));
}

// The update only returns the close; the runtime gets it when the task runs, through its ready
// sender or, before it is ready, through the session registry.
TEST(AppUpdate, ClosingASessionHandsItsRuntimeTheCloseAsATask) {
    namespace runtime = tarvex_core::session::runtime;
    namespace registry = tarvex_core::session::registry;
    AppState state = app_state();
    add_main_window(state, 1, {{4, 0}, {5, 0}});
    add_session(state, 4, "ice");
    add_session(state, 5, "ice");
    auto [ready_tx, ready_rx] = tarvex_platform::channel::make_unbounded<runtime::RuntimeAction>();
    state.sessions.at(4).runtime_tx = ready_tx;
    auto [loading_tx, loading_rx] =
        tarvex_platform::channel::make_unbounded<runtime::RuntimeAction>();
    auto [output_tx, output_rx] = tarvex_platform::channel::make_bounded<runtime::SessionOutput>(1);
    registry::session_registry_register(
        5, std::make_shared<const registry::SessionHandle>(
               registry::SessionHandle{.server_name = SharedText("ice"),
                                       .character_name = SharedText("Ayla"),
                                       .character_subtext = SharedText(),
                                       .runtime_tx = loading_tx,
                                       .output_tx = output_tx,
                                       .id = 5}));
    (void)testing::take_log_lines();

    const AppTask ready =
        app_update(state, message::SessionRecordUpdate{record_message::Close{}, 4});
    const AppTask loading =
        app_update(state, message::SessionRecordUpdate{record_message::Close{}, 5});
    EXPECT_FALSE(ready_rx.try_receive().has_value());
    EXPECT_FALSE(loading_rx.try_receive().has_value());
    tarvex_toolkit::task::run_sends(ready.actions());
    tarvex_toolkit::task::run_sends(loading.actions());
    const auto closed = [](auto& receiver) {
        auto action = receiver.try_receive();
        return action.has_value() && std::holds_alternative<runtime::action::Close>(*action);
    };
    EXPECT_TRUE(closed(ready_rx));
    EXPECT_TRUE(closed(loading_rx));
    registry::session_registry_unregister(5);
    (void)testing::take_log_lines();
}

TEST(AppUpdate, ARuntimeReadyEventGivesTheSessionItsRuntimeAndReloadsReachIt) {
    AppState state = app_state();
    add_session(state, 1, "ice");
    add_session(state, 2, "Ice");
    add_session(state, 3, "ice");
    auto [sender, receiver] =
        tarvex_platform::channel::make_unbounded<tarvex_core::session::runtime::RuntimeAction>();
    // What the session sends goes out when the runtime runs the update's task.
    tarvex_toolkit::task::run_sends(
        app_update(state, message::Session{runtime_event::RuntimeReady{sender}, 3}).actions());
    ASSERT_TRUE(state.sessions.at(3).runtime_tx.has_value());

    state.windows.emplace(window_id(5),
                          automations::make_state({.id = window_id(5), .server_name = "ice"}));
    const AppTask reload =
        app_update(state, message::Window{window_id(5), boxed(automations::ReloadAll{})});
    std::vector<SessionId> reloaded;
    for (const AppMessage& sent : reload.ready_messages()) {
        if (!as<message::SessionRecordUpdate>(sent)) continue;
        const auto* store = as<message::SessionRecordUpdate>(sent);
        ASSERT_NE(store, nullptr);
        EXPECT_TRUE(std::holds_alternative<record_message::Reload>(store->message));
        reloaded.push_back(store->session);
        tarvex_toolkit::task::run_sends(app_update(state, sent).actions());
    }
    EXPECT_THAT(reloaded, ElementsAre(1, 3));
    // The ready runtime was sent the settings first.
    auto action = receiver.try_receive();
    ASSERT_TRUE(action.has_value());
    EXPECT_TRUE(
        std::holds_alternative<tarvex_core::session::runtime::action::SettingsChanged>(*action));
    action = receiver.try_receive();
    ASSERT_TRUE(action.has_value());
    EXPECT_TRUE(std::holds_alternative<tarvex_core::session::runtime::action::Reload>(*action));
}

TEST(AppUpdate, AMapEditorAsksForTheAccountSection) {
    AppState state = app_state();
    add_map_editor(state, 2);
    const auto sign_in = [&] {
        return app_update(state, message::Window{window_id(2), boxed(map_editor::SignInPressed{})})
            .ready_messages();
    };
    auto messages = sign_in();
    ASSERT_EQ(messages.size(), 1U);
    EXPECT_NE(testing::window_open_of<settings_window::Open>(messages[0]), nullptr);

    auto settings = settings_window::make_state(window_id(7), state.cloud.handle, {});
    settings.section = settings_window::Section::Security;
    state.windows.emplace(window_id(7), settings);
    messages = sign_in();
    ASSERT_EQ(messages.size(), 2U);
    ASSERT_NE(testing::window_message_of<settings_window::Message>(messages[0]), nullptr);
    EXPECT_NE(testing::window_open_of<settings_window::Open>(messages[1]), nullptr);
    (void)app_update(state, messages[0]);
    EXPECT_EQ(testing::window_at<settings_window::State>(state, window_id(7)).section,
              settings_window::Section::Account);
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

TEST(AppUpdate, StartingAPaneDragAsksEveryMainWindowForItsPosition) {
    AppState state = app_state();
    for (std::uint64_t id : {3, 1, 2}) {
        add_main_window(state, id);
    }
    const AppTask queries = requests::handle_request(
        state, window_id(2), main_window::request::PaneDragStarted{{77}, {4, 1}});
    EXPECT_THAT(queries.names(),
                ElementsAre("window_position", "window_position", "window_position"));
    std::vector<std::uint64_t> asked;
    for (const auto& action : queries.actions()) {
        asked.push_back(action.window->value);
    }
    EXPECT_THAT(asked, ElementsAre(1, 2, 3));
    EXPECT_EQ(state.pane_drag.phase, PaneDragPhase::AwaitingCursor);
    EXPECT_EQ(state.pane_drag.source_window, window_id(2));

    // Only the source window's own drop ends the drag.
    (void)requests::handle_request(state, window_id(1), main_window::request::PaneDropped{});
    EXPECT_EQ(state.pane_drag.phase, PaneDragPhase::AwaitingCursor);
    (void)requests::handle_request(state, window_id(2), main_window::request::PaneDropped{});
    EXPECT_EQ(state.pane_drag.phase, PaneDragPhase::None);
}

} // namespace
} // namespace tarvex_ui::app
