#pragma once

#include "packages/client/package_api_client.hpp"
#include "packages/records/package_search_result.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tarvex_cloud::packages::client {

/// GET "/packages/search" with "category", then "host" and "q" when given (form-encoded, a
/// space as "+"), carrying the credential when one is stored: the whole list the registry
/// sends, in its order.
[[nodiscard]] tarvex_cloud::cloud_api::CloudTask<std::vector<records::PackageSearchResult>>
packages_search(PackageApiClient client, records::PackageSearchCategory category,
                std::optional<std::string> host, std::optional<std::string> query);

} // namespace tarvex_cloud::packages::client
