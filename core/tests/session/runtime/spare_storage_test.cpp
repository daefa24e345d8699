#include "session/runtime/spare_storage.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tarvex_core::session::runtime {
namespace {

using Held = std::shared_ptr<int>;

std::vector<Held> holding(const Held& item, std::size_t count) {
    std::vector<Held> items(count, item);
    return items;
}

TEST(SpareStorage, KeepsTheRoomOfWhatIsGivenButNotWhatItHeld) {
    SpareStorage<Held> spare(2, 100);
    const auto item = std::make_shared<int>(7);
    std::vector<Held> given = holding(item, 50);
    const Held* room = given.data();
    spare.give(std::move(given));
    // What the vector held is let go at once, on the giving thread.
    EXPECT_EQ(item.use_count(), 1);
    std::vector<Held> taken = spare.take();
    EXPECT_TRUE(taken.empty());
    EXPECT_EQ(taken.data(), room);
    EXPECT_GE(taken.capacity(), 50u);
    EXPECT_EQ(spare.take().capacity(), 0u);
}

TEST(SpareStorage, KeepsNoMoreThanItsCountAndNothingTooLarge) {
    SpareStorage<Held> spare(1, 100);
    const auto item = std::make_shared<int>(7);
    spare.give(holding(item, 101));
    EXPECT_EQ(spare.take().capacity(), 0u);
    spare.give(holding(item, 10));
    spare.give(holding(item, 20));
    EXPECT_EQ(spare.take().capacity(), 10u);
    EXPECT_EQ(spare.take().capacity(), 0u);
    EXPECT_EQ(item.use_count(), 1);
}

} // namespace
} // namespace tarvex_core::session::runtime
