#pragma once

#include "map/map_enums.hpp"
#include "uuid/uuid.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

// The argument records of the map backend's creating and changing operations. In every
// update record an absent member leaves the stored value as it is.

namespace tarvex_cloud::map {

using ExitId = tarvex_platform::uuid::Uuid;
using LabelId = tarvex_platform::uuid::Uuid;
using ShapeId = tarvex_platform::uuid::Uuid;

/// Whether a new area is a session map, kept in memory for the session only.
enum class AreaLifetime { Stored, Session };

struct NewArea {
    std::string name;
    std::optional<AtlasId> atlas_id{};
    /// Only the composite tier acts on it: a session map goes to the session tier.
    AreaLifetime lifetime = AreaLifetime::Stored;
};

/// What an area update does with the area's atlas.
struct AtlasChange {
    struct Keep {};
    struct TakeOut {};
    struct FileInto {
        AtlasId atlas_id;
    };
    std::variant<Keep, TakeOut, FileInto> change;
};

/// What a room update does with the room's external id.
struct ExternalIdChange {
    struct Keep {};
    struct Clear {};
    struct Set {
        std::string external_id;
    };
    std::variant<Keep, Clear, Set> change;
};

/// A room's new values; for a room that does not exist yet, absent values keep the new
/// room's empty defaults.
struct RoomUpdate {
    std::optional<std::string> title{};
    std::optional<std::string> description{};
    std::optional<std::int32_t> level{};
    std::optional<float> x{};
    std::optional<float> y{};
    std::optional<std::string> color{};
    std::optional<bool> is_secret{};
    ExternalIdChange external_id{};
};

struct NewExit {
    Direction from_direction = Direction::North;
    std::optional<AreaId> to_area_id{};
    std::optional<std::int32_t> to_room_number{};
    std::optional<Direction> to_direction{};
    std::optional<std::string> path{};
    bool is_hidden = false;
    bool is_closed = false;
    bool is_locked = false;
    float weight = 1;
    std::optional<std::string> command{};
    std::optional<ExitStyle> style{};
    std::optional<bool> is_secret{};
};

struct ExitChanges {
    std::optional<Direction> from_direction{};
    std::optional<AreaId> to_area_id{};
    std::optional<std::int32_t> to_room_number{};
    std::optional<Direction> to_direction{};
    std::optional<std::string> path{};
    std::optional<bool> is_hidden{};
    std::optional<bool> is_closed{};
    std::optional<bool> is_locked{};
    std::optional<float> weight{};
    std::optional<std::string> command{};
    std::optional<ExitStyle> style{};
    std::optional<std::string> color{};
    std::optional<bool> is_secret{};
    /// True removes the destination, whatever destination members these changes give.
    std::optional<bool> clear_to{};
};

struct NewLabel {
    std::int32_t level = 0;
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    LabelHorizontalAlign horizontal_alignment = LabelHorizontalAlign::Left;
    LabelVerticalAlign vertical_alignment = LabelVerticalAlign::Top;
    std::string text{};
    std::string color{};
    std::optional<std::string> background_color{};
    std::int32_t font_size = 0;
    std::int32_t font_weight = 0;
    std::optional<bool> is_secret{};
};

struct LabelUpdate {
    std::optional<std::int32_t> level{};
    std::optional<float> x{};
    std::optional<float> y{};
    std::optional<float> width{};
    std::optional<float> height{};
    std::optional<LabelHorizontalAlign> horizontal_alignment{};
    std::optional<LabelVerticalAlign> vertical_alignment{};
    std::optional<std::string> text{};
    std::optional<std::string> color{};
    std::optional<std::string> background_color{};
    std::optional<std::int32_t> font_size{};
    std::optional<std::int32_t> font_weight{};
    std::optional<bool> is_secret{};
};

struct NewShape {
    std::int32_t level = 0;
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    std::optional<std::string> background_color{};
    std::optional<std::string> stroke_color{};
    ShapeType shape_type = ShapeType::Rectangle;
    float border_radius = 0;
    std::optional<float> stroke_width{};
    std::optional<bool> is_secret{};
};

/// An update cannot take a shape's colours away, only replace them.
struct ShapeUpdate {
    std::optional<std::int32_t> level{};
    std::optional<float> x{};
    std::optional<float> y{};
    std::optional<float> width{};
    std::optional<float> height{};
    std::optional<std::string> background_color{};
    std::optional<std::string> stroke_color{};
    std::optional<ShapeType> shape_type{};
    std::optional<float> border_radius{};
    std::optional<float> stroke_width{};
    std::optional<bool> is_secret{};
};

} // namespace tarvex_cloud::map
