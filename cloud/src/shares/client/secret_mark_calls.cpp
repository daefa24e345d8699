/*
 * Builds the path, and for marks the body, of the two secret-mark requests, then hands them to the
 * shared request operations along with the record type to read.
 */
#include "shares/client/secret_mark_calls.hpp"

#include "cloud_api/request_operations.hpp"

#include <utility>

namespace tarvex_cloud::shares::client {

cloud_api::CloudTask<std::vector<records::SecretEntity>>
secret_entities_list(cloud_api::CloudApiClient client, map::AreaId area) {
    // `client` and `area` are taken by value so that the coroutine frame owns them; reference
    // parameters could dangle if the task outlived the caller's arguments.
    std::string path = "/areas/" + tarvex_platform::uuid::format_uuid(area) + "/secrets";
    co_return co_await cloud_api::cloud_get<std::vector<records::SecretEntity>>(std::move(client),
                                                                                std::move(path));
}

cloud_api::CloudTask<records::SecretMarksResult>
secret_marks_set(cloud_api::CloudApiClient client, map::AreaId area,
                 records::SecretMarksRequest request) {
    std::string path = "/areas/" + tarvex_platform::uuid::format_uuid(area) + "/secret-marks";
    std::optional<tarvex_platform::json::Value> body = records::secret_marks_body(request);
    co_return co_await cloud_api::cloud_post<records::SecretMarksResult>(
        std::move(client), std::move(path), std::move(body), cloud_api::Authorisation::Required);
}

} // namespace tarvex_cloud::shares::client
