/*
 * Builds the client value the cloud calls share and sends their requests through one coroutine.
 * That coroutine joins base URL, path and query, adds the credential, refuses an address that is
 * neither https nor http to a loopback host, and then sends. Transport failures come back as
 * errors, but an answer of whatever status is returned as it is, so callers check the status
 * themselves.
 */
#include "cloud_api/cloud_api_client.hpp"

#include "build/build_info.hpp"
#include "url/url.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace tarvex_cloud::cloud_api {
namespace {

namespace http = tarvex_platform::http;

constexpr std::string_view kNoCredential = "no credential configured";

http::HttpClient make_transport(TransportOptions options) {
    auto client = http::HttpClient::create({
        .default_headers = {{std::string(kClientVersionHeader),
                             std::string(tarvex_records::build::version())}},
        .connect_timeout = options.connect_timeout,
        .total_timeout = std::chrono::milliseconds(0),
        .stall_timeout = options.stall_timeout,
    });
    // The only header is the program's own version, which holds no control character.
    return std::move(client).value();
}

bool is_upgrade_notice_byte(char c) {
    // Tab and printable ASCII pass; the unsigned cast puts bytes from 0x80 up above the range
    // rather than below zero.
    const auto byte = static_cast<unsigned char>(c);
    return byte == '\t' || (byte >= 0x20 && byte <= 0x7E);
}

// A POST without a body goes untyped under `WithBody` but is marked as JSON under `AllButDelete`,
// which looks at the method alone.
bool says_json(const CloudRequest& request) {
    switch (request.content_type) {
    case JsonContentType::WithBody:
        return request.body.has_value();
    case JsonContentType::AllButDelete:
        return request.method != http::Method::Delete;
    }
    return false;
}

} // namespace

http::HttpClient build_http_client(TransportOptions options) {
    // Default options are answered from one client, built on first use and kept until the program
    // ends; other options build a new one on each call.
    if (options == TransportOptions{}) {
        static const http::HttpClient shared = make_transport(options);
        return shared;
    }
    return make_transport(options);
}

bool is_https_or_loopback(std::string_view url) {
    auto parsed = tarvex_platform::url::parse_url(url);
    // A URL that does not parse or names no host is refused before its scheme counts, so https
    // alone is not enough.
    if (!parsed || parsed->host.empty()) return false;
    if (parsed->scheme == "https") return true;
    return parsed->scheme == "http" && tarvex_platform::url::is_loopback_host(parsed->host);
}

CloudApiClient cloud_api_client_new(std::string_view base_url, CredentialSlot credentials) {
    std::string base(base_url);
    while (base.ends_with('/'))
        base.pop_back();
    return CloudApiClient{.base_url = std::move(base),
                          .http = build_http_client(),
                          .credentials = std::move(credentials),
                          .upgrade_notice = UpgradeNoticeCell()};
}

void record_upgrade_notice(const UpgradeNoticeCell& cell, const http::Response& response) {
    const std::optional<std::string_view> version = response.header(kUpgradeAvailableHeader);
    // One unacceptable byte discards the whole header value, and the cell keeps what it held
    // before.
    if (!version || !std::ranges::all_of(*version, is_upgrade_notice_byte)) return;
    cell.publish(std::string(*version));
}

CloudTask<http::Response> cloud_send_checked(CloudApiClient client, CloudRequest request) {
    http::Request outgoing{.method = request.method, .url = client.base_url + request.path};
    if (request.authorisation != Authorisation::None) {
        // Read once, now: a sign-out after this point does not reach a request already built.
        const std::shared_ptr<const CloudCredential> credential = client.credentials.credential();
        if (credential) {
            // With no credential, only `Required` fails; a request that merely allows
            // authorisation goes out without the header.
            outgoing.headers.push_back({"authorization", "Bearer " + credential->token});
        } else if (request.authorisation == Authorisation::Required) {
            co_return std::unexpected(
                CloudError{CloudError::NotSignedIn{std::string(kNoCredential)}});
        }
    }
    if (!request.query.empty()) {
        outgoing.url = tarvex_platform::url::append_query(outgoing.url, request.query);
    }
    // The finished URL is tested, after path and query are joined, because that is the address the
    // bearer token would travel to. The error names only the base URL, which keeps query values
    // out of its text.
    if (!is_https_or_loopback(outgoing.url)) {
        co_return std::unexpected(cloud_error_from_network(
            fmt::format("refusing to send a cloud request to {}: only https reaches the service",
                        client.base_url)));
    }
    if (says_json(request)) outgoing.headers.push_back({"content-type", "application/json"});
    outgoing.body = std::move(request.body);
    auto answer = co_await http::async_send(client.http, std::move(outgoing));
    if (!answer) co_return std::unexpected(cloud_error_from_network(answer.error().full_text()));
    // Recorded before anyone looks at the status, so a failed answer can announce an upgrade too.
    record_upgrade_notice(client.upgrade_notice, *answer);
    co_return std::move(*answer);
}

} // namespace tarvex_cloud::cloud_api
