#include "packages/package_api_client.hpp"

#include "crypto/sha256.hpp"
#include "json/value.hpp"
#include "semver/version.hpp"
#include "text/utf8.hpp"
#include "url/encode.hpp"
#include "url/url.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

namespace tarvex_cloud::packages {
namespace {

namespace http = tarvex_platform::http;
namespace json = tarvex_platform::json;
using tarvex_cloud::cloud_api::cloud_error_from_code;
using tarvex_cloud::cloud_api::cloud_error_from_decode;
using tarvex_cloud::cloud_api::cloud_error_from_failed_answer;
using tarvex_cloud::cloud_api::cloud_error_from_network;
using tarvex_records::script_packages::ResolvedPackageWire;

constexpr std::string_view kClientVersionHeader = "x-tarvex-client-version";
constexpr std::string_view kUpgradeAvailableHeader = "x-tarvex-upgrade-available";
constexpr std::string_view kHashPrefix = "sha256-";
constexpr std::size_t kDigestLength = 64;

CloudError serialization(std::string text) {
    return CloudError{CloudError::Serialization{std::move(text)}};
}

void record_upgrade_notice(const PackageApiClient& client, const http::Response& response) {
    const std::optional<std::string_view> version = response.header(kUpgradeAvailableHeader);
    if (!version) return;
    const bool printable =
        std::ranges::all_of(*version, [](char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); });
    if (printable) client.upgrade_notice.publish(std::string(*version));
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

bool is_usable_content_url(std::string_view text) {
    auto url = tarvex_platform::url::parse_url(text);
    if (!url || url->host.empty()) return false;
    if (url->scheme == "https") return true;
    return url->scheme == "http" && tarvex_platform::url::is_loopback_host(url->host);
}

// The "data" member of a successful answer; the mapped error of a failed one.
CloudResult<json::Value> envelope_data(const http::Response& response) {
    if (!response.is_success()) {
        return std::unexpected(cloud_error_from_failed_answer(
            response.status, response.body, response.header("content-type").value_or("")));
    }
    auto body = json::parse(response.body);
    if (!body) return std::unexpected(cloud_error_from_network(body.error().full_text()));
    json::Object* envelope = body->as_object();
    json::Value* data = envelope != nullptr ? envelope->find("data") : nullptr;
    if (data == nullptr)
        return std::unexpected(serialization("missing data field in response envelope"));
    return std::move(*data);
}

} // namespace

CloudResult<PackageApiClient> make_package_api_client(std::string_view base_url,
                                                      std::string_view client_version,
                                                      tarvex_cloud::cloud_api::CredentialSlot credentials,
                                                      tarvex_cloud::cloud_api::UpgradeNoticeCell upgrade_notice) {
    std::string base(base_url);
    while (base.ends_with('/'))
        base.pop_back();
    auto client = http::HttpClient::create(
        {.default_headers = {{std::string(kClientVersionHeader), std::string(client_version)}}});
    if (!client) return std::unexpected(cloud_error_from_network(client.error().full_text()));
    return PackageApiClient{.base_url = std::move(base),
                            .http = std::move(*client),
                            .credentials = std::move(credentials),
                            .upgrade_notice = std::move(upgrade_notice)};
}

boost::asio::awaitable<CloudResult<http::Response>>
package_api_get(const PackageApiClient& client, std::string path,
                std::vector<std::pair<std::string, std::string>> pairs) {
    std::vector<tarvex_platform::url::QueryPair> query;
    for (auto& [name, value] : pairs)
        query.push_back({std::move(name), std::move(value)});
    http::Request request{.method = http::Method::Get,
                          .url = tarvex_platform::url::append_query(client.base_url + path, query)};
    if (auto credential = client.credentials.credential()) {
        request.headers.push_back({"authorization", "Bearer " + credential->token});
    }
    auto response = co_await http::async_send(client.http, std::move(request));
    if (!response)
        co_return std::unexpected(cloud_error_from_network(response.error().full_text()));
    record_upgrade_notice(client, *response);
    co_return std::move(*response);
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
        if (!is_usable_content_url(module.content_url)) {
            return std::unexpected(
                serialization("registry answer has an unusable content URL for " + module.subpath));
        }
    }
    return {};
}

boost::asio::awaitable<CloudResult<ResolvedPackageWire>>
packages_resolve_request(const PackageApiClient& client, std::string owner, std::string name,
                         std::optional<std::string> version) {
    std::vector<std::pair<std::string, std::string>> pairs;
    pairs.emplace_back(std::string("owner"), std::move(owner));
    pairs.emplace_back(std::string("name"), std::move(name));
    pairs.emplace_back(std::string("version"),
                       version ? std::move(*version) : std::string("latest"));
    std::string path = "/packages/resolve";
    auto response = co_await package_api_get(client, std::move(path), std::move(pairs));
    if (!response) co_return std::unexpected(std::move(response.error()));
    auto data = envelope_data(*response);
    if (!data) co_return std::unexpected(std::move(data.error()));
    auto wire = tarvex_records::script_packages::read_resolved_package_wire(*data);
    if (!wire) co_return std::unexpected(cloud_error_from_decode(wire.error()));
    if (auto checked = check_resolved_package(*wire); !checked) {
        co_return std::unexpected(std::move(checked.error()));
    }
    co_return std::move(*wire);
}

boost::asio::awaitable<CloudResult<std::vector<tarvex_records::script_packages::VersionListItem>>>
packages_list_versions(const PackageApiClient& client, tarvex_platform::uuid::Uuid package_id) {
    std::string path = "/packages/" + tarvex_platform::uuid::format_uuid(package_id) + "/versions";
    std::vector<std::pair<std::string, std::string>> no_query;
    auto response = co_await package_api_get(client, std::move(path), std::move(no_query));
    if (!response) co_return std::unexpected(std::move(response.error()));
    auto data = envelope_data(*response);
    if (!data) co_return std::unexpected(std::move(data.error()));
    auto items = tarvex_records::script_packages::read_version_list_item(*data);
    if (!items) co_return std::unexpected(cloud_error_from_decode(items.error()));
    co_return std::move(*items);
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
packages_fetch_module_text(const PackageApiClient& client, std::string content_url,
                           std::string content_hash) {
    if (!is_usable_content_url(content_url)) {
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

} // namespace tarvex_cloud::packages
