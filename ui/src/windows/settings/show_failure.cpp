/*
 * Words a failed cloud call for the settings pages, testing the special cases before the general
 * text.
 */
#include "windows/settings/show_failure.hpp"

namespace tarvex_ui::windows::settings {

std::string settings_error_text(const tarvex_cloud::cloud_api::CloudError& error) {
    using E = tarvex_cloud::cloud_api::CloudError;
    // A not-signed-in error with empty text falls through to `cloud_error_text`.
    if (const auto* signed_out = error.as<E::NotSignedIn>();
        signed_out && !signed_out->text.empty()) {
        return signed_out->text;
    }
    if (error.is<E::EmailNotVerified>()) return "Verify your email to use this feature.";
    if (error.is<E::NotFoundOrNoAccess>()) return "Not found.";
    return tarvex_cloud::cloud_api::cloud_error_text(error);
}

std::string service_error_text(const tarvex_cloud::cloud_api::CloudError& error) {
    // Asked first, so an unreachable service takes precedence over the wording by error kind.
    if (auto unreachable = components::unreachable_service_text(error)) return *unreachable;
    return settings_error_text(error);
}

} // namespace tarvex_ui::windows::settings
