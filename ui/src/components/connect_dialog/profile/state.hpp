#pragma once

#include "components/connect_dialog/records.hpp"
#include "editor/content.hpp"

#include <optional>
#include <string>

namespace tarvex_ui::components::connect_dialog::profile {

/// Where an auto-login password is kept. The dialog tells the user the truth about it instead
/// of assuming the operating system's credential store takes it.
enum class PasswordStorage {
    CredentialStore, ///< the credential store holds it
    FallbackFile,    ///< the store was unusable: a scrambled file in the profile's folder
};

/// The profile form: what it is doing (none while it is closed), what is typed in it, what is
/// known of the password and the error it shows.
struct State {
    std::optional<ProfileCrudAction> action;
    std::string name;
    std::string description;
    /// Never written to `profile.json`.
    std::string password;
    /// The auto-login text, saved as the profile's `send_on_connect`.
    tarvex_toolkit::editor::Content auto_login;
    bool has_saved_password = false;
    bool editing_password = false;
    /// Where a password typed now would go, or where the edited profile's saved one is; none
    /// until known. Only `FallbackFile` changes what the dialog says.
    std::optional<PasswordStorage> password_storage;
    std::optional<std::string> error;
};

} // namespace tarvex_ui::components::connect_dialog::profile
