#include "app/cloud_account_tasks.hpp"

#include "cloud_api/account_client.hpp"
#include "components/cloud_call/cloud_call.hpp"

#include <algorithm>
#include <iterator>

namespace tarvex_ui::app {
namespace {

namespace cloud_api = tarvex_cloud::cloud_api;
using tarvex_records::settings::MapAreaPref;

cloud_account::CloudResult<std::vector<MapAreaPref>>
settings_prefs(cloud_account::CloudResult<std::vector<cloud_api::AreaPref>> result) {
    if (!result) return std::unexpected(std::move(result.error()));
    std::vector<MapAreaPref> prefs;
    prefs.reserve(result->size());
    std::ranges::transform(*result, std::back_inserter(prefs), cloud_api::map_area_pref_from);
    return prefs;
}

// Only the outcome counts: a logout the service could not take is a failed logout.
cloud_api::CloudTask<SignOutReport> logout_only(cloud_api::CloudApiClient client) {
    const cloud_account::CloudResult<void> ended = co_await cloud_api::auth_logout(client);
    co_return SignOutReport{.not_ended = 0, .list_failed = false, .logout_failed = !ended};
}

} // namespace

Task<CloudAccountEvent>
start_session_refresh_task(const cloud_account::CloudAccountHandle& handle) {
    if (!handle.slot().credential()) return {};
    const std::uint64_t generation = handle.slot().generation();
    return components::cloud_call_task<CloudAccountEvent>(
        handle, "refresh_session", cloud_api::auth_refresh,
        [generation](cloud_account::CloudResult<cloud_api::SessionInfo> result) {
            return CloudAccountEvent(SessionRefreshed{std::move(result), generation});
        });
}

Task<CloudAccountEvent> start_fetch_me_task(const cloud_account::CloudAccountHandle& handle) {
    const std::uint64_t generation = handle.slot().generation();
    return components::cloud_call_task<CloudAccountEvent>(
        handle, "fetch_me", cloud_api::me_fetch,
        [generation](cloud_account::CloudResult<cloud_api::UserProfile> result) {
            return CloudAccountEvent(ProfileFetched{std::move(result), generation});
        });
}

Task<CloudAccountEvent> start_health_check_task(const cloud_account::CloudAccountHandle& handle) {
    return components::cloud_call_task<CloudAccountEvent>(
        handle, "check_health", cloud_api::health_check,
        [](cloud_account::CloudResult<void> result) {
            return CloudAccountEvent(HealthChecked{std::move(result)});
        });
}

Task<cloud_account::CloudResult<std::vector<MapAreaPref>>>
start_area_prefs_fetch(const cloud_account::CloudAccountHandle& handle) {
    if (!handle.account.load()->signed_in) return {};
    return components::cloud_call_task<cloud_account::CloudResult<std::vector<MapAreaPref>>>(
        handle, "fetch_area_prefs", cloud_api::area_prefs_fetch, settings_prefs);
}

Task<SignOutReport>
start_sign_out_task(const cloud_account::CloudAccountHandle& handle,
                    std::shared_ptr<const cloud_account::CloudCredential> credential,
                    bool everywhere, std::optional<tarvex_platform::uuid::Uuid> current) {
    if (!credential) return {};
    // The client's own slot keeps the credential the application's is about to lose.
    cloud_api::CloudApiClient client = *handle.client;
    client.credentials = cloud_account::CredentialSlot(*credential);
    return tarvex_toolkit::task::perform(
        "sign_out",
        [client = std::move(client), everywhere, current] {
            if (everywhere) {
                return cloud_account::run_cloud_call(
                    cloud_api::sign_out_everywhere(client, current));
            }
            return cloud_account::run_cloud_call(logout_only(client));
        },
        [](cloud_account::CloudResult<SignOutReport> report) {
            // Both calls report every failure inside the report.
            return report.value_or(
                SignOutReport{.not_ended = 0, .list_failed = false, .logout_failed = true});
        });
}

} // namespace tarvex_ui::app
