#pragma once

#include "credentials/credential_store.hpp"
#include "editor/content.hpp"
#include "models/profile.hpp"
#include "models/secret_fallback.hpp"
#include "session/config/server_config.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarvex_ui::components::connect_dialog {

using ServerEntry = tarvex_core::session::config::ServerEntry;
using ProfileEntry = tarvex_core::models::Profile;

/// What a form is doing: creating, editing the named record, or waiting for the user to
/// confirm that the named record goes.
struct CrudCreate {
    bool operator==(const CrudCreate&) const = default;
};
struct CrudEdit {
    std::string name;
    bool operator==(const CrudEdit&) const = default;
};
struct CrudConfirmDelete {
    std::string name;
    bool operator==(const CrudConfirmDelete&) const = default;
};
using ServerCrudAction = std::variant<CrudCreate, CrudEdit, CrudConfirmDelete>;
using ProfileCrudAction = std::variant<CrudCreate, CrudEdit, CrudConfirmDelete>;

/// The texts of the server form's inputs.
struct ServerForm {
    std::string name;
    std::string host;
    std::string port;
    bool operator==(const ServerForm&) const = default;
};

/// Where an auto-login password is kept. The dialog tells the user the truth about it instead
/// of assuming the operating system's credential store takes it.
enum class PasswordStorage {
    CredentialStore, ///< the credential store holds it
    FallbackFile,    ///< the store was unusable: a scrambled file in the profile's folder
};

/// What the dialog's background tasks work with. Copied into every task.
struct ConnectServices {
    /// The folder holding the servers; none when the program has no home folder.
    std::optional<std::filesystem::path> home;
    /// Shared by the application, which made it, and every task still running, since a task
    /// may outlive the dialog. Never called on the GUI thread.
    std::shared_ptr<tarvex_platform::credentials::CredentialStore> store;
    /// The key of the scrambled password files, from the application's settings.
    tarvex_core::models::FallbackKey key;
};

/// The connect dialog: the server list, the selected server's profiles and the two forms.
struct State {
    std::optional<ServerCrudAction> server_action;
    std::optional<ProfileCrudAction> profile_action;
    std::vector<ServerEntry> servers;
    ServerForm server_form;
    std::string profile_name;
    std::string profile_description;
    /// Never written to `profile.json`.
    std::string password;
    std::optional<std::string> selected_server;
    /// The server list is being read off the GUI thread; until it arrives the dialog shows
    /// no list and no invitation to add a first server.
    bool loading_servers = false;
    std::optional<std::string> loading_profiles_for;
    std::optional<std::string> server_error;
    std::optional<std::string> profile_error;
    /// Per server, its profiles sorted by name; no entry: not loaded (or the load failed).
    std::map<std::string, std::vector<ProfileEntry>> profiles;
    /// The auto-login text, saved as the profile's `send_on_connect`.
    tarvex_toolkit::editor::Content auto_login;
    bool has_saved_password = false;
    bool editing_password = false;
    /// Where a password typed now would go, or where the edited profile's saved one is; none
    /// until known. Only `FallbackFile` changes what the dialog says.
    std::optional<PasswordStorage> password_storage;
    ConnectServices services;
};

} // namespace tarvex_ui::components::connect_dialog
