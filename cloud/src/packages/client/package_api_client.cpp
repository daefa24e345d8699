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
constexpr std::size_t kDigestLength = 64;

CloudError serialization(std::string text) {
    return CloudError{CloudError::Serialization{std::move(text)}};
}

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
        const std::string_view segment =
            subpath.substr(start, end == std::string_view::npos ? end : end - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

} // namespace

PackageApiClient package_api_client_new(std::string_view base_url,
                                        tarvex_cloud::cloud_api::CredentialSlot credentials) {
    return {tarvex_cloud::cloud_api::cloud_api_client_new(base_url, std::move(credentials))};
}

CloudResult<void> check_resolved_package(const ResolvedPackageWire& wire) {
    if (!tarvex_platform::semver::parse(wire.version)) {
        return std::unexpected(
            serialization("registry answer has an unusable version \"" + wire.version + "\""));
    }
    for (const auto& module : wire.modules) {
        std::string_view hash = module.content_hash;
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
packages_resolve_request(PackageApiClient client, std::string owner, std::string name,
                         std::optional<std::string> version) {
    std::vector<tarvex_platform::url::QueryPair> pairs;
    pairs.push_back({"owner", std::move(owner)});
    pairs.push_back({"name", std::move(name)});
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

boost::asio::awaitable<CloudResult<std::vector<tarvex_records::script_packages::VersionListItem>>>
packages_list_versions(PackageApiClient client, tarvex_platform::uuid::Uuid package_id) {
    tarvex_cloud::cloud_api::CloudRequest request{
        .path = "/packages/" + tarvex_platform::uuid::format_uuid(package_id) + "/versions",
        .authorisation = tarvex_cloud::cloud_api::Authorisation::Optional};
    co_return co_await tarvex_cloud::cloud_api::cloud_send_data<
        std::vector<tarvex_records::script_packages::VersionListItem>>(std::move(client),
                                                                       std::move(request));
}

bool content_hash_matches(std::string_view expected, std::string_view body) {
    while (expected.starts_with(kHashPrefix))
        expected.remove_prefix(kHashPrefix.size());
    const std::string digest = tarvex_platform::crypto::sha256_hex(body);
    return expected.size() == digest.size() &&
           std::ranges::equal(expected, digest, [](unsigned char a, unsigned char b) {
               return std::tolower(a) == std::tolower(b);
           });
}

boost::asio::awaitable<std::expected<std::string, ModuleFetchError>>
packages_fetch_module_text(PackageApiClient client, std::string content_url,
                           std::string content_hash) {
    if (!tarvex_cloud::cloud_api::is_https_or_loopback(content_url)) {
        co_return std::unexpected(
            ModuleFetchError{cloud_error_from_network("unusable module URL " + content_url)});
    }
    http::Request request{.method = http::Method::Get, .url = std::move(content_url)};
    auto response = co_await http::async_send(client.http, std::move(request));
    if (!response) {
        co_return std::unexpected(
            ModuleFetchError{cloud_error_from_network(response.error().full_text())});
    }
    if (!response->is_success()) {
        co_return std::unexpected(ModuleFetchError{
            cloud_error_from_code(response->status, "failed to fetch package module body")});
    }
    if (!content_hash_matches(content_hash, response->body)) {
        co_return std::unexpected(ModuleFetchError{
            .error = serialization("package module integrity mismatch: expected " + content_hash +
                                   ", got " + tarvex_platform::crypto::sha256_hex(response->body)),
            .integrity_mismatch = true});
    }
    if (auto bad = tarvex_platform::text::first_invalid_utf8(response->body)) {
        co_return std::unexpected(ModuleFetchError{
            serialization("package module body is not valid UTF-8: invalid byte at offset " +
                          std::to_string(*bad))});
    }
    co_return std::move(response->body);
}

} // namespace tarvex_cloud::packages::client
