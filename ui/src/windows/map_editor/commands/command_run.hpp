#pragma once

#include "mapper/published_snapshot.hpp"
#include "uuid/uuid_hash.hpp"
#include "windows/map_editor/commands/edit_command.hpp"

#include <boost/unordered/unordered_flat_map.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarvex_ui::windows::map_editor::commands {

/// The id storage gave a created object, or the text of its refusal.
using CreatedId = std::expected<ObjectId, std::string>;

/// What a creation of a command's run asks of storage; the window runs it as a task.
namespace creation {
struct Exit {
    map::RoomKey room;
    map::NewExit exit;
    std::optional<map::ExitChanges> follow_up;
    std::uint64_t command_id = 0;
    std::size_t slot = 0;
    /// The object the slot named before, which the new one brings back.
    std::optional<ObjectId> replaces{};
};
struct Label {
    AreaId area;
    map::NewLabel label;
    std::uint64_t command_id = 0;
    std::size_t slot = 0;
    std::optional<ObjectId> replaces{};
};
struct Shape {
    AreaId area;
    map::NewShape shape;
    std::uint64_t command_id = 0;
    std::size_t slot = 0;
    std::optional<ObjectId> replaces{};
};
} // namespace creation

using Creation = std::variant<creation::Exit, creation::Label, creation::Shape>;

/// How a creation ended, carried back to the command that asked for it.
namespace created {
struct Exit {
    CreatedId result;
    std::optional<map::ExitChanges> follow_up;
    std::uint64_t command_id = 0;
    std::size_t slot = 0;
    map::RoomKey location;
    /// The creation's `replaces`: kept so the new id is known for it even when the command
    /// has left the history meanwhile.
    std::optional<ObjectId> replaces{};
};
struct Label {
    CreatedId result;
    std::uint64_t command_id = 0;
    std::size_t slot = 0;
    std::optional<ObjectId> replaces{};
};
struct Shape {
    CreatedId result;
    std::uint64_t command_id = 0;
    std::size_t slot = 0;
    std::optional<ObjectId> replaces{};
};
} // namespace created

struct CreationResult {
    std::variant<created::Exit, created::Label, created::Shape> item;
    /// The maps once the creation (and an exit's follow-up) is in them.
    tarvex_maps::mapper::PublishedSnapshot after{};
};

/// The ids of objects that a creation brought back under a new id: old to new. Operations
/// naming an object by its old id, or through a slot of another command still holding it,
/// reach the new one through it.
using ReplacedIds = boost::unordered_flat_map<ObjectId, ObjectId, tarvex_platform::uuid::UuidHash>;

/// `id`, or the id that replaced it last.
[[nodiscard]] ObjectId current_id(const ReplacedIds& replaced, ObjectId id);

/// What one run of a list started that the window finishes: the creations, and the secret
/// marks of properties for the cloud to store.
struct Run {
    std::vector<Creation> creations;
    std::vector<tarvex_maps::mapper::SecretMarks> marks;
    /// A room creation found its numbers no longer free (or the area gone): the run stopped
    /// there.
    std::optional<tarvex_maps::mapper::CreatedRooms> refused;
};

enum class RunList { Forward, Inverse };

/// Runs one list of `command` on `mapper`, in order: every operation but the creations
/// changes the snapshot before this returns (and is queued for storage); each creation raises
/// the command's `pending_creations` and is handed back to be started. An operation naming an
/// object through an empty slot, or a slot of another kind, is skipped.
[[nodiscard]] Run run_command(tarvex_maps::mapper::Mapper& mapper, EditCommand& command,
                              RunList list, const ReplacedIds& replaced);

} // namespace tarvex_ui::windows::map_editor::commands
