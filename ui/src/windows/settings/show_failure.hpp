#pragma once

#include "cloud_api/cloud_error.hpp"
#include "components/cloud_call/cloud_call.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tarvex_ui::windows::settings {

using components::kServiceUnreachable;

/// The line the settings window shows for a failed cloud call: a not-signed-in error's own
/// message (when it has one), fixed lines for an unverified e-mail and for something not
/// found, the error's text otherwise.
[[nodiscard]] std::string settings_error_text(const tarvex_cloud::cloud_api::CloudError& error);

/// `settings_error_text`, but `kServiceUnreachable` when no usable answer came (the account
/// and Security pages).
[[nodiscard]] std::string service_error_text(const tarvex_cloud::cloud_api::CloudError& error);

/// Puts the line of `result`'s failure, as `text` words it, in `line`; true when there was
/// one, `line` left as it was when there was none.
template <typename T>
bool show_failure(
    std::optional<std::string>& line, const tarvex_cloud::cloud_api::CloudResult<T>& result,
    std::string (*text)(const tarvex_cloud::cloud_api::CloudError&) = settings_error_text) {
    if (result) return false;
    line = text(result.error());
    return true;
}

} // namespace tarvex_ui::windows::settings
