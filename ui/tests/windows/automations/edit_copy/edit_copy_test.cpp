/*
 * Checks the action that turns an installed package into an editable local one and puts it in the
 * original's place in the lock. The registry holds two versions of one package, and the later asks
 * for a network host, so the consent written to the lock decides which version runs and is copied.
 * A test writes the lock first, then opens a window, loads the local and installed packages, opens
 * the package's page and presses the button. Results are read back from the disk and the lock as
 * well as from the state, because a failed copy must leave both untouched.
 */
#include "element/inspect.hpp"
#include "packages/client/package_api_client.hpp"
#include "script_packages/package_lock.hpp"
#include "windows/automations/edit_copy/tasks.hpp"
#include "windows/automations/edit_copy/view.hpp"
#include "windows/automations/package_page/view.hpp"
#include "windows/automations/package_updates/account_fixture.hpp"
#include "windows/automations/view.hpp"
#include "windows/automations/window_driver.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

namespace tarvex_ui::windows::automations::edit_copy_tests {
namespace {

namespace element = tarvex_toolkit::element;
namespace script_packages = tarvex_records::script_packages;
namespace fs = std::filesystem;
using script_packages::LockedPackage;
using tarvex_testing::services::RegistryVersion;
using testing::drive;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Opened as binary so that line endings come back unchanged and can be compared exactly. A file
// that cannot be opened reads as an empty string.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every file below `folder`, relative and "/"-separated, sorted.
std::vector<std::string> files_below(const fs::path& folder) {
    std::vector<std::string> found;
    // The directory iterator throws on a missing folder. Returning nothing lets the tests compare
    // before and after even when no packages folder exists yet.
    if (!fs::exists(folder)) return found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Only files are listed, so an empty folder leaves no trace here.
        if (entry.is_regular_file())
            found.push_back(entry.path().lexically_relative(folder).generic_string());
    }
    // The file system gives no fixed order, so the list is sorted to be comparable.
    std::ranges::sort(found);
    return found;
}

class EditCopyTest : public testing::PackageWindowTest {
protected:
    EditCopyTest() {
        registry_.add({.owner = "bo", .name = "tool", .readme = "# Tool\n"});
        // The modules cover a plain file, one in a subfolder and a declaration file, which a copy
        // leaves out. The extra manifest fields are one that a copy keeps, description, and one
        // that it drops, importable.
        registry_.publish("bo", "tool",
                          {.version = "1.0.0",
                           .modules = {{"index.js", "export default 1;\n"},
                                       {"lib/util.js", "export const u = 1;\n"},
                                       {"types.d.ts", "export {};\n"}},
                           .manifest_extra = R"(,"description":"A tool","importable":true)"});
        // Asks for b.example, which 1.0.0 does not. Unless the lock grants that host or trusts the
        // package, this version is held back.
        registry_.publish(
            "bo", "tool",
            {.version = "2.0.0", .manifest_extra = R"(,"permissions":{"net":["b.example"]})"});
    }
    void lock(std::vector<LockedPackage> entries) {
        testing::write_lock(home_.path(), std::move(entries));
    }
    // Reads the file anew on each call, so it shows what was really written and not what the
    // window holds.
    std::vector<LockedPackage> locked() const { return testing::read_lock(home_.path()); }
    fs::path packages() const { return home_.path() / "ice" / "packages"; }
    // Nothing but the lock and the packages folder in the server folder: no scratch left.
    std::vector<std::string> server_folder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(home_.path() / "ice"))
            names.push_back(entry.path().filename().string());
        std::ranges::sort(names);
        return names;
    }
    // Goes the user's way from a fresh window to a finished copy. The lock has to be written
    // before this is called, since the installed packages are loaded here, and they must be loaded
    // before the package's page is opened.
    State copied(const std::string& specifier) {
        State state = open_window();
        (void)drive(state, Loading{ReloadLocalPackages{}});
        (void)drive(state, Loading{ReloadInstalledPackages{}});
        (void)drive(state, Navigate{OpenInstalledPackage{specifier}});
        const auto press = element::find_by_id(edit_copy::edit_copy_view(state, specifier),
                                               "automations-package-edit-copy")
                               .message();
        // A function that returns a value cannot use ASSERT, so a missing button is recorded here
        // and the check below keeps the empty message from being used.
        EXPECT_TRUE(press);
        if (press) (void)drive(state, *press);
        return state;
    }
};

TEST(EditCopyNames, TakeTheFirstNameNoLocalPackageHasLetterCaseAside) {
    // For "foo", both "Foo", letter case aside, and "foo-2" are taken, which leaves foo-3. "bar-2"
    // does not stand in the way of "bar", and a specifier without an owner is used whole.
    const std::vector<std::string> local = {"Foo", "foo-2", "bar-2"};
    for (const auto& [specifier, name] : std::vector<std::pair<std::string, std::string>>{
             {"tarvex://bo/foo", "foo-3"}, {"tarvex://bo/bar", "bar"}, {"plain", "plain"}}) {
        EXPECT_EQ(edit_copy::copy_name(specifier, local), name) << specifier;
    }
}

TEST_F(EditCopyTest, WritesTheRunningVersionAsALocalPackageThatTakesTheOriginalsPlace) {
    // 2.0.0 asks for a host never granted: held back, so 1.0.0 runs and is what gets copied.
    lock({{.specifier = "tarvex://bo/tool",
           .last_resolved_version = "1.0.0",
           .consented_permissions = script_packages::PackagePermissions{}},
          {.specifier = "tarvex://bo/other"}});
    State state = copied("tarvex://bo/tool");
    // The whole test rests on 2.0.0 being held back; otherwise the later version would be the one
    // copied.
    ASSERT_TRUE(state.updates.held_back);
    EXPECT_EQ(state.status.text, "Now editing tool (installed copy removed).");
    EXPECT_TRUE(std::holds_alternative<PackageEditorPage>(state.page)) << "the copy is opened";
    const fs::path folder = packages() / "tool";
    // Three of these files are not modules: the readme, the manifest and the tsconfig are written
    // by the copy itself.
    EXPECT_EQ(files_below(folder),
              (std::vector<std::string>{"README.md", "index.js", "lib/util.js",
                                        "tarvex.package.json", "tsconfig.json"}))
        << "declaration files are left out";
    EXPECT_EQ(read(folder / "lib" / "util.js"), "export const u = 1;\n");
    EXPECT_EQ(read(folder / "tsconfig.json"), "{ \"extends\": \"../../tsconfig.json\" }\n");
    EXPECT_EQ(read(folder / "README.md"), "# Tool\n");
    const std::string manifest = read(folder / "tarvex.package.json");
    // The version shows which release was copied: 1.0.0, the running one, and not the latest.
    EXPECT_THAT(manifest, HasSubstr("\"version\": \"1.0.0\""));
    EXPECT_THAT(manifest, HasSubstr("\"description\": \"A tool\""));
    EXPECT_THAT(manifest, ::testing::Not(HasSubstr("importable")));
    EXPECT_NE(manifest.back(), '\n');
    std::vector<std::string> specifiers;
    for (const LockedPackage& entry : locked())
        specifiers.push_back(entry.specifier);
    // The original's entry is gone and the local one stands at the end, while the unrelated
    // package keeps its entry.
    EXPECT_EQ(specifiers, (std::vector<std::string>{"tarvex://bo/other", "tarvex://local/tool"}));
    EXPECT_TRUE(locked()[1].enabled);
    EXPECT_EQ(server_folder(), (std::vector<std::string>{"packages", "tarvex.lock.json"}));
}

TEST_F(EditCopyTest, ACopyFinishedWhileAnAliasFormHoldsTypedTextWaitsBehindTheGuard) {
    // With b.example granted, 2.0.0 may run, so there is a version to copy.
    lock({{.specifier = "tarvex://bo/tool",
           .consented_permissions =
               script_packages::PackagePermissions{.net = std::vector<std::string>{"b.example"}}}});
    State state = open_window();
    (void)drive(state, Loading{ReloadLocalPackages{}});
    (void)drive(state, Loading{ReloadInstalledPackages{}});
    (void)drive(state, Navigate{OpenInstalledPackage{"tarvex://bo/tool"}});
    // The button is pressed by hand because copied() would run the copy to its end, leaving no
    // time to move on in between.
    const auto press = element::find_by_id(edit_copy::edit_copy_view(state, "tarvex://bo/tool"),
                                           "automations-package-edit-copy")
                           .message();
    ASSERT_TRUE(press);
    // The copy's task is held while the user moves on and types.
    Update copying = automations_window_update(state, *press);
    (void)drive(state, Navigate{NewAlias{}});
    (void)drive(state, ItemEditor{EditName{"kill"}});
    std::vector<Message> answers;
    // The answers are gathered first and driven afterwards in their order, as if the copy had
    // finished while the user was typing.
    copying.task.run_now([&](Message answer) { answers.push_back(std::move(answer)); });
    ASSERT_FALSE(answers.empty());
    for (Message& answer : answers)
        (void)drive(state, std::move(answer));

    // The form has to stay open with the typed name; opening the copy now would lose it.
    ASSERT_TRUE(std::holds_alternative<ItemEditorPage>(state.page));
    EXPECT_EQ(std::get<ItemEditorPage>(state.page).name, "kill");
    EXPECT_TRUE(state.unsaved_changes);
    // The move to the new package is not dropped but kept here until the user decides.
    ASSERT_TRUE(state.pending_navigation);
    ASSERT_TRUE(std::holds_alternative<SelectPackage>(*state.pending_navigation));
    EXPECT_EQ(std::get<SelectPackage>(*state.pending_navigation).name, "tool");
    EXPECT_TRUE(element::find_by_id(automations_window_view(state, {}), "automations-bar-discard"))
        << "the guard is on show";
    // The copy is complete on disk, so it is reported at once, although its page is still waiting.
    EXPECT_EQ(state.status.text, "Now editing tool (installed copy removed).");

    (void)drive(state, Editing{DiscardAndContinue{}});
    // Discarding the text lets the waiting move go ahead without being asked for again.
    ASSERT_TRUE(std::holds_alternative<PackageEditorPage>(state.page));
    EXPECT_EQ(std::get<PackageEditorPage>(state.page).name, "tool");
}

TEST_F(EditCopyTest, TheBlockLeadsTheActionsAndWaitsForTheVersionRecordAndForARunningCopy) {
    lock({{.specifier = "tarvex://bo/tool", .trusted = true}});
    // Loaded once, then copied for each case, so that what one case changes does not reach the
    // next.
    State opened = open_window();
    (void)drive(opened, Loading{ReloadLocalPackages{}});
    (void)drive(opened, Loading{ReloadInstalledPackages{}});
    (void)drive(opened, Navigate{OpenInstalledPackage{"tarvex://bo/tool"}});
    struct Case {
        const char* name;
        std::function<void(State&)> arrange;
        bool pressable;
    };
    const Case cases[] = {
        {"loaded", [](State&) {}, true},
        {"version record not loaded", [](State& state) { state.updates.info.reset(); }, false},
        {"copy running", [](State& state) { state.edit_copy.copying = "tool"; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        State state = opened;
        c.arrange(state);
        const auto page = package_page::package_detail_view(state, "tarvex://bo/tool");
        const std::vector<std::string> texts = element::texts(page);
        const auto actions = std::ranges::find(texts, "ACTIONS");
        // The heading and the three texts after it make four. A heading that is not found gives a
        // distance of zero, so this also guards the iterator arithmetic below.
        ASSERT_GE(std::distance(actions, texts.end()), 4);
        // The phrase comes twice: first as the block's title and, after the description, as the
        // button's label.
        EXPECT_EQ(
            std::vector<std::string>(actions + 1, actions + 4),
            (std::vector<std::string>{"Edit a copy", "Make an editable local copy of this package.",
                                      "Edit a copy"}));
        EXPECT_EQ(element::find_all(page,
                                    [](const element::Node& node) {
                                        return node.id == "automations-package-edit-copy";
                                    })
                      .size(),
                  1U);
        // The button was found above in every case, so a missing message means that it is shown
        // but cannot be pressed.
        EXPECT_EQ(
            static_cast<bool>(element::find_by_id(page, "automations-package-edit-copy").message()),
            c.pressable);
    }
}

TEST_F(EditCopyTest, ADisabledOriginalLeavesTheLockAlone) {
    lock({{.specifier = "tarvex://bo/tool", .trusted = true, .enabled = false}});
    const auto before = locked();
    State state = copied("tarvex://bo/tool");
    EXPECT_EQ(state.status.text, "Created local copy tool (disabled).");
    // The original does not run, so there is nothing to take over: its entry stays and the copy
    // gets none.
    EXPECT_EQ(locked(), before);
    EXPECT_THAT(read(packages() / "tool" / "tarvex.package.json"),
                HasSubstr("\"version\": \"2.0.0\""))
        << "nothing held back: the latest";
}

TEST_F(EditCopyTest, AFailedCopyLeavesNoFolderAndTheLockAsItWas) {
    struct Case {
        std::string name;
        std::function<void()> arrange;
        // 2.0.0 asks for b.example: without it, 2.0.0 is held back and nothing runs yet.
        bool granted;
        // Only the start of the status is compared, so further detail may follow it.
        std::string error;
    };
    // The registry is shared by the rows and the tampering is not undone, so that row stands last.
    // The first row's folder is empty, which is enough to take the name.
    const std::vector<Case> cases = {
        {"taken", [&] { fs::create_directories(packages() / "tool"); }, true,
         "Couldn't edit a copy: a package named tool already exists"},
        {"held back", [] {}, false, "Couldn't edit a copy: no version of tool runs yet"},
        {"tampered",
         [&] { registry_.tamper("bo", "tool", "2.0.0", "index.js", "export default 666;\n"); },
         true, "Couldn't edit a copy: Serialization error: package module integrity mismatch"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Removes the folder that the first row makes; otherwise the next row would fail for that
        // reason instead of its own.
        fs::remove_all(packages());
        // Without the grant, the consent lists no hosts and 2.0.0 is held back. No earlier
        // resolved version is recorded either, so there is none to fall back on.
        lock({{.specifier = "tarvex://bo/tool",
               .consented_permissions = script_packages::PackagePermissions{
                   .net = test.granted ? std::vector<std::string>{"b.example"}
                                       : std::vector<std::string>{}}}});
        const auto before = locked();
        test.arrange();
        // Taken after the case is arranged, so that what the arrangement itself creates is not
        // counted against the copy.
        const auto files_before = files_below(packages());
        State state = copied("tarvex://bo/tool");
        EXPECT_THAT(state.edit_copy.status.value_or(""), StartsWith(test.error));
        EXPECT_FALSE(state.edit_copy.copying);
        EXPECT_EQ(files_below(packages()), files_before);
        EXPECT_EQ(locked(), before);
        // Scratch folders have names starting with .copy, and a failure must clear them away as
        // well.
        EXPECT_THAT(server_folder(), ::testing::Not(::testing::Contains(StartsWith(".copy"))));
        // The window stays on the original's page, where the error is shown.
        EXPECT_TRUE(std::holds_alternative<PackageDetailPage>(state.page));
    }
}

TEST_F(EditCopyTest, ASubpathOrNameLeavingThePackagesFolderIsRefusedBeforeAnythingIsWritten) {
    lock({{.specifier = "tarvex://bo/tool"}});
    // A real record is fetched so that only the part changed below can be the reason for a
    // refusal.
    auto resolved = tarvex_cloud::account::client::run_cloud_call(
        tarvex_cloud::packages::client::packages_resolve(
            tarvex_cloud::packages::client::PackageApiClient{*cloud_.client}, "bo", "tool",
            "1.0.0"));
    ASSERT_TRUE(resolved);
    const auto api = tarvex_cloud::packages::client::PackageApiClient{*cloud_.client};
    const auto copy = [&](std::string name, std::string subpath) {
        // Each call changes its own copy of the record, so one bad subpath does not carry over to
        // the next.
        auto record = *resolved;
        record.modules[1].subpath = std::move(subpath);
        return edit_copy::copy_package(api, home_.path(), "ice",
                                       {.name = std::move(name),
                                        .new_specifier = "tarvex://local/tool",
                                        .original_specifier = "tarvex://bo/tool",
                                        .source = std::move(record),
                                        .was_enabled = true});
    };
    // The first three rows have a bad subpath: one climbs out, one is absolute and one climbs with
    // backslashes. The last two keep a good subpath and have a bad name.
    for (const auto& [name, subpath] :
         std::vector<std::pair<std::string, std::string>>{{"tool", "../../escaped.js"},
                                                          {"tool", "/abs.js"},
                                                          {"tool", "lib\\..\\..\\x.js"},
                                                          {"..", "lib/util.js"},
                                                          {"a/b", "lib/util.js"}}) {
        SCOPED_TRACE(name + " " + subpath);
        const auto outcome = copy(name, subpath);
        EXPECT_FALSE(outcome);
        // The whole home is searched, not just the packages folder: from packages/tool,
        // "../../escaped.js" would land in the server folder beside the lock.
        EXPECT_TRUE(files_below(home_.path()) ==
                    (std::vector<std::string>{"ice/tarvex.lock.json"}));
    }
    // Without this success, the refusals above could come from a record that never copies at all.
    EXPECT_TRUE(copy("tool", "lib/util.js")) << "the same record with its own subpath copies";
}

} // namespace
} // namespace tarvex_ui::windows::automations::edit_copy_tests
