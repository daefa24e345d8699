#pragma once

#include "date_time/utc_time.hpp"
#include "error/error.hpp"
#include "json/value.hpp"
#include "map/map_json.hpp"
#include "uuid/uuid.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// Shares of map areas and atlases: a grant names its grantee, what it covers and five flags;
// grants made by re-sharing name the grant they were made under, so an area's grants form a
// tree. Ids are written in their 36-character lower-case form and read in any UUID form;
// times are RFC 3339 held in UTC.

namespace tarvex_cloud::shares::records {

using tarvex_platform::date_time::UtcTime;
using tarvex_platform::uuid::Uuid;

/// What a new grant covers: one area, or a whole atlas (shown as a map folder).
struct AreaScope {
    Uuid area_id;
};
struct AtlasScope {
    Uuid atlas_id;
};
using ShareScope = std::variant<AreaScope, AtlasScope>;

/// The body of a grant's creation.
struct ShareGrantRequest {
    Uuid grantee_id;
    ShareScope scope;
    bool can_edit = false;
    bool can_reshare = false;
    bool can_copy = false;
    bool include_secrets = false;
    bool can_admin = false;
    /// Game-server host names the grantor discloses; written only when given, even empty.
    std::optional<std::vector<std::string>> host_hints{};
};

/// The body of a grant's change: only the flags set are sent.
struct ShareGrantUpdate {
    std::optional<bool> can_edit{};
    std::optional<bool> can_reshare{};
    std::optional<bool> can_copy{};
    std::optional<bool> include_secrets{};
    std::optional<bool> can_admin{};
};

/// Which grants a listing returns.
enum class ShareDirection { Given, Received };

/// Whose view an area preview shows: the least-privileged one, a grant's grantee, or a user.
struct LeastPrivileged {};
struct GrantAudience {
    Uuid share_id;
};
struct UserAudience {
    Uuid user_id;
};
using PreviewAudience = std::variant<LeastPrivileged, GrantAudience, UserAudience>;

/// One grant as the service answers it.
struct ShareGrant {
    Uuid id;
    Uuid owner_id;
    Uuid grantor_id;
    Uuid grantee_id;
    std::optional<Uuid> area_id{};
    std::optional<Uuid> atlas_id{};
    bool can_edit = false;
    bool can_reshare = false;
    bool can_copy = false;
    bool include_secrets = false;
    /// False when absent; null is refused.
    bool can_admin = false;
    std::optional<Uuid> parent_grant_id{};
    UtcTime created_at{};
    UtcTime updated_at{};
    std::optional<std::string> grantor_nickname{};
    std::optional<std::string> owner_nickname{};
    std::optional<std::vector<std::string>> host_hints{};

    bool operator==(const ShareGrant&) const = default;
};

/// One node of an area's grant tree: a grant and where it sits.
struct GrantTreeNode {
    ShareGrant grant;
    std::int32_t depth = 0;
    std::optional<std::string> grantee_nickname{};

    bool operator==(const GrantTreeNode&) const = default;
};

/// One row of a listing of grants.
struct ShareGrantRow {
    ShareGrant grant;
    std::int32_t depth = 0;

    bool operator==(const ShareGrantRow&) const = default;
};

/// Read from an object, or (a created or changed grant alone) from an array of 14 to 17
/// values in field order.
constexpr auto json_fields(tarvex_platform::json::Tag<ShareGrant>) {
    namespace json = tarvex_platform::json;
    using map::map_field;
    return json::record("ShareGrant", map_field("id", &ShareGrant::id),
                        map_field("owner_id", &ShareGrant::owner_id),
                        map_field("grantor_id", &ShareGrant::grantor_id),
                        map_field("grantee_id", &ShareGrant::grantee_id),
                        map_field("area_id", &ShareGrant::area_id),
                        map_field("atlas_id", &ShareGrant::atlas_id),
                        map_field("can_edit", &ShareGrant::can_edit),
                        map_field("can_reshare", &ShareGrant::can_reshare),
                        map_field("can_copy", &ShareGrant::can_copy),
                        map_field("include_secrets", &ShareGrant::include_secrets),
                        map_field("can_admin", &ShareGrant::can_admin).or_default(),
                        map_field("parent_grant_id", &ShareGrant::parent_grant_id),
                        map_field("created_at", &ShareGrant::created_at),
                        map_field("updated_at", &ShareGrant::updated_at),
                        map_field("grantor_nickname", &ShareGrant::grantor_nickname).or_default(),
                        map_field("owner_nickname", &ShareGrant::owner_nickname).or_default(),
                        map_field("host_hints", &ShareGrant::host_hints).or_default());
}

/// The creation body: "grantee_id", "scope" (one member, "area_id" or "atlas_id"), the five
/// flags, then "host_hints" when the request has a list.
[[nodiscard]] tarvex_platform::json::Value
share_grant_request_body(const ShareGrantRequest& request);

/// The change body: the flags the update sets, in declared order; {} when none.
[[nodiscard]] tarvex_platform::json::Value share_grant_update_body(const ShareGrantUpdate& update);

/// "given" or "received".
[[nodiscard]] std::string_view share_direction_text(ShareDirection direction);

} // namespace tarvex_cloud::shares::records

namespace tarvex_platform::json {

/// An object only: "depth" and "grantee_nickname" taken out, the rest read as its grant.
template <> struct Codec<tarvex_cloud::shares::records::GrantTreeNode> {
    static Result<void> read(const Value& value, tarvex_cloud::shares::records::GrantTreeNode& out);
};

/// An object only: "depth" taken out, the rest read as its grant.
template <> struct Codec<tarvex_cloud::shares::records::ShareGrantRow> {
    static Result<void> read(const Value& value, tarvex_cloud::shares::records::ShareGrantRow& out);
};

} // namespace tarvex_platform::json
