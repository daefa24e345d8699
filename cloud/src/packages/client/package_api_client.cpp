/*
 * Asks the registry which version of a package to load and downloads module bodies, handing on
 * only answers that passed their checks. A resolve answer goes through `check_resolved_package`
 * before it is returned, so its hashes and URLs are ready to be given to the fetch functions. Both
 * fetch functions run the same download and hash check and differ in what they keep of a failure
 * and in the UTF-8 test. The coroutines take their arguments by value, so nothing they use can die
 * while they are suspended, and no state is kept between calls.
 */
#include "packages/client/package_api_client.hpp"

#include "cloud_api/request_operations.hpp"
#include "crypto/sha256.hpp"
#include "semver/version.hpp"
#include "text/utf8.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

namespace tarvex_cloud::packages::client {
namespace {

namespace http = tarvex_platform::http;
using tarvex_cloud::cloud_api::cloud_error_from_code;
using tarvex_cloud::cloud_api::cloud_error_from_network;
using tarvex_records::script_packages::ResolvedPackageWire;

constexpr std::string_view kHashPrefix = "sha256-";
// A SHA-256 digest has 32 bytes, written as two hex digits each.
constexpr std::size_t kDigestLength = 64;

CloudError serialization(std::string text) {
    return CloudError{CloudError::Serialization{std::move(text)}};
}

// Both letter cases pass, which is why `content_hash_matches` folds case. The characters are taken
// as unsigned because `std::isxdigit` is undefined for negative values, which bytes from 0x80 up
// can be as plain `char`.
bool is_hex_digest(std::string_view text) {
    return text.size() == kDigestLength &&
           std::ranges::all_of(text, [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// A module path the provider may use as a cache key and a module URL part.
bool is_plain_subpath(std::string_view subpath) {
    if (subpath.empty() || subpath.find('\\') != std::string_view::npos) return false;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = subpath.find('/', start);
        // Without a further "/" the count is `npos`, which takes the rest. For "lib/" the first
        // segment is "lib", then `start` is 4, the length of the text, and the empty rest is
        // refused; a leading "/" fails on its first segment. `start` can reach the length but
        // never pass it, so `substr` cannot throw.
        const std::string_view segment =
            subpath.substr(start, end == std::string_view::npos ? end : end - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

// `got` is either the digest of the received body or words saying that it was too long.
ModuleFetchError integrity_mismatch(const std::string& integrity, std::string_view got) {
    return ModuleFetchError{.error = serialization("package module integrity mismatch: expected " +
                                                   integrity + ", got " + std::string(got)),
                            .integrity_mismatch = true};
}

// The body at `content_url`, checked against `integrity` and read no further than
// `byte_size` when that is above zero.
boost::asio::awaitable<std::expected<std::string, ModuleFetchError>>
fetch_module_body(PackageApiClient client, std::string content_url, std::string integrity,
                  std::uint64_t byte_size) {
    // Tested here as well as in `check_resolved_package`, since the public fetch functions accept
    // any URL, not just one from a checked answer.
    if (!tarvex_cloud::cloud_api::is_https_or_loopback(content_url)) {
        co_return std::unexpected(
            ModuleFetchError{cloud_error_from_network("unusable module URL " + content_url)});
    }
    http::Request request{.method = http::Method::Get, .url = std::move(content_url)};
    if (byte_size > 0) {
        // The announced size can only lower the client's own limit, never raise it. The minimum is
        // taken in 64 bits before the cast, so a huge size is not cut to a small one where
        // `size_t` is narrower.
        request.max_body_bytes = static_cast<std::size_t>(
            std::min<std::uint64_t>(byte_size, client.http.options().max_body_bytes));
    }
    auto response = co_await http::async_send(client.http, std::move(request));
    // Must come before the general failure below, which would report the body limit as a network
    // error without the mismatch flag. When `byte_size` is zero, a limit error does take that
    // general path.
    if (!response && byte_size > 0 && http::is_body_limit_error(response.error())) {
        co_return std::unexpected(integrity_mismatch(
            integrity, "a body longer than " + std::to_string(byte_size) + " bytes"));
    }
    if (!response) {
        co_return std::unexpected(
            ModuleFetchError{cloud_error_from_network(response.error().full_text())});
    }
    // The status is looked at before the hash, otherwise the body of an error answer would be
    // reported as a module with the wrong digest.
    if (!response->is_success()) {
        co_return std::unexpected(ModuleFetchError{
            cloud_error_from_code(response->status, "failed to fetch package module body")});
    }
    if (!content_hash_matches(integrity, response->body)) {
        co_return std::unexpected(
            integrity_mismatch(integrity, tarvex_platform::crypto::sha256_hex(response->body)));
    }
    co_return std::move(response->body);
}

} // namespace

PackageApiClient package_api_client_new(std::string_view base_url,
                                        tarvex_cloud::cloud_api::CredentialSlot credentials) {
    return {tarvex_cloud::cloud_api::cloud_api_client_new(base_url, std::move(credentials))};
}

// Stops at the first bad value, going module by module and testing hash, subpath and URL in that
// order. An answer without modules passes.
CloudResult<void> check_resolved_package(const ResolvedPackageWire& wire) {
    if (!tarvex_platform::semver::parse(wire.version)) {
        return std::unexpected(
            serialization("registry answer has an unusable version \"" + wire.version + "\""));
    }
    for (const auto& module : wire.modules) {
        std::string_view hash = module.content_hash;
        // One prefix is cut, not several: "sha256-" twice before 64 digits leaves 71 characters
        // and is refused. Only the view is shortened, so the wire keeps its prefix and the error
        // text shows the hash as received.
        if (hash.starts_with(kHashPrefix)) hash.remove_prefix(kHashPrefix.size());
        if (!is_hex_digest(hash)) {
            return std::unexpected(serialization("registry answer has an unusable content hash \"" +
                                                 module.content_hash + "\""));
        }
        if (!is_plain_subpath(module.subpath)) {
            return std::unexpected(serialization("registry answer has an unusable subpath \"" +
                                                 module.subpath + "\""));
        }
        if (!tarvex_cloud::cloud_api::is_https_or_loopback(module.content_url)) {
            return std::unexpected(
                serialization("registry answer has an unusable content URL for " + module.subpath));
        }
    }
    return {};
}

boost::asio::awaitable<CloudResult<ResolvedPackageWire>>
packages_resolve(PackageApiClient client, std::string owner, std::string name,
                 std::optional<std::string> version) {
    std::vector<tarvex_platform::url::QueryPair> pairs;
    pairs.push_back({"owner", std::move(owner)});
    pairs.push_back({"name", std::move(name)});
    // Only an absent version becomes "latest"; a given one is sent unchanged, and the registry
    // decides what it matches.
    pairs.push_back({"version", version ? std::move(*version) : std::string("latest")});
    tarvex_cloud::cloud_api::CloudRequest request{
        .path = "/packages/resolve",
        .query = std::move(pairs),
        .authorisation = tarvex_cloud::cloud_api::Authorisation::Optional};
    auto wire = co_await tarvex_cloud::cloud_api::cloud_send_data<ResolvedPackageWire>(
        std::move(client), std::move(request));
    if (!wire) co_return std::unexpected(std::move(wire.error()));
    if (auto checked = check_resolved_package(*wire); !checked) {
        co_return std::unexpected(std::move(checked.error()));
    }
    co_return std::move(*wire);
}

// Cuts repeated prefixes, so it is more lenient than `check_resolved_package`, and it also serves
// hashes that never went through that check. The lengths must agree, so a shortened hash cannot
// match as the beginning of a digest.
bool content_hash_matches(std::string_view expected, std::string_view body) {
    while (expected.starts_with(kHashPrefix))
        expected.remove_prefix(kHashPrefix.size());
    const std::string digest = tarvex_platform::crypto::sha256_hex(body);
    return expected.size() == digest.size() &&
           std::ranges::equal(expected, digest, [](unsigned char a, unsigned char b) {
               return std::tolower(a) == std::tolower(b);
           });
}

boost::asio::awaitable<CloudResult<std::string>> packages_fetch_module(PackageApiClient client,
                                                                       std::string content_url,
                                                                       std::string integrity,
                                                                       std::uint64_t byte_size) {
    auto body = co_await fetch_module_body(std::move(client), std::move(content_url),
                                           std::move(integrity), byte_size);
    // Only the inner error is passed on, so callers of this function cannot see the mismatch flag.
    if (!body) co_return std::unexpected(std::move(body.error().error));
    co_return std::move(*body);
}

boost::asio::awaitable<std::expected<std::string, ModuleFetchError>>
packages_fetch_module_text(PackageApiClient client, std::string content_url,
                           std::string content_hash, std::uint64_t byte_size) {
    auto body = co_await fetch_module_body(std::move(client), std::move(content_url),
                                           std::move(content_hash), byte_size);
    if (!body) co_return std::unexpected(std::move(body.error()));
    // Runs after the hash check, so a failure here means the announced bytes did arrive but are
    // not text. The mismatch flag therefore stays false.
    if (auto bad = tarvex_platform::text::first_invalid_utf8(*body)) {
        co_return std::unexpected(ModuleFetchError{
            serialization("package module body is not valid UTF-8: invalid byte at offset " +
                          std::to_string(*bad))});
    }
    co_return std::move(*body);
}

} // namespace tarvex_cloud::packages::client
