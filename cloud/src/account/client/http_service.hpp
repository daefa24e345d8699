#pragma once

#include "account/client/cloud_api_client.hpp"
#include "error/error.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace tarvex_cloud::account::client {

/// The header that tells the service which client version calls it.
inline constexpr std::string_view kClientVersionHeader = "X-Tarvex-Client-Version";
/// The answer header that names the client version the service offers as an upgrade.
inline constexpr std::string_view kUpgradeAvailableHeader = "X-Tarvex-Upgrade-Available";

/// The cloud service over HTTP at `base_url` (trailing "/" ignored). Every request carries the
/// client version; calls with a credential send it as a bearer token. Answers map to
/// `CloudError` kinds as: an "email_not_verified" code `VerifiedEmailRequired`, 401
/// `CredentialRejected`, 403 `SignInRequired`, 404 `NotFoundOrNoAccess`, 426 `ClientOutOfDate`,
/// any other non-2xx status or an unreadable answer `ServiceFailure` (with the answer's "error"
/// text when it has one), no answer `ServiceUnreachable`. The upgrade header of every answer
/// goes to the service's upgrade notice. Fails only when the HTTP client cannot be made.
[[nodiscard]] tarvex_platform::Result<std::shared_ptr<CloudService>>
http_cloud_service(std::string base_url, std::string_view client_version);

} // namespace tarvex_cloud::account::client
