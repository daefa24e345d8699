/*
 * Writes hotkey, trigger and alias files into a server home and checks the list of create actions
 * that load_server_automations builds from them. Two tests compare the returned actions directly.
 * The two that also check the log run the loading in a child process, where a logger writing to
 * standard error is installed, and match all that the child printed.
 */
#include "server_config/automation_loading.hpp"

#include "fixtures/server_home.hpp"
#include "logging/log.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace tarvex_records::server_config {
namespace {

using fixtures::ServerHome;
using tarvex_records::automations::AliasDefinition;
using tarvex_records::automations::HotkeyDefinition;

// Prints a fixed "logged target: message" line for each record, so that the exit tests can match
// warnings as plain text.
class StderrLogger : public tarvex_platform::logging::Logger {
public:
    void write(const tarvex_platform::logging::Record& record) override {
        // The views need not end in a null character, so "%.*s" is given their lengths; it takes
        // an int there, hence the casts.
        std::fprintf(stderr, "logged %.*s: %.*s\n", static_cast<int>(record.target.size()),
                     record.target.data(), static_cast<int>(record.message.size()),
                     record.message.data());
    }
    void flush() override {}
};

class AutomationLoadingTest : public ::testing::Test {
protected:
    // The fast style forks at EXPECT_EXIT, so the child sees the files the test has already
    // written. The threadsafe style would start the binary again and rerun the test up to that
    // point.
    AutomationLoadingTest() { GTEST_FLAG_SET(death_test_style, "fast"); }

    // Gives "ice" two hotkeys, one trigger and one alias. The tests rely on these counts: four
    // actions when all files load, three when the trigger file is broken.
    void write_all_three() const {
        const auto dir = home_.make_server("ice", {});
        fixtures::ServerHome::write(
            dir / "hotkeys" / "hotkeys.json",
            R"({"f1": {"key": "F1"}, "f2": {"key": "F2", "modifiers": ["Shift"]}})");
        fixtures::ServerHome::write(dir / "triggers" / "triggers.json",
                                    R"({"hp": {"pattern": "HP"}})");
        fixtures::ServerHome::write(
            dir / "aliases" / "aliases.json",
            R"({"off": {"pattern": "^o$", "enabled": false, "package": "x/y"}})");
    }

    // Runs the loading in a child process whose log goes to standard error, then prints the
    // number of actions.
    static void load_logging_warnings(const std::filesystem::path& home) {
        namespace logging = tarvex_platform::logging;
        // The level and the logger are global to the process; set in the child, they end with it
        // and do not reach later tests.
        logging::set_max_level(logging::Level::Warn);
        (void)logging::install_logger(std::make_unique<StderrLogger>());
        // The loading runs while the arguments are evaluated, so its warnings come out before the
        // "actions=" line.
        std::fprintf(stderr, "actions=%zu\n", load_server_automations(home, "ice").size());
    }

    fixtures::ServerHome home_;
};

std::string kind_of(const AutomationAction& action) {
    return std::visit(
        [](const auto& create) -> std::string {
            using Create = std::decay_t<decltype(create)>;
            if constexpr (std::is_same_v<Create, CreateHotkey>)
                return "hotkey " + create.name.str();
            if constexpr (std::is_same_v<Create, CreateTrigger>)
                return "trigger " + create.name.str();
            // This is the fallback for whatever is neither hotkey nor trigger, so a further kind
            // of action with a name would be labelled an alias until it gets a branch.
            return "alias " + create.name.str();
        },
        action);
}

TEST_F(AutomationLoadingTest, OneUserActionPerAutomationHotkeysThenTriggersThenAliases) {
    write_all_three();
    const auto actions = load_server_automations(home_.home(), "ice");
    std::vector<std::string> kinds;
    for (const AutomationAction& action : actions)
        kinds.push_back(kind_of(action));
    EXPECT_EQ(kinds,
              (std::vector<std::string>{"hotkey f1", "hotkey f2", "trigger hp", "alias off"}));

    EXPECT_EQ(std::get<CreateHotkey>(actions[1]),
              (CreateHotkey{automations::HotkeyDefinition{.key = "F2", .modifiers = {"Shift"}},
                            tarvex_records::automations::Creator{}, terminal_text::SharedText("f2"),
                            std::nullopt}));
    const auto& alias = std::get<CreateAlias>(actions[3]);
    EXPECT_EQ(alias.definition,
              (automations::AliasDefinition{.pattern = "^o$", .package = "x/y", .enabled = false}));
    EXPECT_EQ(alias.creator, tarvex_records::automations::Creator{});
    EXPECT_EQ(alias.isolate, std::nullopt);

    // Every call reads the files afresh and gives a full list of its own.
    EXPECT_EQ(load_server_automations(home_.home(), "ice"), actions);
}

TEST_F(AutomationLoadingTest, AutomationsInASwitchedOffFolderComeSwitchedOff) {
    const auto dir = home_.make_server("ice", {});
    fixtures::ServerHome::write(dir / "triggers" / "triggers.json",
                                R"({"heal": {"pattern": "hurt", "package": "combat/healing"},
            "flee": {"pattern": "run", "package": "combat"},
            "loot": {"pattern": "gold", "package": "unrecorded/deep"}})");
    // Only "combat/healing" is switched off: "heal" lies in it and comes disabled, "flee" lies in
    // its parent and stays on, and "loot" names a folder the tree does not record, which also
    // leaves it on.
    fixtures::ServerHome::write(dir / "packages.json",
                                R"({"combat": {"children": {"healing": {"enabled": false}}}})");
    std::map<std::string, bool> enabled;
    for (const AutomationAction& action : load_server_automations(home_.home(), "ice")) {
        const auto& trigger = std::get<CreateTrigger>(action);
        enabled[trigger.name.str()] = trigger.definition.enabled;
    }
    EXPECT_EQ(enabled,
              (std::map<std::string, bool>{{"flee", true}, {"heal", false}, {"loot", true}}));
}

TEST_F(AutomationLoadingTest, ABrokenFileCostsOnlyItsKindAndIsLogged) {
    write_all_three();
    // The "n" after the brace is where a quoted key must start, hence column 2 in the expected
    // message. Losing the one trigger leaves 2 hotkeys + 1 alias = 3 actions.
    fixtures::ServerHome::write(home_.home() / "ice" / "triggers" / "triggers.json", "{not json");
    EXPECT_EXIT(
        {
            load_logging_warnings(home_.home());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "^logged tarvex_records::server_config: Failed to load triggers for server ice: Failed to "
        "parse triggers.json for server 'ice': key must be a string at line 1 column 2\n"
        "actions=3\n$");
}

TEST_F(AutomationLoadingTest, AServerWithoutFilesGivesNothingAndLogsNothing) {
    home_.make_server("ice", {"aliases", "hotkeys", "triggers"});
    // The pattern is anchored at both ends, so a single logged line before the count would fail
    // the test. The block must exit by itself, since a statement that returns fails an exit test.
    EXPECT_EXIT(
        {
            load_logging_warnings(home_.home());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^actions=0\n$");
    EXPECT_TRUE(load_server_automations(home_.home(), "never-made").empty());
}

} // namespace
} // namespace tarvex_records::server_config
