#pragma once

#include "cloud_api/answer_reading.hpp"
#include "cloud_api/cloud_api_client.hpp"
#include "json/value.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// The request operations every call of the service's REST API is made of: each sends once,
// never retries, and ends in the record the answer's "data" holds, in success for the unit
// forms, or in a `CloudError` (a send's own failure returned unread). Coroutine parameters
// are owned values, so a call may outlive whatever its caller held.

namespace tarvex_cloud::cloud_api {

/// `body` as the compact JSON text a request carries; a non-finite number, which JSON cannot
/// carry, fails with `InvalidInput` and the request is not sent.
[[nodiscard]] CloudResult<std::string> json_body_text(const tarvex_platform::json::Value& body);

/// A request of `method` to `path` carrying `body` as its JSON text, or `json_body_text`'s
/// failure.
[[nodiscard]] CloudResult<CloudRequest>
cloud_request_with_body(tarvex_platform::http::Method method, std::string path,
                        std::optional<tarvex_platform::json::Value> body,
                        Authorisation authorisation);

/// Sends `request` and reads the record in its answer's "data" (`cloud_read_data`).
template <typename T> CloudTask<T> cloud_send_data(CloudApiClient client, CloudRequest request) {
    auto answer = co_await cloud_send_checked(std::move(client), std::move(request));
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return cloud_read_data<T>(*answer);
}

/// Sends `request` and checks only its answer's status (`cloud_check_status`).
[[nodiscard]] CloudTask<void> cloud_send_unit(CloudApiClient client, CloudRequest request);

/// `cloud_request_with_body`, then `cloud_send_data`.
template <typename T>
CloudTask<T> cloud_send_body_data(CloudApiClient client, tarvex_platform::http::Method method,
                                  std::string path,
                                  std::optional<tarvex_platform::json::Value> body,
                                  Authorisation authorisation) {
    auto request = cloud_request_with_body(method, std::move(path), std::move(body), authorisation);
    if (!request) co_return std::unexpected(std::move(request.error()));
    co_return co_await cloud_send_data<T>(std::move(client), std::move(*request));
}

/// GET `path` with the query `pairs`, authorised.
template <typename T>
CloudTask<T> cloud_get_query(CloudApiClient client, std::string path,
                             std::vector<tarvex_platform::url::QueryPair> pairs) {
    CloudRequest request{.path = std::move(path), .query = std::move(pairs)};
    co_return co_await cloud_send_data<T>(std::move(client), std::move(request));
}

/// GET `path`, authorised.
template <typename T> CloudTask<T> cloud_get(CloudApiClient client, std::string path) {
    std::vector<tarvex_platform::url::QueryPair> no_pairs;
    co_return co_await cloud_get_query<T>(std::move(client), std::move(path), std::move(no_pairs));
}

/// POST `path` with an optional body.
template <typename T>
CloudTask<T> cloud_post(CloudApiClient client, std::string path,
                        std::optional<tarvex_platform::json::Value> body,
                        Authorisation authorisation) {
    co_return co_await cloud_send_body_data<T>(std::move(client),
                                               tarvex_platform::http::Method::Post, std::move(path),
                                               std::move(body), authorisation);
}

/// PATCH `path` with `body`, authorised.
template <typename T>
CloudTask<T> cloud_patch(CloudApiClient client, std::string path,
                         tarvex_platform::json::Value body) {
    std::optional<tarvex_platform::json::Value> given(std::move(body));
    co_return co_await cloud_send_body_data<T>(
        std::move(client), tarvex_platform::http::Method::Patch, std::move(path), std::move(given),
        Authorisation::Required);
}

/// PUT `path` with `body`, authorised.
template <typename T>
CloudTask<T> cloud_put(CloudApiClient client, std::string path, tarvex_platform::json::Value body) {
    std::optional<tarvex_platform::json::Value> given(std::move(body));
    co_return co_await cloud_send_body_data<T>(std::move(client),
                                               tarvex_platform::http::Method::Put, std::move(path),
                                               std::move(given), Authorisation::Required);
}

/// POST `path` with an optional body; only the status is read.
[[nodiscard]] CloudTask<void> cloud_post_unit(CloudApiClient client, std::string path,
                                              std::optional<tarvex_platform::json::Value> body,
                                              Authorisation authorisation);

/// PUT `path` without a body, authorised; only the status is read.
[[nodiscard]] CloudTask<void> cloud_put_unit(CloudApiClient client, std::string path);

/// DELETE `path`, authorised; only the status is read.
[[nodiscard]] CloudTask<void> cloud_delete(CloudApiClient client, std::string path);

} // namespace tarvex_cloud::cloud_api
