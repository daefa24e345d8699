#pragma once

#include "components/connect_dialog/profile/state.hpp"
#include "components/connect_dialog/records.hpp"
#include "editor/content.hpp"

#include <optional>
#include <string>
#include <variant>

namespace tarvex_ui::components::connect_dialog::profile {

enum class ProfileField { Name, Description };

struct ProfileRef {
    std::string server;
    std::string profile;
    bool operator==(const ProfileRef&) const = default;
};

struct CreateProfile {};
struct EditProfile {
    std::string profile;
};
struct DeleteProfile {
    std::string profile;
};
struct ConfirmDeleteProfile {
    std::string profile;
};
struct ProfileFieldChanged {
    ProfileField field;
    std::string text;
};
struct AutoLoginEdited {
    tarvex_toolkit::editor::Action action;
};
struct SubmitProfileForm {};
struct CancelProfileForm {};
struct PasswordChanged {
    std::string text;
};
struct ChangePassword {};
struct ClearStoredPassword {};
struct ProfileCreated {
    Result<ProfileEntry> profile;
};
struct ProfileUpdated {
    Result<ProfileEntry> profile;
};
struct ProfileDeleted {
    Result<ProfileRef> profile;
};
/// The credential store answered a probe made when the dialog opened.
struct CredentialStoreProbed {
    bool usable = false;
};
/// Where the edited profile's password is kept; none: it has none.
struct SavedPasswordChecked {
    ProfileRef profile;
    std::optional<PasswordStorage> storage;
};
/// The stored password of the edited profile was removed, or why not.
struct StoredPasswordCleared {
    std::optional<std::string> error;
};
/// A just saved profile's password went there; none: nothing was written.
struct PasswordStored {
    std::optional<PasswordStorage> storage;
};

/// What the profile form reacts to: the buttons and inputs that add, edit and delete a
/// profile and its password, and the results of its tasks. The credential store is only
/// reached from tasks, so its answers come back as the last four.
using Message =
    std::variant<CreateProfile, EditProfile, DeleteProfile, ConfirmDeleteProfile,
                 ProfileFieldChanged, AutoLoginEdited, SubmitProfileForm, CancelProfileForm,
                 PasswordChanged, ChangePassword, ClearStoredPassword, ProfileCreated,
                 ProfileUpdated, ProfileDeleted, CredentialStoreProbed, SavedPasswordChecked,
                 StoredPasswordCleared, PasswordStored>;

} // namespace tarvex_ui::components::connect_dialog::profile
