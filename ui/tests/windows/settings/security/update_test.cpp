#include "windows/settings/security/update.hpp"

#include "element/inspect.hpp"
#include "support/cloud_handle.hpp"
#include "support/looks.hpp"
#include "uuid/uuid.hpp"
#include "windows/settings/cloud_fixture.hpp"
#include "windows/settings/security/view.hpp"
#include "windows/settings/show_failure.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_ui::windows::settings::security {
namespace {

using tarvex_ui::testing::settings_look;

using ::testing::ElementsAre;

TEST(SettingsWindow, SecurityAnswersShowErrorsAndRevocationsReloadTheLists) {
    State state = make_state(tarvex_ui::testing::cloud_handle(/*signed_in=*/true));
    (void)security_update(state, ApiKeyCreated{std::unexpected(cloud::CloudError{
                                     cloud::CloudError::NotSignedIn{"no credential configured"}})});
    // The cloud error's own text is replaced by a sentence that fits the action that failed.
    EXPECT_EQ(state.error,
              std::optional<std::string>(
                  "Creating API keys requires being logged in (not just an API key)."));

    const auto revoked = security_update(
        state,
        ApiKeyRevoked{std::unexpected(cloud::CloudError{cloud::CloudError::NotFoundOrNoAccess{}})});
    EXPECT_EQ(state.error, std::optional<std::string>("Not found."));
    // The lists are loaded again although the revocation failed, because a key that was not found
    // means the shown list is out of date.
    EXPECT_THAT(revoked.names(), ElementsAre("list_api_keys", "list_sessions"));

    // An answer made under the credential before a sign-in or sign-out is dropped.
    state.error.reset();
    // Publishing to the slot, even with no credential, makes answers numbered 0 belong to the
    // past. The error was cleared just before, so the check below shows that the late answer wrote
    // nothing.
    state.cloud.slot().publish(std::nullopt);
    EXPECT_TRUE(security_update(state, ApiKeyRevoked{.result = std::unexpected(cloud::CloudError{
                                                         cloud::CloudError::NotFoundOrNoAccess{}}),
                                                     .credential = 0})
                    .is_none());
    EXPECT_FALSE(state.error);

    // The lists load once, on the first visit.
    State fresh = make_state(tarvex_ui::testing::cloud_handle(/*signed_in=*/true));
    EXPECT_EQ(security_open(fresh).names().size(), 2U);
    // Only the key list is filled here; that alone is enough for a later visit to load nothing.
    fresh.api_keys.emplace();
    EXPECT_TRUE(security_open(fresh).is_none());
}

// Signed out, or with no service to answer: the error line says which in a player's words and
// neither list claims to be still loading; Refresh loads them again.
TEST(SettingsWindow, SecurityListsThatFailSayWhyAndStopLoading) {
    struct Case {
        bool signed_in;
        std::string error;
    };
    for (const Case& c :
         {Case{false, "Sign in on the Account page to see your API keys and sessions."},
          Case{true, std::string(kServiceUnreachable)}}) {
        State state = make_state(tarvex_ui::testing::cloud_handle(c.signed_in));
        const auto load = security_open(state);
        ASSERT_EQ(load.actions().size(), 2U);
        // Both answers are delivered before anything is checked, so the second must leave the same
        // error in place as the first.
        for (std::size_t i = 0; i < 2; ++i) {
            auto answer = load.run_work(i);
            ASSERT_TRUE(answer.has_value());
            (void)security_update(state, std::move(*answer));
        }
        EXPECT_EQ(state.error, std::optional<std::string>(c.error)) << c.signed_in;
        const auto texts = tarvex_toolkit::element::texts(security_view(state, settings_look()));
        // One line for each of the two lists.
        EXPECT_EQ(std::ranges::count(texts, "Not loaded."), 2) << c.signed_in;
        EXPECT_EQ(std::ranges::count(texts, "Loading…"), 0) << c.signed_in;

        // The new task is never run. Asking for the reload is enough to put both lists back to
        // loading, before any answer arrives.
        EXPECT_EQ(security_update(state, ReloadSecurity{}).actions().size(), 2U);
        EXPECT_EQ(
            std::ranges::count(
                tarvex_toolkit::element::texts(security_view(state, settings_look())), "Loading…"),
            2);
    }
}

// Each Security request against the stand-in: listing, creating with no body at all, and
// revoking by the id's lower-case form, whatever case the list used.
TEST_F(SettingsWindowCloudTest, SecurityRequestsListCreateAndRevokeAtTheService) {
    State state = make_state(signed_in_at_service("me@example.com"));
    // Runs each action in order and hands its answer to the update. Tasks returned by those
    // updates are dropped, so an answer that asks for more work, such as a creation, has to be
    // delivered separately. A failed assertion leaves only the lambda.
    auto deliver_all = [&](const tarvex_toolkit::task::Task<Message>& task) {
        for (std::size_t i = 0; i < task.actions().size(); ++i) {
            auto answer = task.run_work(i);
            ASSERT_TRUE(answer.has_value());
            (void)security_update(state, std::move(*answer));
        }
    };
    deliver_all(security_open(state));
    ASSERT_TRUE(state.api_keys.has_value());
    EXPECT_TRUE(state.api_keys->empty());
    // A missing list counts as empty here and fails the size check. The one session is the one the
    // fixture signed in with.
    ASSERT_EQ(state.sessions.value_or(std::vector<cloud_api::SessionInfo>{}).size(), 1U);

    const auto create = security_update(state, CreateApiKey{});
    auto created = create.run_work(0);
    ASSERT_TRUE(created.has_value());
    // The answer to the creation returns a task that loads both lists, and delivering it is what
    // brings the new key into api_keys.
    deliver_all(security_update(state, std::move(*created)));
    ASSERT_TRUE(state.created_key.has_value()) << state.error.value_or("");
    ASSERT_EQ(state.api_keys->size(), 1U);
    EXPECT_EQ(state.api_keys->at(0).key_suffix, state.created_key->key_suffix);
    (void)security_update(state, CreatedKeyDismissed{});
    EXPECT_FALSE(state.created_key.has_value());

    // Both ids are copied out first, as the reload after each revocation replaces the lists they
    // come from.
    const cloud_api::Uuid key = state.api_keys->at(0).id;
    const cloud_api::Uuid session = state.sessions->at(0).id;
    const auto revoke_key = security_update(state, RevokeApiKey{key});
    deliver_all(security_update(state, std::move(*revoke_key.run_work(0))));
    EXPECT_TRUE(state.api_keys->empty());
    EXPECT_FALSE(state.error.has_value());
    const auto revoke_session = security_update(state, RevokeSession{session});
    // The revoked session is the one whose token every request carries, so both list requests
    // after it are refused.
    deliver_all(security_update(state, std::move(*revoke_session.run_work(0))));
    // That was this program's own session: the reload shows what the service says of it.
    EXPECT_EQ(state.error, std::optional<std::string>("no session"));

    const std::string key_id = tarvex_platform::uuid::format_uuid(key);
    const std::string session_id = tarvex_platform::uuid::format_uuid(session);
    // Eleven requests: two for the first visit, then one action and two list requests for each of
    // the creation and the two revocations. The POST line ends at "bearer", which shows that it
    // had no body.
    EXPECT_THAT(request_lines(),
                ElementsAre("GET /me/api-keys bearer", "GET /me/sessions bearer",
                            "POST /me/api-keys bearer", "GET /me/api-keys bearer",
                            "GET /me/sessions bearer", "DELETE /me/api-keys/" + key_id + " bearer",
                            "GET /me/api-keys bearer", "GET /me/sessions bearer",
                            "DELETE /me/sessions/" + session_id + " bearer",
                            "GET /me/api-keys bearer", "GET /me/sessions bearer"));
}

} // namespace
} // namespace tarvex_ui::windows::settings::security
