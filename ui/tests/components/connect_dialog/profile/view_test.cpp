/*
 * Builds the profile form from hand-made states and inspects the resulting elements, without
 * running an update or a task. Elements are found by id or by text and then asked which message
 * typing, pressing Enter or clicking would send. That covers wording, visibility and wiring; what
 * a message does to the state afterwards is not tested here.
 */
#include "components/connect_dialog/profile/view.hpp"

#include "components/connect_dialog/connect_fixture.hpp"
#include "element/inspect.hpp"

#include <gtest/gtest.h>

namespace tarvex_ui::components::connect_dialog::profile {
namespace {

namespace element = tarvex_toolkit::element;

// The least state the form needs: a selected server and the auto-login text. Everything else keeps
// its default.
connect_dialog::State with_text(std::string auto_login) {
    connect_dialog::State modal;
    modal.selected_server = "mud";
    modal.profile.auto_login = tarvex_toolkit::editor::Content(auto_login);
    return modal;
}

TEST(ProfileForm, TheNoticeAndPasswordPartFollowThePlaceholder) {
    const std::string plain = "Auto-login text is stored in plain text on this device. Use "
                              "$PASSWORD to insert a password securely.";
    // The first four fields are put into the state; notice, input and saved_row are what the form
    // must then show.
    struct Case {
        const char* text;
        bool saved;
        bool editing;
        std::optional<PasswordStorage> storage;
        const char* notice;
        bool input;
        bool saved_row;
    };
    // The placeholder decides whether there is a password part at all: "$password" shows none,
    // even with a password saved. Within it, editing picks the input over the saved row, and
    // storage picks the wording. With no storage known, the notice speaks of the keychain; only
    // FallbackFile mentions the scrambled file, as in the last case, which is saved but being
    // edited and so shows the input.
    const Case cases[] = {
        {"", false, false, {}, plain.c_str(), false, false},
        {"hero\n$password", true, false, {}, plain.c_str(), false, false},
        {"$PASSWORD",
         false,
         true,
         {},
         "Auto-login text is stored in plain text; the $PASSWORD value is kept in your OS "
         "keychain.",
         true,
         false},
        {"$PASSWORD", true, false, PasswordStorage::CredentialStore,
         "Auto-login text is stored in plain text; the $PASSWORD value is kept in your OS "
         "keychain.",
         false, true},
        {"$PASSWORD", true, true, PasswordStorage::FallbackFile,
         "Auto-login text is stored in plain text; the OS keychain is unavailable, so the "
         "$PASSWORD value is kept in a scrambled file on this device.",
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.saved ? " saved" : "") +
                     (c.editing ? " editing" : ""));
        connect_dialog::State modal = with_text(c.text);
        modal.profile.has_saved_password = c.saved;
        modal.profile.editing_password = c.editing;
        modal.profile.password_storage = c.storage;
        const ConnectElement view = connect_profile_form_view(modal, default_styles());
        EXPECT_TRUE(element::find_by_text(view, c.notice));
        auto input = element::find_by_id(view, "connect-profile-password");
        EXPECT_EQ(static_cast<bool>(input), c.input);
        // The input is questioned only if it is there; whether it should be was settled by the
        // check above.
        if (input) {
            EXPECT_TRUE(input.props<element::TextInputProps>()->secure);
            EXPECT_EQ(message_as<PasswordChanged>(*input.input("pw")).text, "pw");
            EXPECT_TRUE(holds<SubmitProfileForm>(*input.submit()));
        }
        EXPECT_EQ(static_cast<bool>(element::find_by_text(view, "Password saved")), c.saved_row);
        // The two buttons belong to the saved row, so they are looked up only where that row is
        // expected.
        if (c.saved_row) {
            EXPECT_TRUE(holds<ChangePassword>(*element::find_by_text(view, "Change").message()));
            EXPECT_TRUE(
                holds<ClearStoredPassword>(*element::find_by_text(view, "Clear").message()));
        }
    }
}

TEST(ProfileForm, EditorEditsTheAutoLoginText) {
    const ConnectElement view = connect_profile_form_view(with_text("x"), default_styles());
    auto editor = element::find_by_id(view, "connect-profile-send-on-connect");
    // Performs an edit on the element. The view does not change the text itself but hands the edit
    // on as a message.
    auto edited = editor.act(tarvex_toolkit::editor::Insert{"y"});
    ASSERT_TRUE(edited);
    EXPECT_TRUE(holds<AutoLoginEdited>(*edited));
}

TEST(ProfileForm, HeadingDescriptionAndErrorLine) {
    connect_dialog::State modal = with_text("");
    // The heading comes in two pieces, the title and the server name behind a middle dot.
    EXPECT_EQ(element::texts(connect_heading_text("Add profile", modal, default_styles())),
              (std::vector<std::string>{"Add profile", " \u00b7 mud"}));
    modal.selected_server.reset();
    // With no server selected the second piece stays, ending in an empty name.
    EXPECT_EQ(element::texts(connect_heading_text("Edit profile", modal, default_styles())),
              (std::vector<std::string>{"Edit profile", " \u00b7 "}));

    const ConnectElement field = profile_description_field(modal, default_styles());
    auto description = element::find_by_id(field, "connect-profile-description");
    const auto changed = message_as<ProfileFieldChanged>(*description.input("Cleric"));
    // The message carries a field tag, which is how the update knows where the text belongs.
    EXPECT_EQ(changed.field, ProfileField::Description);
    EXPECT_EQ(changed.text, "Cleric");

    modal.profile.error = "Failed to clear stored password: locked";
    EXPECT_EQ(element::texts(optional_note_text(modal, default_styles())),
              std::vector<std::string>{"Failed to clear stored password: locked"});
}

} // namespace
} // namespace tarvex_ui::components::connect_dialog::profile
