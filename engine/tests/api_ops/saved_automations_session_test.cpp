/*
 * Runs a user module that saves an alias through tarvex:core in a real session runtime, and
 * follows the save from the module's echoes to the file, the live alias and a second session of
 * the same server. The engine is set up first, then the runtime is started and connected, and the
 * test polls until the module's last line is shown. The second session is just a registered
 * channel, so reloads sent to it can be counted.
 */
#include "api_entry.hpp"
#include "automations/aliases.hpp"
#include "engine.hpp"
#include "engine_harness.hpp"
#include "session/runtime/runtime_thread_fixture.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_engine {

using tarvex_core::session::runtime::action_if;
using tarvex_core::session::runtime::RuntimeAction;
using tarvex_core::session::runtime::SessionId;
using tarvex_records::terminal_text::SharedText;
namespace action = tarvex_core::session::runtime::action;
namespace registry = tarvex_core::session::registry;
namespace {

using ::testing::ElementsAre;
using testing_support::write_file;

constexpr SessionId kSavedSession = 64;
constexpr SessionId kSibling = 9501;

// A user module saving through the scripting API, over a real session runtime with the real
// entry modules and the scripted game server, beside a second session of the same server.
class SavedAutomationsSessionTest
    : public ::tarvex_core::session::runtime::testing_support::RuntimeThreadTest {
protected:
    // The sibling has a queue but no runtime reading it, so a Reload stays there until
    // sibling_reloads() takes it. Its output sender is a copy of this session's.
    SavedAutomationsSessionTest() : RuntimeThreadTest(kSavedSession) {
        auto [tx, rx] = tarvex_platform::channel::make_unbounded<RuntimeAction>();
        sibling_rx_.emplace(std::move(rx));
        registry::session_registry_register(
            kSibling, std::make_shared<const registry::SessionHandle>(
                          registry::SessionHandle{.server_name = SharedText("ice"),
                                                  .character_name = SharedText("Bo"),
                                                  .character_subtext = SharedText(),
                                                  .runtime_tx = std::move(tx),
                                                  .output_tx = start_->output_tx,
                                                  .id = kSibling}));
    }
    ~SavedAutomationsSessionTest() override { registry::session_registry_unregister(kSibling); }

    // gtest calls these two on the fixture class, which does not derive from ToolingSuite, so they
    // are passed on by hand; use_engine() reads that suite's tooling_.
    static void SetUpTestSuite() { testing_support::ToolingSuite::SetUpTestSuite(); }
    static void TearDownTestSuite() { testing_support::ToolingSuite::TearDownTestSuite(); }

    void use_engine() {
        EngineConfig config{.entries = api_entry_modules(),
                            .tooling = testing_support::ToolingSuite::tooling_,
                            .module_set_deadline = std::chrono::seconds(5)};
        // Changes the settings the runtime is started with, so it must run before start().
        start_->build_scripts = script_engine_factory(std::move(config));
    }

    // Empties the queue into a running total, so a repeated call still counts earlier reloads.
    // Actions of other kinds are discarded.
    int sibling_reloads() {
        while (auto action = sibling_rx_->try_receive())
            if (action_if<action::Reload>(*action)) ++reloads_;
        return reloads_;
    }

    std::optional<tarvex_platform::channel::MpscReceiver<RuntimeAction>> sibling_rx_;
    int reloads_ = 0;
};

TEST_F(SavedAutomationsSessionTest, ASavedAliasIsWrittenLiveHereAndReloadsTheOtherSession) {
    write_file(home_.path() / "ice" / "modules" / "save.js", R"js(
import { userAutomations, echo } from "tarvex:core";
const first = userAutomations.aliases.save("greet", { pattern: "^hi$", script: "wave" });
const again = userAutomations.aliases.save("greet", { pattern: "^hi$", script: "wave" });
echo(`saved ${first.name} ${JSON.stringify(first.def())} ${userAutomations.aliases.exists("greet")}`);
echo(`listed ${userAutomations.aliases.list().join(",")}`);
)js");
    use_engine();
    start();
    connect();
    // The list is the module's last echo, so its earlier line has been shown by then. The
    // connection is needed for the server check further down.
    ASSERT_TRUE(run_until([&] { return main_.shows("listed greet") && connected_events_ > 0; }))
        << fmt::format("{}", fmt::join(main_.lines, "\n"));
    // The API gives the language in lower case and omits the unset package, unlike the JSON of the
    // underlying op.
    EXPECT_TRUE(main_.shows(
        R"(saved greet {"pattern":"^hi$","script":"wave","enabled":true,"language":"plaintext"} true)"))
        << fmt::format("{}", fmt::join(main_.lines, "\n"));
    auto saved = tarvex_records::automations::load_server_aliases(home_.path(), "ice");
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, (tarvex_records::automations::Aliases{
                          {"greet", {.pattern = "^hi$", .script = "wave"}}}));

    // The alias runs in this session without a reload of its own.
    send(action::CommandInput{SharedText("hi")});
    // The input matches ^hi$, so the server receives wave in its place; ElementsAre also rules out
    // that hi was sent along.
    ASSERT_TRUE(run_until([&] { return !server_.lines().empty(); }));
    EXPECT_THAT(server_.lines(), ElementsAre("wave"));
    EXPECT_FALSE(main_.shows("Reloading scripts..."));
    // The second, unchanged save reloaded nobody.
    EXPECT_EQ(sibling_reloads(), 1);
}

} // namespace
} // namespace tarvex_engine
