#pragma once

#include "cloud_api/cloud_error.hpp"
#include "cloud_api/credential_slot.hpp"
#include "http/client.hpp"
#include "url/encode.hpp"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The one request path of the cloud service's REST clients: the account, social, share and
// secret-mark calls of `CloudApiClient`, the package registry's `PackageApiClient` and the map
// client all build, send and record their requests here.

namespace tarvex_cloud::cloud_api {

/// Sent with every request: the program's version.
inline constexpr std::string_view kClientVersionHeader = "x-tarvex-client-version";
/// The answer header naming the client version the service offers as an upgrade.
inline constexpr std::string_view kUpgradeAvailableHeader = "x-tarvex-upgrade-available";

/// How long the cloud transport waits. There is no total time-out, so a large answer on a slow
/// line still arrives; a stretch without a byte moving fails the request instead.
struct TransportOptions {
    std::chrono::milliseconds connect_timeout{10'000};
    std::chrono::seconds stall_timeout{60};

    friend bool operator==(const TransportOptions&, const TransportOptions&) = default;
};

/// The HTTP client of the cloud transport: every request carries `kClientVersionHeader` with
/// the program's version. With the default options it is the program's one client, whose
/// connections every cloud client shares; other options make a client of its own.
[[nodiscard]] tarvex_platform::http::HttpClient build_http_client(TransportOptions options = {});

/// Whether a request may go to `url`: https, or http to this machine.
[[nodiscard]] bool is_https_or_loopback(std::string_view url);

/// A REST client of the cloud service. Copies share the HTTP client's connections, the
/// credential and the upgrade-notice cell; nothing of a client changes after it is made.
struct CloudApiClient {
    /// The service's base URL without a trailing "/"; request paths are appended to it.
    std::string base_url;
    tarvex_platform::http::HttpClient http;
    CredentialSlot credentials;
    /// The version the service last announced in `kUpgradeAvailableHeader`.
    UpgradeNoticeCell upgrade_notice;
};

/// A client for `base_url` (every trailing "/" cut) over the program's transport, sharing
/// `credentials`, with an upgrade-notice cell of its own.
[[nodiscard]] CloudApiClient cloud_api_client_new(std::string_view base_url,
                                                  CredentialSlot credentials);

/// Stores the answer's `kUpgradeAvailableHeader` in `cell` when every byte of its value is a
/// tab or lies between 32 and 126 (an empty value too); any other byte, or no header, leaves
/// the cell as it was.
void record_upgrade_notice(const UpgradeNoticeCell& cell,
                           const tarvex_platform::http::Response& response);

/// Whether a request carries the bearer credential. `Required` fails with `NotSignedIn` ("no
/// credential configured"), sending nothing, when none is stored; `Optional` sends it only
/// when one is stored; `None` never sends it.
enum class Authorisation { Required, Optional, None };

/// Which requests say their content is JSON.
enum class JsonContentType {
    /// Those with a body.
    WithBody,
    /// Every method but DELETE, with a body or not: the map client's contract.
    AllButDelete,
};

/// One request of a cloud client.
struct CloudRequest {
    tarvex_platform::http::Method method = tarvex_platform::http::Method::Get;
    /// Begins with "/"; appended to the base URL as it is.
    std::string path;
    /// Form-encoded into the URL's query in this order; none for most calls.
    std::vector<tarvex_platform::url::QueryPair> query{};
    /// JSON text, sent as the request body.
    std::optional<std::string> body{};
    Authorisation authorisation = Authorisation::Required;
    JsonContentType content_type = JsonContentType::WithBody;
};

template <typename T> using CloudTask = boost::asio::awaitable<CloudResult<T>>;

/// Sends `request` and gives the answer whatever its status, its upgrade announcement
/// recorded. Fails with `NotSignedIn` before sending (see `Authorisation`), and with `Network`
/// when the URL is not https (or http to this machine), when the request cannot be built or
/// when the transport fails (a 60-second stall included). A redirect to another host, port or
/// scheme loses the credential. Logs neither headers nor bodies.
[[nodiscard]] CloudTask<tarvex_platform::http::Response> cloud_send_checked(CloudApiClient client,
                                                                            CloudRequest request);

} // namespace tarvex_cloud::cloud_api
