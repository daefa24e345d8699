#pragma once

#include "date_time/utc_time.hpp"
#include "error/error.hpp"
#include "json/value.hpp"
#include "map/map_json.hpp"
#include "uuid/uuid.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The records of publishing a package version: the uploads the registry asks for when a
// version begins, and the version it answers once finalized.

namespace tarvex_cloud::packages::records {

/// One module body the registry wants uploaded: sent with PUT to `url` with `headers`.
/// Read from an object or an array of two or three fields.
struct PresignedUpload {
    /// The content hash of the body asked for; the client finds the body by it.
    std::string content_hash;
    std::string url;
    /// Header name to value, ordered by name; a null object is refused.
    std::map<std::string, std::string> headers{};

    bool operator==(const PresignedUpload&) const = default;
};

/// One module file of a published version; every field required.
struct ModuleMetaView {
    std::string subpath;
    std::string content_hash;
    std::string media_type;
    std::int64_t byte_size = 0;
    bool is_entry = false;

    bool operator==(const ModuleMetaView&) const = default;
};

/// The registry's answer to beginning a version.
struct BeginVersionResponse {
    /// Empty when absent; null is refused.
    std::vector<PresignedUpload> uploads{};

    bool operator==(const BeginVersionResponse&) const = default;
};

/// The version a finalized publication made.
struct PublishedVersionView {
    tarvex_platform::uuid::Uuid id;
    tarvex_platform::uuid::Uuid package_id;
    std::string version;
    /// The version's manifest exactly as parsed; null when absent.
    tarvex_platform::json::Value manifest{};
    std::vector<ModuleMetaView> modules;
    tarvex_platform::date_time::UtcTime published_at{};

    bool operator==(const PublishedVersionView&) const = default;
};

constexpr auto json_fields(tarvex_platform::json::Tag<PresignedUpload>) {
    namespace json = tarvex_platform::json;
    using map::map_field;
    return json::record("PresignedUpload",
                        map_field("content_hash", &PresignedUpload::content_hash),
                        map_field("url", &PresignedUpload::url),
                        map_field("headers", &PresignedUpload::headers).or_default());
}

constexpr auto json_fields(tarvex_platform::json::Tag<ModuleMetaView>) {
    namespace json = tarvex_platform::json;
    using map::map_field;
    return json::record("ModuleMetaView", map_field("subpath", &ModuleMetaView::subpath),
                        map_field("content_hash", &ModuleMetaView::content_hash),
                        map_field("media_type", &ModuleMetaView::media_type),
                        map_field("byte_size", &ModuleMetaView::byte_size),
                        map_field("is_entry", &ModuleMetaView::is_entry));
}

constexpr auto json_fields(tarvex_platform::json::Tag<BeginVersionResponse>) {
    namespace json = tarvex_platform::json;
    return json::record("BeginVersionResponse",
                        map::map_field("uploads", &BeginVersionResponse::uploads).or_default());
}

constexpr auto json_fields(tarvex_platform::json::Tag<PublishedVersionView>) {
    namespace json = tarvex_platform::json;
    using map::map_field;
    return json::record("PublishedVersionView", map_field("id", &PublishedVersionView::id),
                        map_field("package_id", &PublishedVersionView::package_id),
                        map_field("version", &PublishedVersionView::version),
                        map_field("manifest", &PublishedVersionView::manifest).or_default(),
                        map_field("modules", &PublishedVersionView::modules),
                        map_field("published_at", &PublishedVersionView::published_at));
}

/// Reads the "data" of a begin-version answer: an object ("uploads" absent gives none) or an
/// array of no element or one.
[[nodiscard]] tarvex_platform::Result<BeginVersionResponse>
begin_version_response_from_json_value(const tarvex_platform::json::Value& value);

/// Reads the "data" of a finalize answer: an object or an array of all six fields.
[[nodiscard]] tarvex_platform::Result<PublishedVersionView>
published_version_view_from_json_value(const tarvex_platform::json::Value& value);

} // namespace tarvex_cloud::packages::records
