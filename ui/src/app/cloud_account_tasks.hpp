#pragma once

#include "account/client/account_handle.hpp"
#include "cloud_api/account_client.hpp"
#include "cloud_api/account_records.hpp"
#include "settings/settings.hpp"
#include "task/task.hpp"

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace tarvex_ui::app {

namespace cloud_account = tarvex_cloud::account::client;

/// The "/me" answer and the sign-in generation it was started under.
struct ProfileFetched {
    cloud_account::CloudResult<tarvex_cloud::cloud_api::UserProfile> result;
    std::uint64_t generation = 0;
};
/// The session refresh's answer and its generation.
struct SessionRefreshed {
    cloud_account::CloudResult<tarvex_cloud::cloud_api::SessionInfo> result;
    std::uint64_t generation = 0;
};
/// The health check's answer; the version it announces is in the client's upgrade notice.
struct HealthChecked {
    cloud_account::CloudResult<void> result;
};

/// A background result of the cloud account.
using CloudAccountEvent = std::variant<ProfileFetched, SessionRefreshed, HealthChecked>;

template <typename M> using Task = tarvex_toolkit::task::Task<M>;

/// The session refresh under the current generation; nothing when no credential is held.
[[nodiscard]] Task<CloudAccountEvent>
start_session_refresh_task(const cloud_account::CloudAccountHandle& handle);

/// The "/me" fetch under the current generation.
[[nodiscard]] Task<CloudAccountEvent>
start_fetch_me_task(const cloud_account::CloudAccountHandle& handle);

/// The health and update check.
[[nodiscard]] Task<CloudAccountEvent>
start_health_check_task(const cloud_account::CloudAccountHandle& handle);

/// The fetch of the signed-in user's map area preferences; nothing unless the account
/// snapshot says signed in.
[[nodiscard]] Task<cloud_account::CloudResult<std::vector<tarvex_records::settings::MapAreaPref>>>
start_area_prefs_fetch(const cloud_account::CloudAccountHandle& handle);

/// How ending the session at the service went.
using SignOutReport = tarvex_cloud::cloud_api::SignOutEverywhereReport;

/// Ends `credential`'s session at the service through a client of its own (the application's
/// slot is emptied meanwhile): POST "/auth/logout", or with `everywhere` every other session
/// first, `current` (the last refresh's) kept for last. Nothing when there is no credential.
[[nodiscard]] Task<SignOutReport>
start_sign_out_task(const cloud_account::CloudAccountHandle& handle,
                    std::shared_ptr<const cloud_account::CloudCredential> credential,
                    bool everywhere, std::optional<tarvex_platform::uuid::Uuid> current);

} // namespace tarvex_ui::app
