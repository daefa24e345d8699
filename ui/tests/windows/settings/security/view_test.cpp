#include "windows/settings/security/view.hpp"

#include "element/inspect.hpp"
#include "support/app_fixture.hpp"

#include <gtest/gtest.h>

namespace tarvex_ui::windows::settings::security {
namespace {

TEST(SettingsWindow, CreatedKeyIsShownOnceReadOnlyAndSelectable) {
    State state = make_state(tarvex_ui::testing::cloud_handle(/*signed_in=*/true));
    state.created_key =
        cloud_api::CreatedApiKey{.id = {}, .api_key = "tvx_secret", .key_suffix = "secret"};
    const auto view = security_view(state);
    const auto key = tarvex_toolkit::element::find_by_id(view, "settings-created-key");
    ASSERT_TRUE(key);
    const auto* props = key.props<tarvex_toolkit::element::TextInputProps>();
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(props->value, "tvx_secret");
    EXPECT_TRUE(props->selectable);
    EXPECT_FALSE(key.input("edited").has_value());
}

} // namespace
} // namespace tarvex_ui::windows::settings::security
