#pragma once

#include "packages/client/package_api_client.hpp"
#include "packages/records/comment_view.hpp"
#include "packages/records/package_detail.hpp"
#include "packages/records/package_grant_view.hpp"
#include "script_packages/package_names.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The package registry's calls for listing, showing, changing and rating packages and for
// their grants, versions and comments. Package and grant ids are texts parsed as UUIDs and
// written canonically; versions travel as one path segment. An id that does not parse, or a
// version that cannot be a segment, fails with `InvalidInput` and nothing is sent. Calls that
// need a sign-in send nothing without one; the others carry the credential when one is
// stored.

namespace tarvex_cloud::packages::client {

using tarvex_cloud::cloud_api::CloudTask;

/// GET `path` (a listing such as "/packages/shared-with-me"), signed in.
[[nodiscard]] CloudTask<std::vector<records::PackageDetail>>
packages_list_request(PackageApiClient client, std::string path);

/// The signed-in user's own packages: GET "/packages/mine".
[[nodiscard]] CloudTask<std::vector<records::PackageDetail>>
packages_list_mine(PackageApiClient client);

/// GET "/packages/<id>".
[[nodiscard]] CloudTask<records::PackageDetail> packages_get_detail(PackageApiClient client,
                                                                    std::string package_id);

enum class PackageVisibility { Public, Private };

/// What `packages_update` changes; nothing set sends {}.
struct PackageUpdate {
    std::optional<std::string> description{};
    std::optional<PackageVisibility> visibility{};
};

/// PATCH "/packages/<id>" with "description" and "is_public" as set, signed in.
[[nodiscard]] CloudTask<records::PackageView>
packages_update(PackageApiClient client, std::string package_id, PackageUpdate update);

/// PUT "/packages/<id>/rating" with {"stars": n}, signed in; `stars` is sent as it is.
[[nodiscard]] CloudTask<records::PackageDetail>
packages_rate(PackageApiClient client, std::string package_id, std::int16_t stars);

/// GET "/packages/<id>/versions": every version, yanked and deleted ones included.
[[nodiscard]] CloudTask<std::vector<tarvex_records::script_packages::VersionListItem>>
packages_list_versions_request(PackageApiClient client, std::string package_id);

enum class VersionYank { Yank, Unyank };

/// PATCH "/packages/<id>/versions/<version>" with {"yanked": ...}, signed in: the version
/// list after the change.
[[nodiscard]] CloudTask<std::vector<tarvex_records::script_packages::VersionListItem>>
packages_set_version_yanked(PackageApiClient client, std::string package_id, std::string version,
                            VersionYank yank);

/// DELETE "/packages/<id>/versions/<version>", signed in; a version not yanked first gives
/// `VersionNotYanked`.
[[nodiscard]] CloudTask<void> packages_delete_version(PackageApiClient client,
                                                      std::string package_id, std::string version);

/// GET "/packages/<id>/grants", signed in.
[[nodiscard]] CloudTask<std::vector<records::PackageGrantView>>
packages_list_grants_request(PackageApiClient client, std::string package_id);

/// POST "/packages/<id>/grants" with {"grantee_id": friend}, signed in: the grants after.
[[nodiscard]] CloudTask<std::vector<records::PackageGrantView>>
packages_share_with(PackageApiClient client, std::string package_id,
                    tarvex_platform::uuid::Uuid grantee);

/// DELETE "/packages/<id>/grants/<grant>", signed in: the grants after.
[[nodiscard]] CloudTask<std::vector<records::PackageGrantView>>
packages_revoke_grant(PackageApiClient client, std::string package_id, std::string grant_id);

/// POST "/packages" with {"name", "description"}, signed in: the package made.
[[nodiscard]] CloudTask<records::PackageView>
packages_create(PackageApiClient client, std::string name, std::string description);

/// GET "/packages/<id>/comments".
[[nodiscard]] CloudTask<std::vector<records::CommentView>>
packages_list_comments(PackageApiClient client, std::string package_id);

/// POST "/packages/<id>/comments" with {"body": text}, signed in: the comment posted.
[[nodiscard]] CloudTask<records::CommentView>
packages_post_comment(PackageApiClient client, std::string package_id, std::string body);

} // namespace tarvex_cloud::packages::client
