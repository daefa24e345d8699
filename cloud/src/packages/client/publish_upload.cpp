/*
 * Sends a version in three stages tied together by content hash. The hashes in the begin body tell
 * the registry which bytes exist, its answer lists the ones to upload, and the finalize call
 * repeats the same body. The JSON is built once and copied for both calls, so they cannot
 * disagree. The map from hash to bytes points into `upload.modules`, so those modules must stay
 * unchanged until the last body is sent.
 */
#include "packages/client/publish_upload.hpp"

#include "cloud_api/path_segment.hpp"
#include "cloud_api/request_operations.hpp"
#include "crypto/sha256.hpp"

#include <unordered_map>
#include <utility>

namespace tarvex_cloud::packages::client {
namespace {

namespace http = tarvex_platform::http;
namespace json = tarvex_platform::json;
using cloud_api::CloudTask;

// Reports an answer that was readable but does not fit what was sent, using the serialization kind
// of error.
CloudError unknown_blob_error(std::string text) {
    return CloudError{CloudError::Serialization{std::move(text)}};
}

// Puts one body to the address the registry handed out. It goes through `http::async_send`
// directly rather than `cloud_post`, which keeps the registry credential out of the request.
CloudTask<void> upload_body(PackageApiClient client, records::PresignedUpload slot,
                            std::string bytes) {
    // The address comes from the server's answer, so it is tested before bytes leave, and before
    // the next statement moves it out of `slot`.
    if (!cloud_api::is_https_or_loopback(slot.url)) {
        co_return std::unexpected(cloud_api::cloud_error_from_network("unusable upload URL"));
    }
    http::Request request{.method = http::Method::Put, .url = std::move(slot.url)};
    for (auto& [name, value] : slot.headers)
        request.headers.push_back({name, value});
    request.body = std::move(bytes);
    auto response = co_await http::async_send(client.http, std::move(request));
    // No response at all becomes a network error; a response with a failing status is mapped from
    // its code further down.
    if (!response) {
        co_return std::unexpected(
            cloud_api::cloud_error_from_network(response.error().full_text()));
    }
    if (!response->is_success()) {
        co_return std::unexpected(cloud_api::cloud_error_from_code(
            response->status, "failed to upload package module body"));
    }
    co_return CloudResult<void>{};
}

} // namespace

// Modules and dependencies keep the order of `upload`. Two modules with equal bytes stay two
// entries with the same content hash, told apart by subpath.
json::Value version_body(const VersionUpload& upload) {
    json::Array modules;
    for (const PublishModule& module : upload.modules) {
        json::Object item;
        item.insert_or_assign("subpath", module.subpath);
        // Must be the same hash and text form as the keys of `bodies` in `publish_version_upload`,
        // or the registry's requests would not be found there.
        item.insert_or_assign("content_hash", tarvex_platform::crypto::sha256_hex(module.bytes));
        item.insert_or_assign("byte_size", static_cast<std::uint64_t>(module.bytes.size()));
        item.insert_or_assign("media_type", module.media_type);
        item.insert_or_assign("is_entry", module.is_entry);
        modules.emplace_back(std::move(item));
    }
    json::Array dependencies;
    for (const ResolvedDependency& dependency : upload.dependencies) {
        json::Object item;
        item.insert_or_assign("owner_nickname", dependency.owner_nickname);
        item.insert_or_assign("name", dependency.name);
        item.insert_or_assign("range", dependency.range);
        item.insert_or_assign("resolved_version", dependency.resolved_version);
        dependencies.emplace_back(std::move(item));
    }
    json::Object body;
    body.insert_or_assign("version", upload.version);
    body.insert_or_assign("manifest", upload.manifest);
    body.insert_or_assign("modules", json::Value(std::move(modules)));
    body.insert_or_assign("dependencies", json::Value(std::move(dependencies)));
    // The key is present either way: no readme gives null, an empty one gives "".
    body.insert_or_assign("readme",
                          upload.readme ? json::Value(*upload.readme) : json::Value(nullptr));
    return body;
}

CloudTask<records::PublishedVersionView> publish_version_upload(PackageApiClient client,
                                                                VersionUpload upload) {
    // Checked first, so a bad id fails before hashing or sending.
    auto id = cloud_api::id_segment(upload.package_id);
    if (!id) co_return std::unexpected(std::move(id.error()));
    const std::string base = "/packages/" + *id + "/versions/";
    // One body per content hash: modules with equal bytes are asked for and sent once.
    std::unordered_map<std::string, const std::string*> bodies;
    // Equal bytes overwrite the pointer with one to the same content, so three modules of which
    // two are equal leave two entries.
    for (const PublishModule& module : upload.modules)
        bodies[tarvex_platform::crypto::sha256_hex(module.bytes)] = &module.bytes;
    const json::Value body = version_body(upload);

    // A copy, since the call consumes its body and `body` is needed again for finalize.
    std::optional<json::Value> begin_body(body);
    std::string begin_path = base + "begin";
    auto begun = co_await cloud_api::cloud_post<records::BeginVersionResponse>(
        client, std::move(begin_path), std::move(begin_body), cloud_api::Authorisation::Required);
    if (!begun) co_return std::unexpected(std::move(begun.error()));
    // Bodies the registry does not ask for are not sent; with an empty list the loop is skipped
    // and finalize follows directly.
    for (records::PresignedUpload& slot : begun->uploads) {
        const auto found = bodies.find(slot.content_hash);
        if (found == bodies.end()) {
            co_return std::unexpected(unknown_blob_error(
                "server requested upload of an unknown blob " + slot.content_hash));
        }
        // Copied because the request takes ownership, while the module's own bytes stay available
        // should the same hash be listed again.
        std::string bytes = *found->second;
        auto sent = co_await upload_body(client, std::move(slot), std::move(bytes));
        if (!sent) co_return std::unexpected(std::move(sent.error()));
    }
    std::optional<json::Value> finalize_body(body);
    std::string finalize_path = base + "finalize";
    // Reached once the requested uploads have succeeded. This is the last use of `client`, so it
    // can be moved here, unlike in the calls above.
    co_return co_await cloud_api::cloud_post<records::PublishedVersionView>(
        std::move(client), std::move(finalize_path), std::move(finalize_body),
        cloud_api::Authorisation::Required);
}

} // namespace tarvex_cloud::packages::client
