/*
 * Drives the profile part of the dialog by sending messages to connect_dialog_update and reading
 * the state it leaves behind. An update may also return a task: settle runs it and feeds its
 * answer back into the state, while a send whose result is discarded shows only the immediate
 * change. Some answers, such as a failed delete or a late password check, are sent by hand, which
 * allows outcomes and timings that the real tasks would not readily produce.
 */
#include "components/connect_dialog/profile/update.hpp"

#include "components/connect_dialog/connect_fixture.hpp"
#include "server_config/profile.hpp"

#include <gtest/gtest.h>

namespace tarvex_ui::components::connect_dialog::profile {
namespace {

using tarvex_platform::Error;

namespace records = tarvex_records;
namespace editor = tarvex_toolkit::editor;

struct ProfileUpdateTest : ConnectFixture {
    connect_dialog::State modal;

    // Server and profile have to be on disk before open() loads the lists. "mud" is the only
    // server, so it becomes the selected one that the tests rely on.
    ProfileUpdateTest() {
        add_server("mud");
        add_profile("mud", "hero", "hero\n$PASSWORD\n");
        modal = open();
    }
    connect_dialog::Update send(connect_dialog::Message message) {
        return connect_dialog_update(modal, std::move(message));
    }
    // Opens a create form and writes the fields straight into the state, without the messages that
    // typing would send. The three values reach the form untrimmed.
    void create_form(std::string name, std::string auto_login, std::string password) {
        (void)send(CreateProfile{});
        modal.profile.name = std::move(name);
        modal.profile.auto_login = editor::Content(auto_login);
        modal.profile.password = std::move(password);
    }
    std::optional<std::string> stored(const std::string& profile) {
        return store->stored(records::record_files::profile_password_entry("mud", profile));
    }
};

TEST_F(ProfileUpdateTest, CreatingNeedsASelectedServer) {
    modal.selected_server.reset();
    // With no server to put the profile under, the message is ignored: no task starts and no form
    // opens.
    EXPECT_TRUE(send(CreateProfile{}).task.is_none());
    EXPECT_FALSE(modal.profile.action);
}

TEST_F(ProfileUpdateTest, SubmitRefusesAPlaceholderWithoutAnyPassword) {
    const std::string refusal =
        "Enter a password for $PASSWORD, or remove $PASSWORD from the auto-login text.";
    struct Case {
        const char* auto_login;
        const char* password;
        bool refused;
    };
    // A submit is refused only when the text holds the exact placeholder and the password is
    // blank. Three spaces count as blank, so the first case fails while "pw" in the second passes.
    const Case cases[] = {
        {"$PASSWORD", "   ", true},
        {"$PASSWORD", "pw", false},
        {"$password", "", false}, // not the placeholder
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.auto_login + std::string("|") + c.password);
        create_form("new", c.auto_login, c.password);
        const connect_dialog::Update update = send(SubmitProfileForm{});
        EXPECT_EQ(modal.profile.error, c.refused ? std::optional(refusal) : std::nullopt);
        // The accepted cases are checked by task name only. The task is never run, so nothing is
        // saved and each case can use the name "new" again.
        EXPECT_EQ(update.task.name(), c.refused ? "none" : "task_create_profile");
    }
}

TEST_F(ProfileUpdateTest, NewProfileIsSavedTrimmedWithItsTextAsTypedAndItsPasswordStored) {
    // Name and description lose their outer blanks, while the auto-login text and the password
    // keep theirs: "  zed  " is saved as "zed", but " s3cret " stays as it is.
    create_form("  zed  ", "  zed\n$PASSWORD\n", " s3cret ");
    modal.profile.description = "  Healer ";
    settle(modal, send(SubmitProfileForm{}));
    EXPECT_FALSE(modal.profile.action);
    // A successful save also wipes the typed password from the state.
    EXPECT_EQ(modal.profile.password, "");
    EXPECT_FALSE(modal.profile.editing_password);
    const auto& list = modal.profiles.at("mud");
    ASSERT_EQ(list.size(), 2U);
    EXPECT_EQ(list[0].name, "hero");
    EXPECT_EQ(list[1].name, "zed");
    EXPECT_EQ(list[1].config,
              (ProfileConfig{.caption = "Healer", .send_on_connect = "  zed\n$PASSWORD\n"}));
    EXPECT_EQ(stored("zed"), " s3cret ");
    EXPECT_EQ(modal.profile.password_storage, PasswordStorage::CredentialStore);

    // A name of blanks is empty once trimmed, so it is refused.
    create_form("   ", "", "");
    (void)send(SubmitProfileForm{});
    EXPECT_EQ(modal.profile.error, "Profile name cannot be empty.");
}

TEST_F(ProfileUpdateTest, WithTheStoreBrokenTheDialogSaysWhereThePasswordWent) {
    store->break_all();
    create_form("zed", "$PASSWORD", "pw");
    settle(modal, send(SubmitProfileForm{}));
    EXPECT_EQ(modal.profile.password_storage, PasswordStorage::FallbackFile);
    // The store is still broken at this point, so "pw" can only have come from the fallback file.
    EXPECT_EQ(records::server_config::profile_password_load(
                  records::record_files::SecretContext{*store, home.path(), {}}, "mud", "zed"),
              "pw");
}

TEST_F(ProfileUpdateTest, EditingAProfileWithASavedPasswordKeepsItWhenLeftBlank) {
    ASSERT_TRUE(
        store->set_password(records::record_files::profile_password_entry("mud", "hero"), "old"));
    // Has to be settled: whether a password is saved is known only once the check's answer has
    // come back.
    settle(modal, send(EditProfile{"hero"}));
    EXPECT_EQ(modal.profile.action, ProfileCrudAction{CrudEdit{"hero"}});
    EXPECT_TRUE(modal.profile.has_saved_password);
    EXPECT_FALSE(modal.profile.editing_password);
    EXPECT_EQ(modal.profile.auto_login.text(), "hero\n$PASSWORD\n");

    // An existing profile keeps its name, so this text is ignored and the list below still holds
    // "hero". The blank password is accepted despite the placeholder, because one is already
    // saved.
    modal.profile.name = "renamed";
    settle(modal, send(SubmitProfileForm{}));
    EXPECT_FALSE(modal.profile.error);
    EXPECT_FALSE(modal.profile.action);
    ASSERT_EQ(modal.profiles.at("mud").size(), 1U);
    EXPECT_EQ(modal.profiles.at("mud")[0].name, "hero");
    EXPECT_EQ(stored("hero"), "old");
}

TEST_F(ProfileUpdateTest, ClearingTheSavedPasswordMakesSubmitAskForOne) {
    ASSERT_TRUE(
        store->set_password(records::record_files::profile_password_entry("mud", "hero"), "old"));
    settle(modal, send(EditProfile{"hero"}));
    // Removes the password from the store and opens the input again, since there is no longer a
    // saved one to fall back on.
    settle(modal, send(ClearStoredPassword{}));
    EXPECT_FALSE(modal.profile.has_saved_password);
    EXPECT_TRUE(modal.profile.editing_password);
    EXPECT_EQ(stored("hero"), std::nullopt);
    (void)send(SubmitProfileForm{});
    EXPECT_EQ(modal.profile.error,
              "Enter a password for $PASSWORD, or remove $PASSWORD from the auto-login text.");

    (void)send(StoredPasswordCleared{"keyring locked"});
    // A failed clear carries its reason as text, which appears behind a fixed prefix.
    EXPECT_EQ(modal.profile.error, "Failed to clear stored password: keyring locked");
}

TEST_F(ProfileUpdateTest, ALateSavedPasswordAnswerForAnotherFormChangesNothing) {
    (void)send(CreateProfile{});
    (void)send(SavedPasswordChecked{{"mud", "hero"}, PasswordStorage::CredentialStore});
    // The answer is about "hero", but the open form is for a new profile. Taking it over would
    // make that profile look as if it already had a password.
    EXPECT_FALSE(modal.profile.has_saved_password);
    EXPECT_TRUE(modal.profile.editing_password);
}

TEST_F(ProfileUpdateTest, AFailedDeleteReturnsToEditingTheSameProfile) {
    (void)send(DeleteProfile{"hero"});
    (void)send(ProfileDeleted{std::unexpected(Error("busy"))});
    EXPECT_EQ(modal.profile.error, "Failed to delete profile: busy");
    // The failed result carries only the error, so the name "hero" has to come from the deletion
    // that was pending in the state.
    EXPECT_EQ(modal.profile.action, ProfileCrudAction{CrudEdit{"hero"}});
}

TEST_F(ProfileUpdateTest, DeletingRemovesTheProfileFromItsOwnServersList) {
    // Exists only in the state, not on disk. "mud" stays selected, so the removal has to follow
    // the server named in the message and not the selection.
    modal.profiles["other"] = {ProfileEntry{.name = "x", .path = {}, .config = {}}};
    (void)send(ProfileDeleted{ProfileRef{"other", "x"}});
    EXPECT_TRUE(modal.profiles.at("other").empty());
    EXPECT_EQ(modal.profiles.at("mud").size(), 1U);

    (void)send(DeleteProfile{"hero"});
    // Here the real task runs, and the entry goes from the list only through its answer.
    settle(modal, send(ConfirmDeleteProfile{"hero"}));
    EXPECT_TRUE(modal.profiles.at("mud").empty());
    EXPECT_FALSE(modal.profile.action);
}

} // namespace
} // namespace tarvex_ui::components::connect_dialog::profile
