#pragma once

#include "lists/row_list.hpp"
#include "windows/map_editor/area_list/area_list_records.hpp"
#include "windows/map_editor/message.hpp"
#include "windows/map_editor/state.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The area list as flat lines with their heights, worked out before any element is built, so
// the pane builds only the lines in view.
namespace tarvex_ui::windows::map_editor::area_list {

/// A button that follows a folder's name or the open map's name.
struct RowAction {
    /// An icon (`glyph`) or a small text button (`label`).
    char32_t glyph = 0;
    std::string label{};
    std::string id{};
    Message press;
    /// The tooltip, if any.
    std::string tip{};
};

/// One line of the area list.
struct AreaListRow {
    enum class Kind : std::uint8_t {
        Title,        ///< a group's name: "My maps", "Shared by …", "Session maps"
        Heading,      ///< a server section's name: "On …", "Unassigned", "Other servers"
        Folder,       ///< a folder's or the loose maps' header; `key`, `text`, `count`
        FolderRename, ///< the folder being renamed: only its input
        Unassigned,   ///< the collapsible "Unassigned" header; `count`
        Area,         ///< a map; `entry`
        OpenArea,     ///< the map shown, with its actions
        AreaRename,   ///< the map being renamed: only its input
    };
    Kind kind = Kind::Title;
    /// The title, heading or folder name; in a rename, the name typed so far.
    std::string text{};
    AreaListEntry entry{};
    /// A map row under a folder header (it may move between folders).
    bool in_folder = false;
    AreaListSectionKey key{};
    /// Folder: its maps; Unassigned: the folders and maps under it.
    std::size_t count = 0;
    /// Folder: one of the user's own (or the loose maps), with the folder menu.
    bool listed = false;
    bool collapsed = false;
    /// Folder, OpenArea: the buttons after the name.
    std::vector<RowAction> actions{};
};

/// The tags after a map's name, in their order ("Inactive", the lock, "copy", …).
struct NameTag {
    std::string text{};
    /// The lock glyph instead of a text.
    bool lock = false;
    std::string tip{};
};
[[nodiscard]] std::vector<NameTag> name_tags(const AreaListEntry& entry);

/// The lines and where each sits at the pane's width.
struct AreaListRows {
    std::vector<AreaListRow> rows;
    std::shared_ptr<const tarvex_toolkit::lists::RowLayout> layout;
};

/// The list's lines for the window as it is now, measured at the list's last known width.
[[nodiscard]] std::shared_ptr<const AreaListRows> area_list_rows(const State& state);

/// Where `rows` sit in a list of `room`: measured at its width, less the scroll bar's when they
/// are taller than the room.
[[nodiscard]] std::shared_ptr<const tarvex_toolkit::lists::RowLayout>
area_list_layout(const std::vector<AreaListRow>& rows, tarvex_toolkit::element::Size room);

/// The width the list is measured at before it was laid out.
inline constexpr float kUnsizedListWidth = 260;
inline constexpr float kListSpacing = 2;
inline constexpr float kListPadding = 4;

// The sizes the rows are drawn with.
inline constexpr double kNameSize = 14;
inline constexpr double kFolderNameSize = 13;
inline constexpr double kTagSize = 10;
inline constexpr double kTitleSize = 12;
inline constexpr double kMenuTextSize = 11;
inline constexpr double kIconSize = 12;
inline constexpr double kNameSpacing = 4;
inline constexpr double kFolderNameSpacing = 6;
inline constexpr double kActionSpacing = 4;
inline constexpr double kActionLineSpacing = 2;

} // namespace tarvex_ui::windows::map_editor::area_list
