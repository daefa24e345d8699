/*
 * Each call is a coroutine that builds a path, turns its typed arguments into a JSON body or query
 * pairs where the request has them, and awaits one request operation. Bodies and the direction
 * word come from the records code, while the local helpers build the longer paths and the
 * preview's query. The calls share no state: clients and arguments arrive by value and live in the
 * coroutine frame.
 */
#include "shares/client/share_calls.hpp"

#include "cloud_api/request_operations.hpp"
#include "variant/overloaded.hpp"

#include <utility>

// Arguments of awaited calls are named objects moved in: g++ 12 may destroy a temporary of a
// co_await operand twice.

namespace tarvex_cloud::shares::client {
namespace {

using tarvex_platform::uuid::format_uuid;

std::string share_path(const records::Uuid& grant) { return "/shares/" + format_uuid(grant); }

// `resource` must bring its own leading slash: "/preview" gives "/areas/<area>/preview". The
// explicit string is needed because `std::string` has no `+` for a `string_view` before C++26.
std::string area_resource(const map::AreaId& area, std::string_view resource) {
    return "/areas/" + format_uuid(area) + std::string(resource);
}

// Gives at most one pair, so "share_id" and "as_user" are never sent together. `std::visit`
// requires the same return type from every lambda, which is why the empty case spells out its
// vector too.
std::vector<tarvex_platform::url::QueryPair>
audience_query(const records::PreviewAudience& audience) {
    return std::visit(tarvex_platform::variant::Overloaded{
                          [](const records::LeastPrivileged&) {
                              return std::vector<tarvex_platform::url::QueryPair>{};
                          },
                          [](const records::GrantAudience& grant) {
                              return std::vector<tarvex_platform::url::QueryPair>{
                                  {"share_id", format_uuid(grant.share_id)}};
                          },
                          [](const records::UserAudience& user) {
                              return std::vector<tarvex_platform::url::QueryPair>{
                                  {"as_user", format_uuid(user.user_id)}};
                          }},
                      audience);
}

} // namespace

CloudTask<records::ShareGrant> shares_create_grant(CloudApiClient client,
                                                   records::ShareGrantRequest request) {
    std::string path = "/shares";
    std::optional<tarvex_platform::json::Value> body = records::share_grant_request_body(request);
    co_return co_await cloud_api::cloud_post<records::ShareGrant>(
        std::move(client), std::move(path), std::move(body), cloud_api::Authorisation::Required);
}

CloudTask<records::ShareGrant> shares_update_grant(CloudApiClient client, records::Uuid grant,
                                                   records::ShareGrantUpdate update) {
    std::string path = share_path(grant);
    // An update with no flag set is not short-circuited: the PATCH still goes out, with {} as its
    // body.
    tarvex_platform::json::Value body = records::share_grant_update_body(update);
    co_return co_await cloud_api::cloud_patch<records::ShareGrant>(
        std::move(client), std::move(path), std::move(body));
}

CloudTask<void> shares_revoke(CloudApiClient client, records::Uuid grant) {
    std::string path = share_path(grant);
    co_return co_await cloud_api::cloud_delete(std::move(client), std::move(path));
}

// The tree arrives as a flat list; a node's place in it is told by its `depth` and its grant's
// `parent_grant_id`.
CloudTask<std::vector<records::GrantTreeNode>> shares_grant_tree(CloudApiClient client,
                                                                 map::AreaId area) {
    std::string path = area_resource(area, "/shares");
    co_return co_await cloud_api::cloud_get<std::vector<records::GrantTreeNode>>(std::move(client),
                                                                                 std::move(path));
}

CloudTask<std::vector<records::ShareGrantRow>> shares_list(CloudApiClient client,
                                                           records::ShareDirection direction) {
    std::string path = "/shares";
    // The direction goes in as a pair, not as part of the path: `Received` gives
    // direction=received. The text function returns a view, hence the conversion to a string.
    std::vector<tarvex_platform::url::QueryPair> pairs = {
        {"direction", std::string(records::share_direction_text(direction))}};
    co_return co_await cloud_api::cloud_get_query<std::vector<records::ShareGrantRow>>(
        std::move(client), std::move(path), std::move(pairs));
}

CloudTask<std::optional<map::AreaWithDetails>>
areas_preview(CloudApiClient client, map::AreaId area, records::PreviewAudience audience) {
    std::string path = area_resource(area, "/preview");
    std::vector<tarvex_platform::url::QueryPair> pairs = audience_query(audience);
    // Asking for an optional lets a null "data" come back as an empty value, so callers must
    // handle that outcome apart from a failed request.
    co_return co_await cloud_api::cloud_get_query<std::optional<map::AreaWithDetails>>(
        std::move(client), std::move(path), std::move(pairs));
}

} // namespace tarvex_cloud::shares::client
