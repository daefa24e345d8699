/*
 * Fills the Security state by hand and checks the element tree that security_view builds from it,
 * so no request is made. The lists are optional values, and the view tells one that has not
 * arrived from one that arrived empty. The times are given with different offsets to show that the
 * rows are written in UTC.
 */
#include "windows/settings/security/view.hpp"

#include "date_time/utc_time.hpp"
#include "element/inspect.hpp"
#include "support/cloud_handle.hpp"
#include "support/looks.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_ui::windows::settings::security {
namespace {

using tarvex_ui::testing::settings_look;

TEST(SettingsWindow, CreatedKeyIsShownOnceReadOnlyAndSelectable) {
    State state = make_state(tarvex_ui::testing::cloud_handle(/*signed_in=*/true));
    state.created_key =
        cloud_api::CreatedApiKey{.id = {}, .api_key = "tvx_secret", .key_suffix = "secret"};
    const auto view = security_view(state, settings_look());
    const auto key = tarvex_toolkit::element::find_by_id(view, "settings-created-key");
    ASSERT_TRUE(key);
    const auto* props = key.props<tarvex_toolkit::element::TextInputProps>();
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(props->value, "tvx_secret");
    EXPECT_TRUE(props->selectable);
    // Asking the field what it would send for typed text gives no message, which is what makes it
    // read-only; being selectable still lets the key be copied.
    EXPECT_FALSE(key.input("edited").has_value());
}

cloud_api::UtcTime at(std::string_view text) {
    return tarvex_platform::date_time::parse_rfc3339(text).value();
}

// Each list shows "Loading…" until it arrives, its empty line, or a row per entry with its
// times in UTC and the words for what is missing.
TEST(SettingsWindow, SecurityListsShowLoadingEmptyAndTheirRows) {
    using ::testing::Contains;
    using ::testing::IsSupersetOf;
    using ::testing::Not;
    State state = make_state(tarvex_ui::testing::cloud_handle(/*signed_in=*/true));
    // Builds a new view on each call and captures the state by reference, so every check sees the
    // fields set just before it.
    auto texts = [&] {
        return tarvex_toolkit::element::texts(security_view(state, settings_look()));
    };
    EXPECT_EQ(std::ranges::count(texts(), "Loading…"), 2);
    EXPECT_THAT(texts(), IsSupersetOf({"Security", "Refresh", "API keys", "Create API key",
                                       "Creating a key requires a logged-in session; keys are "
                                       "shown once at creation.",
                                       "Sessions",
                                       "Revoking the session you're currently using signs you "
                                       "out."}));

    // An engaged but empty list has arrived, so the loading text gives way to the empty line.
    state.api_keys.emplace();
    state.sessions.emplace();
    EXPECT_THAT(texts(), IsSupersetOf({"No API keys.", "No active sessions."}));
    EXPECT_THAT(texts(), Not(Contains("Loading…")));

    // Half past midnight at -01:00 is 01:30 UTC, still on 6 May. Key rows show the date only. A
    // missing suffix becomes eight question marks, and a missing last use reads "never used".
    state.api_keys = {
        {.id = {}, .key_suffix = std::nullopt, .created_at = at("2026-03-04T23:59:59Z")},
        {.id = {},
         .key_suffix = "a1b2c3d4",
         .created_at = at("2026-03-04T10:00:00+02:00"),
         .last_used_at = at("2026-05-06T00:30:00-01:00")}};
    // Session rows also show the minutes: 01:02:03 at +01:00 becomes 00:02. Seconds are dropped
    // and not rounded, so 23:59:59 stays 23:59 on the same day. A session without a last use reads
    // "unused".
    state.sessions = {{.id = {},
                       .created_at = at("2026-03-04T23:59:59Z"),
                       .expires_at = at("2026-04-03T08:07:00Z")},
                      {.id = {},
                       .created_at = at("2026-03-04T10:00:00Z"),
                       .last_used_at = at("2026-03-05T01:02:03+01:00"),
                       .expires_at = at("2026-04-03T10:00:00Z")}};
    state.error = "Not found.";
    EXPECT_THAT(texts(),
                IsSupersetOf({"Not found.", "…????????", "created 2026-03-04", "never used",
                              "…a1b2c3d4", "last used 2026-05-06", "created 2026-03-04 23:59",
                              "expires 2026-04-03 08:07", "unused", "last used 2026-03-05 00:02"}));
    EXPECT_THAT(texts(), Not(Contains("No API keys.")));
}

} // namespace
} // namespace tarvex_ui::windows::settings::security
