/*
 * Feeds exits made by one helper through normalize_exit and compares the results field by field,
 * covering an empty colour, an unreadable one and a valid one, with path and command first left at
 * their defaults and then set.
 */
#include "model/indexed_exit.hpp"

#include <gtest/gtest.h>

namespace tarvex_maps::model {

namespace map = tarvex_cloud::map;
namespace {

map::Exit exit_with(std::string color) {
    map::Exit exit;
    exit.id.bytes[15] = 7;
    exit.from_direction = map::Direction::Up;
    exit.to_room_number = 4;
    exit.weight = 2.5F;
    exit.style = map::ExitStyle::Dashed;
    exit.color = std::move(color);
    exit.to_area_token = "";
    exit.is_secret = true;
    return exit;
}

TEST(NormalizeExit, EmptyTextsBecomeNoneAndTheColourIsResolved) {
    const IndexedExit plain = normalize_exit(exit_with(""));
    EXPECT_EQ(plain.draw_color(), kDefaultExitColor);
    // The default channel is 128/255, about 0.502, at full opacity.
    EXPECT_FLOAT_EQ(plain.draw_color().red, 0.50196081F);
    EXPECT_EQ(plain.draw_color().alpha, 1.0F);
    EXPECT_FALSE(plain.color().has_value());
    EXPECT_FALSE(plain.path().has_value());
    EXPECT_FALSE(plain.command().has_value());
    // Unlike the colour, an empty area token stays a present, empty text.
    EXPECT_EQ(plain.to_area_token(), std::optional<std::string>(""));
    EXPECT_EQ(plain.id, exit_with("").id);
    EXPECT_EQ(plain.from_direction, map::Direction::Up);
    EXPECT_EQ(plain.to_room_number, 4);
    EXPECT_EQ(plain.weight, 2.5F);
    EXPECT_EQ(plain.style(), map::ExitStyle::Dashed);
    EXPECT_TRUE(plain.is_secret);

    // Unreadable text falls back to the default only for drawing; color() still returns it as
    // written.
    const IndexedExit unreadable = normalize_exit(exit_with("not a colour"));
    EXPECT_EQ(unreadable.draw_color(), kDefaultExitColor);
    EXPECT_EQ(unreadable.color(), "not a colour");

    map::Exit walked = exit_with("#00ff00");
    walked.path = "n;e";
    walked.command = "open door";
    const IndexedExit coloured = normalize_exit(walked);
    // Green ff is 255/255 = 1, and alpha is 1 when the text gives none.
    EXPECT_EQ(coloured.draw_color(), (map::RgbaColor{0, 1, 0, 1}));
    EXPECT_EQ(coloured.path(), "n;e");
    EXPECT_EQ(coloured.command(), "open door");
}

} // namespace
} // namespace tarvex_maps::model
