/*
 * Checks the dispatcher against real session state and a scripted server, following actions from
 * input to what the server receives and what the GUI is told. Input either returns follow-up
 * commands or queues script actions, and queued actions take effect only once they are run. Output
 * is found in two places, batches already delivered and updates still pending, so tests of echoes
 * read both in that order. Tests that send or receive need connect() first, because lines and
 * state changes are matched against the current connection's generation.
 */
#include "session/runtime/dispatch/dispatcher.hpp"

#include "session/runtime/dispatch/arms_fixture.hpp"
#include "session/runtime/runtime_output.hpp"
#include "testing/mud_server.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_core::session::runtime {
namespace {

using testing_support::shown;

using tarvex_testing::MudServer;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

using testing_support::line;

std::vector<std::string> action_names(const ActionQueue& actions) {
    std::vector<std::string> names;
    for (const RuntimeAction& action : actions)
        names.emplace_back(runtime_action_name(action));
    return names;
}

// The runtime state with the default script engine and automations, beside a scripted server.
class DispatcherTest : public testing_support::RuntimeStateTest {
protected:
    // A failed ASSERT returns from this helper only, so the calling test would still carry on with
    // its next statement.
    void connect() { ASSERT_TRUE(connect_to(server_.port())); }

    std::vector<BufferUpdate> pending() { return state_.output.pending(); }

    // Built on the base fixture's io_, which outlives it because derived members are destroyed
    // before base ones.
    MudServer server_{io_};
};

TEST_F(DispatcherTest, CommandInputBecomesOneCommandPerPieceUnlessEscaped) {
    // Both ";" and a newline separate commands, so this input holds three.
    const DispatchOutcome split = dispatch(action::CommandInput{SharedText("n;e\ns")});
    const auto* follow_ups = std::get_if<DispatchOutcome::FollowUps>(&split.value);
    ASSERT_NE(follow_ups, nullptr);
    std::vector<std::string> commands;
    for (const RuntimeAction& action : follow_ups->actions)
        commands.push_back(std::get<action::ProcessCommand>(action).text.str());
    EXPECT_THAT(commands, ElementsAre("n", "e", "s"));
    // Splitting only returns follow-ups; nothing is queued until those commands are dispatched.
    EXPECT_TRUE(state_.script_actions.empty());

    // "=" input passes the aliases whole: one command, separator and all.
    const DispatchOutcome escaped = dispatch(action::CommandInput{SharedText("=say a;b")});
    EXPECT_TRUE(std::holds_alternative<DispatchOutcome::Continue>(escaped.value));
    ASSERT_THAT(action_names(state_.script_actions), ElementsAre("SendUnlessCaptured"));
    // The "=" itself is stripped, and the rest stays one send despite its separator.
    EXPECT_EQ(std::get<action::SendUnlessCaptured>(state_.script_actions.front()).text, "say a;b");
}

TEST_F(DispatcherTest, SendingWritesToTheConnectionAndEchoesMaskedOrNotAtAll) {
    connect();
    (void)dispatch(action::CommandInput{SharedText("\\raw;text")});
    (void)dispatch(action::SendMasked{
        SharedText("login pw pw"),
        std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"pw", ""})});
    // The flag is already true when the send is dispatched, so "eaten" must reach neither the
    // server nor the echo.
    auto captured = std::make_shared<std::atomic<bool>>(true);
    (void)dispatch(action::SendUnlessCaptured{captured, SharedText("eaten")});
    (void)dispatch(action::SendRaw{SharedText("a\nb")});
    // Four lines from four actions: the captured one gives none and "a\nb" gives two.
    ASSERT_TRUE(run_session_until([&] { return server_.lines().size() == 4; }));
    // Masking affects the echo alone. The server gets "login pw pw" in clear, while the pane shows
    // each "pw" as eight asterisks, whatever its length.
    EXPECT_THAT(server_.lines(), ElementsAre("raw;text", "login pw pw", "a", "b"));

    // What the GUI was told and what waits for the next flush: sends do not flush each line.
    std::vector<std::string> echoed;
    for (const SessionOutput& output : received()) {
        if (const auto* batch = std::get_if<event::OutputBatch>(&output.event)) {
            for (const std::string& text : shown(*batch->updates))
                echoed.push_back(text);
        }
    }
    // Pending updates come after the delivered batches, which keeps the echoes in the order they
    // were made.
    for (const std::string& text : shown(pending()))
        echoed.push_back(text);
    // After the connection's own "Connecting to ..." and "Connected." lines.
    EXPECT_THAT(echoed, ElementsAre(::testing::StartsWith("Connecting to"), "Connected.",
                                    "raw;text", "login ******** ********", "a", "b"));
}

TEST_F(DispatcherTest, ActionsOfAReplacedConnectionAreDropped) {
    connect();
    const connection::ConnectionGeneration current = state_.connection->generation();
    // Any value other than the current generation would do; the offset just keeps the two clearly
    // apart.
    const connection::ConnectionGeneration replaced{current.value + 1000};
    (void)dispatch(action::ReceivedLine{line("stale"), replaced});
    (void)dispatch(action::PasswordMode{true, replaced});
    (void)dispatch(action::Disconnected{replaced});
    EXPECT_TRUE(state_.script_actions.empty());
    EXPECT_FALSE(state_.password_mode);
    // A late Disconnected from a replaced connection must not end the live one.
    EXPECT_TRUE(state_.connected);

    (void)dispatch(action::ReceivedLine{line("fresh"), current});
    // With no triggers or listeners in play, a fresh line queues just its commit, and it appears
    // in the output only after run_queued.
    ASSERT_THAT(action_names(state_.script_actions), ElementsAre("CommitLine"));
    run_queued();
    EXPECT_THAT(shown(pending()),
                ElementsAre(::testing::StartsWith("Connecting to"), "Connected.", "fresh"));
}

TEST_F(DispatcherTest, EditsReachTheGuiEvenForLinesNoLongerKept) {
    runtime_echo_text(state_, "first");
    (void)dispatch(action::EditLine{LineOperation::Remove{0, 2}, 2});
    // Remove{0, 2} takes the first two characters off "first", leaving "rst".
    EXPECT_EQ(state_.output.recent_lines().back().line->text, "rst");
    (void)dispatch(action::EditLine{LineOperation::Remove{0, 1}, 99});

    std::vector<std::uint64_t> edited;
    for (const SessionOutput& output : received()) {
        if (const auto* edit = std::get_if<event::LineEdited>(&output.event))
            edited.push_back(edit->line_number);
    }
    EXPECT_THAT(edited, ElementsAre(2U, 99U));
}

} // namespace
} // namespace tarvex_core::session::runtime
