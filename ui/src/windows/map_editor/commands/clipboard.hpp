#pragma once

#include "map/room.hpp"
#include "model/mapper_snapshot.hpp"
#include "view/map_item.hpp"
#include "windows/map_editor/commands/edit_command.hpp"
#include "windows/map_editor/selection/item_copies.hpp"

#include <atomic>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The rooms, labels and shapes last copied in any map editor window, and the copy itself.
namespace tarvex_ui::windows::map_editor::commands {

using tarvex_mapview::view::MapItem;

/// An exit as a copy keeps it: every field but its id and its unshared area's token.
struct ExitCopy {
    std::optional<std::string> path;
    std::optional<std::string> command;
    std::optional<std::string> color;
    std::optional<std::int32_t> to_room_number;
    float weight = 1;
    std::optional<AreaId> to_area_id;
    bool is_hidden = false;
    bool is_closed = false;
    bool is_locked = false;
    bool is_secret = false;
    bool to_unknown = false;
    map::ExitStyle style = map::ExitStyle::Normal;
    map::Direction from_direction = map::Direction::North;
    std::optional<map::Direction> to_direction;
};

/// A copied room, without its tags; properties sorted by name, then value.
struct RoomCopy {
    RoomNumber room_number = 0;
    std::string title;
    std::string description;
    std::string color;
    std::optional<std::string> external_id;
    std::int32_t level = 0;
    float x = 0;
    float y = 0;
    bool is_secret = false;
    std::vector<map::Property> properties;
    std::vector<ExitCopy> exits;
};

struct MapClipboard {
    /// Ascending room numbers.
    std::vector<RoomCopy> rooms;
    std::vector<selection::LabelCopy> labels;
    std::vector<selection::ShapeCopy> shapes;
    /// None only in the empty clipboard of the start.
    std::optional<AreaId> source_area;
};

/// The one clipboard of every map editor window: the application makes it and hands each
/// window the same cell. Read and replaced whole, without a lock, from the GUI thread.
class ClipboardCell {
public:
    ClipboardCell() : contents_(std::make_shared<const MapClipboard>()) {}

    [[nodiscard]] std::shared_ptr<const MapClipboard> load() const { return contents_.load(); }
    void store(MapClipboard contents) {
        contents_.store(std::make_shared<const MapClipboard>(std::move(contents)));
    }

private:
    std::atomic<std::shared_ptr<const MapClipboard>> contents_;
};

using SharedClipboard = std::shared_ptr<ClipboardCell>;

/// Whether a copy takes the selected rooms: the area's owner lets it.
enum class RoomCopying { Allowed, Refused };

/// The selected items of `area` as a clipboard: its rooms (unless refused) in ascending
/// number, its labels and shapes; items the area no longer has are passed over. None when
/// nothing is left.
[[nodiscard]] std::optional<MapClipboard>
copy_selection(const model::AreaIndex& area, std::span<const MapItem> selection, RoomCopying rooms);

struct Pasted {
    EditCommand command;
    /// The numbers the pasted rooms get, in clipboard order.
    std::vector<RoomNumber> rooms;
};

/// Where a paste lands: the level labels and shapes take when pasted into their own area, and
/// the offset of every position.
struct PastePlace {
    std::int32_t level = 0;
    float dx = 0;
    float dy = 0;
};

/// Makes the clipboard's rooms, exits, labels and shapes in `target`. Numbers: a paste into the
/// source area takes new ones above the highest; elsewhere a room keeps its number while it is
/// free. Exits between copied rooms lead to the copies; exits to rooms not copied, and into
/// unshared maps, lose their destination. Secret flags are kept where the area lets rows keep
/// them. None when the clipboard is empty, the target is not loaded, or no number is left.
[[nodiscard]] std::optional<Pasted> map_command_paste(const model::MapperSnapshot& snapshot,
                                                      const AreaId& target,
                                                      const MapClipboard& clipboard,
                                                      PastePlace place);

} // namespace tarvex_ui::windows::map_editor::commands
