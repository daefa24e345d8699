#include "windows/settings/show_failure.hpp"

#include "logging/log.hpp"

namespace tarvex_ui::windows::settings {
namespace {

namespace logging = tarvex_platform::logging;

constexpr logging::Target kLog{"tarvex_ui::windows::settings"};

} // namespace

std::string settings_error_text(const tarvex_cloud::cloud_api::CloudError& error) {
    using E = tarvex_cloud::cloud_api::CloudError;
    if (const auto* signed_out = error.as<E::NotSignedIn>();
        signed_out && !signed_out->text.empty()) {
        return signed_out->text;
    }
    if (error.is<E::EmailNotVerified>()) return "Verify your email to use this feature.";
    if (error.is<E::NotFoundOrNoAccess>()) return "Not found.";
    return tarvex_cloud::cloud_api::cloud_error_text(error);
}

std::string service_error_text(const tarvex_cloud::cloud_api::CloudError& error) {
    using E = tarvex_cloud::cloud_api::CloudError;
    // A status the service answered with stays as it is; the HTTP library's own account of a
    // failed connection means nothing to a player, so it goes to the log.
    if (const auto* network = error.as<E::Network>();
        network && !network->text.starts_with("HTTP ")) {
        logging::warn(kLog, "cloud request failed: {}", network->text);
        return std::string(kServiceUnreachable);
    }
    return settings_error_text(error);
}

} // namespace tarvex_ui::windows::settings
