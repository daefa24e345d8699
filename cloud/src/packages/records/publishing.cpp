/*
 * Turns parsed JSON values into the two publishing records through the shared mapper, so the
 * accepted shapes follow the `json_fields` lists in the header.
 */
#include "packages/records/publishing.hpp"

namespace tarvex_cloud::packages::records {

tarvex_platform::Result<BeginVersionResponse>
begin_version_response_from_json_value(const tarvex_platform::json::Value& value) {
    return map::map_from_value<BeginVersionResponse>(value);
}

tarvex_platform::Result<PublishedVersionView>
published_version_view_from_json_value(const tarvex_platform::json::Value& value) {
    return map::map_from_value<PublishedVersionView>(value);
}

} // namespace tarvex_cloud::packages::records
