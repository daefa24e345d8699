#include "packages/client/search_calls.hpp"

#include "cloud_api/request_operations.hpp"

#include <utility>

namespace tarvex_cloud::packages::client {

tarvex_cloud::cloud_api::CloudTask<std::vector<records::PackageSearchResult>>
packages_search(PackageApiClient client, records::PackageSearchCategory category,
                std::optional<std::string> host, std::optional<std::string> query) {
    std::vector<tarvex_platform::url::QueryPair> pairs;
    pairs.push_back({"category", std::string(tarvex_platform::json::variant_name(category))});
    if (host) pairs.push_back({"host", std::move(*host)});
    if (query) pairs.push_back({"q", std::move(*query)});
    tarvex_cloud::cloud_api::CloudRequest request{
        .path = "/packages/search",
        .query = std::move(pairs),
        .authorisation = tarvex_cloud::cloud_api::Authorisation::Optional};
    co_return co_await tarvex_cloud::cloud_api::cloud_send_data<
        std::vector<records::PackageSearchResult>>(std::move(client), std::move(request));
}

} // namespace tarvex_cloud::packages::client
