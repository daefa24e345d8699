#pragma once

#include "http/client.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace tarvex_script::npm_resolver {

/// Largest registry document or tarball accepted.
inline constexpr std::size_t kMaxNpmBodyBytes = 256 * 1024 * 1024;

struct NpmNotFound {};
struct NpmNotModified {};
struct NpmBytes {
    std::string body;
    /// The first "etag" header, when it is printable ASCII (tabs allowed).
    std::optional<std::string> etag;
};
/// What a download that reached the registry answered.
using NpmDownloadOutcome = std::variant<NpmNotFound, NpmNotModified, NpmBytes>;

struct NpmDownloadError {
    std::optional<std::uint16_t> status;
    std::string message;
};

using NpmDownloadResult = std::variant<NpmDownloadOutcome, NpmDownloadError>;

/// Downloads registry documents and tarballs on the HTTP client's worker pool, so the awaiting
/// runtime thread never blocks and the number of transfers at once stays bounded. Redirects are
/// followed here rather than by the client: at most 10, and only to https, except that a
/// loopback registry may move to another loopback URL. An "authorization" value is sent to the
/// first host only.
class ScriptNpmHttpClient {
public:
    explicit ScriptNpmHttpClient(tarvex_platform::http::HttpClient client)
        : client_(std::move(client)) {}

    /// Fails only when the HTTP client cannot be made.
    [[nodiscard]] static tarvex_platform::Result<ScriptNpmHttpClient> create();

    /// One GET of `url`, with "if-none-match" when `etag` is given. 404 and 304 are outcomes;
    /// another non-2xx status fails with "GET failed with <code> <reason>".
    [[nodiscard]] boost::asio::awaitable<NpmDownloadResult>
    download(std::string url, std::optional<std::string> authorization,
             std::optional<std::string> etag) const;

private:
    tarvex_platform::http::HttpClient client_;
};

/// Whether `url` names this machine (localhost, 127.0.0.0/8 or [::1]).
[[nodiscard]] bool is_loopback_url(std::string_view url);

/// "GET failed with 500 Internal Server Error"; "<unknown status code>" for a code that has no
/// standard reason.
[[nodiscard]] std::string get_failed_text(std::uint16_t status);

} // namespace tarvex_script::npm_resolver
