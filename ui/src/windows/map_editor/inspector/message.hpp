#pragma once

#include "cloud_api/cloud_error.hpp"
#include "editor/content.hpp"
#include "map/map_enums.hpp"
#include "mapper/mapper.hpp"
#include "shares/records/secret_entity.hpp"
#include "widgets/color_picker/color_picker.hpp"
#include "windows/map_editor/inspector/state.hpp"

#include <cstddef>
#include <string>
#include <variant>

// What the inspector's fields report. A text field sends its whole text on every change; the
// update keeps it and commits it once it is valid. A row is a place in the form's list.
namespace tarvex_ui::windows::map_editor::inspector {

namespace inspector_message {
struct RoomFieldChanged {
    RoomField field = RoomField::Title;
    std::string text;
};
struct DescriptionEdited {
    tarvex_toolkit::editor::Action action;
};
struct DraftFieldChanged {
    DraftField field = DraftField::NewTag;
    std::string text;
};
struct PropertyValueChanged {
    PropertyList list = PropertyList::Room;
    std::size_t row = 0;
    std::string text;
};
struct RemoveProperty {
    PropertyList list = PropertyList::Room;
    std::size_t row = 0;
};
struct AddProperty {
    PropertyList list = PropertyList::Room;
};
struct AddTag {
    std::string text;
};
struct RemoveTag {
    std::string text;
};
struct ApplyBulkColor {};
struct ApplyBulkLevel {};
struct ExitFieldChanged {
    std::size_t row = 0;
    ExitField field = ExitField::Room;
    std::string text;
};
/// Which end of an exit a direction list sets: where it leaves, or where it arrives.
enum class ExitEnd { From, To };
struct ExitDirectionChanged {
    std::size_t row = 0;
    ExitEnd end = ExitEnd::From;
    map::Direction direction = map::Direction::North;
};
struct ExitToAreaChanged {
    std::size_t row = 0;
    map::AreaId area;
};
/// Which of an exit's flags a box sets.
enum class ExitFlag { Hidden, Closed, Locked };
struct ExitFlagToggled {
    std::size_t row = 0;
    ExitFlag flag = ExitFlag::Hidden;
    bool checked = false;
};
struct ExitStyleChanged {
    std::size_t row = 0;
    map::ExitStyle style = map::ExitStyle::Normal;
};
struct DeleteExit {
    std::size_t row = 0;
};
struct AddExit {};
struct LabelFieldChanged {
    LabelField field = LabelField::Text;
    std::string text;
};
struct LabelHorizontalAlignmentChanged {
    map::LabelHorizontalAlign alignment = map::LabelHorizontalAlign::Left;
};
struct LabelVerticalAlignmentChanged {
    map::LabelVerticalAlign alignment = map::LabelVerticalAlign::Top;
};
struct LabelGeometryChanged {
    GeometryField field = GeometryField::X;
    std::string text;
};
struct ShapeTypeChanged {
    map::ShapeType shape_type = map::ShapeType::Rectangle;
};
struct ShapeFieldChanged {
    ShapeField field = ShapeField::Fill;
    std::string text;
};
struct ShapeGeometryChanged {
    GeometryField field = GeometryField::X;
    std::string text;
};
/// The swatch of a colour field: opens the picker over it, or closes it when open there.
struct ToggleColorPicker {
    ColorTarget target;
};
struct ColorPickerChanged {
    widgets::color_picker::ColorPickerEdit edit;
};
// Secret marks, cloud maps only: the room's, an exit row's, the label's, the shape's, a room or
// area property row's flag; the whole selection's with a line telling what changed.
struct SetRoomSecret {
    bool secret = false;
};
struct SetExitSecret {
    std::size_t row = 0;
    bool secret = false;
};
struct SetLabelSecret {
    bool secret = false;
};
struct SetShapeSecret {
    bool secret = false;
};
struct SetPropertySecret {
    std::size_t row = 0;
    bool secret = false;
};
struct SetAreaPropertySecret {
    std::size_t row = 0;
    bool secret = false;
};
struct SetSelectionSecret {
    bool secret = false;
};
/// Marks of the inspector are in the mapper's memory: the maps after them.
struct SecretMarksSet {
    tarvex_maps::mapper::PublishedSnapshot after;
};
/// The cloud's answer to marks applied in memory at once: `marks` as sent (its area
/// included); `report` asks for the line telling what changed.
struct SecretMarksSaved {
    tarvex_maps::mapper::SecretMarks marks;
    tarvex_cloud::cloud_api::CloudResult<tarvex_cloud::shares::records::SecretMarksResult> result;
    bool report = false;
};
} // namespace inspector_message

using InspectorMessage = std::variant<
    inspector_message::RoomFieldChanged, inspector_message::DescriptionEdited,
    inspector_message::DraftFieldChanged, inspector_message::PropertyValueChanged,
    inspector_message::RemoveProperty, inspector_message::AddProperty, inspector_message::AddTag,
    inspector_message::RemoveTag, inspector_message::ApplyBulkColor,
    inspector_message::ApplyBulkLevel,

    inspector_message::ExitFieldChanged, inspector_message::ExitDirectionChanged,
    inspector_message::ExitToAreaChanged, inspector_message::ExitFlagToggled,
    inspector_message::ExitStyleChanged, inspector_message::DeleteExit, inspector_message::AddExit,
    inspector_message::LabelFieldChanged, inspector_message::LabelHorizontalAlignmentChanged,
    inspector_message::LabelVerticalAlignmentChanged, inspector_message::LabelGeometryChanged,
    inspector_message::ShapeTypeChanged, inspector_message::ShapeFieldChanged,
    inspector_message::ShapeGeometryChanged, inspector_message::ToggleColorPicker,
    inspector_message::ColorPickerChanged, inspector_message::SetRoomSecret,
    inspector_message::SetExitSecret, inspector_message::SetLabelSecret,
    inspector_message::SetShapeSecret, inspector_message::SetPropertySecret,
    inspector_message::SetAreaPropertySecret, inspector_message::SetSelectionSecret,
    inspector_message::SecretMarksSet, inspector_message::SecretMarksSaved>;

} // namespace tarvex_ui::windows::map_editor::inspector
