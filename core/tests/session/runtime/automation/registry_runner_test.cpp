/*
 * Runs automations through a whole session thread: actions and server bytes go in, and the tests
 * look at what the server receives and what the main output shows. Work happens on the runtime
 * thread, so each test waits with run_until for a count or a shown line before it compares. Script
 * bodies come from a test engine that must be set up before the session starts, which is why they
 * are passed to start().
 */
#include "session/runtime/automation/registry_runner.hpp"

#include "session/runtime/dispatch/test_script_engine.hpp"
#include "session/runtime/runtime_thread_fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarvex_core::session::runtime {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;
using testing_support::TestScriptEngine;

constexpr SessionId kSession = 23;

// A session runtime thread built the way the program builds it (the registry runner is its
// default), fed actions like the GUI feeds it, against a scripted game server.
class SessionAutomationTest : public testing_support::RuntimeThreadTest {
protected:
    SessionAutomationTest() : testing_support::RuntimeThreadTest(kSession) {}

    // Starts the session with scripts whose bodies `program` sets up on the runtime thread;
    // `session` lets a body act on the session like a script operation would.
    void start(std::function<void(TestScriptEngine&, const ScriptSession&)> program = {}) {
        if (program) {
            // The setup function is captured by copy because the builder is kept in the start
            // settings and runs later, after this call's parameter may be gone.
            start_->build_scripts = [program](const ScriptSession& session, std::function<void()>) {
                auto engine = std::make_unique<TestScriptEngine>();
                program(*engine, session);
                return std::unique_ptr<ScriptEngine>(std::move(engine));
            };
        }
        testing_support::RuntimeThreadTest::start();
        connect();
        // Waiting for the connection keeps a test from sending commands before there is a server
        // link to carry them.
        ASSERT_TRUE(run_until([&] { return connected_events_ == 1; }));
    }
};

action::CreateAlias alias(std::string pattern, std::string body) {
    return {.definition = {.pattern = std::move(pattern), .script = std::move(body)},
            .creator = {},
            .name = SharedText("a " + pattern),
            .isolate = {}};
}

action::CreateTrigger trigger(std::string pattern, std::string body,
                              tarvex_records::automations::ScriptLang language =
                                  tarvex_records::automations::ScriptLang::Plaintext) {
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
    // Four lines are due: two from "k orc;smile", whose first piece the alias rewrites, and one
    // from each of the other inputs.
    ASSERT_TRUE(run_until([&] { return server_.lines().size() == 4; }));

    // The line is split across two writes, so the trigger can match its anchored pattern only once
    // the pieces are joined and the line end has arrived.
    server_.send("A goblin arr");
    server_.send("ives.\r\n");
    server_.send_line("run;quit shouts"); // a captured separator adds no command
    // Three more lines follow the first four: "look goblin" and "grin" from one trigger, and a
    // single "say run;quit" from the other.
    ASSERT_TRUE(run_until([&] { return server_.lines().size() == 7; }));
    EXPECT_THAT(server_.lines(), ElementsAre("kill orc", "smile", "k orc", "k orc;x", "look goblin",
                                             "grin", "say run;quit"));
    // The output is awaited separately, since the server having received the replies does not show
    // that the line has reached the display.
    ASSERT_TRUE(run_until([&] { return main_.shows("A goblin arrives."); }));
}

TEST_F(SessionAutomationTest, AGaggingTriggerKeepsItsLineOutOfTheOutput) {
    start([](TestScriptEngine& engine, const ScriptSession& session) {
        engine.bodies[0] = [session](const ScriptCall&) {
            session.line_routing.gag = true;
            return ScriptCallEnd{};
        };
    });
    send(trigger("^Secret", "gag()", tarvex_records::automations::ScriptLang::JS));
    server_.send_line("Secret: the password is swordfish");
    // This second line is a marker: once it is shown, the earlier line has had its turn, so its
    // absence means it was gagged and not merely late.
    server_.send_line("Public news");
    ASSERT_TRUE(run_until([&] { return main_.shows("Public news"); }));
    EXPECT_THAT(main_.lines, Not(Contains("Secret: the password is swordfish")));
}

TEST_F(SessionAutomationTest, ACommandAScriptReturnsIsCutAtLineFeedsBeforeItIsSent) {
    start([](TestScriptEngine& engine, const ScriptSession&) {
        engine.bodies[0] = [](const ScriptCall&) {
            return ScriptCallEnd{ScriptCallEnd::ReturnedText{"look\nkill orc"}};
        };
    });
    // The pattern is anchored at both ends, so it matches "kill orc" as a command of its own but
    // not the returned text taken as a whole, which begins with "look".
    send(alias("^kill (\\w+)$", "attack $1"));
    send(trigger("^An orc arrives", "react()", tarvex_records::automations::ScriptLang::JS));
    server_.send_line("An orc arrives.");
    ASSERT_TRUE(run_until([&] { return server_.lines().size() == 2; }));
    // Each line went through the aliases on its own.
    EXPECT_THAT(server_.lines(), ElementsAre("look", "attack orc"));
}

} // namespace
} // namespace tarvex_core::session::runtime
