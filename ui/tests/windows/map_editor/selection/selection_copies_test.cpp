#include "windows/map_editor/selection/selection_copies.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace tarvex_ui::windows::map_editor::selection {
namespace {

using tarvex_mapview::view::MapItem;

map::Uuid item_id(std::uint8_t n) {
    map::Uuid made;
    made.bytes[15] = n;
    return made;
}

template <typename T> std::vector<T> sorted(std::vector<T> values) {
    std::ranges::sort(values);
    return values;
}

TEST(SelectionCopies, CollectionsKeepEachKindOfItem) {
    const Selection selection = {MapItem::room(3), MapItem::room(1), MapItem::label(item_id(1)),
                                 MapItem::shape(item_id(1)), MapItem::shape(item_id(2))};
    EXPECT_EQ(sorted(collect_selected_room_numbers(selection)), (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(collect_selected_label_ids(selection), std::vector<map::Uuid>{item_id(1)});
    EXPECT_EQ(sorted(collect_selected_shape_ids(selection)),
              (std::vector<map::Uuid>{item_id(1), item_id(2)}));
    EXPECT_TRUE(collect_selected_room_numbers({}).empty());
}

TEST(SelectionCopies, LabelCopiesSkipDeletedLabelsAndKeepTheSecretMark) {
    const std::vector<map::Label> labels = {
        {.id = item_id(1), .level = 2, .x = 1.5F, .text = "Gate", .is_secret = true}};
    // The label item 2 was deleted from the area meanwhile.
    const Selection selection = {MapItem::label(item_id(2)), MapItem::label(item_id(1)),
                                 MapItem::room(1)};
    auto walk = walk_selection<map::Label>(selection, labels);
    std::vector<LabelCopy> copies;
    while (auto copy = next_selected_label_copy(walk))
        copies.push_back(std::move(*copy));
    ASSERT_EQ(copies.size(), 1U);
    EXPECT_EQ(copies[0], (LabelCopy{.text = "Gate", .level = 2, .x = 1.5F, .is_secret = true}));
}

TEST(SelectionCopies, AShapeWithoutColoursCopiesAsEmptyTexts) {
    const std::vector<map::Shape> shapes = {
        {.id = item_id(1), .width = 4, .stroke_width = 2},
        {.id = item_id(2), .background_color = "#fff", .stroke_color = "red"}};
    const Selection selection = {MapItem::shape(item_id(1))};
    auto walk = walk_selection<map::Shape>(selection, shapes);
    auto copy = next_selected_shape_copy(walk);
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(*copy, (ShapeCopy{.background_color = "",
                                .stroke_color = "",
                                .stroke_width = 2,
                                .width = 4,
                                .is_secret = false}));
    EXPECT_FALSE(next_selected_shape_copy(walk).has_value());
}

TEST(SelectionCopies, PropertyPairsDropTheSecretMark) {
    const std::vector<map::Property> properties = {{"b", "2", true}, {"a", "1", false}};
    EXPECT_EQ(collect_property_pairs(properties),
              (std::vector<std::pair<std::string, std::string>>{{"b", "2"}, {"a", "1"}}));
}

} // namespace
} // namespace tarvex_ui::windows::map_editor::selection
