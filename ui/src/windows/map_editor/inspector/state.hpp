#pragma once

#include "editor/content.hpp"
#include "map/map_enums.hpp"
#include "uuid/uuid.hpp"
#include "widgets/color_picker/color_picker.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The inspector's form: what its fields show, as the texts the user types. Loaded from the map
// whenever the selection or the map changes, and kept as typed (valid or not) in between.
namespace tarvex_ui::windows::map_editor::inspector {

namespace map = tarvex_cloud::map;

/// Which colour field the colour picker edits.
enum class ColorField {
    RoomColor,
    RoomsColor,
    LabelTextColor,
    LabelBackgroundColor,
    ShapeBackgroundColor,
    ShapeStrokeColor,
    ExitColor,
};

/// A colour field; for an exit's colour, the exit row's place.
struct ColorTarget {
    ColorField field = ColorField::RoomColor;
    std::size_t exit_row = 0;

    bool operator==(const ColorTarget&) const = default;
};

/// The picker open over one field, with its working colour.
struct ColorPickerState {
    ColorTarget target;
    widgets::color_picker::HsvColor hsv;
};

struct PropertyRow {
    std::string name;
    std::string value;
    bool is_secret = false;

    bool operator==(const PropertyRow&) const = default;
};

/// One exit of the room: the texts the user edits, then the rest as the map holds it.
struct ExitRow {
    std::string room_number_text;
    std::string path;
    std::string command;
    std::string weight_text;
    std::string color_text;
    tarvex_platform::uuid::Uuid id;
    std::optional<map::AreaId> target_area;
    bool hidden = false;
    bool closed = false;
    bool locked = false;
    bool target_unknown = false;
    bool secret = false;
    map::ExitStyle style = map::ExitStyle::Normal;
    map::Direction from_direction = map::Direction::North;
    std::optional<map::Direction> return_direction;
};

/// The four geometry fields of a label or shape.
enum class GeometryField : std::uint8_t { X = 0, Y = 1, Width = 2, Height = 3 };
using GeometryTexts = std::array<std::string, 4>;

/// The text fields of one room, of one exit row, of one label and of one shape: each commits
/// its text to the map once it is valid.
enum class RoomField { Title, Level, X, Y, Color };
enum class ExitField { Room, Path, Command, Weight, Color };
enum class LabelField { Text, Color, Background, FontSize, FontWeight };
enum class ShapeField { Fill, Stroke, StrokeWidth, CornerRadius };
/// The properties editors: the selected room's, the shown area's.
enum class PropertyList { Room, Area };
/// The texts typed ahead of an Add or an Enter: a new tag, a new property of the room or the
/// area, the colour or level for several rooms. Kept, committed only by that action.
enum class DraftField {
    NewTag,
    NewPropertyName,
    NewPropertyValue,
    NewAreaPropertyName,
    NewAreaPropertyValue,
    SelectionColor,
    SelectionLevel,
};

struct InspectorState {
    std::optional<ColorPickerState> picker;

    // One room.
    std::string title;
    tarvex_toolkit::editor::Content description;
    std::string level_text;
    std::string x_text;
    std::string y_text;
    std::string color_text;
    bool secret = false;
    std::vector<PropertyRow> properties;
    std::string new_property_name;
    std::string new_property_value;
    /// The room's tags as the map stores them, ascending.
    std::vector<std::string> tags;
    /// Every tag of the shown area's rooms, ascending: the suggestions.
    std::vector<std::string> known_tags;
    std::string new_tag;
    std::vector<ExitRow> exits;

    // Several rooms: the colour and level they share, or the flag that they differ.
    std::string selection_color_text;
    std::string selection_level_text;
    bool mixed_color = false;
    bool mixed_level = false;

    // One label.
    std::string label_text;
    std::string label_color_text;
    std::string label_background_text;
    std::string font_size_text;
    std::string font_weight_text;
    std::optional<map::LabelHorizontalAlign> horizontal_alignment;
    std::optional<map::LabelVerticalAlign> vertical_alignment;
    GeometryTexts label_geometry;

    // One shape.
    std::optional<map::ShapeType> shape_type;
    std::string fill_text;
    std::string stroke_text;
    std::string stroke_width_text;
    std::string corner_radius_text;
    GeometryTexts shape_geometry;

    // The shown area.
    std::vector<PropertyRow> area_properties;
    std::string new_area_property_name;
    std::string new_area_property_value;

    // The outcome of the last secret marking: a refusal, or what changed. Kept over reloads of
    // the form, cleared when the next marking starts.
    std::optional<std::string> secret_error;
    std::optional<std::string> secret_status;
};

/// A map an exit may lead into, as its exit's list shows it.
struct AreaChoice {
    std::string name;
    map::AreaId id;

    bool operator==(const AreaChoice&) const = default;
};

/// What the inspector lists of the maps, kept between loads of the form: built again when
/// another area shows or the maps changed from outside, not on every keystroke.
struct AreaCatalogue {
    std::optional<map::AreaId> area;
    /// The shown area's rooms' tags, ascending.
    std::vector<std::string> known_tags;
    /// Every map but the session's own, by name lower-cased; shared with the views' lists.
    std::shared_ptr<const std::vector<AreaChoice>> exit_targets =
        std::make_shared<const std::vector<AreaChoice>>();
};

} // namespace tarvex_ui::windows::map_editor::inspector
