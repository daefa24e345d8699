#pragma once

#include "components/connect_dialog/update.hpp"

namespace tarvex_ui::components::connect_dialog::profile {

/// Whether the profile half of the dialog's update handles messages of type `T`.
template <typename T>
inline constexpr bool kIsProfileMessage =
    std::is_same_v<T, CreateProfile> || std::is_same_v<T, EditProfile> ||
    std::is_same_v<T, DeleteProfile> || std::is_same_v<T, ConfirmDeleteProfile> ||
    std::is_same_v<T, ProfileFieldChanged> || std::is_same_v<T, AutoLoginEdited> ||
    std::is_same_v<T, SubmitProfileForm> || std::is_same_v<T, CancelProfileForm> ||
    std::is_same_v<T, PasswordChanged> || std::is_same_v<T, ChangePassword> ||
    std::is_same_v<T, ClearStoredPassword> || std::is_same_v<T, ProfileCreated> ||
    std::is_same_v<T, ProfileUpdated> || std::is_same_v<T, ProfileDeleted> ||
    std::is_same_v<T, CredentialStoreProbed> || std::is_same_v<T, SavedPasswordChecked> ||
    std::is_same_v<T, StoredPasswordCleared> || std::is_same_v<T, PasswordStored>;

/// The profile form's half of `connect_dialog_update`: a message for which
/// `kIsProfileMessage` holds. Others change nothing.
[[nodiscard]] Task profile_form_update(State& modal, Message message);

/// Opens the form for a new profile of the selected server with the password input open.
void open_create_form(State& modal);

} // namespace tarvex_ui::components::connect_dialog::profile
