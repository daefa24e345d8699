/*
 * Drives the package editor's publishing, version and sharing controls against an HTTP server the
 * fixture owns, with account and registry services behind it. A test opens a State on the local
 * package, presses controls found by id in a freshly built view, and lets drive carry the
 * resulting messages and tasks through. It then compares the page state, the visible text and the
 * requests the server recorded. Where the moment between a press and its answer matters, the test
 * calls automations_window_update itself, holds the task, looks at the page, and only then runs
 * the task and feeds its answers back.
 */
#include "account_service/account_service.hpp"
#include "cloud_api/account_client.hpp"
#include "element/inspect.hpp"
#include "package_registry/package_registry.hpp"
#include "program_engine.hpp"
#include "reconcile/reconciler.hpp"
#include "settings/account.hpp"
#include "testing/temp_dir.hpp"
#include "typescript/tooling.hpp"
#include "uuid/uuid.hpp"
#include "windows/automations/automations_home.hpp"
#include "windows/automations/package_editor/view.hpp"
#include "windows/automations/view.hpp"
#include "windows/automations/window_driver.hpp"

#include <QCoreApplication>
#include <QImage>
#include <QPalette>
#include <QWidget>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace tarvex_ui::windows::automations {
namespace {

namespace element = tarvex_toolkit::element;
namespace cloud_account = tarvex_cloud::account::client;
namespace client = tarvex_cloud::packages::client;
using package_editor::publish_blocker;
using package_editor::PublishBlocker;
using tarvex_records::script_packages::VersionListItem;
using testing::drive;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Takes the place of the real typings generator: one empty declaration file for each TypeScript
// source that is not already a declaration. The package's single index.ts is what makes the status
// lines below say "1 declaration file".
boost::asio::awaitable<tarvex_platform::Result<client::GeneratedTypings>>
declarations_of(std::map<std::string, std::string> sources) {
    client::GeneratedTypings typings;
    for (const auto& [subpath, text] : sources) {
        // The ".d.ts" test is needed because such names end in ".ts" too. "index.ts" loses its
        // last three characters and becomes "index.d.ts".
        if (subpath.ends_with(".ts") && !subpath.ends_with(".d.ts")) {
            typings.files[subpath.substr(0, subpath.size() - 3) + ".d.ts"] = "export {};\n";
        }
    }
    co_return typings;
}

// Answers that there is no scan result, so a publish through opened() shows no interop warning in
// its status line unless a test puts another scanner in.
boost::asio::awaitable<std::optional<client::InteropScanResult>> no_scan(std::string, std::string) {
    co_return std::nullopt;
}

// The text must be a well-formed UUID, since the parse result is dereferenced without a check.
// Only literals from this code go through it.
tarvex_platform::uuid::Uuid uuid(std::string_view text) {
    return *tarvex_platform::uuid::parse_uuid(text);
}

// These ids do double duty: they are the user ids of the friends and the tail of the switch ids on
// the page, as in "package-share-" followed by kBo.
constexpr std::string_view kBo = "b0000000-0000-4000-8000-000000000001";
constexpr std::string_view kCy = "c0000000-0000-4000-8000-000000000002";

// publish_blocker is called directly here, with no page or server. The cases cover the two kinds
// of refusal, a malformed version and one already taken, and the versions that may go out.
TEST(PublishBlocker, NamesWhatIsWrongWithTheVersion) {
    // One deleted, one yanked and one pre-release entry: each still occupies its number. The
    // pre-release blocks only itself, so "1.2.0" stays free although "1.2.0-rc.1" is published.
    const std::vector<VersionListItem> published = {{.version = "1.0.0", .deleted = true},
                                                    {.version = "1.1.0", .yanked = true},
                                                    {.version = "1.2.0-rc.1"}};
    // A taken version is told by the flag alone and its message stays empty; the page words that
    // hint itself.
    const PublishBlocker taken{.already_published = true, .message = {}};
    struct Case {
        std::string version;
        std::optional<PublishBlocker> blocker;
    };
    for (const Case& c : std::vector<Case>{
             {"1.2",
              PublishBlocker{false, "\u201c1.2\u201d is not a valid semver version (e.g. 1.2.3). "
                                    "Edit the version in the Manifest section above."}},
             {" 1.3.0",
              PublishBlocker{false, "\u201c 1.3.0\u201d is not a valid semver version (e.g. "
                                    "1.2.3). Edit the version in the Manifest section above."}},
             {"1.0.0+b",
              PublishBlocker{false,
                             "Version must not include build metadata (drop the +\u2026 suffix)."}},
             {"1.0.0", taken},
             {"1.1.0", taken},
             {"1.2.0-rc.1", taken},
             {"1.2.0", std::nullopt},
             {"2.0.0-beta", std::nullopt}}) {
        // The leading space in " 1.3.0" must reach the check as it is: the version is not trimmed,
        // and the message quotes it with the space.
        EXPECT_EQ(publish_blocker(c.version, published), c.blocker) << c.version;
    }
}

// A window on the registry and account stand-ins of one server, signed in as "ann" with the
// friends bo and cy, over a home holding the local package "hp".
class PackageCloudTest : public ::testing::Test {
protected:
    // The order matters: the sign-in yields the token that the cloud handle is built with, and the
    // nickname is then saved through that handle. The registry calls in the tests use the nickname
    // "ann" as the owner, and the package folder has to be on disk before opened() selects it.
    PackageCloudTest() {
        const std::string token = accounts_.sign_in_elsewhere("ann@example.org");
        cloud_ = cloud_account::cloud_account_handle(
            server_.url(""), cloud_account::CredentialSlot(cloud_account::CloudCredential{token}),
            tarvex_cloud::account::records::AccountCell(
                tarvex_cloud::account::records::CloudAccountSnapshot{.signed_in = true}));
        EXPECT_TRUE(cloud_account::run_cloud_call(
            tarvex_cloud::cloud_api::me_save_nickname(*cloud_.client, "ann")));
        accounts_.add_friend("ann@example.org", {.user_id = uuid(kBo), .nickname = "bo"});
        accounts_.add_friend("ann@example.org", {.user_id = uuid(kCy), .nickname = "cy"});
        home_.write("packages/hp/tarvex.package.json",
                    "{\n  \"version\": \"1.0.0\",\n  \"description\": \"Bars\"\n}\n");
        home_.write("packages/hp/index.ts", "export const hp = 1;\n");
    }

    // Builds a window state on the fixture's home and cloud handle and opens the named package.
    // Each call makes a new State, while the home and the server keep what earlier steps left
    // there.
    State opened(std::string name = "hp") {
        State state = make_state(
            {.id = {}, .server_name = "ice", .session = 1, .home = home_.home(), .cloud = cloud_});
        // Both hooks are set before the package is selected, so a publish started from this state
        // uses the small generator and the empty scan above.
        state.package_editor.generate_typings = declarations_of;
        state.package_editor.scan_interop = no_scan;
        (void)drive(state, Navigate{SelectPackage{std::move(name)}});
        return state;
    }
    static Message editor(package_editor::Message message) {
        return PackageEditor{std::move(message)};
    }
    // The message the page's control `id` sends; none while it is disabled.
    static std::optional<Message> press(const State& state, std::string_view id) {
        // The view is built anew for each press, so the message reflects the state at this moment.
        // A missing control fails the expectation, which keeps a mistyped id from passing as a
        // disabled button.
        const auto view = package_editor::package_editor_view(state);
        const auto found = element::find_by_id(view, id);
        EXPECT_TRUE(found) << id;
        return found.message();
    }
    // Every text under the control `id`, in tree order.
    static std::string text_of(const State& state, std::string_view id) {
        const auto view = package_editor::package_editor_view(state);
        // The lambda receives itself as its first argument so that it can recurse. A node with
        // text of its own ends the descent; otherwise the texts of its children are joined without
        // separators, which is why the expected strings run together, as in "v1.0.0latestYank".
        const auto joined = [](const auto& self,
                               const element::Found<Message>& found) -> std::string {
            std::string text = found.text();
            if (!text.empty()) return text;
            for (const auto& child : found.children())
                text += self(self, child);
            return text;
        };
        return joined(joined, element::find_by_id(view, id));
    }
    // Flattens the page's version list into strings such as "1.1.0 yanked deleted", so one
    // comparison covers the order, the numbers and both flags.
    static std::vector<std::string> versions(const State& state) {
        std::vector<std::string> listed;
        for (const auto& item : state.package_editor.published_versions) {
            listed.push_back(item.version + (item.yanked ? " yanked" : "") +
                             (item.deleted ? " deleted" : ""));
        }
        return listed;
    }
    // The assertion returns from this helper only, not from the test that called it. A test that
    // must know the button was enabled checks press itself first.
    void publish(State& state) {
        auto pressed = press(state, "package-publish");
        ASSERT_TRUE(pressed);
        (void)drive(state, std::move(*pressed));
    }
    // Goes the way a user does: open the manifest form, change the version, save. The saved
    // version is the one the publish button judges, and the save takes malformed versions such as
    // "1.2" as well, which the hint tests rely on.
    void set_version(State& state, std::string version) {
        (void)drive(state, editor(EditManifest{}));
        (void)drive(state, editor(ManifestEdited{manifest::edit::ManifestFieldChanged{
                               manifest::ManifestField::Version, std::move(version)}}));
        (void)drive(state, editor(SaveManifestPressed{}));
    }
    // The requests since `from`, the registry's sign-in checks left out.
    std::vector<tarvex_testing::RecordedRequest> sent(std::size_t from) const {
        // The caller takes from as server_.requests().size() before the action, so the result
        // holds what was sent after that point. With 0 it covers the whole log, including what the
        // fixture itself sent.
        std::vector<tarvex_testing::RecordedRequest> seen;
        const auto requests = server_.requests();
        for (std::size_t i = from; i < requests.size(); ++i) {
            if (requests[i].path != "/me") seen.push_back(requests[i]);
        }
        return seen;
    }
    // "METHOD path" of the registry requests since `from`, uploads as "PUT upload".
    std::vector<std::string> routes(std::size_t from) const {
        std::vector<std::string> seen;
        const auto requests = server_.requests();
        for (std::size_t i = from; i < requests.size(); ++i) {
            std::string path = requests[i].path;
            if (path == "/me") continue;
            // Upload paths are folded into one word so that expectations need not know what
            // follows "/uploads/".
            if (path.starts_with("/uploads/")) path = "upload";
            seen.push_back(requests[i].method + " " + path);
        }
        return seen;
    }
    // Lists every entry below the package folder by its file name, with the content for files and
    // "dir" for folders. Comparing two listings shows an added, removed or rewritten file.
    std::string folder_listing() const {
        std::string listing;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(home_.file("packages/hp"))) {
            listing +=
                entry.path().filename().string() + ":" +
                (entry.is_regular_file()
                     ? home_.read("packages/hp/" +
                                  std::filesystem::relative(entry.path(), home_.file("packages/hp"))
                                      .string())
                     : std::string("dir")) +
                "\n";
        }
        return listing;
    }

    // The declaration order is needed: accounts_ and registry_ are built on server_, so the server
    // has to come before them and is destroyed after them. The constructor body then uses all of
    // these members to fill in cloud_.
    testing::AutomationsHome home_;
    tarvex_testing::HttpServer server_;
    tarvex_testing::services::AccountService accounts_{server_};
    tarvex_testing::services::PackageRegistry registry_{server_};
    cloud_account::CloudAccountHandle cloud_;
};

// Follows one publish from the press to the reloaded record, stopping between them to look at the
// page while the work is still pending.
TEST_F(PackageCloudTest, PublishReportsOnThePageAndTheRecordLoadsAgain) {
    State state = opened();
    // A reference, not a copy: the later checks read the page as it stands after each update.
    const auto& page = state.package_editor;
    EXPECT_FALSE(page.package_id);
    // Before any publish no figure calls the version being edited the latest.
    EXPECT_EQ(text_of(state, "package-figures"), "v1.0.0VERSION0VERSIONS PUBLISHED");
    EXPECT_EQ(text_of(state, "package-sharing-unpublished"),
              "Publish this package first, then share it from here.");

    // The update is called directly and its task is held back, since drive would run it to the end
    // and the busy text could not be seen.
    Update started = automations_window_update(state, *press(state, "package-publish"));
    EXPECT_EQ(page.package_status_text, "Generating declarations & publishing hp\u2026");
    // Pressed again while it runs: the button is disabled and the message starts nothing.
    EXPECT_FALSE(press(state, "package-publish"));
    // Sending the message without the button shows that the update refuses it too and does not
    // lean on the disabled control.
    EXPECT_TRUE(automations_window_update(state, editor(PackagePublishPressed{})).task.is_none());
    std::vector<Message> answers;
    // The answers are gathered while the task runs and applied only afterwards, so the state does
    // not change under the running task.
    started.task.run_now([&](Message next) { answers.push_back(std::move(next)); });
    for (Message& answer : answers)
        (void)drive(state, std::move(answer));

    EXPECT_EQ(page.package_status_text, "Published v1.0.0 \u00b7 1 declaration file");
    EXPECT_EQ(state.status.text, "Published v1.0.0");
    EXPECT_FALSE(page.package_publishing);
    EXPECT_EQ(page.package_id, uuid(registry_.id_of("ann", "hp")));
    EXPECT_THAT(versions(state), ElementsAre("1.0.0"));
    EXPECT_FALSE(page.package_public);
    // The button is off again for a new reason: the publish is over, but 1.0.0 now stands in the
    // published list and cannot go out twice.
    EXPECT_FALSE(press(state, "package-publish"));
    // Just published, the version is news, not a warning.
    EXPECT_EQ(text_of(state, "package-publish-hint"),
              "v1.0.0 is the latest published version. Raise the version in the manifest to "
              "publish an update.");
    const auto view = package_editor::package_editor_view(state);
    const auto hint = element::find_by_id(view, "package-publish-hint");
    ASSERT_NE(hint.props<element::TextProps>(), nullptr);
    // The hint must use the muted colour of the look; its text alone would not show whether it is
    // painted as a warning.
    EXPECT_EQ(hint.props<element::TextProps>()->color,
              std::optional<element::Color>(state.look->blocks.muted));
    EXPECT_EQ(text_of(state, "package-figures"),
              "v1.0.0VERSIONv1.0.0LATEST PUBLISHED1VERSION PUBLISHED");
    // The whole log is searched, so this also proves that the second press during the run created
    // no further package.
    EXPECT_EQ(std::ranges::count(routes(0), "POST /packages"), 1);
}

// Walks through the reasons that hold a publish back, one after another: a bad version, unsaved
// manifest edits, unsaved file edits. Once the file is saved and the version is valid, the button
// comes back.
TEST_F(PackageCloudTest, PublishWaitsForSavedEditsAndAValidVersion) {
    State state = opened();
    struct Case {
        std::string version;
        std::string hint;
    };
    // These versions are saved to the manifest before the button is looked at, so it is the
    // version that blocks and not an open edit.
    for (const Case& c : std::vector<Case>{
             {"1.2", "\u201c1.2\u201d is not a valid semver version (e.g. 1.2.3). Edit the "
                     "version in the Manifest section above."},
             {"1.0.0+b", "Version must not include build metadata (drop the +\u2026 suffix)."}}) {
        set_version(state, c.version);
        EXPECT_FALSE(press(state, "package-publish")) << c.version;
        EXPECT_EQ(text_of(state, "package-publish-hint"), c.hint);
    }
    // Unsaved manifest edits are said first, whatever the version.
    (void)drive(state, editor(EditManifest{}));
    (void)drive(state, editor(ManifestEdited{manifest::edit::ManifestFieldChanged{
                           manifest::ManifestField::Description, "Hit points"}}));
    EXPECT_EQ(text_of(state, "package-publish-hint"),
              "Save your manifest changes before publishing.");
    (void)drive(state, editor(CancelManifestPressed{}));
    // Puts a valid version back, so that the unsaved file is the only thing left that can hold the
    // publish.
    set_version(state, "1.0.0");

    (void)drive(state, Navigate{SelectPackageFile{"index.ts"}});
    // The paste below goes to the open file; if none were open, the hint would be tested without
    // an edit behind it.
    ASSERT_EQ(state.package_editor.package_selected_file, "index.ts");
    (void)drive(state, editor(FileEditorAction{tarvex_toolkit::editor::Paste{"// x\n"}}));
    EXPECT_FALSE(press(state, "package-publish"));
    EXPECT_EQ(text_of(state, "package-publish-hint"), "Save your file changes before publishing.");
    EXPECT_TRUE(automations_window_update(state, editor(PackagePublishPressed{})).task.is_none());
    // Nothing has been saved over the last block yet, and up to here no press or message may have
    // reached the registry as a new package.
    EXPECT_THAT(routes(0), ::testing::Not(::testing::Contains("POST /packages")));

    (void)drive(state, editor(PackageFileSavePressed{}));
    EXPECT_TRUE(press(state, "package-publish"));
}

TEST_F(PackageCloudTest, AFailedPublishLeavesNothingAndTheVersionGoesLater) {
    State state = opened();
    home_.write("packages/hp/README.md", "# HP\n");
    // Taken after the README is written, so the comparison sees only what the publish itself would
    // leave in the folder, such as generated declaration files.
    const std::string before = folder_listing();
    // Three bodies go up: the second PUT fails.
    registry_.fail_upload(2);
    publish(state);
    const auto& page = state.package_editor;
    ASSERT_TRUE(page.package_status_text);
    // Only the lead is compared; what follows it is the upload's own error, which the failure
    // message prints when the check fails.
    EXPECT_TRUE(page.package_status_text->starts_with("Publish failed: publish version 1.0.0: "))
        << *page.package_status_text;
    EXPECT_EQ(folder_listing(), before);
    // The package was made before the upload failed: its record is there, with no version.
    EXPECT_TRUE(page.package_id);
    EXPECT_THAT(versions(state), IsEmpty());
    // A failed upload does not use the number up: the version list is empty, so 1.0.0 may be sent
    // again without an edit.
    ASSERT_TRUE(press(state, "package-publish"));

    // The second attempt meets the package record made by the first and has to add the version to
    // it.
    publish(state);
    EXPECT_EQ(page.package_status_text, "Published v1.0.0 \u00b7 1 declaration file");
    EXPECT_THAT(versions(state), ElementsAre("1.0.0"));
}

TEST_F(PackageCloudTest, AVersionTakenElsewhereIsSaidAndTheReloadedListBlocksIt) {
    State state = opened();
    publish(state);
    // Another program of the same account publishes 1.1.0 meanwhile.
    registry_.publish("ann", "hp", {.version = "1.1.0"});
    set_version(state, "1.1.0");
    // The page still lists only 1.0.0, so it lets 1.1.0 through; the refusal has to come from the
    // registry.
    ASSERT_TRUE(press(state, "package-publish"));
    publish(state);
    const auto& page = state.package_editor;
    EXPECT_EQ(page.package_status_text,
              "Publish failed: publish version 1.1.0: Version 1.1.0 is already taken; choose a new "
              "one");
    // The refusal also reloads the list. The version published elsewhere now shows on the page,
    // and from here the button is blocked without asking the registry.
    EXPECT_THAT(versions(state), ElementsAre("1.1.0", "1.0.0"));
    EXPECT_FALSE(press(state, "package-publish"));

    // An older number is a warning: it can't be used again.
    set_version(state, "1.0.0");
    EXPECT_EQ(text_of(state, "package-publish-hint"),
              "v1.0.0 is already published. Version numbers can\u2019t be reused.");
}

// The registry lists the newest first; "latest" is the first entry neither yanked nor deleted.
TEST_F(PackageCloudTest, VersionsAreYankedAndDeletedFromTheirRowsOneChangeAtATime) {
    State state = opened();
    publish(state);
    set_version(state, "1.1.0");
    publish(state);
    ASSERT_THAT(versions(state), ElementsAre("1.1.0", "1.0.0"));
    // The row text is the version, then its badge, then its buttons. Only the 1.1.0 row carries
    // "latest", and neither row offers Delete while its version is not yanked.
    EXPECT_EQ(text_of(state, "package-version-1.1.0"), "v1.1.0latestYank");
    EXPECT_EQ(text_of(state, "package-version-1.0.0"), "v1.0.0Yank");

    // A delete of a version not yanked is refused by the registry, and the list stays.
    (void)drive(state, editor(VersionDeletePressed{"1.0.0"}));
    EXPECT_EQ(state.package_editor.package_status_text,
              "v1.0.0: Yank this version before deleting it");
    EXPECT_THAT(versions(state), ElementsAre("1.1.0", "1.0.0"));

    // The yank is held unfinished to show that one change blocks the others: the 1.0.0 row loses
    // its button, and a message sent past the button starts no task either.
    Update yank = automations_window_update(state, *press(state, "package-version-1.1.0-yank"));
    EXPECT_FALSE(press(state, "package-version-1.0.0-yank"));
    EXPECT_TRUE(
        automations_window_update(state, editor(VersionYankChanged{"1.0.0", true})).task.is_none());
    std::vector<Message> answers;
    yank.task.run_now([&](Message next) { answers.push_back(std::move(next)); });
    for (Message& answer : answers)
        (void)drive(state, std::move(answer));
    // The newest yanked, the badge goes to the next entry, whatever the numbers.
    EXPECT_THAT(versions(state), ElementsAre("1.1.0 yanked", "1.0.0"));
    EXPECT_EQ(text_of(state, "package-version-1.1.0"), "v1.1.0yankedUnyankDelete");
    EXPECT_EQ(text_of(state, "package-version-1.0.0"), "v1.0.0latestYank");

    (void)drive(state, *press(state, "package-version-1.1.0-delete"));
    // The deleted entry stays in the list with both flags, so that its number can still be
    // recognised as taken; its row keeps the badge but has no buttons.
    EXPECT_THAT(versions(state), ElementsAre("1.1.0 yanked deleted", "1.0.0"));
    EXPECT_EQ(text_of(state, "package-version-1.1.0"), "v1.1.0deleted");
    EXPECT_FALSE(element::find_by_id(package_editor::package_editor_view(state),
                                     "package-version-1.1.0-yank"));
    // A deleted version stays taken; a new one is not.
    set_version(state, "1.2.0");
    EXPECT_TRUE(press(state, "package-publish"));
    set_version(state, "1.1.0");
    EXPECT_FALSE(press(state, "package-publish"));
}

// An answer counts only when both its package name and its record id match the open page. Each
// stray message below gets exactly one of the two wrong.
TEST_F(PackageCloudTest, AnswersForAnotherPackageOrRecordAreDropped) {
    // A second package that is never published, so any record or version shown on its page could
    // only have leaked from hp.
    home_.write("packages/mp/tarvex.package.json", "{\n  \"version\": \"2.0.0\"\n}\n");
    State state = opened();
    publish(state);
    const auto id = *state.package_editor.package_id;
    const auto other = uuid("67e55044-10b1-426f-9247-0000000000ff");
    const std::vector<VersionListItem> stray = {{.version = "9.9.9"}};
    (void)drive(state, editor(VersionsChanged{"hp", other, "9.9.9", stray}));
    (void)drive(state, editor(VersionsChanged{"mp", id, "9.9.9", stray}));
    (void)drive(state, editor(PackageVisibilitySaved{"hp", other, true}));
    (void)drive(state, editor(GrantsChanged{"mp", id, "bo", {}}));
    EXPECT_THAT(versions(state), ElementsAre("1.0.0"));
    EXPECT_FALSE(state.package_editor.package_public);

    // A record read for hp that comes after mp opened is not mp's.
    client::PublishOutcome outcome;
    outcome.version = "1.0.0";
    // A finished publish starts a read of the package's record. That task is held here, and the
    // page moves to mp before it runs, which makes its answer a late one.
    Update record = automations_window_update(state, editor(PublishFinished{"hp", outcome}));
    (void)drive(state, Navigate{SelectPackage{"mp"}});
    std::vector<Message> answers;
    record.task.run_now([&](Message next) { answers.push_back(std::move(next)); });
    for (Message& answer : answers)
        (void)drive(state, std::move(answer));
    EXPECT_EQ(state.package_editor.editing_package->name, "mp");
    EXPECT_FALSE(state.package_editor.package_id);
    EXPECT_THAT(versions(state), IsEmpty());
}

TEST_F(PackageCloudTest, VisibilityTakesTheRegistrysAnswer) {
    State state = opened();
    publish(state);
    // The mark is set after the publish, so sent(from) holds the visibility change alone.
    const std::size_t from = server_.requests().size();
    (void)drive(state, *press(state, "package-visibility"));
    EXPECT_TRUE(state.package_editor.package_public);
    const auto requests = sent(from);
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].method, "PATCH");
    EXPECT_EQ(requests[0].body, R"({"is_public":true})");
    EXPECT_EQ(text_of(state, "package-visibility-card"),
              "PublicAnyone can discover and install it.Make private");
    // A public package needs no sharing by friend, so the switches leave the page.
    EXPECT_FALSE(element::find_by_id(package_editor::package_editor_view(state),
                                     "package-share-" + std::string(kBo)));
}

// Two kinds of grant meet here: bo's own, which the switch makes and withdraws, and one for all
// friends, which shows a friend as shared but gives the switch nothing to withdraw.
TEST_F(PackageCloudTest, AFriendsSwitchGrantsAndRevokesTheirOwnGrantOnly) {
    State state = opened();
    publish(state);
    const std::string bo = "package-share-" + std::string(kBo);
    const std::string cy = "package-share-" + std::string(kCy);
    EXPECT_EQ(text_of(state, bo), "Share");

    std::size_t from = server_.requests().size();
    // Held back so that both switches can be seen disabled while the grant is on its way.
    Update grant = automations_window_update(state, *press(state, bo));
    // While it runs no friend's switch sends.
    EXPECT_FALSE(press(state, bo));
    EXPECT_FALSE(press(state, cy));
    std::vector<Message> answers;
    grant.task.run_now([&](Message next) { answers.push_back(std::move(next)); });
    for (Message& answer : answers)
        (void)drive(state, std::move(answer));
    auto requests = sent(from);
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, R"({"grantee_id":")" + std::string(kBo) + R"("})");
    EXPECT_EQ(text_of(state, bo), "\u2713 Shared");
    EXPECT_TRUE(
        element::find_by_text(package_editor::package_editor_view(state), "Shared with bo."));

    // An all-friends grant covers cy: shown shared, with nothing of cy's own to withdraw.
    registry_.grant_all_friends("ann", "hp");
    (void)drive(state, Navigate{SelectPackage{"hp"}});
    // Selecting the package again loads the grants that were added on the registry behind the
    // page's back; cy now reads as shared without a grant of their own.
    EXPECT_EQ(text_of(state, cy), "\u2713 Shared");
    EXPECT_FALSE(press(state, cy));
    from = server_.requests().size();
    (void)drive(state, *press(state, bo));
    requests = sent(from);
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].method, "DELETE");
    const auto& grants = state.package_editor.package_grants;
    ASSERT_EQ(grants.size(), 1U);
    EXPECT_TRUE(grants[0].all_friends);
    // The grant's own id, not the friend's.
    EXPECT_NE(requests[0].path.find("/grants/9a000000-"), std::string::npos) << requests[0].path;
    // bo's own grant is gone, but the one for all friends still covers them, so the text stays the
    // same while the switch turns off.
    EXPECT_EQ(text_of(state, bo), "\u2713 Shared");
    EXPECT_FALSE(press(state, bo));

    // The filter keeps the friends whose name holds it.
    (void)drive(state, editor(FriendFilterChanged{" C"}));
    const auto view = package_editor::package_editor_view(state);
    // The filter text " C" matches "cy", so neither the space in front nor the capital letter
    // counts.
    EXPECT_FALSE(element::find_by_id(view, bo));
    EXPECT_TRUE(element::find_by_id(view, cy));
}

// The page as the window paints it, with two versions (one yanked) and a friend shared with.
TEST_F(PackageCloudTest, ThePagePaintsItsVersionsAndSharing) {
    State state = opened();
    publish(state);
    set_version(state, "1.1.0");
    publish(state);
    (void)drive(state, editor(VersionYankChanged{"1.0.0", true}));
    (void)drive(state, editor(FriendSharePressed{uuid(kBo)}));
    QWidget host;
    host.resize(1280, 1600);
    // The window's frame lays the theme's base under its pages; this host stands in for it.
    const element::Color base = state.look->blocks.theme.background;
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(base.r, base.g, base.b));
    host.setPalette(palette);
    host.setAutoFillBackground(true);
    std::vector<Message> sent;
    // Messages from the painted controls are only collected and never reach the state, so painting
    // cannot change what is checked below.
    tarvex_toolkit::reconcile::Reconciler reconciler(host, [&](element::AnyMessage message) {
        sent.push_back(std::any_cast<Message>(message));
    });
    host.show();
    reconciler.reconcile(automations_window_view(state, {}).shared_node());
    // Showing and reconciling widgets leaves work in the Qt event queue. Several rounds are run
    // because handling one event can post another, and the grab must come after them.
    for (int settle = 0; settle < 4; ++settle) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(text_of(state, "package-version-1.0.0"), "v1.0.0yankedUnyankDelete");
    EXPECT_EQ(text_of(state, "package-share-" + std::string(kBo)), "\u2713 Shared");
    const QImage picture = host.grab().toImage();
    EXPECT_FALSE(picture.isNull());
    // The picture is written only when the variable names a folder. The folder has to exist, since
    // saving an image does not create it.
    if (const char* pictures = std::getenv("TARVEX_PICTURES_DIR")) {
        EXPECT_TRUE(picture.save(QString(pictures) + "/package_editor_versions_sharing.png"));
    }
}

// The publish's interop check through the script runtime's own scanner on the program's
// TypeScript tooling, as the program runs it: a name declared twice, an export spelled unlike
// its handle, and a handle the last version offered and this one drops are in the result line.
TEST_F(PackageCloudTest, TheRuntimesInteropScannerWarnsOfWhatThisVersionDrops) {
    // Declared first so that it is destroyed last: the reset below takes the tooling away from the
    // program before its cache folder goes.
    tarvex_testing::TempDir cache;
    auto tooling = tarvex_jsrt::typescript::Tooling::start({.cache_folder = cache.path()});
    ASSERT_TRUE(tooling.has_value());
    tarvex_engine::set_program_tooling(std::shared_ptr(std::move(*tooling)));
    // Tooling is set for the whole program, so it would outlast this test. The destructor clears
    // it even when an assertion below returns early.
    struct ToolingReset {
        ~ToolingReset() { tarvex_engine::set_program_tooling(nullptr); }
    } reset;
    // The owner the check asks the registry about, as a sign-in leaves it on this machine.
    ASSERT_TRUE(tarvex_records::settings::account_info_save(
        home_.home(), {.email = "ann@example.org", .nickname = "ann", .email_verified = true}));
    home_.write("packages/hp/index.ts",
                "import { createState, createEvent } from \"tarvex:core\";\n"
                "export const hp = createState(\"hp\", 1);\n"
                "export const hit = createEvent(\"hit\");\n");
    State state = opened();
    // Clears the empty scan that opened() put in; with no hook set, the publish runs the real
    // scanner.
    state.package_editor.scan_interop = {};
    publish(state);
    // The first version has no earlier one to be compared with, and its two handles are exported
    // under their own names, so no warning follows.
    EXPECT_EQ(state.package_editor.package_status_text,
              "Published v1.0.0 \u00b7 1 declaration file");

    // Each change leads to one warning: "HP" collides with "hp" because case is ignored, it is
    // exported as "again", and "hit" is no longer declared.
    home_.write("packages/hp/index.ts", "import { createState } from \"tarvex:core\";\n"
                                        "export const hp = createState(\"hp\", 1);\n"
                                        "export const again = createState(\"HP\", 2);\n");
    set_version(state, "1.1.0");
    publish(state);
    EXPECT_EQ(state.package_editor.package_status_text,
              "Published v1.1.0 \u00b7 1 declaration file \u00b7 \u26a0 interop: duplicate interop "
              "handle "
              "name(s): hp (first declaration wins); interop handle \"HP\" is exported as "
              "\"again\" \u2014 the export spelling must match the handle's name (rename the "
              "binding, or pass the name explicitly to pin the identity); v1.0.0 published the "
              "event handle \"hit\", "
              "which this version drops \u2014 consumers importing it will break. If this is a "
              "rename, keep the identity by passing the old name explicitly (e.g. "
              "create\u2026(\"hit\", \u2026))");
}

// Without a record id there is nothing on the registry to change, so each of these messages must
// end without a task, a request or a status text, even though no control on the page would send
// it.
TEST_F(PackageCloudTest, AnUnpublishedPackageStartsNoChange) {
    State state = opened();
    const std::size_t from = server_.requests().size();
    for (package_editor::Message message : std::vector<package_editor::Message>{
             PackageVisibilityChanged{true}, VersionYankChanged{"1.0.0", true},
             VersionDeletePressed{"1.0.0"}, FriendSharePressed{uuid(kBo)}}) {
        EXPECT_TRUE(automations_window_update(state, editor(std::move(message))).task.is_none());
    }
    EXPECT_EQ(server_.requests().size(), from);
    EXPECT_FALSE(state.package_editor.package_status_text);
}

} // namespace
} // namespace tarvex_ui::windows::automations
