#pragma once

#include "map/label.hpp"
#include "map/room.hpp"
#include "map/shape.hpp"
#include "view/editor_state.hpp"
#include "windows/map_editor/selection/item_copies.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tarvex_ui::windows::map_editor::selection {

using tarvex_mapview::view::Selection;

/// The room numbers, label ids and shape ids of the selection, each in the set's order.
[[nodiscard]] std::vector<std::int32_t> collect_selected_room_numbers(const Selection& selection);
[[nodiscard]] std::vector<map::Uuid> collect_selected_label_ids(const Selection& selection);
[[nodiscard]] std::vector<map::Uuid> collect_selected_shape_ids(const Selection& selection);

/// A walk over the selection for the labels or shapes of the shown area; borrows both.
template <typename Item> struct SelectionCopyWalk {
    Selection::const_iterator at;
    Selection::const_iterator end;
    std::span<const Item> items;
};

template <typename Item>
[[nodiscard]] SelectionCopyWalk<Item> walk_selection(const Selection& selection,
                                                     std::span<const Item> items) {
    return {.at = selection.begin(), .end = selection.end(), .items = items};
}

/// The copy of the next selected label found among the area's labels; a selected label the
/// area no longer holds is passed over.
[[nodiscard]] std::optional<LabelCopy>
next_selected_label_copy(SelectionCopyWalk<map::Label>& walk);
[[nodiscard]] std::optional<ShapeCopy>
next_selected_shape_copy(SelectionCopyWalk<map::Shape>& walk);

/// One (name, value) pair per property, in the list's order.
[[nodiscard]] std::vector<std::pair<std::string, std::string>>
collect_property_pairs(std::span<const map::Property> properties);

} // namespace tarvex_ui::windows::map_editor::selection
