/*
 * Maps registry operations to HTTP requests: a function forms its path, builds a JSON body if it
 * has one, and hands both to `send_for`, which sends them and reads the typed answer. Path helpers
 * return a result rather than a plain string, and `send_for` turns a failed path into the call's
 * error, so most callers need no check of their own. Deleting a version is the exception, as it
 * goes through `cloud_delete`. Reading a package's detail, versions or comments works without a
 * sign-in; the other calls require one.
 */
#include "packages/client/registry_calls.hpp"

#include "cloud_api/path_segment.hpp"
#include "cloud_api/request_operations.hpp"

#include <utility>

// Arguments of awaited calls are named objects moved in: g++ 12 may destroy a temporary of a
// co_await operand twice.

namespace tarvex_cloud::packages::client {
namespace {

namespace http = tarvex_platform::http;
namespace json = tarvex_platform::json;
using tarvex_cloud::cloud_api::Authorisation;
using tarvex_cloud::cloud_api::CloudResult;
using tarvex_records::script_packages::VersionListItem;

// "/packages/<id>" and `tail`, the id parsed and written canonically.
CloudResult<std::string> package_path(std::string_view package_id, std::string_view tail = "") {
    auto id = tarvex_cloud::cloud_api::id_segment(package_id);
    if (!id) return std::unexpected(std::move(id.error()));
    // `tail` is appended as it stands, without escaping. Callers pass fixed literals such as
    // "/grants"; text from outside has to go through `id_segment` or `text_segment` instead.
    return "/packages/" + *id + std::string(tail);
}

// "/packages/<id>/versions/<version>", the version one segment.
CloudResult<std::string> version_path(std::string_view package_id, std::string_view version) {
    // The tail ends in a slash so the version can follow directly: id and "1.2.0" give
    // "/packages/<id>/versions/1.2.0".
    auto base = package_path(package_id, "/versions/");
    if (!base) return base;
    // Versions are free text here, not UUIDs, so they get the text check. It runs after the id
    // check, so with both bad the id's error is the one returned.
    auto segment = tarvex_cloud::cloud_api::text_segment(version, "a package version");
    if (!segment) return std::unexpected(std::move(segment.error()));
    return *base + *segment;
}

// "/packages/<id>/grants/<grant>", the grant id parsed like the package's.
CloudResult<std::string> grant_path(std::string_view package_id, std::string_view grant_id) {
    // The package id is checked before the grant id, and its error wins when neither parses.
    auto base = package_path(package_id, "/grants/");
    if (!base) return base;
    auto grant = tarvex_cloud::cloud_api::id_segment(grant_id);
    if (!grant) return std::unexpected(std::move(grant.error()));
    return *base + *grant;
}

// Makes the one-member bodies used below, for example {"stars": 4} or {"yanked": true}. The value
// may be a number, a flag or a text, as it converts to `json::Value` at the call.
json::Value object_of(std::string name, json::Value value) {
    json::Object members;
    members.insert_or_assign(std::move(name), std::move(value));
    return members;
}

// Sends to `path` unless forming it failed, and reads the answer's "data" as a `T`.
template <typename T>
CloudTask<T> send_for(PackageApiClient client, http::Method method, CloudResult<std::string> path,
                      std::optional<json::Value> body, Authorisation authorisation) {
    // The one place where a failed path is reported for the calls that pass theirs in unchecked;
    // returning here keeps the request from being sent. `T` appears just in the return type, so
    // callers have to name it.
    if (!path) co_return std::unexpected(std::move(path.error()));
    co_return co_await cloud_api::cloud_send_body_data<T>(
        std::move(client), method, std::move(*path), std::move(body), authorisation);
}

} // namespace

// Unlike the calls that take an id, this one gets its path complete from the caller and sends it
// unchecked. The string turns into a successful result on the way into `send_for`, so the path
// check there passes.
CloudTask<std::vector<records::PackageDetail>> packages_list_request(PackageApiClient client,
                                                                     std::string path) {
    // An empty optional means a request without a body, which differs from sending {} or null.
    std::optional<json::Value> no_body;
    co_return co_await send_for<std::vector<records::PackageDetail>>(
        std::move(client), http::Method::Get, std::move(path), std::move(no_body),
        Authorisation::Required);
}

CloudTask<std::vector<records::PackageDetail>> packages_list_mine(PackageApiClient client) {
    std::string path = "/packages/mine";
    co_return co_await packages_list_request(std::move(client), std::move(path));
}

CloudTask<records::PackageDetail> packages_get_detail(PackageApiClient client,
                                                      std::string package_id) {
    CloudResult<std::string> path = package_path(package_id);
    std::optional<json::Value> no_body;
    // `Optional` lets the request go out signed out as well, with the credential added when there
    // is one.
    co_return co_await send_for<records::PackageDetail>(std::move(client), http::Method::Get,
                                                        std::move(path), std::move(no_body),
                                                        Authorisation::Optional);
}

CloudTask<records::PackageView> packages_update(PackageApiClient client, std::string package_id,
                                                PackageUpdate update) {
    json::Object body;
    // An unset field is left out, so the registry can tell "not mentioned" from "made empty": a
    // description set to "" is sent as "", while an unset one does not appear.
    if (update.description) body.insert_or_assign("description", std::move(*update.description));
    if (update.visibility) {
        // The enum travels as a flag: `Public` gives true and `Private` gives false.
        body.insert_or_assign("is_public", *update.visibility == PackageVisibility::Public);
    }
    std::optional<json::Value> sent = json::Value(std::move(body));
    CloudResult<std::string> path = package_path(package_id);
    co_return co_await send_for<records::PackageView>(std::move(client), http::Method::Patch,
                                                      std::move(path), std::move(sent),
                                                      Authorisation::Required);
}

CloudTask<records::PackageDetail> packages_rate(PackageApiClient client, std::string package_id,
                                                std::int16_t stars) {
    std::optional<json::Value> body = object_of("stars", stars);
    // The rating has a fixed path below the package, with no id of its own.
    CloudResult<std::string> path = package_path(package_id, "/rating");
    co_return co_await send_for<records::PackageDetail>(std::move(client), http::Method::Put,
                                                        std::move(path), std::move(body),
                                                        Authorisation::Required);
}

CloudTask<std::vector<VersionListItem>> packages_list_versions_request(PackageApiClient client,
                                                                       std::string package_id) {
    // The list comes back unfiltered. `lock_dependencies` relies on the semver pick to leave out
    // versions that must not be locked, so another caller choosing a version has to do the same.
    CloudResult<std::string> path = package_path(package_id, "/versions");
    std::optional<json::Value> no_body;
    co_return co_await send_for<std::vector<VersionListItem>>(std::move(client), http::Method::Get,
                                                              std::move(path), std::move(no_body),
                                                              Authorisation::Optional);
}

CloudTask<std::vector<VersionListItem>> packages_set_version_yanked(PackageApiClient client,
                                                                    std::string package_id,
                                                                    std::string version,
                                                                    VersionYank yank) {
    // One call serves both directions: `Yank` sends true and `Unyank` sends false to the same
    // path.
    std::optional<json::Value> body = object_of("yanked", yank == VersionYank::Yank);
    CloudResult<std::string> path = version_path(package_id, version);
    co_return co_await send_for<std::vector<VersionListItem>>(
        std::move(client), http::Method::Patch, std::move(path), std::move(body),
        Authorisation::Required);
}

CloudTask<void> packages_delete_version(PackageApiClient client, std::string package_id,
                                        std::string version) {
    // The path is unwrapped here because `cloud_delete` takes a plain string. There is no answer
    // data to read, so `send_for` with its typed result is not used.
    auto path = version_path(package_id, version);
    if (!path) co_return std::unexpected(std::move(path.error()));
    co_return co_await cloud_api::cloud_delete(std::move(client), std::move(*path));
}

CloudTask<std::vector<records::PackageGrantView>>
packages_list_grants_request(PackageApiClient client, std::string package_id) {
    CloudResult<std::string> path = package_path(package_id, "/grants");
    std::optional<json::Value> no_body;
    co_return co_await send_for<std::vector<records::PackageGrantView>>(
        std::move(client), http::Method::Get, std::move(path), std::move(no_body),
        Authorisation::Required);
}

CloudTask<std::vector<records::PackageGrantView>>
packages_share_with(PackageApiClient client, std::string package_id,
                    tarvex_platform::uuid::Uuid grantee) {
    // The grantee is already a `Uuid`, so it needs no parsing and cannot fail like the package id.
    // It goes in the body, while the package id goes in the path.
    std::optional<json::Value> body = object_of("grantee_id", map::uuid_value(grantee));
    CloudResult<std::string> path = package_path(package_id, "/grants");
    co_return co_await send_for<std::vector<records::PackageGrantView>>(
        std::move(client), http::Method::Post, std::move(path), std::move(body),
        Authorisation::Required);
}

CloudTask<std::vector<records::PackageGrantView>>
packages_revoke_grant(PackageApiClient client, std::string package_id, std::string grant_id) {
    // Takes the id of the grant itself, not the id of the user passed to `packages_share_with`.
    CloudResult<std::string> path = grant_path(package_id, grant_id);
    std::optional<json::Value> no_body;
    // Although this is a DELETE, the answer carries the remaining grants, so it goes through
    // `send_for` rather than `cloud_delete`.
    co_return co_await send_for<std::vector<records::PackageGrantView>>(
        std::move(client), http::Method::Delete, std::move(path), std::move(no_body),
        Authorisation::Required);
}

CloudTask<records::PackageView> packages_create(PackageApiClient client, std::string name,
                                                std::string description) {
    // Both members are sent even when empty, in contrast to `packages_update`, which leaves out
    // what is unset.
    json::Object body;
    body.insert_or_assign("name", std::move(name));
    body.insert_or_assign("description", std::move(description));
    std::optional<json::Value> sent = json::Value(std::move(body));
    // There is no id yet, so forming this path cannot fail; it is wrapped in a result because
    // `send_for` takes one.
    CloudResult<std::string> path = std::string("/packages");
    // `package_publish_task` reads both the id and the description from this answer: the id for
    // the later requests, the description to decide whether an update is needed.
    co_return co_await send_for<records::PackageView>(std::move(client), http::Method::Post,
                                                      std::move(path), std::move(sent),
                                                      Authorisation::Required);
}

CloudTask<std::vector<records::CommentView>> packages_list_comments(PackageApiClient client,
                                                                    std::string package_id) {
    CloudResult<std::string> path = package_path(package_id, "/comments");
    std::optional<json::Value> no_body;
    // Comments can be read signed out, while posting one to the same path below requires the
    // credential.
    co_return co_await send_for<std::vector<records::CommentView>>(
        std::move(client), http::Method::Get, std::move(path), std::move(no_body),
        Authorisation::Optional);
}

CloudTask<records::CommentView> packages_post_comment(PackageApiClient client,
                                                      std::string package_id, std::string body) {
    // The text is moved into the JSON as it is, with no check for an empty comment. The JSON is
    // called `sent` because the parameter already has the name `body`.
    std::optional<json::Value> sent = object_of("body", std::move(body));
    CloudResult<std::string> path = package_path(package_id, "/comments");
    co_return co_await send_for<records::CommentView>(std::move(client), http::Method::Post,
                                                      std::move(path), std::move(sent),
                                                      Authorisation::Required);
}

} // namespace tarvex_cloud::packages::client
