#pragma once

#include "cloud_account/account.hpp"
#include "task/task.hpp"

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace tarvex_ui::cloud_account {

/// The "/me" probe's answer and the sign-in generation it was started under.
struct ProfileProbed {
    CloudResult<AccountInfo> result;
    std::uint64_t generation = 0;
};
/// The session refresh's answer and its generation.
struct SessionRefreshed {
    CloudResult<RefreshedSession> result;
    std::uint64_t generation = 0;
};
/// The health check's answer; the version it announces is in the client's upgrade notice.
struct UpdateChecked {
    CloudResult<void> result;
};

/// A background result of the cloud account.
using CloudAccountEvent = std::variant<ProfileProbed, SessionRefreshed, UpdateChecked>;

template <typename M> using Task = tarvex_toolkit::task::Task<M>;

/// The session refresh under the current generation; nothing when no credential is held.
[[nodiscard]] Task<CloudAccountEvent> start_session_refresh_task(const CloudAccountHandle& handle);

/// The "/me" probe under the current generation.
[[nodiscard]] Task<CloudAccountEvent> start_fetch_me_task(const CloudAccountHandle& handle);

/// The health and update check.
[[nodiscard]] Task<CloudAccountEvent> start_health_check_task(const CloudAccountHandle& handle);

/// The fetch of the signed-in user's map area preferences; nothing unless the account
/// snapshot says signed in.
[[nodiscard]] Task<CloudResult<std::vector<MapAreaPref>>>
start_area_prefs_fetch(const CloudAccountHandle& handle);

} // namespace tarvex_ui::cloud_account
