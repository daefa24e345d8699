/*
 * Fetches registry documents and tarballs with one GET per hop, walking redirects in a loop of its
 * own. Before each hop redirect_refusal judges the next address against the current one, and the
 * origin of the first address decides whether the authorization value goes along. Expected answers
 * come back as outcomes, while transport failures, refused redirects and other statuses become
 * errors.
 */
#include "npm_resolver/npm_download.hpp"

#include "modules/specifier.hpp"
#include "url/url.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace tarvex_script::npm_resolver {
namespace {

namespace http = tarvex_platform::http;

// Counts redirects followed, so one download sends at most 11 requests.
constexpr int kMaxRedirects = 10;

bool is_redirect(std::uint16_t status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool printable_header_value(std::string_view value) {
    return std::ranges::all_of(value, [](char c) {
        // The cast makes bytes above 126 compare alike whether or not char is signed.
        const auto byte = static_cast<unsigned char>(c);
        return byte == '\t' || (byte >= 32 && byte <= 126);
    });
}

struct Origin {
    std::string scheme;
    std::string host;
    std::optional<std::uint16_t> port;
    // Compares scheme, host and port together, so the same host on another port is a different
    // origin.
    bool operator==(const Origin&) const = default;
};

std::optional<Origin> origin_of(std::string_view url) {
    auto parsed = tarvex_platform::url::parse_url(url);
    if (!parsed) return std::nullopt;
    return Origin{parsed->scheme, parsed->host, parsed->port};
}

// Where a redirect may lead: https anywhere, plain http only from this machine to this machine.
std::optional<std::string> redirect_refusal(const Origin& from, std::string_view to) {
    // Returns the reason for refusing, or nothing when the redirect may be followed.
    const std::optional<Origin> target = origin_of(to);
    if (!target) return fmt::format("redirect to an invalid URL {}", to);
    if (target->scheme == "https") return std::nullopt;
    // Both ends must be loopback, otherwise a remote server could steer the download to a plain
    // http service on this machine.
    const bool loopback = tarvex_platform::url::is_loopback_host(from.host) &&
                          tarvex_platform::url::is_loopback_host(target->host);
    if (target->scheme == "http" && loopback) return std::nullopt;
    return fmt::format("redirect to {} refused: registry downloads follow only https", to);
}

} // namespace

bool is_loopback_url(std::string_view url) {
    const std::optional<Origin> origin = origin_of(url);
    return origin && tarvex_platform::url::is_loopback_host(origin->host);
}

std::string get_failed_text(std::uint16_t status) {
    const std::optional<std::string_view> reason = http::reason_phrase(status);
    return fmt::format("GET failed with {} {}", status, reason.value_or("<unknown status code>"));
}

tarvex_platform::Result<ScriptNpmHttpClient> ScriptNpmHttpClient::create() {
    // With no redirects allowed in the client, a 3xx answer comes back to download, which needs to
    // see it.
    auto client = http::HttpClient::create(http::ClientOptions{
        .default_headers = {{"accept", "*/*"}},
        .max_redirects = 0,
        .max_body_bytes = kMaxNpmBodyBytes,
    });
    if (!client) return std::unexpected(std::move(client.error()));
    return ScriptNpmHttpClient(std::move(*client));
}

boost::asio::awaitable<NpmDownloadResult>
ScriptNpmHttpClient::download(std::string url, std::optional<std::string> authorization,
                              std::optional<std::string> etag) const {
    const std::optional<Origin> first = origin_of(url);
    if (!first) co_return NpmDownloadError{std::nullopt, "invalid download URL " + url};
    Origin current = *first;
    for (int redirects = 0;; ++redirects) {
        http::Request request{.method = http::Method::Get, .url = url};
        // Credentials belong to the registry they were given for, never to a host it sends
        // the request on to.
        if (authorization && current == *first) {
            request.headers.push_back({"authorization", *authorization});
        }
        if (etag) request.headers.push_back({"if-none-match", *etag});
        auto sent = co_await http::async_send(client_, request);
        if (!sent) co_return NpmDownloadError{std::nullopt, sent.error().full_text()};
        const std::uint16_t status = sent->status;
        if (status == 404) co_return NpmNotFound{};
        if (status == 304) co_return NpmNotModified{};
        if (sent->is_success()) {
            std::optional<std::string> tag;
            // An unprintable tag is dropped and the body still returned; the caller then just has
            // no tag for a later conditional request.
            if (auto value = sent->header("etag"); value && printable_header_value(*value)) {
                tag = std::string(*value);
            }
            co_return NpmBytes{std::move(sent->body), std::move(tag)};
        }
        const std::optional<std::string_view> location = sent->header("location");
        if (!is_redirect(status) || !location) {
            co_return NpmDownloadError{status, get_failed_text(status)};
        }
        // Tested before following: the tenth redirect is still taken, the eleventh fails.
        if (redirects == kMaxRedirects) {
            co_return NpmDownloadError{status, "too many redirects from " + url};
        }
        // A Location may be relative, so it is resolved against the address that sent it.
        auto next = tarvex_jsrt::modules::resolve_relative(*location, url, url);
        if (!next) co_return NpmDownloadError{status, "redirect to an invalid URL"};
        if (auto refused = redirect_refusal(current, *next)) {
            co_return NpmDownloadError{status, std::move(*refused)};
        }
        url = std::move(*next);
        // The dereference holds because redirect_refusal has already parsed this same address and
        // refuses one that does not parse.
        current = *origin_of(url);
    }
}

} // namespace tarvex_script::npm_resolver
