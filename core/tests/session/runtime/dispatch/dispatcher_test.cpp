#include "session/runtime/dispatch/dispatcher.hpp"

#include "channel/bounded.hpp"
#include "channel/unbounded.hpp"
#include "session/runtime/runtime_output.hpp"
#include "testing/mud_server.hpp"
#include "testing/run_until.hpp"
#include "testing/temp_dir.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tarvex_core::session::runtime {
namespace {

namespace asio = boost::asio;
namespace channel = tarvex_platform::channel;
using namespace std::chrono_literals;
using tarvex_testing::MudServer;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr auto kWait = 10s;

SharedLine line(std::string text) {
    return std::make_shared<const StyledLine>(StyledLine{.text = std::move(text)});
}

// The texts of the main-pane lines in a list of updates.
std::vector<std::string> shown(const std::vector<BufferUpdate>& updates) {
    std::vector<std::string> texts;
    for (const BufferUpdate& update : updates) {
        if (update.kind == BufferUpdateKind::Append) texts.push_back(update.line->text);
    }
    return texts;
}

std::vector<std::string> action_names(const ActionQueue& actions) {
    std::vector<std::string> names;
    for (const RuntimeAction& action : actions)
        names.emplace_back(runtime_action_name(action));
    return names;
}

// A session's runtime state on this test's io_context, with its GUI end kept here.
class DispatcherTest : public ::testing::Test {
protected:
    DispatcherTest() : state_(make_state()) {}

    SessionRuntimeState make_state() {
        auto [output_tx, output_rx] = channel::make_bounded<SessionOutput>(64);
        auto [runtime_tx, runtime_rx] = channel::make_unbounded<RuntimeAction>();
        output_rx_.emplace(std::move(output_rx));
        return SessionRuntimeState{
            .id = 3,
            .server_name = SharedText("ice"),
            .character_name = SharedText("Ayla"),
            .home = home_.path(),
            .runtime_rx = std::move(runtime_rx),
            .runtime_tx = std::move(runtime_tx),
            .output_tx = std::move(output_tx),
            .executor = io_.get_executor(),
            .logging_enabled = false,
            .command_separator = SharedText(";"),
            .raw_line_prefix = SharedText("\\"),
        };
    }

    DispatchOutcome dispatch(RuntimeAction action) {
        std::optional<DispatchOutcome> outcome;
        asio::co_spawn(io_, dispatch_runtime_message(state_, std::move(action)),
                       [&](std::exception_ptr failure, DispatchOutcome answer) {
                           if (failure) std::rethrow_exception(failure);
                           outcome = std::move(answer);
                       });
        EXPECT_TRUE(tarvex_testing::run_until(io_, kWait, [&] { return outcome.has_value(); }));
        return std::move(*outcome);
    }

    // Dispatches what the connection reported, and what that queued, until `done` holds.
    bool run_session_until(const std::function<bool()>& done) {
        return tarvex_testing::run_until(io_, kWait, [&] {
            while (auto action = state_.runtime_rx.try_receive()) {
                (void)dispatch(std::move(*action));
                run_queued();
            }
            return done();
        });
    }

    void run_queued() {
        while (!state_.script_actions.empty()) {
            RuntimeAction next = std::move(state_.script_actions.front());
            state_.script_actions.pop_front();
            (void)dispatch(std::move(next));
        }
    }

    void connect() {
        (void)dispatch(action::Connect{.host = SharedText("127.0.0.1"),
                                       .masks = {},
                                       .on_connect = {},
                                       .port = server_.port()});
        ASSERT_TRUE(run_session_until([&] { return state_.connected; }));
    }

    std::vector<BufferUpdate> pending() { return state_.output.pending(); }

    std::vector<SessionOutput> received() {
        std::vector<SessionOutput> outputs;
        while (true) {
            auto output = output_rx_->try_receive();
            if (!output) return outputs;
            outputs.push_back(std::move(*output));
        }
    }

    asio::io_context io_;
    MudServer server_{io_};
    tarvex_testing::TempDir home_;
    std::optional<channel::MpscReceiver<SessionOutput>> output_rx_;
    SessionRuntimeState state_;
};

TEST_F(DispatcherTest, CommandInputBecomesOneCommandPerPieceUnlessEscaped) {
    const DispatchOutcome split = dispatch(action::CommandInput{SharedText("n;e\ns")});
    const auto* follow_ups = std::get_if<DispatchOutcome::FollowUps>(&split.value);
    ASSERT_NE(follow_ups, nullptr);
    std::vector<std::string> commands;
    for (const RuntimeAction& action : follow_ups->actions)
        commands.push_back(std::get<action::ProcessCommand>(action).text.str());
    EXPECT_THAT(commands, ElementsAre("n", "e", "s"));
    EXPECT_TRUE(state_.script_actions.empty());

    // "=" input passes the aliases whole: one command, separator and all.
    const DispatchOutcome escaped = dispatch(action::CommandInput{SharedText("=say a;b")});
    EXPECT_TRUE(std::holds_alternative<DispatchOutcome::Continue>(escaped.value));
    ASSERT_THAT(action_names(state_.script_actions), ElementsAre("SendUnlessCaptured"));
    EXPECT_EQ(std::get<action::SendUnlessCaptured>(state_.script_actions.front()).text, "say a;b");
}

TEST_F(DispatcherTest, SendingWritesToTheConnectionAndEchoesMaskedOrNotAtAll) {
    connect();
    (void)dispatch(action::CommandInput{SharedText("\\raw;text")});
    (void)dispatch(action::SendMasked{
        SharedText("login pw pw"),
        std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"pw", ""})});
    auto captured = std::make_shared<std::atomic<bool>>(true);
    (void)dispatch(action::SendUnlessCaptured{captured, SharedText("eaten")});
    (void)dispatch(action::SendRaw{SharedText("a\nb")});
    ASSERT_TRUE(run_session_until([&] { return server_.lines().size() == 4; }));
    EXPECT_THAT(server_.lines(), ElementsAre("raw;text", "login pw pw", "a", "b"));

    std::vector<std::string> echoed;
    for (const SessionOutput& output : received()) {
        if (const auto* batch = std::get_if<event::OutputBatch>(&output.event)) {
            for (const std::string& text : shown(*batch->updates))
                echoed.push_back(text);
        }
    }
    // After the connection's own "Connecting to ..." and "Connected." lines.
    EXPECT_THAT(echoed, ElementsAre(::testing::StartsWith("Connecting to"), "Connected.",
                                    "raw;text", "login ******** ********", "a", "b"));
}

TEST_F(DispatcherTest, ActionsOfAReplacedConnectionAreDropped) {
    connect();
    const connection::ConnectionGeneration current = state_.connection->generation();
    const connection::ConnectionGeneration replaced{current.value + 1000};
    (void)dispatch(action::ReceivedLine{line("stale"), replaced});
    (void)dispatch(action::PasswordMode{true, replaced});
    (void)dispatch(action::Disconnected{replaced});
    EXPECT_TRUE(state_.script_actions.empty());
    EXPECT_FALSE(state_.password_mode);
    EXPECT_TRUE(state_.connected);

    (void)dispatch(action::ReceivedLine{line("fresh"), current});
    ASSERT_THAT(action_names(state_.script_actions), ElementsAre("CommitLine"));
    run_queued();
    EXPECT_THAT(shown(pending()),
                ElementsAre(::testing::StartsWith("Connecting to"), "Connected.", "fresh"));
}

TEST_F(DispatcherTest, EditsReachTheGuiEvenForLinesNoLongerKept) {
    runtime_echo_text(state_, "first");
    (void)dispatch(action::EditLine{LineOperation::Remove{0, 2}, 2});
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
