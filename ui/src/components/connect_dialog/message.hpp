#pragma once

#include "components/connect_dialog/state.hpp"
#include "editor/content.hpp"

#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarvex_ui::components::connect_dialog {

/// A task's result: the record, or one line of error text for the dialog to show.
template <typename T> using Outcome = std::expected<T, std::string>;

enum class ServerField { Name, Host, Port };
enum class ProfileField { Name, Description };

struct ProfileRef {
    std::string server;
    std::string profile;
    bool operator==(const ProfileRef&) const = default;
};

/// The servers as the home folder lists them (unsorted), read off the GUI thread when the
/// dialog opened, and the profiles of the first one as its folder lists them; no profiles
/// when the listing failed or found no server.
struct ServersLoaded {
    Outcome<std::vector<ServerEntry>> servers;
    std::optional<Outcome<std::vector<ProfileEntry>>> first_profiles;
};
struct ProfilesLoaded {
    std::string server;
    Outcome<std::vector<ProfileEntry>> profiles;
};
struct SelectServer {
    std::string server;
};
struct Close {
    bool operator==(const Close&) const = default;
};
struct Connect {
    std::string server;
    std::string profile;
    bool operator==(const Connect&) const = default;
};
struct OpenOffline {
    std::string server;
    std::string profile;
    bool operator==(const OpenOffline&) const = default;
};
struct AddServer {};
struct EditServer {
    std::string server;
};
struct DeleteServer {
    std::string server;
};
struct ConfirmDeleteServer {
    std::string server;
};
struct ServerFieldChanged {
    ServerField field;
    std::string text;
};
struct SubmitServerForm {};
struct CancelServerForm {};
struct ServerCreated {
    Outcome<ServerEntry> server;
};
struct ServerUpdated {
    Outcome<ServerEntry> server;
};
struct ServerDeleted {
    Outcome<std::string> server;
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
    Outcome<ProfileEntry> profile;
};
struct ProfileUpdated {
    Outcome<ProfileEntry> profile;
};
struct ProfileDeleted {
    Outcome<ProfileRef> profile;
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

/// Everything the dialog reacts to: user actions from its view and results of its tasks.
/// The credential store is only reached from tasks, so its answers come back as the last four.
using Message =
    std::variant<ServersLoaded, ProfilesLoaded, SelectServer, Close, Connect, OpenOffline,
                 AddServer, EditServer, DeleteServer, ConfirmDeleteServer, ServerFieldChanged,
                 SubmitServerForm, CancelServerForm, ServerCreated, ServerUpdated, ServerDeleted,
                 CreateProfile, EditProfile, DeleteProfile, ConfirmDeleteProfile,
                 ProfileFieldChanged, AutoLoginEdited, SubmitProfileForm, CancelProfileForm,
                 PasswordChanged, ChangePassword, ClearStoredPassword, ProfileCreated,
                 ProfileUpdated, ProfileDeleted, CredentialStoreProbed, SavedPasswordChecked,
                 StoredPasswordCleared, PasswordStored>;

/// What the dialog asks of its owner: drop it, or open a session connected or offline.
using Request = std::variant<Close, Connect, OpenOffline>;

} // namespace tarvex_ui::components::connect_dialog
