/*
 * Runs one change at a time through apply_file_change and checks both what the call reports and
 * what the files then hold. A test seeds raw JSON, applies a change for the server "ice", then
 * looks at the outcome's error and rereads the files through the record loaders or compares their
 * raw text. The changes work from what is on disk at the time of the call, so a record written by
 * hand or by a script survives a change that doesn't concern it. A file that doesn't parse is
 * reported and left as it was.
 */
#include "windows/automations/files/file_change.hpp"

#include "server_config/package_tree.hpp"
#include "windows/automations/automations_home.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_ui::windows::automations::files {
namespace {

namespace automations = tarvex_records::automations;
using ::testing::ElementsAre;
using ::testing::Pair;

class FileChangeTest : public ::testing::Test {
protected:
    ChangeOutcome apply(const FileChange& change) const {
        return apply_file_change(home_.home(), "ice", change);
    }
    // Reads the file again on each call, so a test sees what the last change left on disk. value()
    // throws when the file doesn't load, so a test with a broken file compares its raw text
    // instead.
    automations::Aliases aliases() const {
        return automations::load_server_aliases(home_.home(), "ice").value();
    }
    automations::Triggers triggers() const {
        return automations::load_server_triggers(home_.home(), "ice").value();
    }
    automations::Hotkeys hotkeys() const {
        return automations::load_server_hotkeys(home_.home(), "ice").value();
    }
    tarvex_records::server_config::PackageTree folders() const {
        return tarvex_records::server_config::load_server_packages(home_.home(), "ice").value();
    }

    testing::AutomationsHome home_;
};

// A folder of nullopt means the top level; otherwise it is the full path, such as "a/c".
ItemRef alias_ref(std::string name, std::optional<std::string> folder = std::nullopt) {
    return {.kind = ItemKind::Alias, .name = std::move(name), .folder = std::move(folder)};
}

TEST_F(FileChangeTest, SavingAnAliasTouchesOnlyItsRecordAndRefusesANameTheFileHolds) {
    home_.write("triggers/triggers.json", "{not json");
    // Runs through an alias: the window cannot place it, yet it stays in the file.
    home_.write("aliases/aliases.json",
                R"({"combat": {"pattern": "c"},
                    "unplaced": {"pattern": "u", "package": "combat/x"}})");
    // With stored at nullopt this is a new item, so its name must be free in the file.
    const ChangeOutcome saved = apply(change::SaveItem{
        .stored = std::nullopt,
        .name = "kill",
        .record = automations::AliasDefinition{.pattern = "^k (.+)$", .script = "kill $1"},
        .keys = KeyRewrite::Keep});
    EXPECT_EQ(saved.error, std::nullopt);
    // ElementsAre fixes count and order: the two seeded records stay and "kill" is the one
    // addition.
    EXPECT_THAT(aliases(), ElementsAre(Pair("combat", ::testing::_), Pair("kill", ::testing::_),
                                       Pair("unplaced", ::testing::_)));
    EXPECT_EQ(home_.read("triggers/triggers.json"), "{not json");
    // The reread still reports both.
    ASSERT_TRUE(saved.reloaded);
    // One error is for triggers.json, the other for "unplaced", whose path "combat/x" runs through
    // the alias "combat". Neither stops the save, so error is empty while the reread lists two.
    EXPECT_EQ(saved.reloaded->errors->size(), 2U);

    // The name is checked against the file's records, not against the tree: "unplaced" has no
    // place in the tree, yet a new item of that name would overwrite it.
    const ChangeOutcome taken = apply(change::SaveItem{.stored = std::nullopt,
                                                       .name = "unplaced",
                                                       .record = automations::AliasDefinition{},
                                                       .keys = KeyRewrite::Keep});
    EXPECT_EQ(taken.error, "Name already in use");
    // The refused definition carries no package, so finding "combat/x" shows that the stored
    // record was not replaced.
    EXPECT_EQ(aliases().at("unplaced").package, "combat/x");
}

TEST_F(FileChangeTest, SavingATriggerIntoABrokenFileFailsAndLeavesItAsItWas) {
    home_.write("triggers/triggers.json", "{not json");
    // Writing a file with just "hp" would throw away whatever the unreadable text holds, so the
    // change has to fail instead.
    const ChangeOutcome saved = apply(change::SaveItem{
        .stored = std::nullopt,
        .name = "hp",
        .record = automations::TriggerDefinition{.patterns = std::vector<std::string>{"hurt"}},
        .keys = KeyRewrite::Keep});
    EXPECT_EQ(saved.error, "Failed to save: Failed to parse triggers.json for server 'ice'");
    EXPECT_EQ(home_.read("triggers/triggers.json"), "{not json");
}

TEST_F(FileChangeTest, ARenameReplacesItsRecordAndKeepsWhatAScriptSavedMeanwhile) {
    // A script saved "from_script" after the window read the file: the change reads it afresh.
    home_.write("aliases/aliases.json",
                R"({"kill": {"pattern": "^k$"}, "from_script": {"pattern": "^s$"}})");
    // stored names the record to replace and name is its new key, so "kill" has to go and "slay"
    // appear in one change.
    const ChangeOutcome renamed =
        apply(change::SaveItem{.stored = alias_ref("kill"),
                               .name = "slay",
                               .record = automations::AliasDefinition{.pattern = "^sl$"},
                               .keys = KeyRewrite::Keep});
    EXPECT_EQ(renamed.error, std::nullopt);
    EXPECT_THAT(aliases(),
                ElementsAre(Pair("from_script", ::testing::_),
                            Pair("slay", automations::AliasDefinition{.pattern = "^sl$"})));
}

TEST_F(FileChangeTest, FieldsTheFormDoesNotEditKeepTheirStoredValues) {
    // The record saved below sets no prompt, so a save that wrote it whole would lose this true.
    home_.write("triggers/triggers.json", R"({"hp": {"pattern": "old", "prompt": true}})");
    home_.write("hotkeys/hotkeys.json",
                R"json({"go": {"key": "Code(KeyA)", "modifiers": ["Shift", "CTRL"]}})json");
    ASSERT_EQ(apply(change::SaveItem{.stored = ItemRef{ItemKind::Trigger, "hp", std::nullopt},
                                     .name = "hp",
                                     .record =
                                         automations::TriggerDefinition{
                                             .patterns = std::vector<std::string>{"new"}},
                                     .keys = KeyRewrite::Keep})
                  .error,
              std::nullopt);
    EXPECT_TRUE(triggers().at("hp").prompt);
    EXPECT_EQ(triggers().at("hp").patterns, std::vector<std::string>{"new"});

    // Key and modifiers both differ from the stored ones, so each check below can tell which side
    // won.
    const automations::HotkeyDefinition recorded{.key = "Code(KeyB)", .modifiers = {"ALT"}};
    // The same record is saved twice and just the KeyRewrite differs. Keep must run first: after
    // FromChord the stored chord would already equal the recorded one.
    const auto save_hotkey = [&](KeyRewrite keys) {
        return apply(change::SaveItem{.stored = ItemRef{ItemKind::Hotkey, "go", std::nullopt},
                                      .name = "go",
                                      .record = recorded,
                                      .keys = keys});
    };
    ASSERT_EQ(save_hotkey(KeyRewrite::Keep).error, std::nullopt);
    EXPECT_EQ(hotkeys().at("go").key, "Code(KeyA)");
    // Even the mixed spelling of "Shift" and "CTRL" is kept. The parentheses stop the comma inside
    // the braces from splitting the macro's arguments.
    EXPECT_EQ(hotkeys().at("go").modifiers, (std::vector<std::string>{"Shift", "CTRL"}));
    ASSERT_EQ(save_hotkey(KeyRewrite::FromChord).error, std::nullopt);
    EXPECT_EQ(hotkeys().at("go").key, "Code(KeyB)");
    EXPECT_EQ(hotkeys().at("go").modifiers, std::vector<std::string>{"ALT"});
}

TEST_F(FileChangeTest, ASwitchOrAMoveWritesOnlyThatFieldOfTheFilesRecord) {
    home_.write("aliases/aliases.json", R"({"kill": {"pattern": "edited by hand"}})");
    // The switch and the move carry just the item and one new value, so the pattern has to come
    // from the file.
    ASSERT_EQ(apply(change::SetItemEnabled{alias_ref("kill"), false}).error, std::nullopt);
    ASSERT_EQ(apply(change::SetItemFolder{alias_ref("kill"), std::string("combat")}).error,
              std::nullopt);
    EXPECT_EQ(aliases().at("kill"),
              (automations::AliasDefinition{
                  .pattern = "edited by hand", .package = "combat", .enabled = false}));
    // A vanished item is an error: the change holds no pattern from which the record could be made
    // again.
    EXPECT_EQ(apply(change::SetItemEnabled{alias_ref("gone"), true}).error,
              "The alias 'gone' is no longer stored");
}

TEST_F(FileChangeTest, FolderRenamesMergeDeletesMoveOrRemoveOnlyTheListedItems) {
    // The rename's target "b/a" exists already with no switch of its own recorded, while "a" is
    // off and holds "c". The rename therefore has to merge two folders.
    home_.write(
        "packages.json",
        R"({"a": {"enabled": false, "children": {"c": {}}}, "b": {"children": {"a": {}}}})");
    home_.write(
        "aliases/aliases.json",
        R"({"one": {"pattern": "1", "package": "a"}, "two": {"pattern": "2", "package": "a/c"},
                    "untouched": {"pattern": "3", "package": "a"}})");
    // The caller lists the items to carry along. "untouched" is in "a" too but isn't listed, so it
    // must keep its folder even though "a" leaves packages.json.
    const std::vector<ItemRef> listed{alias_ref("one", "a"), alias_ref("two", "a/c")};
    ASSERT_EQ(apply(change::RenameFolder{"a", "b/a", listed}).error, std::nullopt);
    const auto tree = folders();
    EXPECT_FALSE(tree.contains("a"));
    // The moved switch wins over the recorded one; both subfolder sets stay.
    EXPECT_FALSE(tree.at("b").children.at("a").enabled);
    EXPECT_TRUE(tree.at("b").children.at("a").children.contains("c"));
    EXPECT_EQ(aliases().at("one").package, "b/a");
    // The path below the renamed folder is kept: in "a/c" the leading "a" becomes "b/a", which
    // gives "b/a/c".
    EXPECT_EQ(aliases().at("two").package, "b/a/c");
    EXPECT_EQ(aliases().at("untouched").package, "a");

    ASSERT_EQ(apply(change::DeleteFolder{"b/a",
                                         FolderDeleteMode::MoveToParent,
                                         {alias_ref("one", "b/a"), alias_ref("two", "b/a/c")}})
                  .error,
              std::nullopt);
    EXPECT_EQ(aliases().at("one").package, "b");
    // Subfolders are flattened, not moved up: the item from "b/a/c" lands in "b", not in "b/c".
    EXPECT_EQ(aliases().at("two").package, "b");
    EXPECT_FALSE(folders().at("b").children.contains("a"));

    // By now "two" is in "b" as well but isn't listed, so deleting the scripts must spare it.
    ASSERT_EQ(
        apply(change::DeleteFolder{"b", FolderDeleteMode::DeleteScripts, {alias_ref("one", "b")}})
            .error,
        std::nullopt);
    EXPECT_FALSE(aliases().contains("one"));
    EXPECT_TRUE(aliases().contains("two"));
}

TEST_F(FileChangeTest, SwitchingAFolderRecordsItAndABrokenFolderFileIsNeverWritten) {
    // This test has recorded no folder yet, so the switch has to create both. The parent "combat"
    // is made switched on; the false goes to the last part of the path.
    ASSERT_EQ(apply(change::SetFolderEnabled{"combat/healing", false}).error, std::nullopt);
    EXPECT_TRUE(folders().at("combat").enabled);
    EXPECT_FALSE(folders().at("combat").children.at("healing").enabled);

    home_.write("packages.json", "[broken");
    // Writing a new tree with "x" over the unreadable text would lose the folders it describes.
    EXPECT_EQ(apply(change::CreateFolder{"x"}).error,
              "Failed to save folders: Failed to parse packages.json for server 'ice'");
    EXPECT_EQ(home_.read("packages.json"), "[broken");
}

TEST_F(FileChangeTest, ModulesAreCreatedOnceBelowTheModulesFolderAndSaved) {
    ASSERT_EQ(apply(change::CreateModule{"lib/util.ts", "export {};\n"}).error, std::nullopt);
    EXPECT_EQ(home_.read("modules/lib/util.ts"), "export {};\n");
    // The second text differs from the first, so an overwrite would show in the read below.
    EXPECT_EQ(apply(change::CreateModule{"lib/util.ts", "other"}).error,
              "A module named 'lib/util.ts' already exists");
    EXPECT_EQ(home_.read("modules/lib/util.ts"), "export {};\n");
    ASSERT_EQ(
        apply(change::SaveModule{"lib/util.ts", home_.file("modules/lib/util.ts"), "saved"}).error,
        std::nullopt);
    EXPECT_EQ(home_.read("modules/lib/util.ts"), "saved");
    // Just the start of the message is checked: rfind from position 0 returns 0 for a prefix and
    // npos otherwise. With no error, value_or gives "", rfind gives npos and the check fails.
    EXPECT_EQ(apply(change::SaveModule{"x", home_.file("no/such/folder/x.ts"), "t"})
                  .error.value_or("")
                  .rfind("Failed to save module: ", 0),
              0U);
}

} // namespace
} // namespace tarvex_ui::windows::automations::files
