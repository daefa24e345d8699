#pragma once

#include "map/map_changes.hpp"
#include "mapper/mapper.hpp"
#include "uuid/uuid.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// One undoable edit of the map editor: the operations that make it, those that take it back,
// and the ids of the objects its creations make.
namespace tarvex_ui::windows::map_editor::commands {

namespace map = tarvex_cloud::map;
namespace model = tarvex_maps::model;
using map::AreaId;
using ObjectId = tarvex_platform::uuid::Uuid;
using RoomNumber = std::int32_t;

/// What an id slot holds: the kind of object a creation made, or nothing yet.
enum class SlotKind : std::uint8_t { Exit = 0, Label = 1, Shape = 2, Empty = 3 };

struct IdSlot {
    SlotKind kind = SlotKind::Empty;
    ObjectId id{};

    bool operator==(const IdSlot&) const = default;
};

/// A place in a command's id slots.
struct SlotRef {
    std::size_t index = 0;

    bool operator==(const SlotRef&) const = default;
};

/// How an operation names an exit, label or shape: by its id, or by the slot a creation of
/// the same command fills.
using ObjectRef = std::variant<ObjectId, SlotRef>;

/// One room of a room write: its number and the fields to write.
struct RoomPatch {
    RoomNumber room_number = 0;
    map::RoomUpdate update;
};

namespace edit_op {
/// Writes each listed room, making it first where the area has none of its number.
struct UpdateRooms {
    AreaId area;
    std::vector<RoomPatch> rooms;
};
/// Makes the listed rooms, only while the area holds none of their numbers; otherwise the
/// whole run stops here. Builders put it first, so a refusal changes nothing.
struct CreateRooms {
    AreaId area;
    std::vector<RoomPatch> rooms;
};
struct DeleteRoom {
    AreaId area;
    RoomNumber room_number = 0;
};
struct SetRoomProperty {
    AreaId area;
    RoomNumber room_number = 0;
    std::string name;
    std::string value;
};
struct DeleteRoomProperty {
    AreaId area;
    RoomNumber room_number = 0;
    std::string name;
};
struct AddRoomTag {
    AreaId area;
    RoomNumber room_number = 0;
    std::string tag;
};
struct RemoveRoomTag {
    AreaId area;
    RoomNumber room_number = 0;
    std::string tag;
};
struct SetAreaProperty {
    AreaId area;
    std::string name;
    std::string value;
};
struct DeleteAreaProperty {
    AreaId area;
    std::string name;
};
/// Storage gives the exit its id, which goes into `slot`; `follow_up` is written over the
/// new exit then (its colour, which a new exit cannot carry).
struct CreateExit {
    AreaId area;
    RoomNumber room_number = 0;
    std::size_t slot = 0;
    map::NewExit exit;
    std::optional<map::ExitChanges> follow_up;
};
struct UpdateExit {
    AreaId area;
    RoomNumber room_number = 0;
    ObjectRef exit;
    map::ExitChanges changes;
};
struct DeleteExit {
    AreaId area;
    RoomNumber room_number = 0;
    ObjectRef exit;
};
struct CreateLabel {
    AreaId area;
    std::size_t slot = 0;
    map::NewLabel label;
};
struct UpdateLabel {
    AreaId area;
    ObjectRef label;
    map::LabelUpdate patch;
};
struct DeleteLabel {
    AreaId area;
    ObjectRef label;
};
struct CreateShape {
    AreaId area;
    std::size_t slot = 0;
    map::NewShape shape;
};
struct UpdateShape {
    AreaId area;
    ObjectRef shape;
    map::ShapeUpdate patch;
};
struct DeleteShape {
    AreaId area;
    ObjectRef shape;
};
/// Marks room and area properties secret. Only the cloud stores these flags, so the run
/// marks them in memory and hands them on to be sent; the others carry their own flag.
struct SetSecretMarks {
    tarvex_maps::mapper::SecretMarks marks;
};
} // namespace edit_op

using EditOp = std::variant<
    edit_op::UpdateRooms, edit_op::CreateRooms, edit_op::DeleteRoom, edit_op::SetRoomProperty,
    edit_op::DeleteRoomProperty, edit_op::AddRoomTag, edit_op::RemoveRoomTag,
    edit_op::SetAreaProperty, edit_op::DeleteAreaProperty, edit_op::CreateExit, edit_op::UpdateExit,
    edit_op::DeleteExit, edit_op::CreateLabel, edit_op::UpdateLabel, edit_op::DeleteLabel,
    edit_op::CreateShape, edit_op::UpdateShape, edit_op::DeleteShape, edit_op::SetSecretMarks>;

namespace merge_target {
struct Area {
    AreaId area;
    bool operator==(const Area&) const = default;
};
struct Room {
    AreaId area;
    RoomNumber room_number = 0;
    bool operator==(const Room&) const = default;
};
struct Exit {
    AreaId area;
    ObjectId exit;
    bool operator==(const Exit&) const = default;
};
struct Label {
    AreaId area;
    ObjectId label;
    bool operator==(const Label&) const = default;
};
struct Shape {
    AreaId area;
    ObjectId shape;
    bool operator==(const Shape&) const = default;
};
} // namespace merge_target

using MergeTarget = std::variant<merge_target::Area, merge_target::Room, merge_target::Exit,
                                 merge_target::Label, merge_target::Shape>;

/// Two successive commands with equal keys are one undo step: an edit of one field of one
/// object, `text` narrowing it (a property's name).
struct MergeKey {
    MergeTarget target;
    std::uint8_t field = 0;
    std::optional<std::string> text;

    bool operator==(const MergeKey&) const = default;
};

/// The field codes of the merge keys; one code may serve several fields that undo as one.
namespace field_code {
inline constexpr std::uint8_t kTitle = 0;
inline constexpr std::uint8_t kDescription = 1;
inline constexpr std::uint8_t kLevel = 2;
inline constexpr std::uint8_t kPosition = 3;
inline constexpr std::uint8_t kColor = 4;
inline constexpr std::uint8_t kBackground = 5;
inline constexpr std::uint8_t kLabelText = 6;
inline constexpr std::uint8_t kFontSize = 7;
inline constexpr std::uint8_t kFontWeight = 8;
inline constexpr std::uint8_t kHorizontalAlignment = 9;
inline constexpr std::uint8_t kVerticalAlignment = 10;
inline constexpr std::uint8_t kGeometry = 11;
inline constexpr std::uint8_t kShapeType = 12;
inline constexpr std::uint8_t kCornerRadius = 13;
inline constexpr std::uint8_t kStrokeColor = 14;
inline constexpr std::uint8_t kStrokeWidth = 15;
inline constexpr std::uint8_t kExitFrom = 16;
inline constexpr std::uint8_t kExitDestination = 17;
inline constexpr std::uint8_t kExitPath = 18;
inline constexpr std::uint8_t kExitWeight = 19;
inline constexpr std::uint8_t kExitCommand = 20;
inline constexpr std::uint8_t kExitFlags = 21;
inline constexpr std::uint8_t kExitStyle = 22;
inline constexpr std::uint8_t kPropertyValue = 23;
} // namespace field_code

/// One history entry. Owned by its builder's caller, then by the undo or redo list.
struct EditCommand {
    std::vector<EditOp> forward;
    std::vector<EditOp> inverse;
    std::vector<IdSlot> id_slots;
    std::optional<MergeKey> merge_key;
    /// Given when the command is recorded; 0 until then.
    std::uint64_t command_id = 0;
    /// Creations started and not yet answered: the command is neither undone nor redone
    /// while any are out.
    std::uint64_t pending_creations = 0;
};

/// The command of the two lists, with one empty slot for each slot index they name (none
/// when they name none), no merge key, id and count 0.
[[nodiscard]] EditCommand build_edit_command(std::vector<EditOp> forward,
                                             std::vector<EditOp> inverse);

/// Which secret flags rows copied or restored into an area keep.
struct SecretFlags {
    bool kept = false;

    /// The row's own flag when flags are kept, else none (the area's default).
    template <typename Row> [[nodiscard]] std::optional<bool> of(const Row& row) const {
        if (!kept) return std::nullopt;
        return row.is_secret;
    }
};

/// Flags are kept on an own map, and on one the user may edit as its owner or with its
/// secrets shared.
[[nodiscard]] SecretFlags secret_flags_for(const model::AreaIndex& area);

} // namespace tarvex_ui::windows::map_editor::commands
