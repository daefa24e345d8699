#pragma once

#include "map/exit.hpp"
#include "map/map_enums.hpp"
#include "map/map_json.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tarvex_cloud::map {

/// A named text attached to a room or an area. A list may hold one name twice.
struct Property {
    std::string name;
    std::string value;
    bool is_secret = false;

    friend bool operator==(const Property&, const Property&) = default;
};

constexpr auto json_fields(json::Tag<Property>) {
    return json::record("Property", map_field("name", &Property::name),
                        map_field("value", &Property::value),
                        map_field("is_secret", &Property::is_secret).or_default());
}

/// One room of an area with all that hangs on it. `title`, `description` and `color` use the
/// empty text for none.
struct RoomWithDetails {
    /// Unique within the area; the room is named by its area's id and this number.
    std::int32_t room_number = 0;
    std::string title;
    std::string description;
    std::int32_t level = 0;
    /// Finite in every record that is written, as `y` is.
    float x = 0;
    float y = 0;
    std::string color;
    std::vector<Property> properties;
    std::vector<Exit> exits;
    /// Each text once, in ascending byte order.
    std::set<std::string> tags;
    bool is_secret = false;
    /// The game server's own id for the room.
    std::optional<std::string> external_id;

    friend bool operator==(const RoomWithDetails&, const RoomWithDetails&) = default;
};

constexpr auto json_fields(json::Tag<RoomWithDetails>) {
    using R = RoomWithDetails;
    return json::record("RoomWithDetails", map_field("room_number", &R::room_number),
                        map_field("title", &R::title), map_field("description", &R::description),
                        map_field("level", &R::level), map_field("x", &R::x), map_field("y", &R::y),
                        map_field("color", &R::color), map_field("properties", &R::properties),
                        map_field("exits", &R::exits), map_field("tags", &R::tags).or_default(),
                        map_field("is_secret", &R::is_secret).or_default(),
                        map_field("external_id", &R::external_id).or_default().omit_none());
}

/// A link from an area to another; the three optional fields are independent.
struct LinkedAreaInfo {
    std::optional<AreaId> to_area_id;
    std::optional<std::string> name;
    std::optional<std::string> to_area_token;
    bool visible = false;

    friend bool operator==(const LinkedAreaInfo&, const LinkedAreaInfo&) = default;
};

constexpr auto json_fields(json::Tag<LinkedAreaInfo>) {
    using L = LinkedAreaInfo;
    return json::record("LinkedAreaInfo",
                        map_field("to_area_id", &L::to_area_id).or_default().omit_none(),
                        map_field("name", &L::name).or_default().omit_none(),
                        map_field("to_area_token", &L::to_area_token).or_default().omit_none(),
                        map_field("visible", &L::visible));
}

/// A room as the cloud service answers a room upsert: its own fields with its area and
/// creation time, without properties, exits and tags. Only ever read.
struct Room {
    AreaId area_id;
    std::int32_t room_number = 0;
    std::string title{};
    std::string description{};
    std::int32_t level = 0;
    float x = 0;
    float y = 0;
    std::string color{};
    UtcTime created_at{};
    bool is_secret = false;
    std::optional<std::string> external_id{};

    friend bool operator==(const Room&, const Room&) = default;
};

constexpr auto json_fields(json::Tag<Room>) {
    return json::record(
        "Room", map_field("area_id", &Room::area_id), map_field("room_number", &Room::room_number),
        map_field("title", &Room::title), map_field("description", &Room::description),
        map_field("level", &Room::level), map_field("x", &Room::x), map_field("y", &Room::y),
        map_field("color", &Room::color), map_field("created_at", &Room::created_at),
        map_field("is_secret", &Room::is_secret).or_default(),
        map_field("external_id", &Room::external_id).or_default().omit_none());
}

} // namespace tarvex_cloud::map
