#pragma once

#include "account/client/cloud_api_client.hpp"
#include "task/task.hpp"

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace tarvex_ui::app {

namespace cloud_account = tarvex_cloud::account::client;

/// The "/me" probe's answer and the sign-in generation it was started under.
struct ProfileProbed {
    cloud_account::CloudResult<cloud_account::AccountInfo> result;
    std::uint64_t generation = 0;
};
/// The session refresh's answer and its generation.
struct SessionRefreshed {
    cloud_account::CloudResult<cloud_account::RefreshedSession> result;
    std::uint64_t generation = 0;
};
/// The health check's answer; the version it announces is in the client's upgrade notice.
struct UpdateChecked {
    cloud_account::CloudResult<void> result;
};

/// A background result of the cloud account.
using CloudAccountEvent = std::variant<ProfileProbed, SessionRefreshed, UpdateChecked>;

template <typename M> using Task = tarvex_toolkit::task::Task<M>;

/// The session refresh under the current generation; nothing when no credential is held.
[[nodiscard]] Task<CloudAccountEvent>
start_session_refresh_task(const cloud_account::CloudAccountHandle& handle);

/// The "/me" probe under the current generation.
[[nodiscard]] Task<CloudAccountEvent>
start_fetch_me_task(const cloud_account::CloudAccountHandle& handle);

/// The health and update check.
[[nodiscard]] Task<CloudAccountEvent>
start_health_check_task(const cloud_account::CloudAccountHandle& handle);

/// The fetch of the signed-in user's map area preferences; nothing unless the account
/// snapshot says signed in.
[[nodiscard]] Task<cloud_account::CloudResult<std::vector<cloud_account::MapAreaPref>>>
start_area_prefs_fetch(const cloud_account::CloudAccountHandle& handle);

} // namespace tarvex_ui::app
