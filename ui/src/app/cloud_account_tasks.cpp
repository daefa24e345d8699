#include "app/cloud_account_tasks.hpp"

namespace tarvex_ui::app {
namespace {

namespace task = tarvex_toolkit::task;

template <typename T> T identity(T value) { return value; }

} // namespace

Task<CloudAccountEvent>
start_session_refresh_task(const cloud_account::CloudAccountHandle& handle) {
    if (!handle.slot().credential()) return {};
    const std::uint64_t generation = handle.slot().generation();
    return task::perform(
        "refresh_session", [client = handle.client] { return client->refresh_session(); },
        [generation](cloud_account::CloudResult<cloud_account::RefreshedSession> result) {
            return CloudAccountEvent(SessionRefreshed{std::move(result), generation});
        });
}

Task<CloudAccountEvent> start_fetch_me_task(const cloud_account::CloudAccountHandle& handle) {
    const std::uint64_t generation = handle.slot().generation();
    return task::perform(
        "fetch_me", [client = handle.client] { return client->fetch_me(); },
        [generation](cloud_account::CloudResult<cloud_account::AccountInfo> result) {
            return CloudAccountEvent(ProfileProbed{std::move(result), generation});
        });
}

Task<CloudAccountEvent> start_health_check_task(const cloud_account::CloudAccountHandle& handle) {
    return task::perform(
        "check_health", [client = handle.client] { return client->check_health(); },
        [](cloud_account::CloudResult<void> result) {
            return CloudAccountEvent(UpdateChecked{std::move(result)});
        });
}

Task<cloud_account::CloudResult<std::vector<cloud_account::MapAreaPref>>>
start_area_prefs_fetch(const cloud_account::CloudAccountHandle& handle) {
    if (!handle.account.load()->signed_in) return {};
    return task::perform(
        "fetch_area_prefs", [client = handle.client] { return client->fetch_area_prefs(); },
        identity<cloud_account::CloudResult<std::vector<cloud_account::MapAreaPref>>>);
}

} // namespace tarvex_ui::app
