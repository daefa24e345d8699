#pragma once

#include "map/map_enums.hpp"
#include "map/map_json.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tarvex_cloud::map {

/// One exit of a room: it leaves its room in a direction and leads to a room that may lie in
/// another area. `path`, `command` and `color` use the empty text for none.
struct Exit {
    Uuid id;
    Direction from_direction = Direction::North;
    /// Route searches follow only exits that have both this and `to_room_number`.
    std::optional<AreaId> to_area_id{};
    std::optional<std::int32_t> to_room_number{};
    /// The direction on the destination's side, which pairs the exit with its way back.
    std::optional<Direction> to_direction{};
    std::string path{};
    bool is_hidden = false;
    bool is_closed = false;
    bool is_locked = false;
    /// The cost of taking the exit; finite in every record that is written.
    float weight = 0;
    /// Sent to walk the exit; empty walks it by the name of `from_direction`.
    std::string command{};
    ExitStyle style = ExitStyle::Normal;
    /// A CSS colour text; empty, or one that does not parse, means the default colour.
    std::string color{};
    /// Leads into an area not shared with the user, known only by `to_area_token`.
    bool to_unknown = false;
    std::optional<std::string> to_area_token{};
    bool is_secret = false;

    friend bool operator==(const Exit&, const Exit&) = default;
};

constexpr auto json_fields(json::Tag<Exit>) {
    return json::record(
        "Exit", map_field("id", &Exit::id), map_field("from_direction", &Exit::from_direction),
        map_field("to_area_id", &Exit::to_area_id),
        map_field("to_room_number", &Exit::to_room_number),
        map_field("to_direction", &Exit::to_direction), map_field("path", &Exit::path),
        map_field("is_hidden", &Exit::is_hidden), map_field("is_closed", &Exit::is_closed),
        map_field("is_locked", &Exit::is_locked), map_field("weight", &Exit::weight),
        map_field("command", &Exit::command), map_field("style", &Exit::style).or_default(),
        map_field("color", &Exit::color), map_field("to_unknown", &Exit::to_unknown).or_default(),
        map_field("to_area_token", &Exit::to_area_token).or_default().omit_none(),
        map_field("is_secret", &Exit::is_secret).or_default());
}

} // namespace tarvex_cloud::map
