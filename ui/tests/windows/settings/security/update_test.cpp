#include "windows/settings/security/update.hpp"

#include "support/app_fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_ui::windows::settings::security {
namespace {

using ::testing::ElementsAre;

TEST(SettingsWindow, SecurityAnswersShowErrorsAndRevocationsReloadTheLists) {
    State state = make_state(tarvex_ui::testing::cloud_handle(/*signed_in=*/true));
    (void)security_update(state, ApiKeyCreated{std::unexpected(
                                     cloud::CloudError{cloud::CloudError::SignInRequired{"x"}})});
    EXPECT_EQ(state.error,
              std::optional<std::string>(
                  "Creating API keys requires being logged in (not just an API key)."));

    const auto revoked = security_update(
        state,
        ApiKeyRevoked{std::unexpected(cloud::CloudError{cloud::CloudError::NotFoundOrNoAccess{}})});
    EXPECT_EQ(state.error, std::optional<std::string>("Not found or no access"));
    EXPECT_THAT(revoked.names(), ElementsAre("list_api_keys", "list_sessions"));

    // The lists load once, on the first visit.
    State fresh = make_state(tarvex_ui::testing::cloud_handle(/*signed_in=*/true));
    EXPECT_EQ(security_open(fresh).names().size(), 2U);
    fresh.api_keys.emplace();
    EXPECT_TRUE(security_open(fresh).is_none());
}

} // namespace
} // namespace tarvex_ui::windows::settings::security
