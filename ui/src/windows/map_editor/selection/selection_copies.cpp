#include "windows/map_editor/selection/selection_copies.hpp"

#include <algorithm>

namespace tarvex_ui::windows::map_editor::selection {
namespace {

using tarvex_mapview::view::MapItem;

template <typename Id, typename Pick>
std::vector<Id> collect_of_kind(const Selection& selection, MapItem::Kind kind, Pick pick) {
    std::vector<Id> found;
    for (const MapItem& item : selection) {
        if (item.kind == kind) found.push_back(pick(item));
    }
    return found;
}

// The next selected item of `kind` that the area holds, or null at the end.
template <typename Item> const Item* next_held(SelectionCopyWalk<Item>& walk, MapItem::Kind kind) {
    for (; walk.at != walk.end; ++walk.at) {
        if (walk.at->kind != kind) continue;
        const auto held = std::ranges::find(walk.items, walk.at->id, &Item::id);
        if (held == walk.items.end()) continue;
        ++walk.at;
        return &*held;
    }
    return nullptr;
}

} // namespace

std::vector<std::int32_t> collect_selected_room_numbers(const Selection& selection) {
    return collect_of_kind<std::int32_t>(selection, MapItem::Kind::Room,
                                         [](const MapItem& item) { return item.room_number; });
}

std::vector<map::Uuid> collect_selected_label_ids(const Selection& selection) {
    return collect_of_kind<map::Uuid>(selection, MapItem::Kind::Label,
                                      [](const MapItem& item) { return item.id; });
}

std::vector<map::Uuid> collect_selected_shape_ids(const Selection& selection) {
    return collect_of_kind<map::Uuid>(selection, MapItem::Kind::Shape,
                                      [](const MapItem& item) { return item.id; });
}

std::optional<LabelCopy> next_selected_label_copy(SelectionCopyWalk<map::Label>& walk) {
    const map::Label* label = next_held(walk, MapItem::Kind::Label);
    if (label == nullptr) return std::nullopt;
    return label_copy(*label);
}

std::optional<ShapeCopy> next_selected_shape_copy(SelectionCopyWalk<map::Shape>& walk) {
    const map::Shape* shape = next_held(walk, MapItem::Kind::Shape);
    if (shape == nullptr) return std::nullopt;
    return shape_copy(*shape);
}

std::vector<std::pair<std::string, std::string>>
collect_property_pairs(std::span<const map::Property> properties) {
    std::vector<std::pair<std::string, std::string>> pairs;
    pairs.reserve(properties.size());
    for (const map::Property& property : properties)
        pairs.emplace_back(property.name, property.value);
    return pairs;
}

} // namespace tarvex_ui::windows::map_editor::selection
