#pragma once

#include "date_time/utc_time.hpp"
#include "map/map_json.hpp"
#include "uuid/uuid.hpp"

#include <optional>
#include <string>

namespace tarvex_cloud::packages::records {

/// One comment on a package. Read from an object or an array of exactly the five fields in
/// order (the nickname may be null there).
struct CommentView {
    tarvex_platform::uuid::Uuid id;
    tarvex_platform::uuid::Uuid user_id;
    std::optional<std::string> user_nickname{};
    std::string body;
    tarvex_platform::date_time::UtcTime created_at{};

    bool operator==(const CommentView&) const = default;
};

constexpr auto json_fields(tarvex_platform::json::Tag<CommentView>) {
    namespace json = tarvex_platform::json;
    using map::map_field;
    return json::record("CommentView", map_field("id", &CommentView::id),
                        map_field("user_id", &CommentView::user_id),
                        map_field("user_nickname", &CommentView::user_nickname),
                        map_field("body", &CommentView::body),
                        map_field("created_at", &CommentView::created_at));
}

} // namespace tarvex_cloud::packages::records
