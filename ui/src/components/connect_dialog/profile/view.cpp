/*
 * Builds the profile side of the connect dialog from the state, which it only reads: input and
 * button presses leave as messages and show up again once the update has changed the state.
 * `profile_pane_view` is the entry and chooses between the delete question and the form for
 * creating or editing. The form nests `connect_profile_form_view`, which decides by the auto-login
 * text whether a password is asked for and which notice on storage is shown. The element ids
 * matter beyond this code, because the update moves the focus by them.
 */
#include "components/connect_dialog/profile/view.hpp"

#include "blocks/field_error.hpp"
#include "icons/icon_font.hpp"
#include "server_config/profile.hpp"

#include <string>
#include <string_view>

namespace tarvex_ui::components::connect_dialog::profile {
namespace {

namespace icons = tarvex_theme::icons;
using M = connect_dialog::Message;

// Passed as a fixed height, so the form below does not move as lines are added to the auto-login
// text.
constexpr double kEditorHeight = 140;
constexpr double kEditorPadding = 5;
constexpr double kSectionSpacing = 8;
constexpr double kNoticePaddingVertical = 6;
constexpr double kNoticePaddingHorizontal = 10;
constexpr double kSmallButtonPaddingVertical = 2;
constexpr double kSmallButtonPaddingHorizontal = 8;

// The notices spell `$PASSWORD` out, while the search uses `kPasswordPlaceholder`. If that
// constant changes, these texts, the password label and the editor's placeholder have to follow.
constexpr std::string_view kPlainTextNotice =
    "Auto-login text is stored in plain text on this device. Use $PASSWORD to insert a password "
    "securely.";
constexpr std::string_view kKeychainNotice =
    "Auto-login text is stored in plain text; the $PASSWORD value is kept in your OS keychain.";
// Said instead of the keychain notice once the credential store is known to be unusable, so
// the dialog never claims a protection the password does not get.
constexpr std::string_view kFallbackNotice =
    "Auto-login text is stored in plain text; the OS keychain is unavailable, so the $PASSWORD "
    "value is kept in a scrambled file on this device.";

// Without a placeholder the storage does not matter. With one, `FallbackFile` gives the fallback
// notice, and both `CredentialStore` and a storage not yet known give the keychain notice, because
// an empty optional never equals a value.
std::string_view notice_text(const connect_dialog::State& modal, bool has_placeholder) {
    if (!has_placeholder) return kPlainTextNotice;
    if (modal.profile.password_storage == PasswordStorage::FallbackFile) return kFallbackNotice;
    return kKeychainNotice;
}

// Built anew with the rest of the view, so the text changes as soon as the placeholder is typed or
// the storage becomes known.
ConnectElement notice(const connect_dialog::State& modal, bool has_placeholder,
                      const ConnectStyles& styles) {
    return element::container<M>(
               element::row<M>(
                   {element::text(icons::icon_text(icons::kExclamationTriangle))
                        .font(element::Font::with_family(std::string(icons::kIconFontFamily)))
                        .size(kSmallTextSize),
                    // The rest of the row, so a long notice wraps instead of running out of
                    // the card.
                    element::text(std::string(notice_text(modal, has_placeholder)))
                        .size(kSmallTextSize)
                        .width(element::Length::fill())})
                   .spacing(kSectionSpacing)
                   .align_y(element::Alignment::Center))
        .padding(element::Padding::axes(kNoticePaddingVertical, kNoticePaddingHorizontal))
        .style(styles.card);
}

// The caller's message is stored in the button and sent on a press, so it must carry all that the
// handler needs.
ConnectElement small_button(std::string id, std::string label, connect_dialog::Message message,
                            const ConnectStyles& styles) {
    return element::button<M>(element::text(std::move(label)).size(kSmallTextSize))
        .id(std::move(id))
        .padding(element::Padding::axes(kSmallButtonPaddingVertical, kSmallButtonPaddingHorizontal))
        .style(styles.secondary)
        .on_press(std::move(message));
}

ConnectElement password_part(const connect_dialog::State& modal, const ConnectStyles& styles) {
    // The saved row needs both a stored password and no wish to replace it. Saved and not editing
    // gives the row; saved and editing, as after "Change", gives the input; nothing saved gives
    // the input whatever `editing_password` says.
    if (!modal.profile.has_saved_password || modal.profile.editing_password) {
        return element::column<M>(
                   {form_label_text("Password for $PASSWORD", styles),
                    element::text_input<M>("Password", modal.profile.password)
                        .id("connect-profile-password")
                        .secure()
                        .padding(5)
                        .style(styles.text_input)
                        .on_input([](std::string text) { return PasswordChanged{std::move(text)}; })
                        .on_submit(SubmitProfileForm{})})
            .spacing(kFieldSpacing);
    }
    return element::row<M>(
               {element::text("Password saved").size(kSmallTextSize).color(styles.muted_text),
                element::horizontal_space(),
                small_button("connect-password-change", "Change", ChangePassword{}, styles),
                small_button("connect-password-clear", "Clear", ClearStoredPassword{}, styles)})
        .spacing(kSectionSpacing)
        .align_y(element::Alignment::Center);
}

/// What a labelled input of the profile form shows and how it is known.
struct FieldText {
    // Views, not strings: they must point at text that lives on, which the literals in
    // `field_text` do.
    std::string_view id;
    std::string_view label;
    std::string_view placeholder;
};

// The ids are the ones the update focuses: the name when a profile is created, the description
// when one is edited. Changing one here without the other leaves the focus nowhere.
FieldText field_text(ProfileField field) {
    switch (field) {
    case ProfileField::Name:
        return {.id = "connect-profile-name", .label = "Profile name", .placeholder = "Gandalf"};
    case ProfileField::Description:
        return {.id = "connect-profile-description",
                .label = "Description (optional)",
                .placeholder = "Magician"};
    }
    // Reached only for a value outside the enumerators, and gives empty texts. A new field needs
    // its own case above.
    return {};
}

/// The labelled input of `field` holding `value`: typing changes the field, Enter submits.
ConnectElement profile_field(ProfileField field, const std::string& value,
                             const ConnectStyles& styles) {
    // `text` is local, so its views are turned into strings for the elements that outlive this
    // call.
    const FieldText text = field_text(field);
    return element::column<M>({form_label_text(std::string(text.label), styles),
                               element::text_input<M>(std::string(text.placeholder), value)
                                   .id(std::string(text.id))
                                   .padding(5)
                                   .style(styles.text_input)
                                   .on_input([field](std::string typed) {
                                       // `field` is captured by value because the handler runs
                                       // long after this function has returned. It tells the
                                       // update which of the two texts to replace.
                                       return ProfileFieldChanged{field, std::move(typed)};
                                   })
                                   .on_submit(SubmitProfileForm{})})
        .spacing(kFieldSpacing);
}

ConnectElement profile_name_field(const connect_dialog::State& modal, const ConnectStyles& styles) {
    return profile_field(ProfileField::Name, modal.profile.name, styles);
}

ConnectElement profile_form(const connect_dialog::State& modal, const ProfileCrudAction& action,
                            const ConnectStyles& styles) {
    // Null means a new profile, and `edit` decides the rest of the form: heading, submit label,
    // name as text or as input, and the delete part.
    const auto* edit = std::get_if<CrudEdit>(&action);
    // An existing profile shows its name as plain text, since `on_submit` takes the name of an
    // edit from the action and would ignore a typed one.
    ConnectElement name =
        edit ? ConnectElement(
                   element::column<M>({form_label_text("Profile name", styles),
                                       element::text(edit->name).size(kSubheadingTextSize)})
                       .spacing(kFieldSpacing))
             : profile_name_field(modal, styles);
    auto column = element::column<M>(
                      {connect_heading_text(edit ? "Edit profile" : "Add profile", modal, styles),
                       name, profile_description_field(modal, styles),
                       connect_profile_form_view(modal, styles), optional_note_text(modal, styles),
                       element::row<M>(
                           {form_button("connect-profile-submit", edit ? "Save" : "Create profile",
                                        FormButton::Primary, SubmitProfileForm{}, styles),
                            form_button("connect-profile-cancel", "Cancel", FormButton::Secondary,
                                        CancelProfileForm{}, styles)})
                           .spacing(kButtonRowSpacing)})
                      .spacing(kFormSpacing);
    // A profile not yet created has nothing to delete, so gap and button are added for an edit
    // alone. The button leads to the question first and not straight to the deletion.
    if (edit) {
        column.push(element::space(element::shrink, element::fixed(kDeleteGap)));
        column.push(element::button<M>(element::text("Delete profile"))
                        .id("connect-profile-delete")
                        .style(styles.subtle)
                        .on_press(DeleteProfile{edit->name}));
    }
    return column;
}

// Takes the name from the pending action and puts it into `ConfirmDeleteProfile`, so the profile
// deleted is the one named in the question. "Cancel" sends the same message as in the form and so
// closes the pane's action instead of going back to editing.
ConnectElement profile_delete_confirmation(const connect_dialog::State& modal,
                                           const std::string& name, const ConnectStyles& styles) {
    return element::column<M>(
               {element::text("Delete profile").size(kHeadingTextSize),
                element::text("Are you sure you want to delete profile '" + name + "'?")
                    .size(kSubheadingTextSize),
                optional_note_text(modal, styles),
                element::row<M>(
                    {form_button("connect-profile-delete-confirm", "Yes, delete this profile",
                                 FormButton::Secondary, ConfirmDeleteProfile{name}, styles),
                     form_button("connect-profile-cancel", "Cancel", FormButton::Secondary,
                                 CancelProfileForm{}, styles)})
                    .spacing(kButtonRowSpacing)})
        .spacing(kFormSpacing);
}

} // namespace

// Appends the selected server in muted colour: "Add profile" with a server `home` reads "Add
// profile · home". With no server selected the separator is still drawn, followed by nothing.
ConnectElement connect_heading_text(std::string title, const connect_dialog::State& modal,
                                    const ConnectStyles& styles) {
    return element::row<M>({element::text(std::move(title)).size(kHeadingTextSize),
                            element::text(" \u00b7 " + modal.selected_server.value_or(""))
                                .size(kHeadingTextSize)
                                .color(styles.muted_text)})
        .align_y(element::Alignment::Center);
}

// Wraps `profile_field`, so typing sends `ProfileFieldChanged` for the description and Enter
// submits the whole form.
ConnectElement profile_description_field(const connect_dialog::State& modal,
                                         const ConnectStyles& styles) {
    return profile_field(ProfileField::Description, modal.profile.description, styles);
}

ConnectElement connect_profile_form_view(const connect_dialog::State& modal,
                                         const ConnectStyles& styles) {
    // Searched again on every build, so one answer drives both the notice and the password input.
    // They appear and vanish together with the placeholder while the user types.
    const bool has_placeholder =
        modal.profile.auto_login.text().find(tarvex_records::server_config::kPasswordPlaceholder) !=
        std::string::npos;
    auto column = element::column<M>({form_label_text("On connect, send (optional)", styles),
                                      element::text_editor<M>(modal.profile.auto_login)
                                          .id("connect-profile-send-on-connect")
                                          .placeholder("Gandalf\n$PASSWORD")
                                          .font(element::Font::with_family("Geist Mono"))
                                          .height(element::fixed(kEditorHeight))
                                          .padding(kEditorPadding)
                                          .style(styles.text_editor)
                                          .on_action([](tarvex_toolkit::editor::Action action) {
                                              // Hands on the edit action and not the text: the
                                              // update applies it to `modal.profile.auto_login`,
                                              // the very content shown here. If it were not
                                              // applied, typing would have no effect.
                                              return AutoLoginEdited{std::move(action)};
                                          }),
                                      notice(modal, has_placeholder, styles)})
                      .spacing(kSectionSpacing);
    // Hiding the part does not clear a typed password; it stays in the state and is back when the
    // placeholder returns.
    if (has_placeholder) column.push(password_part(modal, styles));
    return column;
}

// Shared by the form and the delete question, so an error set by the update is shown in whichever
// of them is open.
ConnectElement optional_note_text(const connect_dialog::State& modal, const ConnectStyles& styles) {
    return blocks::field_error<M>(styles.blocks, modal.profile.error, "connect-profile-error");
}

// Call this only while `modal.profile.action` is set: it is dereferenced unchecked, and an empty
// optional would be undefined behaviour.
ConnectElement profile_pane_view(const connect_dialog::State& modal, const ConnectStyles& styles) {
    if (const auto* confirm = std::get_if<CrudConfirmDelete>(&*modal.profile.action)) {
        return profile_delete_confirmation(modal, confirm->name, styles);
    }
    // What remains here is create or edit, the two cases `profile_form` tells apart.
    return profile_form(modal, *modal.profile.action, styles);
}

} // namespace tarvex_ui::components::connect_dialog::profile
