#include "app/cloud_results.hpp"

#include "app/app.hpp"
#include "app/persist.hpp"
#include "app/requests/settings_window.hpp"
#include "cloud_api/account_records.hpp"
#include "components/cloud_call/cloud_call.hpp"
#include "logging/log.hpp"
#include "semver/version.hpp"
#include "settings/account.hpp"
#include "variant/overloaded.hpp"

#include <filesystem>

namespace tarvex_ui::app {
namespace {

namespace logging = tarvex_platform::logging;
using AppTask = tarvex_toolkit::task::Task<AppMessage>;

constexpr logging::Target kLog{"tarvex_ui::app"};

bool is_newer_than_this_program(const std::string& version) {
    auto offered = tarvex_platform::semver::parse(version);
    auto own = tarvex_platform::semver::parse(kProgramVersion);
    if (!offered || !own) return version != kProgramVersion;
    return *offered > *own;
}

void client_out_of_date(const AppState& state) {
    logging::warn(kLog, "cloud rejected this client as out of date; surfacing upgrade prompt");
    auto snapshot = *state.cloud.handle.account.load();
    snapshot.out_of_date = true;
    snapshot.refreshing = false;
    state.cloud.handle.account.publish(std::move(snapshot));
}

// Rejections of the stored session or of this client, which the probe and the refresh treat
// alike; none for any other error.
std::optional<AppTask> handle_rejection(AppState& state, const cloud_account::CloudError& error,
                                        std::string_view sign_out_reason) {
    if (components::is_rejected_session(error)) {
        return sign_out_locally(state, sign_out_reason, /*asked_for=*/false);
    }
    if (!error.is<cloud_account::CloudError::ClientOutOfDate>()) return std::nullopt;
    client_out_of_date(state);
    return AppTask();
}

AppTask handle_profile(AppState& state, ProfileFetched probed) {
    if (probed.generation != state.cloud.handle.slot().generation()) return {};
    if (probed.result) {
        AppTask persisted =
            persist_account_info(state, cloud_api::account_info_from_profile(*probed.result));
        refresh_upgrade_prompt(state);
        return persisted;
    }
    const cloud_account::CloudError& error = probed.result.error();
    if (auto rejected =
            handle_rejection(state, error, "stored session rejected; signing out locally")) {
        return std::move(*rejected);
    }
    const std::string text = cloud_account::cloud_error_text(error);
    logging::warn(kLog, "cloud profile probe failed: {}", text);
    auto snapshot = *state.cloud.handle.account.load();
    snapshot.refreshing = false;
    snapshot.status = text;
    state.cloud.handle.account.publish(std::move(snapshot));
    return {};
}

AppTask handle_refresh(AppState& state, SessionRefreshed refreshed) {
    if (refreshed.generation != state.cloud.handle.slot().generation()) return {};
    if (refreshed.result) {
        state.cloud.current_session = refreshed.result->id;
        refresh_upgrade_prompt(state);
        return {};
    }
    const cloud_account::CloudError& error = refreshed.result.error();
    if (auto rejected =
            handle_rejection(state, error, "session refresh rejected; signing out locally")) {
        return std::move(*rejected);
    }
    logging::warn(kLog, "cloud session refresh failed: {}", cloud_account::cloud_error_text(error));
    return {};
}

AppTask handle_health(AppState& state, HealthChecked checked) {
    if (checked.result) {
        refresh_upgrade_prompt(state);
        return {};
    }
    if (checked.result.error().is<cloud_account::CloudError::ClientOutOfDate>()) {
        client_out_of_date(state);
        return {};
    }
    logging::warn(kLog, "cloud update check failed: {}",
                  cloud_account::cloud_error_text(checked.result.error()));
    return {};
}

} // namespace

AppTask handle_cloud_account_event(AppState& state, CloudAccountEvent event) {
    return std::visit(
        tarvex_platform::variant::Overloaded{
            [&](ProfileFetched& fetched) { return handle_profile(state, std::move(fetched)); },
            [&](SessionRefreshed& refreshed) {
                return handle_refresh(state, std::move(refreshed));
            },
            [&](HealthChecked& checked) { return handle_health(state, std::move(checked)); },
        },
        event);
}

void refresh_upgrade_prompt(AppState& state) {
    const CloudAccountState& cloud = state.cloud;
    // An empty notice names no version: there is nothing to offer.
    std::optional<std::string> notice = cloud.handle.upgrade_notice().load();
    std::optional<std::string> offered;
    if (notice && !notice->empty() && cloud.upgrade_prompt_allowed &&
        !cloud.upgrade_banner_closed && notice != cloud.dismissed_upgrade_version &&
        is_newer_than_this_program(*notice)) {
        offered = std::move(notice);
    }
    auto snapshot = *cloud.handle.account.load();
    snapshot.dismissed_upgrade_version = cloud.dismissed_upgrade_version;
    if (snapshot.offered_upgrade_version == offered) return;
    snapshot.offered_upgrade_version = std::move(offered);
    cloud.handle.account.publish(std::move(snapshot));
}

AppTask persist_account_info(AppState& state,
                             const tarvex_records::settings::AccountInfo& profile) {
    auto snapshot = *state.cloud.handle.account.load();
    snapshot.account = profile;
    snapshot.email_verified = profile.email_verified;
    snapshot.needs_nickname = profile.needs_nickname;
    snapshot.refreshing = false;
    snapshot.status.reset();
    state.cloud.handle.account.publish(std::move(snapshot));
    if (!state.services.home) return {};
    return persist_in_background("account info", [home = *state.services.home, profile] {
        return tarvex_records::settings::account_info_save(home, profile);
    });
}

AppTask sign_out_locally(AppState& state, std::string_view reason, bool asked_for) {
    logging::info(kLog, "{}", reason);
    state.cloud.handle.slot().publish(std::nullopt);
    state.cloud.current_session.reset();
    // Nothing of the old account may linger; what the service said of this program stays.
    const auto before = state.cloud.handle.account.load();
    cloud_records::CloudAccountSnapshot reset;
    reset.dismissed_upgrade_version = state.cloud.dismissed_upgrade_version;
    reset.offered_upgrade_version = before->offered_upgrade_version;
    reset.out_of_date = before->out_of_date;
    // A player signed out by the service is told why the sign-in form is back.
    if (!asked_for) reset.status = std::string(cloud_records::kSessionEndedStatus);
    state.cloud.handle.account.publish(std::move(reset));
    requests::notify_mappers_account_changed(state);
    AppTask token = persist_in_background(
        "session token removal", [tokens = state.cloud.tokens] { return tokens.remove(); });
    if (!state.services.home) return token;
    AppTask account = persist_in_background(
        "account info removal", [path = *state.services.home / "account.json"] {
            std::error_code error;
            std::filesystem::remove(path, error);
            if (!error) return tarvex_platform::Result<void>();
            return tarvex_platform::Result<void>(std::unexpected(tarvex_platform::Error(
                "Failed to delete " + path.string(), tarvex_platform::os_error(error))));
        });
    return tarvex_toolkit::task::batch<AppMessage>({std::move(token), std::move(account)});
}

} // namespace tarvex_ui::app
