/*
 * Feeds messages to the automations window's State through drive and checks the three places an
 * effect can land: the State itself, the requests that come back, and the files on disk. Tests on
 * the fixture write their JSON first and open the window afterwards, so that opening finds it,
 * then read the records back through the loaders rather than trusting what the State says. State
 * carries over from one message to the next within a test, so the order of the drive calls is part
 * of each case. The last test has no home and calls the update function directly, to keep the
 * timer it returns from running.
 */
#include "windows/automations/update.hpp"

#include "automations/aliases.hpp"
#include "automations/hotkeys.hpp"
#include "automations/triggers.hpp"
#include "windows/automations/automations_home.hpp"
#include "windows/automations/palette/entries.hpp"
#include "windows/automations/window_driver.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_ui::windows::automations {
namespace {

namespace records = tarvex_records::automations;
using testing::drive;
using ::testing::ElementsAre;

// GoogleTest builds a new fixture object for each test, so each test starts with an
// AutomationsHome of its own and no State left by another test.
class AutomationsUpdateTest : public ::testing::Test {
protected:
    // Call it after home_.write for anything the window should find when it opens. The server name
    // "ice" is repeated in aliases(), triggers() and asks_reload, and all of them must agree, or
    // the checks would look at another server's files and requests.
    State open_window() {
        State state =
            make_state({.id = {}, .server_name = "ice", .session = 3, .home = home_.home()});
        // The loop keeps the returned list alive until it ends, so each message can be moved out
        // of it. The requests that startup yields are dropped, so later checks on requests see
        // just those of the message under test.
        for (Message& startup : startup_messages()) {
            (void)drive(state, std::move(startup));
        }
        return state;
    }
    // Loads from disk on each call, so a check sees what was written and not what the State holds.
    // value() offers no fallback: use it where aliases.json is expected to parse.
    records::Aliases aliases() const {
        return records::load_server_aliases(home_.home(), "ice").value();
    }
    // Works like aliases(). The test that breaks triggers.json on purpose can't use it afterwards
    // and compares the raw text through home_.read instead.
    records::Triggers triggers() const {
        return records::load_server_triggers(home_.home(), "ice").value();
    }

    // The same home goes into make_state and into the loaders, which is what lets a test check a
    // save by reading the file back.
    testing::AutomationsHome home_;
};

// True when a reload for "ice" is anywhere among the requests, whatever else is there; a reload
// for another server doesn't count. get_if gives null for other kinds of request, so the pointer
// is tested before the name is read.
bool asks_reload(const std::vector<Request>& requests) {
    return std::ranges::any_of(requests, [](const Request& request) {
        const auto* reload = std::get_if<request::ReloadSessions>(&request);
        return reload && reload->server_name == "ice";
    });
}

// std::get throws when another page is open, so each use also checks that the editor is still on
// show. The reference points into state.page: call it again after each message rather than keeping
// it.
const ItemEditorPage& editor(const State& state) { return std::get<ItemEditorPage>(state.page); }

TEST_F(AutomationsUpdateTest, OpeningReadsTheFilesAndShowsTheLoadErrorsWithTheirTexts) {
    // Two different failures at once: a file that doesn't parse, and an alias whose folder
    // "combat/x" can't exist because an alias named "combat" already holds that name at the top
    // level.
    home_.write("triggers/triggers.json", "{not json");
    home_.write("aliases/aliases.json",
                R"({"combat": {"pattern": "c"}, "deep": {"pattern": "d", "package": "combat/x"}})");
    const State state = open_window();
    ASSERT_TRUE(std::holds_alternative<LoadErrorsPage>(state.page));
    // ElementsAre checks the order too: the misplaced script is listed before the file that failed
    // to parse.
    EXPECT_THAT(*std::get<LoadErrorsPage>(state.page).errors,
                ElementsAre("Failed to load a script which belongs in 'combat', which is not a "
                            "folder",
                            "Failed to parse triggers.json for server 'ice'"));
    // A failure leaves out what it concerns and no more: the alias "combat" itself is still in the
    // tree.
    EXPECT_NE(folder_tree::find_item(state.folder_tree, "combat", std::nullopt), nullptr);
}

TEST_F(AutomationsUpdateTest, ANewTriggerIsCreatedFromItsFormAndTheSessionsReload) {
    State state = open_window();
    (void)drive(state, Navigate{NewTrigger{}});
    // Opening an empty form is not an edit. Were it one, leaving an untouched form would be held
    // back by the unsaved changes guard.
    EXPECT_FALSE(state.unsaved_changes);
    (void)drive(state, ItemEditor{EditName{"  bleed "}});
    (void)drive(state, ItemEditor{EditPattern{"bleeding", 0}});
    (void)drive(state, ItemEditor{AddPattern{}});
    (void)drive(state, ItemEditor{EditPattern{"healed", 1}});
    (void)drive(state, ItemEditor{SetPatternKind{1, PatternKind::AntiMatch}});
    (void)drive(state, Editing{EditorAction{tarvex_toolkit::editor::Insert{"quaff\n\n"}}});
    EXPECT_TRUE(state.unsaved_changes);

    // The form now holds two pattern rows. Row 0 was there from the start, since it was edited
    // before AddPattern; AddPattern made row 1, which was then switched to AntiMatch.
    const std::vector<Request> requests = drive(state, ItemEditor{SaveItem{}});
    EXPECT_TRUE(asks_reload(requests));
    EXPECT_FALSE(state.unsaved_changes);
    EXPECT_EQ(state.status.text, "Saved bleed.");
    // After the first save the page refers to a stored item, and the selection names the same
    // item, so the form is no longer that of a new trigger.
    EXPECT_EQ(editor(state).stored, (ItemRef{ItemKind::Trigger, "bleed", std::nullopt}));
    EXPECT_EQ(state.selection, SidebarSelection(selection::Item{"bleed", std::nullopt}));
    // The name is trimmed on the way to disk: "  bleed " was typed and "bleed" is the key.
    const records::TriggerDefinition saved = triggers().at("bleed");
    // One list of rows in the form becomes two lists in the record, split by kind: "bleeding" is a
    // match and "healed" an anti-match.
    EXPECT_EQ(saved.patterns, std::vector<std::string>{"bleeding"});
    EXPECT_EQ(saved.anti_patterns, std::vector<std::string>{"healed"});
    // The line breaks at the script's end are dropped: "quaff\n\n" is stored as "quaff".
    EXPECT_EQ(saved.script, "quaff");
    EXPECT_NE(folder_tree::find_item(state.folder_tree, "bleed", std::nullopt), nullptr);
}

TEST_F(AutomationsUpdateTest, NamesAndPlacesTheTreeCannotTakeAreRefusedWithTheirTexts) {
    // "combat" is an alias here, so no folder can have that name, and "Heal" has a capital so that
    // the third case also shows that case is ignored.
    home_.write("aliases/aliases.json",
                R"({"combat": {"pattern": "c"}, "Heal": {"pattern": "h"}})");
    State state = open_window();
    struct Case {
        std::string name;
        std::optional<std::string> folder;
        std::string error;
    };
    // " heal" clashes with "Heal" only if the name is trimmed and then compared without regard to
    // case. The last name is fine by itself; its folder is what gets refused.
    const Case kCases[] = {
        {"   ", std::nullopt, "Name cannot be empty"},
        {"a/b", std::nullopt, "Name cannot contain '/'"},
        {" heal", std::nullopt, "Name already in use"},
        {"ok", "combat/x",
         "Failed to load a script which belongs in 'combat', which is not a folder"},
    };
    // The cases share one State. Each ends by discarding its edits, because otherwise the next
    // Navigate would be held behind them and the new form would not open.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        (void)drive(state, Navigate{NewAlias{}});
        (void)drive(state, ItemEditor{EditName{c.name}});
        (void)drive(state, ItemEditor{SetItemFolder{c.folder}});
        (void)drive(state, ItemEditor{SaveItem{}});
        EXPECT_EQ(editor(state).error, c.error);
        // A refused save must keep what was typed, so the edits still count as unsaved.
        EXPECT_TRUE(state.unsaved_changes);
        (void)drive(state, Editing{DiscardEdits{}});
    }
    // Still the two aliases from the file: none of the four refusals wrote a record.
    EXPECT_EQ(aliases().size(), 2U);
}

TEST_F(AutomationsUpdateTest, AFailedWriteKeepsTheFormsEditsAndOtherFilesStillSave) {
    // The file can't be parsed, so saving a trigger can't add to what it holds.
    home_.write("triggers/triggers.json", "{not json");
    State state = open_window();
    (void)drive(state, Navigate{NewTrigger{}});
    (void)drive(state, ItemEditor{EditName{"hp"}});
    (void)drive(state, ItemEditor{EditPattern{"hurt", 0}});
    (void)drive(state, ItemEditor{SaveItem{}});
    // The text of the failed load is passed on behind "Failed to save: ", so the user learns which
    // file stands in the way.
    EXPECT_EQ(editor(state).error,
              "Failed to save: Failed to parse triggers.json for server 'ice'");
    EXPECT_TRUE(state.unsaved_changes);
    EXPECT_EQ(editor(state).name, "hp");
    // The broken file is left byte for byte as it was. Writing a new one over it would lose
    // whatever the user could still repair by hand.
    EXPECT_EQ(home_.read("triggers/triggers.json"), "{not json");

    // Discarding the never-saved form leaves nothing unsaved: closing is not held.
    (void)drive(state, Editing{DiscardEdits{}});
    EXPECT_FALSE(state.unsaved_changes);
    // With nothing unsaved, closing yields exactly one request, the one that closes the window.
    // Compare the held close in the next test, which yields none.
    const std::vector<Request> closing = drive(state, CloseRequested{});
    ASSERT_EQ(closing.size(), 1U);
    EXPECT_TRUE(std::holds_alternative<request::CloseWindow>(closing.front()));
    (void)drive(state, Navigate{NewAlias{}});
    (void)drive(state, ItemEditor{EditName{"kill"}});
    (void)drive(state, ItemEditor{SaveItem{}});
    // Aliases live in a file of their own, so the unreadable triggers.json doesn't stop this save.
    EXPECT_EQ(editor(state).error, std::nullopt);
    EXPECT_TRUE(aliases().contains("kill"));
}

TEST_F(AutomationsUpdateTest, NavigationWaitsBehindUnsavedEditsUntilDiscardOrKeepEditing) {
    home_.write("aliases/aliases.json",
                R"({"kill": {"pattern": "^k$"}, "slay": {"pattern": "^s$", "package": "combat"}})");
    State state = open_window();
    (void)drive(state, Navigate{SelectItem{"kill", std::nullopt}});
    (void)drive(state, ItemEditor{EditAliasPattern{"^kk$"}});
    (void)drive(state, Navigate{OpenDiscover{}});
    (void)drive(state, Navigate{SelectItem{"slay", std::string("combat")}});
    // Two navigations were asked for while the edit was unsaved. The later one replaces the
    // earlier: SelectItem is held and OpenDiscover is forgotten. The page still shows "kill".
    ASSERT_TRUE(state.pending_navigation);
    EXPECT_TRUE(std::holds_alternative<SelectItem>(*state.pending_navigation));
    EXPECT_EQ(editor(state).name, "kill");

    (void)drive(state, Editing{KeepEditing{}});
    // Keeping on editing drops the held navigation but not the edits, which is why the GoHome that
    // follows is held again.
    EXPECT_FALSE(state.pending_navigation);
    (void)drive(state, Navigate{GoHome{}});
    EXPECT_TRUE(state.pending_navigation);
    (void)drive(state, Navigate{SelectItem{"slay", std::string("combat")}});
    (void)drive(state, Editing{DiscardAndContinue{}});
    // "slay" had replaced GoHome as the held step, so discarding opens "slay". The discarded
    // pattern never reached the file, where "kill" still has "^k$".
    EXPECT_FALSE(state.unsaved_changes);
    EXPECT_EQ(editor(state).name, "slay");
    EXPECT_EQ(aliases().at("kill").pattern, "^k$");

    // Closing is held the same way; "Discard" then closes and nothing was written.
    (void)drive(state, ItemEditor{EditAliasPattern{"changed"}});
    // No request at all comes back while the close is held; a CloseWindow here would lose the
    // edit.
    EXPECT_TRUE(drive(state, CloseRequested{}).empty());
    const std::vector<Request> closing = drive(state, Editing{DiscardAndContinue{}});
    ASSERT_EQ(closing.size(), 1U);
    EXPECT_TRUE(std::holds_alternative<request::CloseWindow>(closing.front()));
    EXPECT_EQ(aliases().at("slay").pattern, "^s$");
}

TEST_F(AutomationsUpdateTest, SwitchingOrMovingAStoredItemWritesOnlyThatFieldAndKeepsOtherEdits) {
    home_.write("aliases/aliases.json",
                R"({"kill": {"pattern": "^k$"}, "combat": {"pattern": "c"}})");
    State state = open_window();
    (void)drive(state, Navigate{SelectItem{"kill", std::nullopt}});
    (void)drive(state, ItemEditor{EditAliasPattern{"^unsaved$"}});
    // For a stored item the switch is written at once, without a save. The record gets enabled =
    // false and keeps "^k$", while "^unsaved$" stays in the form and still counts as an unsaved
    // change.
    EXPECT_TRUE(asks_reload(drive(state, Editing{ToggleEnabled{}})));
    EXPECT_FALSE(aliases().at("kill").enabled);
    EXPECT_EQ(aliases().at("kill").pattern, "^k$");
    EXPECT_TRUE(state.unsaved_changes);

    (void)drive(state, ItemEditor{SetItemFolder{std::string("combat/inner")}});
    // "combat" is an alias, so "combat/inner" can't be a folder. The refusal is shown on the form
    // and the record stays at the top level.
    EXPECT_EQ(editor(state).error,
              "Failed to load a script which belongs in 'combat', which is not a folder");
    EXPECT_EQ(aliases().at("kill").package, std::nullopt);
    (void)drive(state, ItemEditor{SetItemFolder{std::string("fight/close")}});
    // An accepted move is also written at once. The selection has to follow, because it identifies
    // an item by name and folder together, and the earlier error is cleared.
    EXPECT_EQ(aliases().at("kill").package, "fight/close");
    EXPECT_EQ(state.selection,
              SidebarSelection(selection::Item{"kill", std::string("fight/close")}));
    EXPECT_EQ(editor(state).error, std::nullopt);

    // A new item's switch and folder change the form only.
    state.unsaved_changes = false;
    (void)drive(state, Navigate{NewAlias{}});
    (void)drive(state, Editing{ToggleEnabled{}});
    (void)drive(state, ItemEditor{SetItemFolder{std::string("combat")}});
    // A new item has no record to write to, so both changes stay in the form. It even holds
    // "combat" as a folder although an alias has that name, and the file still has its two
    // aliases.
    EXPECT_FALSE(editor(state).enabled);
    EXPECT_EQ(editor(state).folder, "combat");
    EXPECT_EQ(aliases().size(), 2U);
}

TEST_F(AutomationsUpdateTest, AHotkeysStoredKeysStayByteForByteUnlessAChordIsRecorded) {
    // The raw string needs the json delimiter: the text holds )" after KeyA, which would end a
    // plain raw string too early.
    home_.write("hotkeys/hotkeys.json",
                R"json({"go": {"key": "Code(KeyA)", "modifiers": ["CTRL", "Shift"]}})json");
    State state = open_window();
    (void)drive(state, Navigate{SelectItem{"go", std::nullopt}});
    // "Shift" is not a name the window writes: only Control is shown.
    EXPECT_EQ(state.item_form.hotkey_capture.size(), 2U);
    (void)drive(state, ItemEditor{EditName{"go"}});
    (void)drive(state, ItemEditor{SaveItem{}});
    // Saving without recording a chord writes the modifiers back as they were read, "Shift"
    // included, although the form doesn't show it. Rebuilding them from what is shown would lose
    // it.
    auto stored = records::load_server_hotkeys(home_.home(), "ice").value().at("go");
    EXPECT_EQ(stored.modifiers, (std::vector<std::string>{"CTRL", "Shift"}));

    using tarvex_toolkit::keyboard::Key;
    (void)drive(state, ItemEditor{SetHotkeyChord{
                           {Key::named("Alt"), widgets::hotkey_input::PhysicalCode{"KeyQ"}}}});
    (void)drive(state, ItemEditor{SaveItem{}});
    // A recorded chord replaces the stored keys as a whole: PhysicalCode "KeyQ" becomes
    // "Code(KeyQ)", Alt becomes "ALT", and neither "CTRL" nor "Shift" is left over.
    stored = records::load_server_hotkeys(home_.home(), "ice").value().at("go");
    EXPECT_EQ(stored.key, "Code(KeyQ)");
    EXPECT_EQ(stored.modifiers, std::vector<std::string>{"ALT"});
}

TEST_F(AutomationsUpdateTest, DeletingAnItemRemovesExactlyItsRecord) {
    // Two aliases and a trigger, with "x" used by both kinds, so a delete that went by name alone
    // would take an alias too.
    home_.write("aliases/aliases.json", R"({"x": {"pattern": "1"}, "y": {"pattern": "2"}})");
    home_.write("triggers/triggers.json", R"({"x": {"pattern": "3", "package": "f"}})");
    State state = open_window();
    (void)drive(state, Navigate{SelectItem{"x", std::string("f")}});
    EXPECT_TRUE(asks_reload(drive(state, ItemEditor{DeleteItem{}})));
    EXPECT_TRUE(triggers().empty());
    EXPECT_EQ(aliases().size(), 2U);
    EXPECT_EQ(state.status.text, "Deleted x.");
    // The deleted item's editor has nothing left to show, so the window goes back to the overview.
    EXPECT_TRUE(std::holds_alternative<OverviewPage>(state.page));
}

TEST_F(AutomationsUpdateTest, FolderPathsAreCheckedBeforeAFolderIsRecorded) {
    home_.write("aliases/aliases.json", R"({"combat": {"pattern": "c"}})");
    State state = open_window();
    // An error of nullopt means the path is accepted.
    struct Case {
        std::string typed;
        std::optional<std::string> error;
    };
    // Slashes at both ends are dropped first: "///" leaves nothing, and "/fight/healing/" becomes
    // "fight/healing". An empty segment inside, as in "a//b", is refused, and a blank one as in
    // "a/ /b" fails the rule for names.
    const Case kCases[] = {
        {"///", "Folder name cannot be empty"},
        {"a//b", "Folder path cannot contain empty segments"},
        {"a/ /b", "Name cannot be empty"},
        {"combat/x", "Failed to load a script which belongs in 'combat', which is not a folder"},
        {"/fight/healing/", std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.typed);
        (void)drive(state, Navigate{NewFolder{}});
        (void)drive(state, Folders{FolderNameChanged{c.typed}});
        (void)drive(state, Folders{CreateFolder{}});
        if (c.error) {
            EXPECT_EQ(std::get<FolderPage>(state.page).error, c.error);
        } else {
            EXPECT_EQ(state.selection, SidebarSelection(selection::Folder{"fight/healing"}));
            EXPECT_EQ(state.status.text, "Folder created.");
        }
    }
    // The accepted path doesn't contain "combat", so finding the word in packages.json would mean
    // that the refused "combat/x" had been recorded.
    EXPECT_EQ(home_.read("packages.json").find("combat"), std::string::npos);
    ASSERT_NE(folder_tree::find_folder(state.folder_tree, "fight/healing"), nullptr);
}

TEST_F(AutomationsUpdateTest, AFolderIsRenamedSwitchedOffAndDeletedWithItsItems) {
    // The folder exists through the trigger's package field alone; no packages.json is written
    // beforehand.
    home_.write("triggers/triggers.json", R"({"heal": {"pattern": "hurt", "package": "combat"}})");
    State state = open_window();
    (void)drive(state, Navigate{SelectFolder{"combat"}});
    (void)drive(state, Folders{FolderNameChanged{"combat/healing"}});
    // With a folder selected, CreateFolder renames it. The path is part of each item's record, so
    // the trigger's package is rewritten and the sessions reload.
    EXPECT_TRUE(asks_reload(drive(state, Folders{CreateFolder{}})));
    EXPECT_EQ(triggers().at("heal").package, "combat/healing");
    EXPECT_EQ(state.selection, SidebarSelection(selection::Folder{"combat/healing"}));

    // The switch belongs to the folder. The test never switches "heal" itself, yet it shows as
    // inactive, since the folder it is in is off.
    EXPECT_TRUE(asks_reload(drive(state, Editing{ToggleEnabled{}})));
    EXPECT_FALSE(std::get<FolderPage>(state.page).enabled);
    EXPECT_EQ(folder_tree::find_item(state.folder_tree, "heal", std::string("combat/healing"))
                  ->facts.status,
              blocks::StatusKind::Inactive);

    (void)drive(state, Folders{AskDeleteFolder{}});
    // Asking only raises the question. The items are touched by DeleteFolder, which also takes the
    // question down.
    EXPECT_TRUE(state.folders.delete_confirm);
    (void)drive(state, Folders{DeleteFolder{FolderDeleteMode::MoveToParent}});
    // The parent of "combat/healing" is "combat", so the trigger moves up one level rather than
    // being deleted.
    EXPECT_EQ(triggers().at("heal").package, "combat");
    EXPECT_FALSE(state.folders.delete_confirm);
}

TEST_F(AutomationsUpdateTest, ModulesAreCheckedCreatedAndSaved) {
    State state = open_window();
    // The name is trimmed before it is checked: " /x.ts" is refused for its slash, not for its
    // space. In "lib/" the trailing slash leaves an empty last segment; unlike a folder's path, a
    // module's isn't stripped of it.
    const std::pair<std::string, std::string> kRefused[] = {
        {"  ", "Module name cannot be empty"},
        {" /x.ts", "Module name cannot start with '/'"},
        {"lib/", "Module path cannot contain empty segments"},
        {"a/../b", "Module path cannot contain '.' or '..' segments"},
    };
    for (const auto& [name, error] : kRefused) {
        SCOPED_TRACE(name);
        (void)drive(state, Navigate{NewModule{}});
        (void)drive(state, Modules{ModuleNameChanged{name}});
        (void)drive(state, Modules{CreateModule{}});
        EXPECT_EQ(std::get<ModulePage>(state.page).error, error);
    }
    (void)drive(state, Navigate{NewModule{}});
    EXPECT_EQ(state.script_content.text(),
              "// A local module: shared helpers, private to this profile.\n");
    (void)drive(state, Modules{ModuleNameChanged{"lib/util.ts"}});
    EXPECT_TRUE(asks_reload(drive(state, Modules{CreateModule{}})));
    EXPECT_EQ(state.status.text, "Created module lib/util.ts.");
    // The new module is in the window's list right after its creation, which the SelectModule
    // below relies on.
    ASSERT_EQ(state.modules.size(), 1U);
    EXPECT_EQ(state.modules[0].relative_path, "lib/util.ts");

    (void)drive(state, Navigate{SelectModule{"lib/util.ts"}});
    ASSERT_TRUE(std::holds_alternative<ModulePage>(state.page));
    (void)drive(state,
                Editing{EditorAction{tarvex_toolkit::editor::Insert{"export const x = 1;\n"}}});
    EXPECT_TRUE(state.unsaved_changes);
    (void)drive(state, Modules{SaveModule{}});
    EXPECT_FALSE(state.unsaved_changes);
    // The inserted text stands before the template, as the cursor starts at the top. Line breaks
    // at the end are kept here, unlike in a trigger's script.
    EXPECT_EQ(home_.read("modules/lib/util.ts"),
              "export const x = 1;\n// A local module: shared helpers, private to this profile.\n");

    (void)drive(state, Navigate{NewModule{}});
    (void)drive(state, Modules{ModuleNameChanged{"lib/util.ts"}});
    (void)drive(state, Modules{CreateModule{}});
    EXPECT_EQ(std::get<ModulePage>(state.page).error,
              "A module named 'lib/util.ts' already exists");
}

TEST_F(AutomationsUpdateTest, ThePaletteWrapsRunsTheChosenEntryAndHonoursTheGuard) {
    home_.write("aliases/aliases.json", R"({"kill": {"pattern": "^k$"}})");
    State state = open_window();
    (void)drive(state, OpenPalette{});
    // The number of entries is asked for and not written down, so the wrap check holds when
    // commands are added.
    const std::size_t count = palette::palette_entries(state)->size();
    (void)drive(state, PaletteMove{-1});
    // Up from the first entry goes to the last, and down from there returns to 0.
    EXPECT_EQ(state.palette.selected, count - 1);
    (void)drive(state, PaletteMove{1});
    EXPECT_EQ(state.palette.selected, 0U);

    (void)drive(state, Palette{PaletteQueryChanged{"kill"}});
    (void)drive(state, PaletteSubmit{});
    EXPECT_FALSE(state.palette.open);
    EXPECT_EQ(editor(state).name, "kill");

    // A click runs what the entry showed, even when the list changed since.
    (void)drive(state, ItemEditor{EditAliasPattern{"x"}});
    (void)drive(state, OpenPalette{});
    (void)drive(state, Palette{PaletteActivate{5, NewModule{}}});
    // PaletteActivate carries its own action beside the index 5, and that action is what runs. The
    // alias has an unsaved edit, so NewModule is held like any other navigation.
    ASSERT_TRUE(state.pending_navigation);
    EXPECT_TRUE(std::holds_alternative<NewModule>(*state.pending_navigation));

    (void)drive(state, OpenPalette{});
    (void)drive(state, Palette{PaletteQueryChanged{"nothing matches this"}});
    (void)drive(state, PaletteMove{1});
    // An empty list has nothing to wrap around: the highlight stays at 0, and submitting runs
    // nothing and leaves the palette open.
    EXPECT_EQ(state.palette.selected, 0U);
    (void)drive(state, PaletteSubmit{});
    EXPECT_TRUE(state.palette.open);
}

TEST(AutomationsStatus, OnlyTheLatestTextsTimerClearsIt) {
    State state = make_state({.id = {}, .server_name = "ice"});
    // Called directly and not through drive, so the returned timer is only looked at and
    // StatusExpired can be sent by hand at a chosen moment.
    Update first = automations_window_update(state, Session{InspectorLookedUp{false}});
    EXPECT_EQ(first.task.name(), "after");
    // Each new text gets a new serial. The second lookup replaces the text, so the first timer's
    // serial no longer matches and its expiry must not clear the newer text early.
    const std::uint64_t first_serial = state.status.serial;
    (void)automations_window_update(state, Session{InspectorLookedUp{false}});
    (void)automations_window_update(state, StatusExpired{first_serial});
    EXPECT_TRUE(state.status.text.has_value());
    (void)automations_window_update(state, StatusExpired{state.status.serial});
    EXPECT_FALSE(state.status.text.has_value());
}

} // namespace
} // namespace tarvex_ui::windows::automations
