/*
 * Drives the package editor's sandbox section through messages and checks three outcomes: which
 * elements the view shows, what the lock file on disk holds, and what status text the player
 * reads. Each test starts from a temporary home holding one package, "tools", opens its page by
 * navigation, then sends editor messages through the window's update loop. Switching to
 * unsandboxed takes two messages in order, Pressed to raise the confirmation and then
 * Changed{true} to commit it, and the advanced scripting setting must be on. The view tests seed
 * the in-memory index directly, while the switching tests read the lock back from disk.
 */
#include "element/inspect.hpp"
#include "script_packages/package_lock.hpp"
#include "windows/automations/automations_home.hpp"
#include "windows/automations/package_editor/view.hpp"
#include "windows/automations/window_driver.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_ui::windows::automations {
namespace {

namespace element = tarvex_toolkit::element;
namespace script_packages = tarvex_records::script_packages;
using ::testing::Contains;
using testing::drive;
using ::testing::Not;

// The specifier under which the package in folder packages/tools appears in the lock. Seeded
// entries and the entry written by the editor must both match it exactly.
constexpr std::string_view kReference = "tarvex://local/tools";

Message editor(package_editor::Message message) { return PackageEditor{std::move(message)}; }

class SandboxModeTest : public ::testing::Test {
protected:
    // The manifest has to be on disk before a State opens the package. Its single net host gives
    // the capability list exactly one entry, which later tests look for and remove.
    SandboxModeTest() {
        home_.write("packages/tools/tarvex.package.json",
                    R"({"version":"1.0.0","permissions":{"net":["mud.example.org"]}})");
    }

    // Selects the package by driving a real navigation, so the editor page is loaded as it would
    // be for a player. Each call builds a separate State over the same home_, so files changed
    // earlier in a test are seen by the next State.
    State opened(bool advanced) {
        State state = make_state(
            {.id = {}, .server_name = "ice", .home = home_.home(), .advanced_scripting = advanced});
        (void)drive(state, Navigate{SelectPackage{"tools"}});
        return state;
    }
    // Reads from disk on every call, so it shows what was really saved and not what a State
    // remembers. The tests count on a lock that was never written reading as an empty list.
    std::vector<script_packages::LockedPackage> lock() const {
        return script_packages::package_lock_load(home_.home(), "ice").value().packages;
    }

    testing::AutomationsHome home_;
};

TEST_F(SandboxModeTest, TheSectionFollowsTheLockEntryTheSettingAndTheConfirmation) {
    // None means no entry for this package; the list still holds the other package's entry.
    enum class Entry { None, Sandboxed, Trusted };
    struct Case {
        const char* name;
        Entry entry;
        bool advanced;
        bool confirm;
        // Rewrites the manifest without permissions. Nothing restores it and home_ is shared by
        // the whole loop, so the case that sets this stays last.
        bool empty_manifest;
        std::vector<std::string_view> shown;
        std::vector<std::string_view> hidden;
    };
    const Case cases[] = {
        {"no lock entry is sandboxed",
         Entry::None,
         false,
         false,
         false,
         {"package-sandbox-sandboxed", "package-sandbox-capabilities"},
         {"package-sandbox-unsandboxed", "package-sandbox-offer"}},
        {"advanced on offers the switch",
         Entry::Sandboxed,
         true,
         false,
         false,
         {"package-sandbox-sandboxed", "package-sandbox-offer"},
         {"package-sandbox-confirmation"}},
        {"the confirmation replaces the offer",
         Entry::None,
         true,
         true,
         false,
         {"package-sandbox-confirmation", "package-sandbox-confirm", "package-sandbox-cancel"},
         {"package-sandbox-offer"}},
        {"advanced off hides a set confirmation",
         Entry::Sandboxed,
         false,
         true,
         false,
         {"package-sandbox-sandboxed"},
         {"package-sandbox-offer", "package-sandbox-confirmation"}},
        {"unsandboxed shows the return with advanced off",
         Entry::Trusted,
         false,
         false,
         false,
         {"package-sandbox-unsandboxed", "package-sandbox-return"},
         {"package-sandbox-sandboxed", "package-sandbox-capabilities"}},
        {"unsandboxed shows only the return with advanced on",
         Entry::Trusted,
         true,
         true,
         true,
         {"package-sandbox-return"},
         {"package-sandbox-offer", "package-sandbox-confirmation"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.empty_manifest) {
            home_.write("packages/tools/tarvex.package.json", R"({"version":"1.0.0"})");
        }
        // Opened after the manifest rewrite, so the page loads the manifest this case asks for.
        State state = opened(c.advanced);
        std::vector<script_packages::LockedPackage> lock;
        if (c.entry != Entry::None) {
            lock.push_back(
                {.specifier = std::string(kReference), .trusted = c.entry == Entry::Trusted});
        }
        // Another package's trusted entry never counts for this one.
        lock.push_back({.specifier = "tarvex://local/other", .trusted = true});
        // Changes only the index in memory, after navigation is done; no lock file is written.
        state.packages.index.replace_installed(std::move(lock));
        // Set directly because a press is ignored while advanced scripting is off, and the
        // "advanced off hides a set confirmation" case needs exactly that combination.
        state.package_editor.unsandboxed_confirm = c.confirm;
        const auto view = package_editor::package_editor_view(state);
        for (std::string_view id : c.shown)
            EXPECT_TRUE(element::find_by_id(view, id)) << id;
        for (std::string_view id : c.hidden)
            EXPECT_FALSE(element::find_by_id(view, id)) << id;
    }
}

TEST_F(SandboxModeTest, CapabilityLinesComeFromTheSavedManifest) {
    State state = opened(false);
    // Renders the section anew on each call, so every check sees the state after the latest
    // message.
    const auto lines = [&] { return element::texts(package_editor::sandbox_section(state)); };
    EXPECT_THAT(lines(), Contains("It can:"));
    EXPECT_THAT(lines(), Contains("mud.example.org"));

    (void)drive(state, editor(EditCapabilitiesPressed{}));
    EXPECT_TRUE(state.package_editor.manifest_editing);
    EXPECT_EQ(state.package_editor.manifest_section, package_editor::ManifestSection::Capabilities);
    (void)drive(state, editor(ManifestEdited{
                           manifest::edit::RemoveListEntry{manifest::ManifestListKind::Net, 0}}));
    // The removal so far lives only in the draft. The section must keep describing the saved
    // manifest, so the host stays listed until the save.
    EXPECT_THAT(lines(), Contains("mud.example.org"));

    (void)drive(state, editor(SaveManifestPressed{}));
    // The removed host was the only permission, so saving swaps the whole list for the fully
    // sandboxed sentence.
    EXPECT_THAT(lines(), Not(Contains("It can:")));
    EXPECT_THAT(
        lines(),
        Contains("Runs fully sandboxed \u2014 no access to your files, network, or system."));
}

TEST_F(SandboxModeTest, DevelopingUnsandboxedNeedsTheSettingAndTheConfirmationAndAddsAnEntry) {
    // Off, neither the press nor a sent change does anything.
    State plain = opened(false);
    (void)drive(plain, editor(UnsandboxedDevelopmentPressed{}));
    EXPECT_FALSE(plain.package_editor.unsandboxed_confirm);
    (void)drive(plain, editor(UnsandboxedDevelopmentChanged{true}));
    EXPECT_TRUE(lock().empty());

    // The lock is still empty here, so any entry found below comes from this State.
    State state = opened(true);
    // On, but without the confirmation on screen.
    (void)drive(state, editor(UnsandboxedDevelopmentChanged{true}));
    EXPECT_TRUE(lock().empty());
    (void)drive(state, editor(UnsandboxedDevelopmentPressed{}));
    EXPECT_TRUE(state.package_editor.unsandboxed_confirm);
    (void)drive(state, editor(UnsandboxedDevelopmentCancelled{}));
    EXPECT_FALSE(state.package_editor.unsandboxed_confirm);

    (void)drive(state, editor(UnsandboxedDevelopmentPressed{}));
    // The same message that did nothing above now takes effect, because the confirmation is up.
    // The returned requests are kept to check that running sessions are told to reload.
    const auto requests = drive(state, editor(UnsandboxedDevelopmentChanged{true}));
    auto entries = lock();
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0].specifier, kReference);
    EXPECT_TRUE(entries[0].trusted);
    EXPECT_TRUE(entries[0].enabled);
    EXPECT_TRUE(package_editor::develops_unsandboxed(state));
    EXPECT_FALSE(state.package_editor.unsandboxed_confirm);
    EXPECT_EQ(state.status.text, "tools now runs unsandboxed (full access).");
    EXPECT_THAT(requests, Contains(::testing::VariantWith<request::ReloadSessions>(::testing::_)));

    (void)drive(state, editor(UnsandboxedDevelopmentChanged{false}));
    // Going back clears the trusted flag but keeps the entry, so the count stays 1 and the package
    // stays enabled.
    entries = lock();
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_FALSE(entries[0].trusted);
    EXPECT_TRUE(entries[0].enabled);
    EXPECT_FALSE(package_editor::develops_unsandboxed(state));
    EXPECT_EQ(state.status.text, "tools returned to its manifest sandbox.");
}

TEST_F(SandboxModeTest, ALockThatCannotBeWrittenIsSaidAndTheModeStays) {
    State state = opened(true);
    // A folder where the lock file goes: it can be neither read nor replaced.
    std::filesystem::create_directories(home_.file(script_packages::kPackageLockFileName));
    (void)drive(state, editor(UnsandboxedDevelopmentPressed{}));
    (void)drive(state, editor(UnsandboxedDevelopmentChanged{true}));
    // An assertion that stops the test, since the next lines dereference the optional text.
    ASSERT_TRUE(state.package_editor.package_status_text);
    EXPECT_TRUE(state.package_editor.package_status_text->starts_with("Couldn't update tools: "))
        << *state.package_editor.package_status_text;
    EXPECT_FALSE(package_editor::develops_unsandboxed(state));
    // The running flag must drop on failure as well as on success.
    EXPECT_FALSE(state.package_editor.sandbox_change_running);

    // Answered after the player left the page, the failure goes to the window's status line.
    (void)drive(state, editor(UnsandboxedDevelopmentPressed{}));
    // Calls the update directly instead of through drive, which keeps the returned task unrun.
    // That lets the navigation happen between starting the change and receiving its answer.
    Update change = automations_window_update(state, editor(UnsandboxedDevelopmentChanged{true}));
    (void)drive(state, Navigate{GoHome{}});
    std::vector<Message> answers;
    // Runs the held task now and collects its messages first; they are then delivered to a State
    // that has already gone home.
    change.task.run_now([&](Message next) { answers.push_back(std::move(next)); });
    for (Message& answer : answers)
        (void)drive(state, std::move(answer));
    ASSERT_TRUE(state.status.text);
    EXPECT_TRUE(state.status.text->starts_with("Couldn't update tools: ")) << *state.status.text;
}

} // namespace
} // namespace tarvex_ui::windows::automations
