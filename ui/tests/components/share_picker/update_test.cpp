#include "components/share_picker/update.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_ui::components::share_picker {
namespace {

using ::testing::ElementsAre;
using E = tarvex_cloud::cloud_api::CloudError;

UserId user(std::uint8_t last) {
    UserId id;
    id.bytes[15] = last;
    return id;
}

TEST(SharePicker, BoxesPickAnyNumberAndAChoicePicksExactlyOne) {
    const UserId alice = user(1);
    const UserId bob = user(2);
    Recipients picker;
    share_picker_update(picker, ToggleRecipient{alice, true});
    share_picker_update(picker, ToggleRecipient{bob, true});
    share_picker_update(picker, ToggleRecipient{bob, true});
    EXPECT_THAT(picker.selected, ElementsAre(alice, bob));
    EXPECT_EQ(chosen(picker), std::nullopt) << "two picked is no one choice";

    share_picker_update(picker, ToggleRecipient{alice, false});
    EXPECT_EQ(chosen(picker), bob);
    share_picker_update(picker, ToggleRecipient{user(9), false});
    EXPECT_THAT(picker.selected, ElementsAre(bob)) << "clearing one never picked changes nothing";

    share_picker_update(picker, ToggleRecipient{alice, true});
    share_picker_update(picker, ChooseFriend{alice});
    EXPECT_THAT(picker.selected, ElementsAre(alice)) << "a choice replaces every pick";
    share_picker_update(picker, ChooseFriend{alice});
    EXPECT_EQ(chosen(picker), alice) << "choosing the chosen one again keeps them";
}

TEST(SharePicker, TheFriendsListOrItsFailureReplacesWhatWasThere) {
    Recipients picker;
    EXPECT_EQ(loaded_friends(picker), nullptr) << "loading";
    share_picker_update(
        picker, FriendsLoaded{std::vector<FriendView>{{.user_id = user(1), .nickname = "a"}}});
    ASSERT_NE(loaded_friends(picker), nullptr);
    EXPECT_EQ(loaded_friends(picker)->size(), 1U);

    share_picker_update(picker, FriendsLoaded{std::unexpected(E{E::Network{"down"}})});
    EXPECT_EQ(loaded_friends(picker), nullptr);
    const auto* failed = std::get_if<LoadFailed>(&picker.friends);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->text, "Network error: down");

    share_picker_update(picker, FilterChanged{" Al "});
    EXPECT_EQ(picker.filter, " Al ") << "kept as typed; the match trims it";
}

} // namespace
} // namespace tarvex_ui::components::share_picker
