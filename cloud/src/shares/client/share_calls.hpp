#pragma once

#include "cloud_api/cloud_api_client.hpp"
#include "map/area_with_details.hpp"
#include "shares/records/share_grant.hpp"

#include <optional>
#include <vector>

// The share resources of the cloud service, each one authorised request of a
// `CloudApiClient`: without a credential nothing is sent. Nothing is cached or retried.

namespace tarvex_cloud::shares::client {

using cloud_api::CloudApiClient;
using cloud_api::CloudTask;

/// POST "/shares" with the request: the grant made.
[[nodiscard]] CloudTask<records::ShareGrant>
shares_create_grant(CloudApiClient client, records::ShareGrantRequest request);

/// PATCH "/shares/<grant>" with the flags the update sets: the grant as changed.
[[nodiscard]] CloudTask<records::ShareGrant>
shares_update_grant(CloudApiClient client, records::Uuid grant, records::ShareGrantUpdate update);

/// DELETE "/shares/<grant>"; any 2xx status is success, whatever the body.
[[nodiscard]] CloudTask<void> shares_revoke(CloudApiClient client, records::Uuid grant);

/// GET "/areas/<area>/shares": the area's grant tree in the service's order.
[[nodiscard]] CloudTask<std::vector<records::GrantTreeNode>>
shares_grant_tree(CloudApiClient client, map::AreaId area);

/// GET "/shares?direction=given|received".
[[nodiscard]] CloudTask<std::vector<records::ShareGrantRow>>
shares_list(CloudApiClient client, records::ShareDirection direction);

/// GET "/areas/<area>/preview" with "share_id" or "as_user" for a grant's grantee or a user,
/// nothing for the least-privileged view: the area as the audience sees it, or nothing when
/// the audience cannot see it at all ("data" null).
[[nodiscard]] CloudTask<std::optional<map::AreaWithDetails>>
areas_preview(CloudApiClient client, map::AreaId area, records::PreviewAudience audience);

} // namespace tarvex_cloud::shares::client
