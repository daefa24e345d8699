/*
 * Builds JSON requests and runs the calls whose answer matters only by its status. The POST, PUT
 * and DELETE forms each prepare a `CloudRequest` and pass it to `cloud_send_unit`, which sends it
 * and then judges the status. Body failures surface while the request is being built, before
 * anything is sent.
 */
#include "cloud_api/request_operations.hpp"

namespace tarvex_cloud::cloud_api {
namespace {

namespace http = tarvex_platform::http;
namespace json = tarvex_platform::json;

} // namespace

CloudResult<std::string> json_body_text(const json::Value& body) {
    json::Writer writer({.layout = json::Layout::Compact});
    json::write_value(writer, body);
    // `finish` consumes the writer, and its result is the one place where a failure of the writing
    // is checked.
    auto text = std::move(writer).finish();
    if (!text) return std::unexpected(CloudError{CloudError::InvalidInput{text.error().message()}});
    return std::move(*text);
}

CloudResult<CloudRequest> cloud_request_with_body(http::Method method, std::string path,
                                                  std::optional<json::Value> body,
                                                  Authorisation authorisation) {
    CloudRequest request{.method = method, .path = std::move(path), .authorisation = authorisation};
    // Without a body `request.body` stays unset, so under the default `JsonContentType::WithBody`
    // the request does not claim JSON content either.
    if (body) {
        auto text = json_body_text(*body);
        if (!text) return std::unexpected(std::move(text.error()));
        request.body = std::move(*text);
    }
    return request;
}

CloudTask<void> cloud_send_unit(CloudApiClient client, CloudRequest request) {
    auto answer = co_await cloud_send_checked(std::move(client), std::move(request));
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    // An answer with a failing status still counts as a successful send, so the status needs this
    // second check.
    co_return cloud_check_status(*answer);
}

CloudTask<void> cloud_post_unit(CloudApiClient client, std::string path,
                                std::optional<json::Value> body, Authorisation authorisation) {
    auto request = cloud_request_with_body(http::Method::Post, std::move(path), std::move(body),
                                           authorisation);
    if (!request) co_return std::unexpected(std::move(request.error()));
    co_return co_await cloud_send_unit(std::move(client), std::move(*request));
}

CloudTask<void> cloud_put_unit(CloudApiClient client, std::string path) {
    // The authorisation is left at its default, `Required`, so without a stored credential the
    // call ends in `NotSignedIn`; `cloud_delete` relies on the same default.
    CloudRequest request{.method = http::Method::Put, .path = std::move(path)};
    co_return co_await cloud_send_unit(std::move(client), std::move(request));
}

CloudTask<void> cloud_delete(CloudApiClient client, std::string path) {
    CloudRequest request{.method = http::Method::Delete, .path = std::move(path)};
    co_return co_await cloud_send_unit(std::move(client), std::move(request));
}

} // namespace tarvex_cloud::cloud_api
