/*
 * Builds a set of loaded files in memory, turns it into the folder tree with
 * build_loaded_automations, and checks the tree, the errors and the facts later put on its nodes.
 * Each file arrives either as its records or as an error, so one bad file costs just its own
 * entries. refresh_tree_facts is a second step: it needs the built tree and the folder switches,
 * writes a status into the nodes and returns the counts. It remembers compiled patterns in a
 * PatternCache that the caller owns.
 */
#include "windows/automations/folder_tree/tree_load.hpp"

#include "windows/automations/folder_tree/tree_facts.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_ui::windows::automations::folder_tree {
namespace {

using tarvex_records::automations::Aliases;
using tarvex_records::automations::Hotkeys;
using tarvex_records::automations::Triggers;
using ::testing::ElementsAre;

// Wraps plain records as files that loaded well; a test that needs a failed file fills
// AutomationFiles itself with std::unexpected.
AutomationFiles files(Aliases aliases, Triggers triggers = {}, Hotkeys hotkeys = {},
                      PackageTree switches = {}) {
    return {.aliases = std::move(aliases),
            .hotkeys = std::move(hotkeys),
            .triggers = std::move(triggers),
            .switches = std::move(switches)};
}

TriggerDefinition trigger(std::string pattern, std::optional<std::string> folder) {
    return {.patterns = std::vector<std::string>{std::move(pattern)}, .package = std::move(folder)};
}

TEST(TreeLoad, PlacesItemsInTheirFoldersAndAddsTheRecordedEmptyOnes) {
    PackageTree switches;
    switches["empty"] = {};
    // No switch is recorded for "combat" or "combat/healing": the items' own paths create those
    // folders.
    const LoadedAutomations loaded = build_loaded_automations(
        files({{"kill", AliasDefinition{.pattern = "^k (.+)$", .package = "combat"}}},
              {{"heal", trigger("hurt", "combat/healing")}}, {}, switches));
    EXPECT_TRUE(loaded.errors->empty());
    EXPECT_NE(find_item(loaded.tree, "kill", std::string("combat")), nullptr);
    EXPECT_NE(find_item(loaded.tree, "heal", std::string("combat/healing")), nullptr);
    // Lookup takes the exact folder, so an item isn't found from a parent of its folder.
    EXPECT_EQ(find_item(loaded.tree, "heal", std::string("combat")), nullptr);
    // This folder holds no item and exists just because the switches record it. The ASSERT guards
    // the dereference below.
    ASSERT_NE(find_folder(loaded.tree, "empty"), nullptr);
    EXPECT_TRUE(find_folder(loaded.tree, "empty")->empty());
}

TEST(TreeLoad, ABadFileAndRecordsTheTreeCannotHoldBecomeErrorsAndTheFirstEntryStays) {
    // A recorded folder under the alias's name cannot be made either.
    PackageTree switches;
    switches["combat"] = {};
    // An alias, a hotkey and a recorded folder all claim the name "combat" at the top level, and
    // the alias "x" needs it as a folder too. The alias "combat" is placed first and keeps the
    // name.
    const LoadedAutomations loaded = build_loaded_automations({
        .aliases = Aliases{{"combat", AliasDefinition{.pattern = "c"}},
                           {"x", AliasDefinition{.pattern = "x", .package = "combat/inner"}}},
        .hotkeys = Hotkeys{{"combat", HotkeyDefinition{.key = "F1"}}},
        .triggers = std::unexpected(
            tarvex_platform::Error("Failed to parse triggers.json for server 'ice'")),
        .switches = switches,
    });
    // The order is fixed: aliases, hotkeys, triggers, then the recorded folders. The first message
    // comes from the alias "x" and the last from the recorded folder, though their text is the
    // same.
    EXPECT_THAT(*loaded.errors,
                ElementsAre("Failed to load a script which belongs in 'combat', which is not a "
                            "folder",
                            "Failed to load the hotkey 'combat': the name is already taken at "
                            "the top level",
                            "Failed to parse triggers.json for server 'ice'",
                            "Failed to load a script which belongs in 'combat', which is not a "
                            "folder"));
    const AutomationTreeNode* kept = find_item(loaded.tree, "combat", std::nullopt);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kind_of(*kept), ItemKind::Alias);
}

TEST(TreeLoad, AnUnreadableFolderFileIsKeptAsItsError) {
    const LoadedAutomations loaded =
        build_loaded_automations({.aliases = Aliases{},
                                  .hotkeys = Hotkeys{},
                                  .triggers = Triggers{},
                                  .switches = std::unexpected(tarvex_platform::Error(
                                      "Failed to parse packages.json for server 'ice'"))});
    // The error has a field of its own, so a caller can tell an unreadable packages.json from one
    // that records no folders.
    EXPECT_EQ(loaded.switches_error, "Failed to parse packages.json for server 'ice'");
}

TEST(TreeFacts, StatusesAndCountsFollowTheSwitchesAndThePatterns) {
    PackageTree switches;
    switches["off"].enabled = false;
    // "(" is an unclosed group and can't compile. It recurs here so that an item's status turns on
    // what surrounds the pattern: the language, the item's own switch or its folder's.
    LoadedAutomations loaded = build_loaded_automations(
        files({{"good", AliasDefinition{.pattern = "^g$"}},
               {"broken", AliasDefinition{.pattern = "("}},
               {"script", AliasDefinition{.pattern = "(",
                                          .language = tarvex_records::automations::ScriptLang::JS}},
               {"quiet", AliasDefinition{.pattern = "(", .enabled = false}}},
              {{"in_off", trigger("(", "off")},
               {"in_unrecorded", trigger("(", "nowhere/deep")},
               {"raw", TriggerDefinition{.patterns = std::vector<std::string>{"ok"},
                                         .raw_patterns = std::vector<std::string>{"("}}}},
              {{"key", HotkeyDefinition{.key = "F1"}}}, switches));
    PatternCache cache;
    const TreeSummary summary = refresh_tree_facts(loaded.tree, loaded.switches, cache);
    // The result of find_item is dereferenced unchecked, so name and folder have to match an item
    // in the tree. The status is filled in by refresh_tree_facts, which must run first.
    const auto status = [&](std::string_view name, std::optional<std::string> folder) {
        return find_item(loaded.tree, name, folder)->facts.status;
    };
    EXPECT_EQ(status("good", std::nullopt), StatusKind::Ok);
    EXPECT_EQ(status("broken", std::nullopt), StatusKind::Error);
    // A script alias's pattern is not checked; a switched-off item is off, broken or not.
    EXPECT_EQ(status("script", std::nullopt), StatusKind::Ok);
    EXPECT_EQ(status("quiet", std::nullopt), StatusKind::Inactive);
    EXPECT_EQ(status("in_off", std::string("off")), StatusKind::Inactive);
    // A folder packages.json does not record is on.
    EXPECT_EQ(status("in_unrecorded", std::string("nowhere/deep")), StatusKind::Error);
    // The ordinary pattern "ok" compiles; the failing text among the raw patterns is enough to
    // make the trigger an error.
    EXPECT_EQ(status("raw", std::nullopt), StatusKind::Error);
    EXPECT_EQ(loaded.tree.at("off").facts.status, StatusKind::Inactive);
    // A folder doesn't take on the errors below it: "nowhere" is Ok although the trigger in
    // "nowhere/deep" is broken.
    EXPECT_EQ(loaded.tree.at("nowhere").facts.status, StatusKind::Ok);

    EXPECT_EQ(summary.aliases, 4U);
    EXPECT_EQ(summary.triggers, 3U);
    EXPECT_EQ(summary.hotkeys, 1U);
    // These are "off", "nowhere" and "nowhere/deep"; a nested folder counts by itself.
    EXPECT_EQ(summary.folders, 3U);
    // Each of the eight items falls into one group: "good", "script" and "key" are active,
    // "broken", "in_unrecorded" and "raw" are errors, "quiet" and "in_off" are disabled, so 3 + 3
    // + 2 = 8.
    EXPECT_EQ(summary.active, 3U);
    EXPECT_EQ(summary.errors, 3U);
    EXPECT_EQ(summary.disabled, 2U);
    // The first failing item in tree order: "broken" sorts before the folder "nowhere".
    ASSERT_TRUE(summary.first_failing);
    EXPECT_EQ(summary.first_failing->name, "broken");
    // Compiled once: the cache now knows both texts and is asked again next time.
    EXPECT_EQ(cache.compiles.at("("), false);
    // The cached value says whether the text compiled, and at() throws for a text that was never
    // entered.
    EXPECT_EQ(cache.compiles.at("^g$"), true);
}

TEST(FolderTree, FolderPathsAndItemsWithinAFolder) {
    const LoadedAutomations loaded =
        build_loaded_automations(files({{"a1", AliasDefinition{.pattern = "x", .package = "a"}},
                                        {"b1", AliasDefinition{.pattern = "x", .package = "a/b"}},
                                        {"c1", AliasDefinition{.pattern = "x", .package = "ab"}}}));
    std::vector<std::string> paths;
    // The empty prefix starts at the root. A parent comes before its children, so "a/b" follows
    // "a".
    collect_folder_paths(loaded.tree, "", paths);
    EXPECT_THAT(paths, ElementsAre("a", "a/b", "ab"));
    std::vector<std::string> names;
    // The search goes down into subfolders: "b1" is in "a/b" and still counts as within "a".
    for (const ItemRef& item : items_within(loaded.tree, "a")) {
        names.push_back(item.name);
    }
    // "ab" only shares letters with "a": it is not inside it.
    EXPECT_THAT(names, ElementsAre("a1", "b1"));
    // Blanks around the name and the case of its letters are ignored.
    EXPECT_TRUE(tree_has_name_ci(loaded.tree, "  A1 "));
    // No item is called "b"; the match is the folder at "a/b", so nested folder names count too.
    EXPECT_TRUE(tree_has_name_ci(loaded.tree, "B"));
    EXPECT_FALSE(tree_has_name_ci(loaded.tree, "zz"));
}

// Thousands of new patterns are compiled on several threads: each item still gets its own
// pattern's verdict, and the cache remembers them all.
TEST(TreeFacts, ThousandsOfNewPatternsEachGetTheirOwnVerdict) {
    Aliases aliases;
    Triggers triggers;
    for (int i = 0; i < 3000; ++i) {
        // Aliases break at multiples of 7 and triggers at multiples of 5, so a verdict handed to
        // the wrong item shows up: at 7 just the alias is broken, at 5 just the trigger, at 35
        // both.
        const std::string broken = i % 7 == 0 ? "(" : "";
        aliases.emplace(fmt::format("a{:04}", i),
                        AliasDefinition{.pattern = fmt::format("^a{} (\\w+){}$", i, broken)});
        triggers.emplace(
            fmt::format("t{:04}", i),
            trigger(fmt::format("^t{} (\\d+){}", i, i % 5 == 0 ? "[" : ""), std::nullopt));
    }
    LoadedAutomations loaded =
        build_loaded_automations(files(std::move(aliases), std::move(triggers)));
    PatternCache cache;
    // Index 0 is broken in both kinds: aliases 0, 7, up to 2996 make 429 and triggers 0, 5, up to
    // 2995 make 600. Nothing is switched off here, so each of them ends up in summary.errors.
    const TreeSummary summary = refresh_tree_facts(loaded.tree, loaded.switches, cache);
    // 3000 + 3000 texts, each made unique by its letter and number, so no two items share a cache
    // entry.
    EXPECT_EQ(cache.compiles.size(), 6000u);
    for (int i = 0; i < 3000; ++i) {
        const auto* alias = find_item(loaded.tree, fmt::format("a{:04}", i), std::nullopt);
        const auto* hit = find_item(loaded.tree, fmt::format("t{:04}", i), std::nullopt);
        ASSERT_NE(alias, nullptr);
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(alias->facts.broken_pattern, i % 7 == 0) << i;
        EXPECT_EQ(hit->facts.broken_pattern, i % 5 == 0) << i;
    }
    // Every seventh alias and every fifth trigger.
    EXPECT_EQ(summary.errors, 429u + 600u);
}

} // namespace
} // namespace tarvex_ui::windows::automations::folder_tree
