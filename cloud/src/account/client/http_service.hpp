#pragma once

#include "account/client/cloud_api_client.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace tarvex_cloud::account::client {

/// The cloud service over HTTP at `base_url` (trailing "/" ignored), on the cloud transport:
/// every request carries the program's version; calls with a credential send it as a bearer
/// token. Answers map to
/// `CloudError` kinds as: an "email_not_verified" code `VerifiedEmailRequired`, 401
/// `CredentialRejected`, 403 `SignInRequired`, 404 `NotFoundOrNoAccess`, 426 `ClientOutOfDate`,
/// any other non-2xx status or an unreadable answer `ServiceFailure` (with the answer's "error"
/// text when it has one), no answer `ServiceUnreachable`. The upgrade header of every answer
/// goes to the service's upgrade notice (`cloud_api::record_upgrade_notice`).
[[nodiscard]] std::shared_ptr<CloudService> http_cloud_service(std::string base_url);

} // namespace tarvex_cloud::account::client
