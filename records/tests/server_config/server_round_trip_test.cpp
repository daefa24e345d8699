/*
 * Saves one server with everything it keeps, reads it back through the matching load calls and
 * expects equal values. The example is built in memory, written part by part into a server folder,
 * then loaded by the listing, by each part's own loader and finally by load_server_automations,
 * which merges aliases, triggers, hotkeys and folders into a list of actions. The folder has to
 * exist before anything is saved into it. The last checks tie the parts together: the folder an
 * automation names decides whether it is installed switched on.
 */
#include "automations/aliases.hpp"
#include "automations/hotkeys.hpp"
#include "automations/triggers.hpp"
#include "files/write_file_atomic.hpp"
#include "fixtures/server_home.hpp"
#include "json/value.hpp"
#include "script_packages/package_lock.hpp"
#include "script_packages/package_params.hpp"
#include "server_config/automation_loading.hpp"
#include "server_config/package_tree.hpp"
#include "server_config/profile.hpp"
#include "server_config/server_config.hpp"
#include "server_config/server_folder.hpp"
#include "testing/matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_records::server_config {
namespace {

using namespace tarvex_records::automations;
using namespace tarvex_records::script_packages;
using tarvex_testing::IsOk;
using Patterns = std::vector<std::string>;

// Everything a server keeps about its automations.
struct SavedServer {
    ServerConfig config;
    automations::Aliases aliases;
    automations::Triggers triggers;
    automations::Hotkeys hotkeys;
    // Top-level folders by name. Deeper ones hang off their parent's children and are addressed by
    // a path such as "combat/potions".
    PackageTree folders;
    std::vector<script_packages::LockedPackage> packages;
    script_packages::PackageParamValues parameters;
    ProfileConfig profile;
};

// The values are chosen so that a member lost or reset to its default shows up as a difference.
// Entries with many members set stand beside sparse ones, and the text includes backslashes,
// quotes and a newline, which have to survive escaping.
SavedServer example_server() {
    // Built from the inside out, because the children are copied into their parent. "potions" is
    // off inside "combat", which is on; "travel" keeps the defaults of a node.
    PackageTree healing;
    healing.emplace("potions", PackageNode{.enabled = false});
    PackageTree folders;
    folders.emplace("combat", PackageNode{.enabled = true, .children = healing});
    folders.emplace("travel", PackageNode{});
    // The "depth" parameter nests an object in an array with "b" ahead of "a", so nested values of
    // a package parameter are compared as well.
    return {
        .config = {"ice.example", 4000, {"wiki.ice.example"}, false},
        .aliases = {{"heal",
                     {.pattern = "^h (.+)$", .script = "cast heal $1", .package = "combat"}},
                    {"go",
                     {.pattern = "^go$",
                      .script = "run()",
                      .enabled = false,
                      .language = automations::ScriptLang::TS}}},
        .triggers = {{"hp",
                      {.patterns = Patterns{"HP: (\\d+)"},
                       .anti_patterns = Patterns{"dead", "ghost"},
                       .script = "quaff",
                       .package = "combat/potions",
                       .prompt = true}},
                     {"raw",
                      {.raw_patterns = Patterns{"\\x1b\\[31m", "!"},
                       .language = automations::ScriptLang::JS}}},
        .hotkeys = {{"flee",
                     {.key = "F1", .modifiers = {"Shift"}, .script = "flee", .package = "travel"}}},
        .folders = folders,
        .packages = {{.specifier = "tarvex://ann/mapper",
                      .mode = script_packages::PinnedVersion{"1.4.0"},
                      .last_resolved_version = "1.4.0",
                      .integrity = "sha256-abc",
                      .trusted = true},
                     {.specifier = "tarvex://local/helpers", .enabled = false}},
        .parameters = {{"tarvex://ann/mapper",
                        {{"colour", tarvex_platform::json::parse("\"red\"").value()},
                         {"depth",
                          tarvex_platform::json::parse("[1, {\"b\": 2, \"a\": 1}]").value()}}}},
        .profile = {.caption = "Main character", .send_on_connect = "conan\n$PASSWORD"},
    };
}

class ServerRoundTripTest : public ::testing::Test {
protected:
    fixtures::ServerHome home_;
};

TEST_F(ServerRoundTripTest, ASavedServerLoadsBackEqual) {
    const SavedServer saved = example_server();
    const std::filesystem::path home = home_.home();

    // Created the way the connect dialog does it.
    const auto dir = server_dir(home, "ice");
    ASSERT_THAT(dir, IsOk());
    // update_server_config refuses a server whose folder is missing, so the folder is made by hand
    // first.
    std::filesystem::create_directory(*dir);
    ASSERT_THAT(ensure_server_subdirs(*dir), IsOk());
    ASSERT_THAT(update_server_config(home, "ice", saved.config), IsOk());
    ASSERT_THAT(automations::save_server_aliases(home, "ice", saved.aliases), IsOk());
    ASSERT_THAT(automations::save_server_triggers(home, "ice", saved.triggers), IsOk());
    ASSERT_THAT(automations::save_server_hotkeys(home, "ice", saved.hotkeys), IsOk());
    ASSERT_THAT(save_server_packages(home, "ice", saved.folders), IsOk());
    ASSERT_THAT(script_packages::package_lock_save(home, "ice", saved.packages), IsOk());
    ASSERT_THAT(script_packages::package_params_save(*dir, saved.parameters), IsOk());
    // The profile is the one part written straight to its file, so its folder and the name
    // profile.json must match what list_server_profiles looks for.
    const auto profile_dir = *dir / "profiles" / "conan";
    std::filesystem::create_directories(profile_dir);
    ASSERT_THAT(tarvex_platform::files::write_file_atomic(profile_dir / "profile.json",
                                                          profile_config_to_json(saved.profile)),
                IsOk());

    auto listed = list_server_dirs(home);
    ASSERT_THAT(listed, IsOk());
    // There is a single server in this home, so the scan order does not matter and the list is
    // compared unsorted.
    EXPECT_EQ(*listed, (std::vector<ServerEntry>{{"ice", *dir, saved.config}}));
    EXPECT_EQ(load_server_config(home, "ice").value().config, saved.config);
    EXPECT_EQ(automations::load_server_aliases(home, "ice"), saved.aliases);
    EXPECT_EQ(automations::load_server_triggers(home, "ice"), saved.triggers);
    EXPECT_EQ(automations::load_server_hotkeys(home, "ice"), saved.hotkeys);
    // Kept in a variable because the checks on folder paths at the end need the loaded tree, not
    // the saved one.
    const auto folders = load_server_packages(home, "ice");
    EXPECT_EQ(folders, saved.folders);
    EXPECT_EQ(script_packages::package_lock_load(home, "ice").value().packages, saved.packages);
    EXPECT_EQ(script_packages::package_params_load(*dir).value(), saved.parameters);
    const auto profiles = list_server_profiles(home, "ice");
    ASSERT_THAT(profiles, IsOk());
    EXPECT_EQ(*profiles, (std::vector<Profile>{{"conan", profile_dir, saved.profile}}));

    const auto actions = load_server_automations(home, "ice");
    // One hotkey, two triggers and two aliases make five. The hotkey comes first, "hp" follows it
    // and "heal" is last; the indexing below relies on that order and on the count being right.
    ASSERT_EQ(actions.size(), 5u);
    EXPECT_EQ(std::get<CreateHotkey>(actions[0]).definition, saved.hotkeys.at("flee"));
    // "hp" sits in a folder the user switched off, so it is installed switched off.
    auto hp = saved.triggers.at("hp");
    hp.enabled = false;
    // The trigger loaded on its own above equals the saved one, so the switching off happens while
    // the actions are put together and is not stored in the file.
    EXPECT_EQ(std::get<CreateTrigger>(actions[1]).definition, hp);
    // "heal" names "combat", which is on, so its definition arrives unchanged.
    EXPECT_EQ(std::get<CreateAlias>(actions[4]).definition, saved.aliases.at("heal"));

    // The folders the automations name say which of them run.
    EXPECT_TRUE(package_tree_path_enabled("combat", *folders));
    // "combat" is on, yet this path is off because of its last node, "potions".
    EXPECT_FALSE(package_tree_path_enabled(*saved.triggers.at("hp").package, *folders));
    // "travel" was added as a default node, so a folder counts as on unless it says otherwise.
    EXPECT_TRUE(package_tree_path_enabled(*saved.hotkeys.at("flee").package, *folders));
}

} // namespace
} // namespace tarvex_records::server_config
