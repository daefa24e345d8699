#include "session/runtime/automation/registry_runner.hpp"

#include "channel/bounded.hpp"
#include "channel/unbounded.hpp"
#include "session/registry/session_registry.hpp"
#include "session/runtime/dispatch/test_script_engine.hpp"
#include "session/runtime/runtime_thread.hpp"
#include "testing/mud_server.hpp"
#include "testing/run_until.hpp"
#include "testing/temp_dir.hpp"

#include <boost/asio/io_context.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tarvex_core::session::runtime {
namespace {

namespace channel = tarvex_platform::channel;
using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;
using testing_support::TestScriptEngine;

constexpr SessionId kSession = 23;

// A session runtime thread built the way the program builds it (the registry runner is its
// default), fed actions like the GUI feeds it, against a scripted game server.
class SessionAutomationTest : public ::testing::Test {
protected:
    SessionAutomationTest() {
        auto [output_tx, output_rx] = channel::make_bounded<SessionOutput>(64);
        auto [runtime_tx, runtime_rx] = channel::make_unbounded<RuntimeAction>();
        output_rx_.emplace(std::move(output_rx));
        runtime_tx_.emplace(runtime_tx);
        start_.emplace(RuntimeThreadStart{.output_tx = std::move(output_tx),
                                          .server_name = SharedText("ice"),
                                          .character_name = SharedText("Ayla"),
                                          .runtime_rx = std::move(runtime_rx),
                                          .runtime_tx = std::move(runtime_tx),
                                          .id = kSession,
                                          .home = home_.path()});
        registry::session_registry_register(
            kSession, std::make_shared<const registry::SessionHandle>(
                          registry::SessionHandle{.server_name = SharedText("ice"),
                                                  .character_name = SharedText("Ayla"),
                                                  .character_subtext = SharedText(),
                                                  .runtime_tx = *runtime_tx_,
                                                  .output_tx = start_->output_tx,
                                                  .id = kSession}));
    }

    ~SessionAutomationTest() override {
        if (!thread_) return;
        (void)runtime_tx_->send(action::Close{});
        thread_->thread.join();
    }

    // Starts the session with scripts whose bodies `program` sets up on the runtime thread;
    // `state` lets a body act on the session like a script operation would.
    void start(std::function<void(TestScriptEngine&, SessionRuntimeState&)> program = {}) {
        if (program) {
            start_->build_scripts = [program](SessionRuntimeState& state, std::function<void()>) {
                auto engine = std::make_unique<TestScriptEngine>();
                program(*engine, state);
                return std::unique_ptr<ScriptEngine>(std::move(engine));
            };
        }
        thread_ = spawn_session_runtime_thread(std::move(*start_));
        send(action::Connect{.host = SharedText("127.0.0.1"),
                             .masks = {},
                             .on_connect = {},
                             .port = server_.port()});
        ASSERT_TRUE(run_until([&] { return connected_; }));
    }

    void send(RuntimeAction action) { ASSERT_TRUE(runtime_tx_->send(std::move(action))); }

    bool run_until(const std::function<bool()>& done) {
        return tarvex_testing::run_until(io_, 10s, [&] {
            drain();
            return done();
        });
    }

    void drain() {
        while (true) {
            auto output = output_rx_->try_receive();
            if (!output) return;
            if (std::holds_alternative<event::Connected>(output->event)) connected_ = true;
            if (auto* batch = std::get_if<event::OutputBatch>(&output->event)) {
                for (const BufferUpdate& update : *batch->updates)
                    show(update);
            }
        }
    }

    // Main-pane lines as the GUI joins them: pieces of a line arrive until its end.
    void show(const BufferUpdate& update) {
        if (update.pane_id != kMainPaneId) return;
        if (update.kind == BufferUpdateKind::EndLine) line_open_ = false;
        if (update.kind != BufferUpdateKind::Append) return;
        if (!line_open_) shown_.emplace_back();
        shown_.back() += update.line->text;
        line_open_ = true;
    }

    bool shows(std::string_view text) const {
        return std::find(shown_.begin(), shown_.end(), text) != shown_.end();
    }

    boost::asio::io_context io_;
    tarvex_testing::MudServer server_{io_};
    tarvex_testing::TempDir home_;
    std::optional<RuntimeThreadStart> start_;
    std::optional<channel::MpscReceiver<SessionOutput>> output_rx_;
    std::optional<RuntimeSender> runtime_tx_;
    std::optional<registry::RuntimeThreadHandle> thread_;
    std::vector<std::string> shown_;
    bool line_open_ = false;
    bool connected_ = false;
};

action::CreateAlias alias(std::string pattern, std::string body) {
    return {.definition = {.pattern = std::move(pattern), .script = std::move(body)},
            .creator = {},
            .name = SharedText("a " + pattern),
            .isolate = {}};
}

action::CreateTrigger trigger(std::string pattern, std::string body,
                              models::ScriptLang language = models::ScriptLang::Plaintext) {
    return {.definition = {.patterns = std::vector<std::string>{pattern},
                           .script = std::move(body),
                           .language = language},
            .creator = {},
            .name = SharedText("t " + pattern),
            .isolate = {}};
}

TEST_F(SessionAutomationTest, AliasesRewriteTypedCommandsAndTriggersAnswerReceivedLines) {
    start();
    send(alias("^k (\\w+)$", "kill $1"));
    send(trigger("^A (\\w+) arrives\\.$", "look $1;grin"));
    send(trigger("^(.*) shouts$", "say $1"));
    send(action::CommandInput{SharedText("k orc;smile")});
    send(action::CommandInput{SharedText("\\\\k orc")}); // the raw prefix skips the aliases
    send(action::CommandInput{SharedText("=k orc;x")});  // "=" keeps the separator in
    ASSERT_TRUE(run_until([&] { return server_.lines().size() == 4; }));

    server_.send("A goblin arr");
    server_.send("ives.\r\n");
    server_.send_line("run;quit shouts"); // a captured separator adds no command
    ASSERT_TRUE(run_until([&] { return server_.lines().size() == 7; }));
    EXPECT_THAT(server_.lines(), ElementsAre("kill orc", "smile", "k orc", "k orc;x", "look goblin",
                                             "grin", "say run;quit"));
    ASSERT_TRUE(run_until([&] { return shows("A goblin arrives."); }));
}

TEST_F(SessionAutomationTest, AGaggingTriggerKeepsItsLineOutOfTheOutput) {
    start([](TestScriptEngine& engine, SessionRuntimeState& state) {
        engine.bodies[0] = [&state](const ScriptCall&) {
            state.line_routing.gag = true;
            return ScriptCallEnd{};
        };
    });
    send(trigger("^Secret", "gag()", models::ScriptLang::JS));
    server_.send_line("Secret: the password is swordfish");
    server_.send_line("Public news");
    ASSERT_TRUE(run_until([&] { return shows("Public news"); }));
    EXPECT_THAT(shown_, Not(Contains("Secret: the password is swordfish")));
}

TEST_F(SessionAutomationTest, ACommandAScriptReturnsIsCutAtLineFeedsBeforeItIsSent) {
    start([](TestScriptEngine& engine, SessionRuntimeState&) {
        engine.bodies[0] = [](const ScriptCall&) {
            return ScriptCallEnd{ScriptCallEnd::ReturnedText{"look\nkill orc"}};
        };
    });
    send(alias("^kill (\\w+)$", "attack $1"));
    send(trigger("^An orc arrives", "react()", models::ScriptLang::JS));
    server_.send_line("An orc arrives.");
    ASSERT_TRUE(run_until([&] { return server_.lines().size() == 2; }));
    // Each line went through the aliases on its own.
    EXPECT_THAT(server_.lines(), ElementsAre("look", "attack orc"));
}

} // namespace
} // namespace tarvex_core::session::runtime
