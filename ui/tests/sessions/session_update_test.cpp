/*
 * Feeds hand-built messages to session_update and checks three results: the session record, the
 * actions that arrive at the runtime's end of a channel, and the log lines. A test builds a
 * Session, hands over the runtime sender with ready() when the runtime should be reachable, and
 * applies messages in the order a user or the runtime would cause them. An update changes the
 * record at once but returns its outside effects as a task, so some tests read the task's actions
 * or name before running it, or without running it. The channel and the log are both emptied by
 * reading, so tests discard what the setup left there before the step they check.
 */
#include "sessions/session_update.hpp"

#include "channel/unbounded.hpp"
#include "element/inspect.hpp"
#include "map_element/map_view_surface.hpp"
#include "server_config/server_config.hpp"
#include "session/runtime/automation/command_pieces.hpp"
#include "session/styled_line.hpp"
#include "sessions/link_actions.hpp"
#include "sessions/session_view.hpp"
#include "support/log_lines.hpp"
#include "task/send.hpp"
#include "testing/matchers.hpp"
#include "testing/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tarvex_ui::sessions {
namespace {

namespace channel = tarvex_platform::channel;
namespace runtime = tarvex_core::session::runtime;
namespace sm = session_message;
namespace tb = terminal_buffer;
using runtime::BufferUpdate;
using runtime::BufferUpdateKind;
using runtime::RuntimeAction;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Builds an update that carries text, by default an Append to pane 0. An Append leaves the line
// open until a marker ends or drops it, while an AppendTo stands as a whole line by itself.
BufferUpdate fragment(std::string text, BufferUpdateKind kind = BufferUpdateKind::Append,
                      runtime::PaneId pane = 0) {
    return BufferUpdate{.kind = kind,
                        .pane_id = pane,
                        .line = std::make_shared<const tarvex_core::session::StyledLine>(
                            tarvex_core::session::styled_line_from_text(
                                text, tarvex_records::terminal_text::Color::DefaultForeground{}))};
}
runtime::event::PaneOpened pane_opened(const runtime::PaneEntry& pane) {
    runtime::event::PaneOpened opened;
    opened.pane = pane;
    return opened;
}
// Builds an update without text. The line pointer is null, so this fits kinds such as EndLine,
// DropOpenLine and Clear, which act on a pane rather than add to it.
BufferUpdate marker(BufferUpdateKind kind, runtime::PaneId pane = 0) {
    return BufferUpdate{.kind = kind, .pane_id = pane, .line = nullptr};
}

// A session record as opening makes it, below a temporary home, with a runtime channel the
// test reads from.
struct Session {
    // Members are destroyed in reverse order of declaration, so the directory object outlives the
    // record whose params name its path.
    tarvex_testing::TempDir home;
    sessions::SessionRecord record;
    // The record does not get this sender at construction. It receives a copy with each
    // RuntimeReady event from ready(), so a test that skips that call sees how the session behaves
    // before its runtime is up.
    channel::UnboundedSender<RuntimeAction> runtime_tx;
    channel::MpscReceiver<RuntimeAction> runtime_rx;

    // Delegates so that both ends come from a single make_unbounded call. Calling it once per
    // field would leave the sender and the receiver on two unrelated channels.
    Session() : Session(channel::make_unbounded<RuntimeAction>()) {}
    explicit Session(
        std::pair<channel::UnboundedSender<RuntimeAction>, channel::MpscReceiver<RuntimeAction>>
            ends)
        : runtime_tx(std::move(ends.first)), runtime_rx(std::move(ends.second)) {
        // The id shows up again in expected texts: log lines say "Session 5" and the input element
        // is looked up as "session-input-5". Changing it here means changing those strings too.
        record.id = 5;
        record.server_name = SharedText("ice");
        record.data.profile_name = SharedText("Ayla");
        // Server name, profile name and id repeat the record's own values, and home is where the
        // tests put their profile and server config. Keep the two sets equal, or an update could
        // read another folder than the one a test filled.
        record.data.params =
            std::make_shared<const SessionParams>(SessionParams{.server_name = SharedText("ice"),
                                                                .profile_name = SharedText("Ayla"),
                                                                .profile_caption = {},
                                                                .home = home.path(),
                                                                .map_cache_dir = {},
                                                                .clear_widgets = {},
                                                                .id = 5});
        record.data.main_buffer = std::make_shared<TerminalBuffer>(tb::terminal_buffer_new(100));
        // The input line shares the main buffer object just created, so the buffer has to exist
        // before this call.
        record.data.input = components::session_input::make_session_input("session-input-5",
                                                                          record.data.main_buffer);
        // Only the server's folder is made, with no profile and no server config in it, so a
        // Connect fails until a test writes both. The log is then drained, so lines logged while
        // building the session do not count against the test.
        std::filesystem::create_directories(home.path() / "ice");
        (void)testing::take_log_lines();
    }

    // Applies the message and runs its tasks at once, feeding their messages back.
    void apply(SessionMessage message) { run(session_update(record, std::move(message))); }
    // Calls apply for each message the task yields, and apply calls run again, so the two recurse
    // until a task yields no message. When the outer call returns, the whole chain of follow-up
    // updates has been handled.
    void run(const tarvex_toolkit::task::Task<SessionMessage>& work) {
        work.run_now([this](SessionMessage message) { apply(std::move(message)); });
    }
    // Can be called more than once: a second call plays the ready report that follows a reload,
    // with the same channel.
    void ready() { apply(sm::Runtime{runtime::event::RuntimeReady{runtime_tx}}); }
    void output(std::vector<BufferUpdate> updates) {
        apply(sm::Runtime{runtime::event::OutputBatch{
            std::make_shared<const std::vector<BufferUpdate>>(std::move(updates))}});
    }

    // Takes everything waiting in the channel without blocking and leaves it empty. A second call
    // therefore returns only what was sent since the first, which is why tests call it once and
    // ignore the result to skip the actions sent at ready.
    std::vector<RuntimeAction> sent() {
        std::vector<RuntimeAction> actions;
        while (auto action = runtime_rx.try_receive())
            actions.push_back(std::move(*action));
        return actions;
    }
    std::vector<std::string> rows(const TerminalBuffer& buffer) const {
        std::vector<std::string> texts;
        for (const auto& row : buffer.rows)
            texts.push_back(row.line->text);
        return texts;
    }
};

// Counts the actions of one type and ignores their contents and order. A must be one of the
// variant's alternatives, or holds_alternative does not compile.
template <typename A> int count_of(const std::vector<RuntimeAction>& actions) {
    return static_cast<int>(std::count_if(actions.begin(), actions.end(), [](const auto& action) {
        return std::holds_alternative<A>(action);
    }));
}

TEST(SessionUpdateOutput, RoutesEachUpdateToItsPane) {
    struct Case {
        const char* name;
        std::vector<BufferUpdate> batch;
        std::vector<std::string> main_rows;
        // Compared in full, so an empty list states that the case logs nothing at all.
        std::vector<std::string> logged;
    };
    // Pane 0 is the main pane, but not for every kind: Clear with id 0 empties it, while AppendTo
    // with id 0 finds no buffer and is dropped with a warning. DropOpenLine touches only a line
    // still open, so after "done" and EndLine it leaves the row "done" in place.
    const std::vector<Case> cases{
        {"two fragments and a line end make one row",
         {fragment("Hello, "), fragment("world"), marker(BufferUpdateKind::EndLine)},
         {"Hello, world"},
         {}},
        {"a dropped open line leaves nothing",
         {fragment("prompt> "), marker(BufferUpdateKind::DropOpenLine)},
         {},
         {}},
        {"a drop after a line end removes nothing",
         {fragment("done"), marker(BufferUpdateKind::EndLine),
          marker(BufferUpdateKind::DropOpenLine)},
         {"done"},
         {}},
        {"a whole line for pane 0 is dropped",
         {fragment("elsewhere", BufferUpdateKind::AppendTo, 0)},
         {},
         {"WARN tarvex_ui::sessions: Dropping AppendTo for unknown or bufferless 0"}},
        {"clearing pane 0 clears the main pane",
         {fragment("old"), marker(BufferUpdateKind::EndLine), marker(BufferUpdateKind::Clear, 0)},
         {},
         {}},
        {"clearing an unknown pane is dropped",
         {marker(BufferUpdateKind::Clear, 9)},
         {},
         {"WARN tarvex_ui::sessions: Dropping Clear for unknown 9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh session for each case keeps a line left open or a row kept by one case out of
        // the next one's result.
        Session session;
        session.output(c.batch);
        EXPECT_EQ(session.rows(*session.record.data.main_buffer), c.main_rows);
        EXPECT_EQ(testing::take_log_lines(), c.logged);
    }
}

TEST(SessionUpdateOutput, PanesAreAddedOnceRemovedAndFedWholeLines) {
    Session session;
    runtime::PaneEntry pane{};
    pane.id = 3;
    pane.name = SharedText("Chat");
    session.apply(sm::Runtime{pane_opened(pane)});
    // The row is written between the two PaneOpened events for id 3, so it tells whether the
    // second event kept the existing pane or replaced its buffer. No EndLine follows, since
    // AppendTo makes a complete row.
    session.output({fragment("[chat] hi", BufferUpdateKind::AppendTo, 3)});
    auto second = pane;
    // The repeated event differs in its kind, not just in its timing. The pane must still have its
    // text buffer afterwards, with the earlier row in it.
    second.kind = tarvex_records::settings::PaneKind::Widgets;
    session.apply(sm::Runtime{pane_opened(second)});
    ASSERT_TRUE(session.record.data.panes.contains(3));
    ASSERT_NE(session.record.data.panes.at(3).buffer, nullptr);
    EXPECT_THAT(session.rows(*session.record.data.panes.at(3).buffer), ElementsAre("[chat] hi"));

    // Pane 8 was never opened. Removing an unknown id must leave the others alone, so the count
    // stays at 1 until pane 3 itself is removed.
    session.apply(sm::Runtime{runtime::event::PaneRemoved{.pane = 8}});
    EXPECT_EQ(session.record.data.panes.size(), 1U);
    session.apply(sm::Runtime{runtime::event::PaneRemoved{.pane = 3}});
    EXPECT_TRUE(session.record.data.panes.empty());
}

TEST(SessionUpdateReady, SettingsThenAutomationsThenQueuedCommandsThenTheOfflineNoticeOnce) {
    Session session;
    // Typed before the runtime was ready: waits for it.
    session.apply(sm::Input{components::session_input::input_message::TextChanged{"look"}});
    session.apply(sm::Input{components::session_input::input_message::Submit{}});
    session.ready();
    const auto first = session.sent();
    // Settings are checked from the front and the command and the notice from the back, because
    // the number of automation actions between them is left open. With exactly three actions the
    // command is at index 1 and the notice at index 2.
    ASSERT_GE(first.size(), 3U);
    EXPECT_TRUE(std::holds_alternative<runtime::action::SettingsChanged>(first.front()));
    const auto* command = std::get_if<runtime::action::CommandInput>(&first[first.size() - 2]);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->text, "look");
    const auto* echo = std::get_if<runtime::action::Echo>(&first.back());
    ASSERT_NE(echo, nullptr);
    EXPECT_EQ(echo->text, kOfflineEcho);
    EXPECT_TRUE(session.record.runtime_tx.has_value());

    // Reload by itself sends just the Reload action, and the test plays the runtime's answer by
    // calling ready(). The second report sends the settings again, since a reloaded runtime needs
    // them, but not the offline notice, which the first report already gave.
    session.apply(sm::Reload{});
    session.ready();
    const auto again = session.sent();
    EXPECT_EQ(count_of<runtime::action::Reload>(again), 1);
    EXPECT_EQ(count_of<runtime::action::Echo>(again), 0);
    EXPECT_EQ(count_of<runtime::action::SettingsChanged>(again), 1);
}

TEST(SessionUpdateConnect, AFailedConnectIsRetriedAtTheNextReadyReport) {
    Session session;
    session.ready();
    (void)session.sent();
    (void)testing::take_log_lines();
    // Both the profile and the server config are absent, so preparing the connection ends in an
    // error and no Connect action goes out. The wish to connect stays set in wants_connection, and
    // the later ready report acts on it.
    session.apply(sm::Connect{});
    EXPECT_TRUE(session.record.data.wants_connection);
    EXPECT_EQ(count_of<runtime::action::Connect>(session.sent()), 0);
    EXPECT_THAT(testing::take_log_lines(),
                ElementsAre("INFO tarvex_ui::sessions: Connecting to server",
                            "ERROR tarvex_ui::sessions: Failed to load connection config: "
                            "Failed to load profile config"));

    // The profile and the server appear; the runtime reloads and reports ready again.
    std::filesystem::create_directories(session.home.path() / "ice" / "profiles" / "Ayla");
    // The profile file and the server config below are both needed. The file supplies the
    // send_on_connect text, found later as on_connect, and the server config supplies the host and
    // port.
    std::ofstream(session.home.path() / "ice" / "profiles" / "Ayla" / "profile.json")
        << R"({"caption": "", "send_on_connect": "connect Ayla"})";
    ASSERT_THAT(tarvex_records::server_config::update_server_config(session.home.path(), "ice",
                                                                    {.host = "mud.example",
                                                                     .port = 4000,
                                                                     .trusted_link_hosts = {},
                                                                     .trust_all_links = false}),
                tarvex_testing::IsOk());
    // No second Connect message is applied. The one Connect action found afterwards comes from the
    // remembered wish, which is what makes this a retry.
    session.apply(sm::Reload{});
    session.ready();
    const auto actions = session.sent();
    ASSERT_EQ(count_of<runtime::action::Connect>(actions), 1);
    const auto connect = std::find_if(actions.begin(), actions.end(), [](const auto& action) {
        return std::holds_alternative<runtime::action::Connect>(action);
    });
    EXPECT_EQ(std::get<runtime::action::Connect>(*connect).host, "mud.example");
    EXPECT_EQ(std::get<runtime::action::Connect>(*connect).port, 4000);
    ASSERT_TRUE(std::get<runtime::action::Connect>(*connect).on_connect.has_value());
    EXPECT_EQ(*std::get<runtime::action::Connect>(*connect).on_connect, "connect Ayla");
    EXPECT_TRUE(std::get<runtime::action::Connect>(*connect).masks->empty());
}

TEST(SessionUpdateSend, ActionsBeforeReadyAndAfterTheRuntimeEndedAreDroppedWithALogLine) {
    Session session;
    // The record has no runtime sender yet, so the action is dropped with a warning. Unlike a
    // typed command, which waits for the ready report, a disconnect is not kept for later.
    session.apply(sm::Disconnect{});
    EXPECT_THAT(testing::take_log_lines(),
                ElementsAre("INFO tarvex_ui::sessions: Disconnecting from server",
                            "WARN tarvex_ui::sessions: Session 5: dropping runtime action: "
                            "session runtime not ready"));
    session.ready();
    // Assigning the receiver of a new channel destroys the old receiver, which closes the channel
    // the record still sends to. This is how a test plays a runtime that has ended.
    session.runtime_rx = channel::make_unbounded<RuntimeAction>().second;
    (void)testing::take_log_lines();
    // Takes the send task straight from the helper instead of applying a Disconnect message, so
    // the log holds the send error alone, without the "Disconnecting from server" line.
    tarvex_toolkit::task::run_sends(
        session_send_runtime_message(session.record, runtime::action::Disconnect{}).actions());
    EXPECT_THAT(testing::take_log_lines(),
                ElementsAre("ERROR tarvex_ui::sessions: Session 5: failed to send action to "
                            "session runtime: channel closed"));
    // A failed send does not clear the sender. A set runtime_tx means that a ready report was
    // received, not that the runtime is still listening.
    EXPECT_TRUE(session.record.runtime_tx.has_value());
}

// What an update sends to the runtime, in order, read off its task without running it.
std::vector<RuntimeAction> sent_by(const tarvex_toolkit::task::Task<SessionMessage>& task) {
    return tarvex_toolkit::task::sent_items<RuntimeSender, RuntimeAction>(task.actions());
}

TEST(SessionUpdateSend, EachUpdateReturnsTheTaskThatSendsExactlyItsActions) {
    // Actions are compared by their index in the variant, so the table checks which actions are
    // sent and in what order, but not what they contain.
    const auto kind = [](const RuntimeAction& action) { return action.index(); };
    const auto kinds = [&](const std::vector<RuntimeAction>& actions) {
        std::vector<std::size_t> found;
        for (const RuntimeAction& action : actions)
            found.push_back(kind(action));
        return found;
    };
    // Turns a sample action into its variant index, so the table names types instead of numbers
    // and survives a reordering of the variant.
    const auto of = [](auto action) { return RuntimeAction(std::move(action)).index(); };
    struct Case {
        const char* name;
        SessionMessage message;
        std::vector<std::size_t> sent;
    };
    // The number in AutomationsLoaded ties a result to the ready report that asked for it. One
    // report has come in by then, so 1 is current and its actions go out, followed by the Echo,
    // while 0 belongs to an earlier report and sends nothing. Submit follows no typing here: an
    // empty line still goes out as a CommandInput.
    const Case cases[] = {
        {"disconnect", sm::Disconnect{}, {of(runtime::action::Disconnect{})}},
        {"reload", sm::Reload{}, {of(runtime::action::Reload{})}},
        {"settings", sm::SettingsChanged{}, {of(runtime::action::SettingsChanged{})}},
        {"connection read",
         sm::ConnectPrepared{runtime::action::Connect{}, {}},
         {of(runtime::action::Connect{})}},
        {"a typed command",
         sm::Input{components::session_input::input_message::Submit{}},
         {of(runtime::action::CommandInput{})}},
        {"automations of the latest ready report",
         sm::AutomationsLoaded{1, {runtime::action::Reload{}, runtime::action::Disconnect{}}},
         {of(runtime::action::Reload{}), of(runtime::action::Disconnect{}),
          of(runtime::action::Echo{})}},
        {"automations of an older ready report",
         sm::AutomationsLoaded{0, {runtime::action::Reload{}}},
         {}},
        {"a page key", sm::PageKeyPressed{sm::PageKey::Up}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session session;
        session.ready();
        (void)session.sent();
        (void)testing::take_log_lines();
        // Calls session_update directly rather than through apply, which would run the task at
        // once and leave no chance to look at it or at the still empty channel.
        const auto task = session_update(session.record, c.message);
        EXPECT_EQ(kinds(sent_by(task)), c.sent);
        // Nothing reaches the runtime until the task runs.
        EXPECT_TRUE(session.sent().empty());
        // The same list is expected from the channel as from the task, so running it must neither
        // lose an action nor add one through follow-up messages.
        session.run(task);
        EXPECT_EQ(kinds(session.sent()), c.sent);
    }
}

TEST(SessionUpdateSend, SendsAtReadyToAClosedChannelAreLoggedWhenTheTaskRuns) {
    Session session;
    session.apply(sm::Input{components::session_input::input_message::TextChanged{"look"}});
    session.apply(sm::Input{components::session_input::input_message::Submit{}});
    // The channel is closed before its sender is handed over, so the record accepts a sender on
    // which no send can succeed. "look" was submitted earlier and is still waiting.
    session.runtime_rx = channel::make_unbounded<RuntimeAction>().second;
    (void)testing::take_log_lines();
    // The update logs only that it loads automations. Send errors cannot appear yet, because
    // sending belongs to the task.
    const auto ready = session_update(
        session.record, sm::Runtime{runtime::event::RuntimeReady{session.runtime_tx}});
    EXPECT_THAT(testing::take_log_lines(),
                ElementsAre("INFO tarvex_ui::sessions: Loading automations for server: ice"));
    // Running the task gives three errors, in the order of the ready sequence: the settings, the
    // waiting command, and the last send. One failure does not stop the ones after it.
    session.run(ready);
    EXPECT_THAT(
        testing::take_log_lines(),
        ElementsAre("ERROR tarvex_ui::sessions: Failed to send settings to runtime: channel "
                    "closed",
                    "ERROR tarvex_ui::components::session_input: failed to send input to session "
                    "5: runtime channel closed",
                    "ERROR tarvex_ui::sessions: Session 5: failed to send action to session "
                    "runtime: channel closed"));
}

TEST(SessionUpdateHotkeys, TheRuntimesHotkeysBindTheirIdsForTheInputLine) {
    Session session;
    tarvex_records::automations::HotkeyDefinition f1{.key = "F1",
                                                     .modifiers = {"SHIFT"},
                                                     .script = "flee",
                                                     .package = {},
                                                     .language = {},
                                                     .enabled = true};
    session.apply(sm::Runtime{runtime::event::HotkeyAdded{f1, 17}});
    // The same key and modifiers are added under a second id. Entries are held by id, so both 17
    // and 18 are present, and removing 17 must take only that one.
    session.apply(sm::Runtime{runtime::event::HotkeyAdded{f1, 18}});
    EXPECT_THAT(session.record.data.input.hotkeys->hotkey_keys, ::testing::SizeIs(2));
    session.apply(sm::Runtime{runtime::event::HotkeyRemoved{17}});
    EXPECT_FALSE(session.record.data.input.hotkeys->hotkey_keys.contains(17));
    session.apply(sm::Runtime{runtime::event::HotkeysCleared{}});
    EXPECT_THAT(session.record.data.input.hotkeys->hotkey_bindings, IsEmpty());
}

// The runtime's report of the player's room reaches every script map view of the session, and
// is kept for views made later.
TEST(SessionUpdateMapViews, ThePlayersRoomReachesEveryMapViewOfTheSession) {
    // Must come before map_view_surface() is asked for the surface, which the check below requires
    // to be set.
    tarvex_widgets::map_element::install_plain_map_view_surface();
    Session session;
    const auto surface = tarvex_widgets::render::map_view_surface();
    ASSERT_NE(surface, nullptr);
    tarvex_widgets::render::WidgetRegistries& registries = session.record.data.widget_registries;
    for (std::uint64_t id : {3, 4})
        registries.map_views->emplace(id, surface->make_state(nullptr));
    tarvex_records::settings::AreaId area;
    area.bytes[15] = 9;

    session.apply(sm::Runtime{runtime::event::MapRoom{.room_number = 12, .area = area}});
    for (std::uint64_t id : {3, 4}) {
        // The static_cast is valid only because the plain surface was installed above and made
        // these states. With another surface installed it would be undefined behaviour.
        const auto& view = *static_cast<tarvex_widgets::map_element::PlainMapViewHolder&>(
                                *registries.map_views->at(id))
                                .view();
        // A view does not jump to the new area. It records the area as a pending switch and starts
        // to fade out, so at this point the target is found in pending_switch.
        ASSERT_TRUE(view.pending_switch.has_value()) << id;
        EXPECT_EQ(view.pending_switch->area, area);
        EXPECT_EQ(view.fade_phase, tarvex_mapview::view::FadePhase::FadingOut);
    }
    // player points to an optional, hence the two levels of dereference. The room number 12 is
    // checked only here; the views are checked for the area.
    ASSERT_TRUE(registries.player->has_value());
    EXPECT_EQ((*registries.player)->area, area);
    EXPECT_EQ((*registries.player)->room, 12);
}

TEST(SessionUpdatePasswordMode, TheServersEchoMasksTheLineUntilItStopsOrTheConnectionChanges) {
    struct Case {
        std::string name;
        SessionMessage after_typing;
        bool masked;
        std::string text;
    };
    // The Redraw case is the control: an unrelated message leaves both mask and text alone. Each
    // of the others drops the mask and must empty the line with it, or "hunter2" would turn up in
    // plain text. The Connect case has no profile on disk, so asking to connect is enough, whether
    // or not a connection follows.
    const Case cases[] = {
        {"server still echoes", sm::Redraw{}, true, "hunter2"},
        {"server stops echoing", sm::Runtime{runtime::event::PasswordModeChanged{false}}, false,
         ""},
        {"connection lost", sm::Runtime{runtime::event::Disconnected{}}, false, ""},
        {"new connection", sm::Runtime{runtime::event::Connected{}}, false, ""},
        {"user disconnects", sm::Disconnect{}, false, ""},
        {"user reconnects", sm::Connect{}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session session;
        session.ready();
        session.apply(sm::Runtime{runtime::event::PasswordModeChanged{true}});
        session.apply(sm::Input{components::session_input::input_message::TextChanged{"hunter2"}});
        session.apply(c.after_typing);
        EXPECT_EQ(session.record.data.input.password_mode, c.masked);
        EXPECT_EQ(session.record.data.input.input_text, c.text);
        // Builds the view from the record as well, since the mask takes effect through the input
        // element's secure property and a correct flag in the record would not show that it is
        // passed on.
        const auto tree = session_content_view(session.record, looks::Appearance{});
        const auto* input = tarvex_toolkit::element::find_by_id(tree, "session-input-5")
                                .props<tarvex_toolkit::element::TextInputProps>();
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->secure, c.masked);
    }
}

// A login that answers a question, then asks for the password: the answer left selected in the
// line must not go out as the password.
TEST(SessionUpdatePasswordMode, EchoOffAfterAnAnswerMasksAnEmptyLineAndSendsOnlyWhatIsTypedNext) {
    Session session;
    session.ready();
    (void)session.sent();
    session.apply(sm::Input{components::session_input::input_message::TextChanged{"y"}});
    session.apply(sm::Input{components::session_input::input_message::Submit{}});
    // Submitting keeps the text in the line. The test depends on this: without the leftover "y"
    // there would be nothing for the password mode to clear.
    ASSERT_EQ(session.record.data.input.input_text, "y");
    session.apply(sm::Runtime{runtime::event::PasswordModeChanged{true}});
    const auto tree = session_content_view(session.record, looks::Appearance{});
    const auto* input = tarvex_toolkit::element::find_by_id(tree, "session-input-5")
                            .props<tarvex_toolkit::element::TextInputProps>();
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(input->secure);
    // The view must get an empty value along with the mask; otherwise pressing Enter at the
    // password prompt would send "y" again.
    EXPECT_EQ(input->value, "");
    session.apply(sm::Input{components::session_input::input_message::TextChanged{"hunter2"}});
    session.apply(sm::Input{components::session_input::input_message::Submit{}});
    std::vector<std::string> commands;
    for (const RuntimeAction& action : session.sent()) {
        if (const auto* command = std::get_if<runtime::action::CommandInput>(&action))
            commands.push_back(command->text.str());
    }
    EXPECT_THAT(commands, ElementsAre("y", "hunter2"));
}

TEST(SessionUpdateFocus, TheInputLineTakesTheFocusUnlessTextIsBeingSelected) {
    using Selection = TerminalSelection;
    const tb::TextPosition a{1, 0};
    const tb::TextPosition b{1, 4};
    struct Case {
        const char* name;
        Selection selection;
        std::string task;
    };
    // A selection whose two ends are equal holds no text, so it does not keep the focus away. A
    // drag under way does, even though it has not ended, because taking the focus then would
    // disturb it.
    const std::vector<Case> cases{
        {"no selection", Selection{}, "focus"},
        {"an empty selection", Selection{Selection::Selected{a, a}}, "focus"},
        {"a drag under way", Selection{Selection::Selecting{a, a, b}}, "none"},
        {"selected text", Selection{Selection::Selected{a, b}}, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session session;
        *session.record.data.main_selection = c.selection;
        // Only the name of the returned task is compared; "none" stands for an update that has
        // nothing to run.
        EXPECT_EQ(session_update(session.record, sm::FocusInput{}).name(), c.task);
    }
}

TEST(SessionUpdatePageKeys, PageKeysInTheInputLineCountPagesForTheMainTerminal) {
    using tarvex_toolkit::event::KeyPressed;
    using tarvex_toolkit::keyboard::Key;
    Session session;
    // A hotkey the player put on Page Down wins over scrolling.
    session.apply(sm::Runtime{runtime::event::HotkeyAdded{{.key = "PageDown",
                                                           .modifiers = {"SHIFT"},
                                                           .script = "flee",
                                                           .package = {},
                                                           .language = {},
                                                           .enabled = true},
                                                          17}});
    // Sends a key through the handler of the input element, as the toolkit would, and returns the
    // message without applying it. The view is rebuilt on each call so that the handler reflects
    // the current hotkeys. The result is empty if the element, its handler or a message is absent.
    const auto press = [&](KeyPressed key) -> std::optional<SessionMessage> {
        const auto tree = session_content_view(session.record, looks::Appearance{});
        const auto* input = tarvex_toolkit::element::find_by_id(tree, "session-input-5")
                                .props<tarvex_toolkit::element::TextInputProps>();
        if (input == nullptr || !input->on_key_press) return std::nullopt;
        auto message = input->on_key_press(key);
        if (!message) return std::nullopt;
        return std::any_cast<SessionMessage>(*message);
    };
    struct Case {
        const char* name;
        KeyPressed key;
        std::int64_t pages;
    };
    // Pressed in order.
    const Case cases[] = {
        {"page up", {.key = Key::named("PageUp")}, -1},
        {"page up again", {.key = Key::named("PageUp")}, -2},
        {"page down", {.key = Key::named("PageDown")}, -1},
        {"the hotkey on shift+page down",
         {.key = Key::named("PageDown"), .modifiers = {.shift = true}},
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto message = press(c.key);
        ASSERT_TRUE(message.has_value());
        session.apply(*message);
        EXPECT_EQ(session.record.data.main_pages, c.pages);
    }
    // The unchanged total alone would also fit a key that was ignored. The message type shows that
    // the press went to the input line, where the hotkey is handled.
    EXPECT_TRUE(std::holds_alternative<sm::Input>(
        *press({.key = Key::named("PageDown"), .modifiers = {.shift = true}})));
}

TEST(SessionUpdateCopy, TextCopiedInATerminalIsAClipboardWriteAndNothingForTheRuntime) {
    Session session;
    session.ready();
    (void)session.sent();
    const auto task = session_update(session.record, sm::CopyText{"north\nsouth"});
    // Exactly one action is expected, and its text keeps the line feed between the two copied
    // rows.
    ASSERT_EQ(task.names(), std::vector<std::string>{"write_clipboard"});
    const auto* write =
        std::get_if<tarvex_toolkit::task::WriteClipboard>(&task.actions().front().operation);
    ASSERT_NE(write, nullptr);
    EXPECT_EQ(write->text, "north\nsouth");
    session.run(task);
    EXPECT_TRUE(session.sent().empty());
}

TEST(SessionUpdateNotice, OnlyTheCurrentNoticeExpires) {
    Session session;
    session.record.data.notice = Notice{"Map hidden", "Undo"};
    session.record.data.notice_generation = 4;
    // Each expiry carries the generation of the notice it was started for. With generation 4
    // showing, an expiry for 3 is late and must not remove it; the expiry for 4 does.
    session.apply(sm::ExpireNotice{3});
    EXPECT_TRUE(session.record.data.notice.has_value());
    session.apply(sm::ExpireNotice{4});
    EXPECT_FALSE(session.record.data.notice.has_value());
}

TEST(SessionUpdateSettings, AScrollbackOfZeroKeepsTheDefaultAndTheRuntimeHearsOfIt) {
    Session session;
    session.ready();
    (void)session.sent();
    runtime::PaneEntry pane{};
    pane.id = 2;
    session.apply(sm::Runtime{pane_opened(pane)});
    tarvex_records::settings::Settings settings;
    // Zero is taken as the default number of rows, not as a buffer without rows. It applies to the
    // main buffer and to the pane that is already open.
    settings.scrollback_length = 0;
    settings.command_separator = "|";
    session.apply(sm::SettingsChanged{settings});
    EXPECT_EQ(session.record.data.main_buffer->limit, tb::kDefaultScrollbackRows);
    EXPECT_EQ(session.record.data.panes.at(2).buffer->limit, tb::kDefaultScrollbackRows);
    const auto actions = session.sent();
    // The channel was last emptied before the pane was opened, so a count of 1 also shows that
    // opening a pane sends nothing to the runtime.
    ASSERT_EQ(actions.size(), 1U);
    EXPECT_EQ(std::get<runtime::action::SettingsChanged>(actions[0]).command_separator, "|");
}

TEST(SessionUpdateSettings, ScriptsGetTheTweakedPaletteAtReadyAndOnEveryChange) {
    Session session;
    auto settings = std::make_shared<tarvex_records::settings::Settings>();
    // Tweaks are stored by theme name and then by colour key. The key "ansi2" must end up as entry
    // 2 of the palette's ansi colours.
    settings->theme_tweaks["Tarvex"].overrides["ansi2"] = "#00ff00";
    session.record.data.settings = settings;
    // Empties the channel and looks at the first action only, which is where the settings are at
    // ready and after a change. Any other first action, or settings without a palette, gives an
    // empty result.
    const auto palette_sent = [&session] {
        const auto actions = session.sent();
        const auto* sent = actions.empty()
                               ? nullptr
                               : std::get_if<runtime::action::SettingsChanged>(&actions.front());
        return sent && sent->script_settings ? sent->script_settings->palette : std::nullopt;
    };

    session.ready();
    const auto at_ready = palette_sent();
    ASSERT_TRUE(at_ready.has_value());
    EXPECT_EQ(at_ready->ansi[2], "#00ff00");

    tarvex_records::settings::Settings changed;
    changed.theme = "dracula";
    // The theme is set as "dracula" and its tweaks are stored under "Dracula", so the warn colour
    // arrives only if the two spellings are matched to the same theme.
    changed.theme_tweaks["Dracula"].overrides["warn"] = "#abcdef";
    session.apply(sm::SettingsChanged{changed});
    const auto on_change = palette_sent();
    ASSERT_TRUE(on_change.has_value());
    EXPECT_EQ(on_change->warn, "#abcdef");
    // The green from the first settings belonged to the other theme and must not carry over into
    // the new palette.
    EXPECT_NE(on_change->ansi[2], "#00ff00");
}

TEST(SessionUpdateConsent, AcceptingSendsTheCommandAndKeepsTheGrantOnceInAnyCase) {
    Session session;
    // The config is set up twice, on disk and in the record, because a grant is applied to both
    // and both are checked at the end.
    ASSERT_THAT(
        tarvex_records::server_config::update_server_config(session.home.path(), "ice",
                                                            {.host = "mud.example",
                                                             .port = 4000,
                                                             .trusted_link_hosts = {"Wiki.Example"},
                                                             .trust_all_links = false}),
        tarvex_testing::IsOk());
    *session.record.data.server_config = {.host = "mud.example",
                                          .port = 4000,
                                          .trusted_link_hosts = {"Wiki.Example"},
                                          .trust_all_links = false};
    session.ready();
    (void)session.sent();
    *session.record.data.pending_consent =
        LinkConsent{.prompt_text = "buy sword",
                    .host = "wiki.example",
                    .action = LinkTarget::ServerCommand{SharedText("buy sword")},
                    .trust_host = false,
                    .trust_all = false};
    // Marks the host of the open consent as one to remember; accepting then stores the grant. The
    // link says "wiki.example" and the list already holds "Wiki.Example", so a comparison that
    // minds case would leave two entries for one host.
    session.apply(sm::ConsentTrustHost{true});
    session.apply(sm::ConsentAccept{});
    EXPECT_FALSE(session.record.data.pending_consent->has_value());
    const auto actions = session.sent();
    ASSERT_EQ(actions.size(), 1U);
    EXPECT_EQ(std::get<runtime::action::CommandInput>(actions[0]).text, "buy sword");
    EXPECT_THAT(session.record.data.server_config->trusted_link_hosts, ElementsAre("Wiki.Example"));
    auto stored = tarvex_records::server_config::load_server_config(session.home.path(), "ice");
    ASSERT_THAT(stored, tarvex_testing::IsOk());
    EXPECT_THAT(stored->config.trusted_link_hosts, ElementsAre("Wiki.Example"));
    // This link names no package, so the command goes out without one, as if the player had typed
    // it. The next part covers the other case.
    EXPECT_FALSE(std::get<runtime::action::CommandInput>(actions[0]).link_isolate.has_value());

    // A script's link that hid its command goes, once agreed to, as its package's own.
    const tarvex_records::automations::IsolateId package{
        tarvex_records::automations::IsolateId::Package{SharedText("ann"), SharedText("util"),
                                                        SharedText("1.0.0")}};
    *session.record.data.pending_consent =
        LinkConsent{.prompt_text = "buy sword",
                    .host = std::nullopt,
                    .action = LinkTarget::ServerCommand{SharedText("buy sword"), package},
                    .trust_host = false,
                    .trust_all = false};
    session.apply(sm::ConsentAccept{});
    const auto scripted = session.sent();
    ASSERT_EQ(scripted.size(), 1U);
    EXPECT_EQ(std::get<runtime::action::CommandInput>(scripted[0]).link_isolate, package);

    // No consent is open any more. Ticking a box then must do nothing, and in particular must not
    // create a consent.
    session.apply(sm::ConsentTrustAll{true});
    EXPECT_FALSE(session.record.data.pending_consent->has_value());
}

// The runtime cuts at line feeds and the separator: the command it gets holds a line feed at
// every line end of the link, so what goes out are the rows the consent showed.
TEST(SessionUpdateConsent, AcceptingSendsEveryRowTheConsentShowed) {
    Session session;
    session.ready();
    (void)session.sent();
    // Holds each form of line end: a lone carriage return, a carriage return with line feed, and a
    // line feed at the very end. The first two each become one line feed and the last is dropped,
    // which gives "look\nsay INJECTED\nsmile;wave". The semicolon stays for the runtime to cut at.
    const std::string command = "look\rsay INJECTED\r\nsmile;wave\n";
    *session.record.data.pending_consent =
        LinkConsent{.prompt_text = command,
                    .host = std::nullopt,
                    .action = LinkTarget::ServerCommand{SharedText(command)},
                    .trust_host = false,
                    .trust_all = false};
    session.apply(sm::ConsentAccept{});
    const auto actions = session.sent();
    ASSERT_EQ(actions.size(), 1U);
    const std::string sent = std::get<runtime::action::CommandInput>(actions[0]).text.str();
    EXPECT_EQ(sent, "look\nsay INJECTED\nsmile;wave");
    std::vector<std::string> commands;
    for (const std::string_view piece :
         tarvex_core::session::runtime::automation::split_input_commands(sent, ";"))
        commands.emplace_back(piece);
    // Ties the two sides together: cutting the sent text the runtime's way must give the same
    // pieces as the consent lists, here look, say INJECTED, smile and wave.
    EXPECT_EQ(commands, consent_pieces(command, ";"));
}

TEST(SessionUpdateConsent, AnAcceptedLinkComesBackAsTheTaskThatOpensItAndAFailureIsLogged) {
    Session session;
    *session.record.data.pending_consent =
        LinkConsent{.prompt_text = "https://wiki.example/a",
                    .host = "wiki.example",
                    .action = LinkTarget::Url{SharedText("https://wiki.example/a")},
                    .trust_host = false,
                    .trust_all = false};
    // Not run: it would start the desktop's browser.
    const auto opening = session_update(session.record, sm::ConsentAccept{});
    EXPECT_THAT(opening.names(), ElementsAre("open_web_link"));
    EXPECT_FALSE(session.record.data.pending_consent->has_value());

    // The result of opening comes back as a message. Success logs nothing and a failure logs one
    // line, so the exact match below covers both, and also shows that accepting the link logged
    // nothing.
    session.apply(sm::LinkOpened{.address = "https://wiki.example/a", .error = std::nullopt});
    session.apply(sm::LinkOpened{.address = "https://wiki.example/a", .error = "no browser"});
    EXPECT_THAT(testing::take_log_lines(),
                ElementsAre("ERROR tarvex_ui::sessions: Failed to open "
                            "https://wiki.example/a in the browser: no browser"));
}

TEST(SessionUpdateConsent, AGrantThatCannotBeWrittenStillHoldsForTheSession) {
    Session session;
    // Without the server's folder the grant has no place to be written, which forces the persist
    // step to fail.
    std::filesystem::remove_all(session.home.path() / "ice");
    *session.record.data.pending_consent =
        LinkConsent{.prompt_text = "buy sword",
                    .host = std::nullopt,
                    .action = LinkTarget::ServerCommand{SharedText("buy sword")},
                    .trust_host = false,
                    .trust_all = true};
    session.apply(sm::ConsentAccept{});
    // The grant is set in the record in spite of the failed write, so the player is not asked
    // again during this session.
    EXPECT_TRUE(session.record.data.server_config->trust_all_links);
    const auto logged = testing::take_log_lines();
    // Matches one line among possibly several and leaves the end of it open, since the cause after
    // the colon depends on the system.
    EXPECT_THAT(logged, ::testing::Contains(::testing::HasSubstr(
                            "ERROR tarvex_ui::sessions: Failed to persist link-trust grants "
                            "for 'ice': ")));
}

} // namespace
} // namespace tarvex_ui::sessions
