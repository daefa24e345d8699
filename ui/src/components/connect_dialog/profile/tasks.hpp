#pragma once

#include "components/connect_dialog/tasks.hpp"
#include "error/error.hpp"
#include "record_files/credential_entries.hpp"

#include <filesystem>
#include <string>

namespace tarvex_ui::components::connect_dialog::profile {

using tarvex_records::server_config::ProfileConfig;

/// Makes the profile `name` of `server` below `home`: its folder and `profile.json`. The
/// server's folder and its "profiles" folder must exist, and nothing may be at the profile's
/// place. Nothing is rolled back after the folder was made.
[[nodiscard]] tarvex_platform::Result<ProfileEntry>
create_profile(const std::filesystem::path& home, const std::string& server,
               const std::string& name, ProfileConfig config);

/// Replaces the `profile.json` of an existing profile folder.
[[nodiscard]] tarvex_platform::Result<ProfileEntry>
update_profile(const std::filesystem::path& home, const std::string& server,
               const std::string& name, ProfileConfig config);

/// Removes the profile's folder, then its stored password (a failure there is only logged). A
/// missing folder is no failure (a line on standard output); a file in its place is, and then
/// the password is left alone.
[[nodiscard]] tarvex_platform::Result<ProfileRef>
delete_profile(const tarvex_records::record_files::SecretContext& context,
               const std::string& server, const std::string& name);

/// Background tasks answering with `ProfilesLoaded` (the list as the folder gives it),
/// `ProfileCreated`, `ProfileUpdated` and `ProfileDeleted`; the text of a failure is its
/// outermost message.
[[nodiscard]] Task task_load_server_profiles(ConnectServices services, std::string server);
[[nodiscard]] Task task_create_profile(ConnectServices services, std::string server,
                                       std::string name, ProfileConfig config);
[[nodiscard]] Task task_update_profile(ConnectServices services, std::string server,
                                       std::string name, ProfileConfig config);
[[nodiscard]] Task task_delete_profile(ConnectServices services, std::string server,
                                       std::string name);

/// `store_profile_password` in the background, answering `PasswordStored`.
[[nodiscard]] Task task_store_profile_password(ConnectServices services, ProfileRef profile,
                                               std::string password, std::string send_on_connect);
/// `saved_password_storage` in the background, answering `SavedPasswordChecked`.
[[nodiscard]] Task task_check_saved_password(ConnectServices services, ProfileRef profile);
/// Deletes the profile's stored password, answering `StoredPasswordCleared` with the failure's
/// text, if any.
[[nodiscard]] Task task_clear_stored_password(ConnectServices services, ProfileRef profile);
/// Asks the credential store for an entry no one has, answering `CredentialStoreProbed`:
/// "no entry" means it works.
[[nodiscard]] Task task_probe_credential_store(ConnectServices services);

} // namespace tarvex_ui::components::connect_dialog::profile
