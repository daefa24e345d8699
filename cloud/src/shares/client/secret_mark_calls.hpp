#pragma once

#include "cloud_api/cloud_api_client.hpp"
#include "map/map_enums.hpp"
#include "shares/records/secret_entity.hpp"

#include <vector>

namespace tarvex_cloud::shares::client {

/// GET "/areas/<area>/secrets", authorised: the area's secret parts in the service's order.
[[nodiscard]] cloud_api::CloudTask<std::vector<records::SecretEntity>>
secret_entities_list(cloud_api::CloudApiClient client, map::AreaId area);

/// POST "/areas/<area>/secret-marks", authorised, with every list of `request`: how many
/// elements of each kind the service marked or unmarked.
[[nodiscard]] cloud_api::CloudTask<records::SecretMarksResult>
secret_marks_set(cloud_api::CloudApiClient client, map::AreaId area,
                 records::SecretMarksRequest request);

} // namespace tarvex_cloud::shares::client
