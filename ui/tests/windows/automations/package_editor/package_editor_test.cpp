/*
 * Tests the package editor on real files in a temporary home: the manifest form, the file editor,
 * creating, renaming and deleting a package, its settings and its enable switch. Messages go into
 * a State through drive, which also runs the tasks they start, and the tests then compare the
 * page, the files on disk and the stored records. Tests about late answers call
 * automations_window_update instead, keep the task, change the state under it and deliver the
 * answers afterwards. A recurring rule is that typed text is lost only when the user discards it,
 * and that an answer may not overwrite what was typed since its request.
 */
#include "element/inspect.hpp"
#include "script_packages/package_lock.hpp"
#include "script_packages/package_params.hpp"
#include "script_packages/package_secrets.hpp"
#include "windows/automations/automations_home.hpp"
#include "windows/automations/manifest/save.hpp"
#include "windows/automations/package_editor/update.hpp"
#include "windows/automations/package_editor/view.hpp"
#include "windows/automations/package_settings/update.hpp"
#include "windows/automations/window_driver.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace tarvex_ui::windows::automations {
namespace {

using testing::drive;
namespace edit = manifest::edit;

// The "x-kept" key is not a manifest field the form knows. It is here to show that a save keeps
// what it does not understand.
constexpr std::string_view kManifest = "{\n  \"version\": \"1.0.0\",\n  \"x-kept\": [1, 2]\n}\n";

class PackageEditorTest : public ::testing::Test {
protected:
    PackageEditorTest() { home_.write("packages/tools/tarvex.package.json", kManifest); }

    // Opens the "tools" package from the home as it is now, so a test that needs other files must
    // write them before this call.
    State opened() {
        State state = make_state({.id = {}, .server_name = "ice", .home = home_.home()});
        (void)drive(state, Navigate{SelectPackage{"tools"}});
        return state;
    }
    static Message editor(package_editor::Message message) {
        return PackageEditor{std::move(message)};
    }
    static Message typed(manifest::ManifestEdit change) {
        return editor(ManifestEdited{std::move(change)});
    }
    // Reads the file from disk each time, so a check on it sees what was really written and not
    // what the page believes.
    std::string manifest_text() const { return home_.read("packages/tools/tarvex.package.json"); }

    testing::AutomationsHome home_;
};

// Takes one edit the whole way: navigation is held while it is unsaved, the save writes it, and
// the same navigation then goes through.
TEST_F(PackageEditorTest, AnEditHoldsNavigationAndTheSaveWritesTheFileAndClosesTheEditor) {
    State state = opened();
    const auto& page = state.package_editor;
    ASSERT_TRUE(page.editing_package);
    // The form is filled as soon as the package is read, before editing starts; EditManifest only
    // opens it for changes.
    EXPECT_EQ(page.manifest_form->version, "1.0.0");
    EXPECT_FALSE(page.manifest_editing);

    (void)drive(state, editor(EditManifest{}));
    (void)drive(state,
                typed(edit::ManifestFieldChanged{manifest::ManifestField::Version, " 1.1.0 "}));
    EXPECT_TRUE(page.manifest_dirty);
    (void)drive(state, Navigate{GoHome{}});
    // The page stays and the wanted target waits in pending_navigation until the user decides.
    // KeepEditing, sent next, drops that target and leaves the edit alone.
    EXPECT_TRUE(std::holds_alternative<PackageEditorPage>(state.page));
    ASSERT_TRUE(state.pending_navigation);
    (void)drive(state, Editing{KeepEditing{}});

    (void)drive(state, editor(SaveManifestPressed{}));
    const std::string written = manifest_text();
    // " 1.1.0 " was typed, so the save trims the version. The comparison stops at the opening
    // bracket, which leaves the layout of the kept array open.
    EXPECT_TRUE(written.starts_with("{\n  \"version\": \"1.1.0\",\n  \"x-kept\": [")) << written;
    EXPECT_FALSE(page.manifest_dirty);
    EXPECT_FALSE(page.manifest_editing);
    // The saved package and the form must agree after a save; if the form kept the untrimmed text,
    // the two would differ at once.
    EXPECT_EQ(page.editing_package->manifest.version, "1.1.0");
    EXPECT_EQ(page.manifest_form->version, "1.1.0");
    EXPECT_EQ(state.status.text, "Saved manifest.");

    (void)drive(state, Navigate{GoHome{}});
    EXPECT_TRUE(std::holds_alternative<OverviewPage>(state.page));
}

// Description is typed before the version is emptied, so there is a good edit at stake when the
// save is refused.
TEST_F(PackageEditorTest, AFailedSaveKeepsTheEditsAndTheFileAndTheNextEditClearsItsMessage) {
    State state = opened();
    auto& page = state.package_editor;
    (void)drive(state, editor(EditManifest{}));
    (void)drive(state, typed(edit::ManifestFieldChanged{manifest::ManifestField::Description,
                                                        "tools for the ice"}));
    (void)drive(state, typed(edit::ManifestFieldChanged{manifest::ManifestField::Version, "  "}));
    (void)drive(state, editor(SaveManifestPressed{}));
    // A version of two spaces counts as missing. The refusal comes before any write, which the
    // unchanged file below confirms.
    EXPECT_EQ(page.manifest_form->error, "Version is required (e.g. 1.0.0).");
    EXPECT_EQ(manifest_text(), kManifest);
    EXPECT_TRUE(page.manifest_dirty);
    EXPECT_TRUE(page.manifest_editing);
    EXPECT_EQ(page.manifest_form->description, "tools for the ice");

    (void)drive(state,
                typed(edit::ManifestFieldChanged{manifest::ManifestField::Version, "2.0.0"}));
    // The message goes with the next edit and not with the next save, so an old complaint does not
    // stand beside a corrected value.
    EXPECT_FALSE(page.manifest_form->error);
    (void)drive(state, editor(SaveManifestPressed{}));
    EXPECT_EQ(page.editing_package->manifest.description, "tools for the ice");
    EXPECT_FALSE(page.manifest_editing);
}

// The save names the refused entry and why; the reason stands under the entry, on its tab, and
// goes with the next edit.
TEST_F(PackageEditorTest, ARefusedHostIsSaidWithItsReasonBesideItsEntry) {
    // The entry typed below breaks three rules at once: it has a scheme, a space inside, and port
    // 99999, which is above 65535. The reason has to list all three in one sentence, joined by
    // semicolons.
    State state = opened();
    auto& page = state.package_editor;
    (void)drive(state, editor(EditManifest{}));
    (void)drive(state, typed(edit::AddListEntry{manifest::ManifestListKind::Net}));
    (void)drive(state, typed(edit::SetListEntry{manifest::ManifestListKind::Net, 0,
                                                " https://api example.com:99999 "}));
    (void)drive(state, editor(SaveManifestPressed{}));
    constexpr std::string_view kReason =
        "Give the host alone, without a scheme such as https://; a host has no spaces; the port "
        "must be a number from 1 to 65535.";
    // The quoted entry has lost the spaces around it but keeps the one inside, so the user sees
    // the text that was actually judged.
    EXPECT_EQ(page.manifest_form->error,
              "Can't save: the network entry \u201chttps://api example.com:99999\u201d is "
              "refused. " +
                  std::string(kReason));
    EXPECT_EQ(manifest_text(), kManifest);
    // The refused save turns the form to the tab that holds the entry; otherwise the reason under
    // it could be out of sight.
    EXPECT_EQ(page.manifest_section, package_editor::ManifestSection::Network);
    const auto view = package_editor::package_editor_view(state);
    EXPECT_EQ(tarvex_toolkit::element::find_by_id(view, "manifest-list-3-0-error").text(), kReason);

    (void)drive(state, typed(edit::SetListEntry{manifest::ManifestListKind::Net, 0,
                                                "api.example.com:9999"}));
    // A change to the entry clears the reason right away, and the view no longer builds the error
    // line.
    EXPECT_FALSE(page.manifest_form->entry_error);
    EXPECT_FALSE(tarvex_toolkit::element::find_by_id(package_editor::package_editor_view(state),
                                                     "manifest-list-3-0-error"));
    (void)drive(state, editor(SaveManifestPressed{}));
    EXPECT_FALSE(page.manifest_editing);
}

TEST(ManifestGrantEntries, EachRefusalSaysWhy) {
    using manifest::ManifestListKind;
    struct Case {
        ManifestListKind kind;
        const char* entry;
        const char* reason; ///< empty: taken
    };
    // Accepted entries stand beside refused ones to mark the borders. The colons of the bare
    // address "fd00::1" are not read as a port, "[::1]:8080" has one, and port 0 falls just below
    // the range.
    constexpr Case kCases[] = {
        {ManifestListKind::Net, "api.example.com:8080", ""},
        {ManifestListKind::Net, "[::1]:8080", ""},
        {ManifestListKind::Net, "fd00::1", ""},
        {ManifestListKind::Net, "api.example.com:0", "The port must be a number from 1 to 65535."},
        {ManifestListKind::Net, "api.example.com:http",
         "The port must be a number from 1 to 65535."},
        {ManifestListKind::Net, "*.example.com",
         "Wildcards (* and ?) aren't allowed: list each one."},
        {ManifestListKind::Net, "example.com/api", "Give the host alone, without a path."},
        {ManifestListKind::Read, "/etc", ""},
        {ManifestListKind::Read, "$DATA/notes", ""},
        {ManifestListKind::Read, "logs/today",
         "Give an absolute path, or one that starts with $DATA for the package's own data "
         "folder."},
        {ManifestListKind::Write, "file:///tmp/x", "Give a file path, not a URL."},
        {ManifestListKind::Env, "HOME", ""},
        {ManifestListKind::Env, "PATH*", "Wildcards (* and ?) aren't allowed: list each one."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.entry);
        manifest::ManifestForm form;
        // The blank first entry is passed over, yet it still counts for the position, so the
        // refusal must name index 1. An index taken after blanks were removed would say 0 and
        // point at the wrong row.
        manifest::manifest_list(form, c.kind) = {"", c.entry};
        const auto refused = manifest::refused_grant_entry(form);
        // An empty reason marks an entry that must be accepted; nothing more is to be compared for
        // it.
        if (std::string_view(c.reason).empty()) {
            EXPECT_FALSE(refused);
            continue;
        }
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->kind, c.kind);
        EXPECT_EQ(refused->index, 1U);
        EXPECT_EQ(refused->reason, c.reason);
    }
}

// Discarding has two effects that must both happen: the form goes back to the saved manifest, and
// the navigation that was held is carried out without being asked for again.
TEST_F(PackageEditorTest, DiscardDropsTheManifestEditsAndCarriesOutTheHeldNavigation) {
    State state = opened();
    (void)drive(state, editor(EditCapabilitiesPressed{}));
    // This message opens the form for editing and turns to the capabilities in one step, so no
    // EditManifest is needed before it.
    EXPECT_EQ(state.package_editor.manifest_section, package_editor::ManifestSection::Capabilities);
    (void)drive(state, typed(edit::SetCapability{manifest::ManifestCapability::Echo, true}));
    (void)drive(state, Navigate{OpenDiscover{}});
    ASSERT_TRUE(state.pending_navigation);

    (void)drive(state, Editing{DiscardAndContinue{}});
    EXPECT_TRUE(std::holds_alternative<DiscoverPage>(state.page));
    EXPECT_FALSE(state.package_editor.manifest_dirty);
    EXPECT_FALSE(state.package_editor.manifest_editing);
    EXPECT_FALSE(state.package_editor.manifest_form->capabilities[4]);
    // The capability was switched on only in the form, so the file must still be the one the
    // fixture wrote.
    EXPECT_EQ(manifest_text(), kManifest);
}

// The save's answer arrives after a further edit. It has to update the saved package but leave the
// form and its unsaved mark to the newer text.
TEST_F(PackageEditorTest, EditsTypedWhileTheWriteRunsSurviveItsAnswer) {
    State state = opened();
    (void)drive(state, editor(EditManifest{}));
    (void)drive(state,
                typed(edit::ManifestFieldChanged{manifest::ManifestField::Version, "1.2.0"}));
    // The task is kept and not run, which stands for a write in progress while the user goes on
    // typing.
    Update save = automations_window_update(state, editor(SaveManifestPressed{}));
    // A second press while the write runs starts nothing.
    EXPECT_TRUE(automations_window_update(state, editor(SaveManifestPressed{})).task.is_none());
    (void)drive(state,
                typed(edit::ManifestFieldChanged{manifest::ManifestField::Entry, "main.ts"}));
    std::vector<Message> answers;
    // The task carries the form as it was when the save was pressed, so version 1.2.0 is written
    // and the later "main.ts" is not.
    save.task.run_now([&](Message next) { answers.push_back(std::move(next)); });
    for (Message& answer : answers)
        (void)drive(state, std::move(answer));

    const auto& page = state.package_editor;
    EXPECT_EQ(page.editing_package->manifest.version, "1.2.0");
    // The form now differs from the saved manifest by the entry alone. Clearing the mark here
    // would let a navigation drop that edit without asking.
    EXPECT_TRUE(page.manifest_dirty);
    EXPECT_TRUE(page.manifest_editing);
    EXPECT_EQ(page.manifest_form->entry, "main.ts");
    EXPECT_EQ(page.manifest_form->version, "1.2.0");
}

// Neither a turn to the capabilities nor a file save's answer may pass over what was typed.
TEST_F(PackageEditorTest, TypedEditsStayGuardedThroughTheCapabilitiesTabAndASaveThatRanUnderThem) {
    home_.write("packages/tools/a.ts", "a\n");
    State state = opened();
    // The first half turns to the capabilities with a description typed but not saved; the second
    // half repeats the late answer for a file of the package.
    const auto& page = state.package_editor;
    (void)drive(state, editor(EditManifest{}));
    (void)drive(state, typed(edit::ManifestFieldChanged{manifest::ManifestField::Description,
                                                        "tools for the ice"}));
    (void)drive(state, editor(EditCapabilitiesPressed{}));
    EXPECT_EQ(page.manifest_section, package_editor::ManifestSection::Capabilities);
    EXPECT_TRUE(page.manifest_dirty);
    EXPECT_EQ(page.manifest_form->description, "tools for the ice");
    (void)drive(state, editor(CancelManifestPressed{}));

    (void)drive(state, Navigate{SelectPackageFile{"a.ts"}});
    (void)drive(state, editor(FileEditorAction{tarvex_toolkit::editor::Paste{"b"}}));
    // At this point the editor holds "ba" and the save takes that text. The "c" pasted next goes
    // in after the "b", so the editor then holds "bca" while "ba" is still being written.
    Update save = automations_window_update(state, editor(PackageFileSavePressed{}));
    (void)drive(state, editor(FileEditorAction{tarvex_toolkit::editor::Paste{"c"}}));
    std::vector<Message> answers;
    save.task.run_now([&](Message next) { answers.push_back(std::move(next)); });
    for (Message& answer : answers)
        (void)drive(state, std::move(answer));
    // The file has the text from the moment of the press, without the "c"; only the second save
    // below brings it in.
    EXPECT_EQ(home_.read("packages/tools/a.ts"), "ba\n");
    EXPECT_TRUE(state.unsaved_changes) << "the text typed while the save ran lost its guard";

    (void)drive(state, editor(PackageFileSavePressed{}));
    EXPECT_EQ(home_.read("packages/tools/a.ts"), "bca\n");
    EXPECT_FALSE(state.unsaved_changes);
}

TEST_F(PackageEditorTest, AnswersForAnotherPackageAreDroppedAndAMissingManifestIsSaid) {
    State state = opened();
    // A complete and valid package, so the two answers built from it can be dropped only because
    // their name is not the open one.
    tarvex_records::script_packages::LocalPackage other;
    other.name = "other";
    other.manifest.version = "9.9.9";
    (void)drive(state, editor(PackageRead{.name = "other", .result = other}));
    (void)drive(state, editor(ManifestWritten{
                           .name = "other", .saved = other.manifest, .read_back = other}));
    EXPECT_EQ(state.package_editor.editing_package->name, "tools");
    EXPECT_EQ(state.package_editor.editing_package->manifest.version, "1.0.0");

    // A folder without a manifest does not count as a package: the page opens with no package and
    // says so in the status text.
    std::filesystem::create_directories(home_.file("packages/empty"));
    (void)drive(state, Navigate{SelectPackage{"empty"}});
    EXPECT_FALSE(state.package_editor.editing_package);
    EXPECT_EQ(state.package_editor.package_status_text, "Package 'empty' not found");
    // An edit with no form open is dropped and leaves nothing unsaved.
    (void)drive(state,
                typed(edit::ManifestFieldChanged{manifest::ManifestField::Version, "1.0.1"}));
    // With no form there is nothing to save, and a mark left here would hold later navigation for
    // an edit that does not exist.
    EXPECT_FALSE(state.package_editor.manifest_dirty);
}

TEST_F(PackageEditorTest, AFileOpensInTheEditorAndAnotherWaitsForItsEditsToBeSavedOrDropped) {
    home_.write("packages/tools/README.md", "# Tools");
    home_.write("packages/tools/src/a.ts", "export const a = 1;\n");
    home_.write("packages/tools/b.ts", "b");
    State state = opened();
    const auto& page = state.package_editor;
    // The README is read together with the package, so it can be shown without being selected as a
    // file.
    ASSERT_TRUE(page.package_readme);

    (void)drive(state, Navigate{SelectPackageFile{"src/a.ts"}});
    EXPECT_EQ(page.package_selected_file, "src/a.ts");
    // The editor takes the text exactly as it is on disk, with its last line break; the comparison
    // after the save depends on that.
    EXPECT_EQ(page.package_file_content.text(), "export const a = 1;\n");
    (void)drive(state, editor(FileEditorAction{tarvex_toolkit::editor::Paste{"// x\n"}}));
    EXPECT_TRUE(state.unsaved_changes);

    // Another file, or the README, would drop the edits: the guard holds the switch.
    (void)drive(state, Navigate{SelectPackageFile{"b.ts"}});
    // The held switch leaves the open file selected, so its name and the text in the editor still
    // belong together.
    EXPECT_EQ(page.package_selected_file, "src/a.ts");
    ASSERT_TRUE(state.pending_navigation);
    (void)drive(state, Editing{KeepEditing{}});

    (void)drive(state, editor(PackageFileSavePressed{}));
    EXPECT_EQ(home_.read("packages/tools/src/a.ts"), "// x\nexport const a = 1;\n");
    EXPECT_FALSE(state.unsaved_changes);
    EXPECT_EQ(state.status.text, "Saved src/a.ts.");

    (void)drive(state, Navigate{SelectPackageFile{"README.md"}});
    // Choosing the README clears the selection, because it is shown and not edited. The old text
    // stays in the editor buffer, so package_selected_file is what tells whether a file is open,
    // not the buffer.
    EXPECT_FALSE(page.package_selected_file);
    EXPECT_EQ(page.package_file_content.text(), "// x\nexport const a = 1;\n");

    // The file vanishes after the package was listed. The read then fails, nothing is selected and
    // the status names the file.
    std::filesystem::remove(home_.file("packages/tools/b.ts"));
    (void)drive(state, Navigate{SelectPackageFile{"b.ts"}});
    EXPECT_FALSE(page.package_selected_file);
    ASSERT_TRUE(page.package_status_text);
    EXPECT_TRUE(page.package_status_text->starts_with("Failed to read b.ts: read "))
        << *page.package_status_text;
    // A path out of the package folder is never read.
    (void)drive(state, Navigate{SelectPackageFile{"../../aliases/x.json"}});
    // The path climbs out of the package folder with "..", so the selection must stay empty.
    EXPECT_FALSE(page.package_selected_file);
}

// Three things share one area: the README tab, the hint and the editor. The tab depends only on
// the README being there, the editor only on an open file, and the hint shows when there is
// neither.
TEST_F(PackageEditorTest, TheFilesAreaShowsTheReadmeTheHintOrTheOpenFile) {
    namespace element = tarvex_toolkit::element;
    home_.write("packages/tools/main.ts", "export {};\n");
    struct Case {
        const char* name;
        bool readme;
        bool select;
        bool readme_tab;
        bool hint;
        bool file_editor;
    };
    const Case cases[] = {
        {"no README, nothing open", false, false, false, true, false},
        {"the README shows while nothing is open", true, false, true, false, false},
        {"an open file replaces the README", true, true, true, false, true},
        {"an open file without a README", false, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The home is shared by the rounds of the loop, so the README has to be removed again as
        // well as written. Removing one that is not there is no error.
        if (c.readme) {
            home_.write("packages/tools/README.md", "# Tools\n");
        } else {
            std::filesystem::remove(home_.file("packages/tools/README.md"));
        }
        State state = opened();
        if (c.select) (void)drive(state, Navigate{SelectPackageFile{"main.ts"}});
        // Only the files area is built, not the whole page, so the lookups cannot meet similar
        // text elsewhere.
        const auto view = package_editor::files_area(state);
        EXPECT_EQ(static_cast<bool>(element::find_by_id(view, "package-file-README.md")),
                  c.readme_tab);
        EXPECT_EQ(static_cast<bool>(element::find_by_text(view, "Select a file to edit.")), c.hint);
        EXPECT_EQ(static_cast<bool>(element::find_by_id(view, "package-file-editor")),
                  c.file_editor);
        // The files are tabs as wide as their list, the open one (the README when none is)
        // in the selected look: a quiet file mark, then the name small in the monospace face.
        const auto& look = state.look->blocks;
        const auto& styles = look.styles;
        const auto file = element::find_by_id(view, "package-file-main.ts");
        ASSERT_TRUE(file.props<element::ButtonProps>());
        // main.ts has the selected look only when it is open. The README tab below has the
        // opposite choice, so exactly one of the two is marked when both are there.
        EXPECT_EQ(file.props<element::ButtonProps>()->style,
                  c.select ? styles.selected : styles.tab);
        EXPECT_EQ(file.props<element::ButtonProps>()->padding, element::Padding::axes(5, 10));
        EXPECT_EQ(file.node()->width, element::fill);
        // The button holds one child that lays out two parts: the file mark first, then the name.
        // The exact count is asserted before the parts are indexed.
        const auto& parts = file.node()->children.front()->children;
        ASSERT_EQ(parts.size(), 2U);
        EXPECT_EQ(std::get<element::TextProps>(parts[0]->props).color, look.muted);
        const auto& name = std::get<element::TextProps>(parts[1]->props);
        EXPECT_EQ(name.content, "main.ts");
        EXPECT_EQ(name.size, 12);
        if (c.readme_tab) {
            EXPECT_EQ(element::find_by_id(view, "package-file-README.md")
                          .props<element::ButtonProps>()
                          ->style,
                      c.select ? styles.tab : styles.selected);
        }
    }
}

// Goes through a name with a space, a name in use and a free one on the same page, so each later
// try also shows that the refusal before it left the form usable.
TEST_F(PackageEditorTest, ANewPackageStartsFromTheTemplateAndOpensAndANameInUseIsRefused) {
    State state = make_state({.id = {}, .server_name = "ice", .home = home_.home()});
    (void)drive(state, Navigate{NewPackage{}});
    (void)drive(state, editor(NewPackageNameChanged{"bad name"}));
    (void)drive(state, editor(CreatePackage{}));
    EXPECT_EQ(std::get<NewPackagePage>(state.page).error,
              "Package names may only contain letters, digits, '-' and '_'");

    (void)drive(state, editor(NewPackageNameChanged{" tools "}));
    (void)drive(state, editor(CreatePackage{}));
    // " tools " is trimmed first and then clashes with the existing folder; untrimmed, it would
    // have been refused for its spaces, with the other message.
    EXPECT_EQ(std::get<NewPackagePage>(state.page).error,
              "Failed to create package: a package named tools already exists");
    // The refused creation must not have written the template over the package that already has
    // the name.
    EXPECT_EQ(manifest_text(), kManifest);

    (void)drive(state, editor(NewPackageNameChanged{"spells"}));
    (void)drive(state, editor(CreatePackage{}));
    EXPECT_EQ(home_.read("packages/spells/tarvex.package.json"),
              "{\n  \"version\": \"0.1.0\",\n  \"description\": \"\",\n  \"entry\": "
              "\"index.ts\"\n}\n");
    EXPECT_EQ(home_.read("packages/spells/index.ts"), "// tarvex package entry\nexport {};\n");
    EXPECT_EQ(home_.read("packages/spells/README.md"), "# spells\n\nDescribe your package here.\n");
    EXPECT_EQ(home_.read("packages/spells/tsconfig.json"),
              "{ \"extends\": \"../../tsconfig.json\" }\n");
    // Success opens the new package by itself, read back from disk, and adds it to the index
    // beside "tools".
    ASSERT_TRUE(state.package_editor.editing_package);
    EXPECT_EQ(state.package_editor.editing_package->name, "spells");
    EXPECT_EQ(state.package_editor.editing_package->manifest.entry, "index.ts");
    EXPECT_EQ(state.packages.index.local(), (std::vector<std::string>{"spells", "tools"}));
}

// The folder that cannot be made says why, as the system gave it.
TEST_F(PackageEditorTest, ANewPackageWhoseFolderCannotBeMadeSaysTheSystemsReason) {
    // A plain file takes the place of the server's folder, so creating directories below it must
    // fail. This works without touching permissions.
    std::ofstream(home_.home() / "frost") << "not a folder";
    State state = make_state({.id = {}, .server_name = "frost", .home = home_.home()});
    (void)drive(state, Navigate{NewPackage{}});
    (void)drive(state, editor(NewPackageNameChanged{"spells"}));
    (void)drive(state, editor(CreatePackage{}));
    const std::string folder = (home_.home() / "frost" / "packages" / "spells").string();
    // The failure names the folder that could not be made. The system's wording after it differs
    // by platform, so only the lead and the "(os error " part are checked.
    EXPECT_THAT(std::get<NewPackagePage>(state.page).error.value_or(""),
                ::testing::StartsWith("Failed to create package: create " + folder + ": "));
    EXPECT_THAT(std::get<NewPackagePage>(state.page).error.value_or(""),
                ::testing::HasSubstr("(os error "));
}

// The error row appears between the header and the name row without displacing them. Both cases
// compare the page's texts in order, from the top.
TEST(NewPackageView, TheHeaderLeadsThePageAndAnErrorStandsBetweenItAndTheNameRow) {
    namespace element = tarvex_toolkit::element;
    struct Case {
        std::optional<std::string> error;
        std::vector<std::string> first_texts;
    };
    const Case cases[] = {
        {std::nullopt, {"New package", "Author a shareable tarvex:// package", "Name"}},
        {"Failed to create package: disk full",
         {"New package", "Author a shareable tarvex:// package",
          "Failed to create package: disk full", "Name"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.value_or("no error"));
        const State state = make_state({.id = {}, .server_name = "ice"});
        const auto view = package_editor::new_package_view(state, {.name = "", .error = c.error});
        std::vector<std::string> texts = element::texts(view);
        // Checked before the resize, which would otherwise pad a short list with empty strings and
        // hide how many texts the page really has.
        ASSERT_GE(texts.size(), c.first_texts.size());
        texts.resize(c.first_texts.size());
        EXPECT_EQ(texts, c.first_texts);
        // The create button keeps its message for an empty name, so a press leads to a refusal
        // with a reason and not to a dead button.
        EXPECT_TRUE(element::find_by_id(view, "automations-new-package-create").message())
            << "an empty name can still be submitted";
        // An empty name field still shows where to type.
        const auto* name = element::find_by_id(view, "automations-new-package-name")
                               .props<element::TextInputProps>();
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->style, state.look->blocks.styles.text_input);
    }
}

// The folder and the lock entry that points to it have to move and go together; an entry left
// behind would name a package that no longer exists.
TEST_F(PackageEditorTest, RenameMovesTheFolderAndItsInstallAndDeleteRemovesBoth) {
    namespace script_packages = tarvex_records::script_packages;
    // The entry starts disabled, the last argument being false. After the rename it must still be
    // disabled, so a rename that simply made a new enabled entry would fail below.
    ASSERT_TRUE(script_packages::package_lock_upsert(home_.home(), "ice", "tarvex://local/tools",
                                                     script_packages::AutoUpdate{}, false));
    // A second package gives the first rename a name to clash with, and later shows that the
    // delete takes away only its own folder.
    home_.write("packages/other/tarvex.package.json", kManifest);
    State state = opened();
    const auto& page = state.package_editor;

    (void)drive(state, editor(PackageRenamePressed{}));
    EXPECT_EQ(page.package_rename_text, "tools");
    (void)drive(state, editor(PackageRenameEdited{"other"}));
    (void)drive(state, editor(PackageRenameSubmitted{}));
    EXPECT_EQ(page.package_status_text, "Rename failed: a package named other already exists");
    EXPECT_EQ(manifest_text(), kManifest);

    (void)drive(state, editor(PackageRenameEdited{" kit "}));
    // Nothing reloads by itself after the move, so the requests that drive returns are kept: the
    // sessions must be told once that the reference has changed.
    const std::vector<Request> requests = drive(state, editor(PackageRenameSubmitted{}));
    EXPECT_FALSE(std::filesystem::exists(home_.file("packages/tools")));
    EXPECT_EQ(home_.read("packages/kit/tarvex.package.json"), kManifest);
    EXPECT_EQ(page.editing_package->name, "kit");
    EXPECT_FALSE(page.package_rename_text);
    EXPECT_EQ(state.status.text, "Renamed to kit.");
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_TRUE(std::holds_alternative<request::ReloadSessions>(requests[0]));
    auto lock = script_packages::package_lock_load(home_.home(), "ice").value();
    // One entry, not two: the old reference is rewritten and no second one is added beside it.
    ASSERT_EQ(lock.packages.size(), 1U);
    EXPECT_EQ(lock.packages[0].specifier, "tarvex://local/kit");
    EXPECT_FALSE(lock.packages[0].enabled);

    // Delete asks first; the folder and its install go together.
    (void)drive(state, editor(PackageDeleteConfirmed{}));
    // A confirmation that no delete press came before does nothing. Only the pair of messages
    // below removes the folder.
    EXPECT_TRUE(std::filesystem::exists(home_.file("packages/kit")));
    (void)drive(state, editor(PackageDeletePressed{}));
    (void)drive(state, editor(PackageDeleteConfirmed{}));
    EXPECT_FALSE(std::filesystem::exists(home_.file("packages/kit")));
    EXPECT_TRUE(script_packages::package_lock_load(home_.home(), "ice").value().packages.empty());
    // The page has lost its package, so the delete leads to the overview and clears
    // editing_package as well.
    EXPECT_TRUE(std::holds_alternative<OverviewPage>(state.page));
    EXPECT_FALSE(page.editing_package);
    EXPECT_EQ(state.status.text, "Deleted package kit.");
    EXPECT_EQ(state.packages.index.local(), (std::vector<std::string>{"other"}));
}

// The folder change goes on when the user leaves, but its answer may not take the page back or
// touch the form that has been opened since.
TEST_F(PackageEditorTest, ARenameOrDeleteAnsweredAfterTheUserMovedOnLeavesTheFormOnShow) {
    struct Case {
        const char* name;
        std::vector<package_editor::Message> start;
        const char* folder_after;
    };
    // The last message in start is the one that begins the folder change. A null folder_after
    // means that no folder is expected afterwards.
    const Case cases[] = {
        {"rename",
         {PackageRenamePressed{}, PackageRenameEdited{"kit"}, PackageRenameSubmitted{}},
         "packages/kit"},
        {"delete", {PackageDeletePressed{}, PackageDeleteConfirmed{}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rename round leaves "kit" behind, so each round starts again from a home with only
        // "tools" in it.
        std::filesystem::remove_all(home_.file("packages"));
        home_.write("packages/tools/tarvex.package.json", kManifest);
        State state = opened();
        // Drives every step but the last: for the rename these are steps 0 and 1 of three. The
        // last one is sent by hand below so that its task can be held.
        for (std::size_t step = 0; step + 1 < c.start.size(); ++step)
            (void)drive(state, editor(c.start[step]));
        // The folder change runs while the user opens an alias form and types into it.
        Update change = automations_window_update(state, editor(c.start.back()));
        (void)drive(state, Navigate{NewAlias{}});
        (void)drive(state, ItemEditor{EditName{"kill"}});
        std::vector<Message> answers;
        change.task.run_now([&](Message answer) { answers.push_back(std::move(answer)); });
        // Exactly one answer is expected, and it is checked before front() is read.
        ASSERT_EQ(answers.size(), 1U);
        (void)drive(state, std::move(answers.front()));

        EXPECT_FALSE(std::filesystem::exists(home_.file("packages/tools")));
        if (c.folder_after) {
            EXPECT_TRUE(std::filesystem::exists(home_.file(c.folder_after)));
        }
        // The alias form is still on show with the name typed into it. Its unsaved mark is also
        // kept, and no navigation is waiting, so the answer did not even ask to leave.
        ASSERT_TRUE(std::holds_alternative<ItemEditorPage>(state.page));
        EXPECT_EQ(std::get<ItemEditorPage>(state.page).name, "kill");
        EXPECT_TRUE(state.unsaved_changes);
        EXPECT_FALSE(state.pending_navigation);
    }
}

// The settings section reads what is stored under the package's reference: after a rename the
// values, the secret and the install entry's flags are found under the new one, none under the
// old.
TEST_F(PackageEditorTest, ARenameTakesTheStoredSettingsAndTheInstallEntryToTheNewReference) {
    namespace script_packages = tarvex_records::script_packages;
    namespace element = tarvex_toolkit::element;
    // One plain parameter and one secret, because the two are stored in different places and the
    // rename has to carry both.
    home_.write("packages/tools/tarvex.package.json",
                R"({"version":"1.0.0","params":[{"key":"prefix","default":"go"},)"
                R"({"key":"token","type":"string","secret":true}]})");
    const std::string before = "tarvex://local/tools";
    const std::string after = "tarvex://local/kit";
    ASSERT_TRUE(script_packages::package_lock_update(
        home_.home(), "ice", [&](script_packages::SharedPackageLock& lock) {
            // The two flags are given opposite values, so an entry rebuilt with defaults or with
            // the flags exchanged would show in the last checks.
            lock.packages.push_back({.specifier = before, .trusted = true, .enabled = false});
            return tarvex_platform::Result<bool>(true);
        }));
    ASSERT_TRUE(script_packages::package_params_save(
        home_.server(), {{before, {{"prefix", tarvex_platform::json::Value("run")}}}}));
    // With no credential store in use, the test does not touch the secrets of the machine it runs
    // on. The same context reads the secret back after the rename.
    const auto secrets = tarvex_records::record_files::make_secret_context(
        tarvex_platform::credentials::no_credential_store(), home_.home());
    ASSERT_TRUE(script_packages::package_secret_store(secrets, "ice", before, "token", "s3cret"));
    State state = opened();
    // Reads the value from a newly built page each time, so it shows what the settings section
    // finds under the current reference. "run" differs from the default "go", which would appear
    // if the stored value were lost.
    const auto prefix_shown = [&] {
        return element::find_by_id(package_editor::package_editor_view(state),
                                   "automations-param-prefix")
            .text();
    };
    ASSERT_EQ(prefix_shown(), "run");

    (void)drive(state, editor(PackageRenamePressed{}));
    (void)drive(state, editor(PackageRenameEdited{"kit"}));
    (void)drive(state, editor(PackageRenameSubmitted{}));
    ASSERT_EQ(state.package_editor.editing_package->name, "kit");
    EXPECT_EQ(prefix_shown(), "run");
    // Folds a missing value and one that is not a string into "none", so that both references can
    // be compared in the same way.
    const auto value = [&](const std::string& reference) {
        const auto stored =
            script_packages::package_param_value_get(home_.home(), "ice", reference, "prefix");
        return stored && stored->as_string() ? *stored->as_string() : std::string("none");
    };
    EXPECT_EQ(value(after), "run");
    EXPECT_EQ(value(before), "none");
    EXPECT_EQ(script_packages::package_secret_get(secrets, "ice", after, "token"), "s3cret");
    // Reading under the new name is not enough: the old one must be empty too, or a later package
    // called "tools" would find this secret.
    EXPECT_FALSE(script_packages::package_secret_get(secrets, "ice", before, "token"));
    const auto lock = script_packages::package_lock_load(home_.home(), "ice").value();
    ASSERT_EQ(lock.packages.size(), 1U);
    EXPECT_EQ(lock.packages[0].specifier, after);
    EXPECT_TRUE(lock.packages[0].trusted);
    EXPECT_FALSE(lock.packages[0].enabled);
}

// The section follows the saved manifest and not the form. It saves through its own button, into
// the stored values of the server rather than into the package's files.
TEST_F(PackageEditorTest, ThePageShowsTheSettingsItsSavedManifestDeclaresAndSavesThem) {
    namespace script_packages = tarvex_records::script_packages;
    home_.write("packages/tools/tarvex.package.json",
                R"({"version":"1.0.0","params":[{"key":"prefix","default":"go"}]})");
    State state = opened();
    namespace element = tarvex_toolkit::element;
    // Each look builds the page again and keeps it while the control is read.
    const auto shows = [&](std::string_view id) {
        return static_cast<bool>(
            element::find_by_id(package_editor::package_editor_view(state), id));
    };
    ASSERT_TRUE(shows("automations-package-settings-save"));
    // Asks the input field for the message it would send for "run", so the test goes through the
    // control that the page really shows.
    const auto typed =
        element::find_by_id(package_editor::package_editor_view(state), "automations-param-prefix")
            .input("run");
    ASSERT_TRUE(typed);
    (void)drive(state, *typed);
    const auto save = element::find_by_id(package_editor::package_editor_view(state),
                                          "automations-package-settings-save")
                          .message();
    ASSERT_TRUE(save);
    (void)drive(state, *save);
    EXPECT_TRUE(shows("automations-package-settings-saved"));
    const auto stored = script_packages::package_param_value_get(home_.home(), "ice",
                                                                 "tarvex://local/tools", "prefix");
    ASSERT_TRUE(stored && stored->as_string());
    // The value is read from the store, so the "saved" mark on the page is not taken at its word.
    // The default "go" would mean that nothing had been written.
    EXPECT_EQ(*stored->as_string(), "run");

    // A manifest without parameters takes the section away once it is saved.
    (void)drive(state, editor(EditManifest{}));
    (void)drive(state, editor(ManifestEdited{edit::RemoveParam{0}}));
    // The parameter is gone from the form only, so the section must still be there until the
    // manifest is saved.
    EXPECT_TRUE(shows("automations-package-settings-save"));
    (void)drive(state, editor(SaveManifestPressed{}));
    EXPECT_FALSE(shows("automations-package-settings-save"));
}

// The switch says what the sessions load, and no label beside it says otherwise: the own
// package loads once its first switch gives it a lock entry, and later switches turn that
// entry off and on.
TEST_F(PackageEditorTest, TheEnableSwitchGivesTheOwnPackageItsInstallEntryAndSwitchesIt) {
    namespace script_packages = tarvex_records::script_packages;
    namespace element = tarvex_toolkit::element;
    State state = opened();
    // Counts equal texts and does not merely look for one, so a second label that repeats or
    // contradicts the switch would be noticed.
    const auto shown = [&](const char* text) {
        const auto texts = element::texts(package_editor::package_editor_view(state));
        return std::ranges::count(texts, text);
    };
    // Builds the page before each press, because the message the switch sends depends on its
    // present position. The assertion leaves only this lambda, not the test.
    const auto toggle = [&] {
        const auto pressed =
            element::find_by_id(package_editor::package_editor_view(state), "package-enabled")
                .message();
        ASSERT_TRUE(pressed);
        (void)drive(state, *pressed);
    };
    // With no lock entry yet, the package counts as disabled, though its folder is there and its
    // page is open.
    EXPECT_EQ(shown("Disabled"), 1);
    EXPECT_EQ(shown("Enabled"), 0);
    toggle();
    EXPECT_FALSE(state.packages.page_notice);
    // Loads the lock from disk at each use, so each check sees the result of the latest switch.
    const auto lock = [&] {
        return script_packages::package_lock_load(home_.home(), "ice").value();
    };
    ASSERT_EQ(lock().packages.size(), 1U);
    EXPECT_EQ(lock().packages[0].specifier, "tarvex://local/tools");
    EXPECT_TRUE(lock().packages[0].enabled);
    EXPECT_EQ(state.status.text, "Enabled tools.");
    // The page's index has to learn of the new entry as well; the label drawn next is expected to
    // change without the package being opened again.
    ASSERT_EQ(state.packages.index.installed().size(), 1U);
    EXPECT_EQ(shown("Enabled"), 1);
    EXPECT_EQ(shown("Disabled"), 0);

    toggle();
    // Switching off keeps the entry and clears its flag. Were the entry removed, the index 0 read
    // here would not be valid.
    EXPECT_FALSE(lock().packages[0].enabled);
    EXPECT_EQ(shown("Disabled"), 1);
    toggle();
    EXPECT_TRUE(lock().packages[0].enabled);
}

} // namespace
} // namespace tarvex_ui::windows::automations
