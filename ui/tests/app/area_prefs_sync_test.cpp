/*
 * Checks how the map area preferences are exchanged with the account service, over real HTTP to a
 * local server. Each test changes the state through the app's update, runs the work of the
 * returned task by hand, and feeds the resulting message back in, so every step happens in a known
 * order. What was sent is then read from the server's request list.
 */
#include "account_service/account_service.hpp"
#include "app/app.hpp"
#include "app/area_prefs.hpp"
#include "support/app_fixture.hpp"
#include "support/log_lines.hpp"
#include "testing/http_server.hpp"
#include "uuid/uuid.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_ui::app {
namespace {

using tarvex_records::settings::MapAreaPref;
using ::testing::ElementsAre;

// The area preferences' fetch and pushes against the account API's stand-in.
class AreaPrefsSyncTest : public ::testing::Test {
protected:
    // The body runs once all members are built. It replaces the state's handle with one that
    // points at the local server and holds a credential issued by the service, while the account
    // cell stays the one the state already had.
    AreaPrefsSyncTest() {
        state_.cloud.handle = cloud_account::cloud_account_handle(
            server_.url(""),
            cloud_account::CredentialSlot(
                cloud_account::CloudCredential{service_.sign_in_elsewhere("me@example.com")}),
            state_.cloud.handle.account);
    }

    // Runs the `index`th work of `task` and hands its message to the update.
    AppTask answer(const AppTask& task, std::size_t index) {
        auto message = task.run_work(index);
        EXPECT_TRUE(message.has_value());
        return app_update(state_, std::move(*message));
    }

    // A request without a body still gets the separating space, so the fetch reads "GET
    // /me/area-prefs " with a space at its end.
    std::vector<std::string> request_lines() const {
        std::vector<std::string> lines;
        for (const auto& request : server_.requests()) {
            lines.push_back(request.method + " " + request.target + " " + request.body);
        }
        return lines;
    }

    // The order matters: the service is built on the server and so has to come after it, and it is
    // destroyed before it.
    tarvex_testing::HttpServer server_;
    tarvex_testing::services::AccountService service_{server_};
    AppState state_ = testing::app_state(/*signed_in=*/true);
};

TEST_F(AreaPrefsSyncTest, AFetchPushesWhatTheServiceLacksAndKeepsThePushedAreasAnswer) {
    // Given in upper case on purpose: the request paths expected below have the same id in lower
    // case.
    const AreaId disabled =
        tarvex_platform::uuid::parse_uuid("0B9C6F1E-2D3A-4C5B-8E7F-1011121314AA").value();
    const AreaId enabled =
        tarvex_platform::uuid::parse_uuid("0b9c6f1e-2d3a-4c5b-8e7f-1011121314bb").value();
    // Neither preference has a time yet, so a time found later can only have come with an answer.
    state_.area_prefs = {{disabled, MapAreaPref{disabled, true, {}}},
                         {enabled, MapAreaPref{enabled, false, {}}}};

    const AppTask fetch = app_update(state_, message::FetchAreaPrefs{});
    ASSERT_THAT(fetch.names(), ElementsAre("fetch_area_prefs"));
    // The service knows none: only the disabled area goes up.
    const AppTask merged = answer(fetch, 0);
    // The merge may return other actions too, so the push is found by name and its index kept for
    // running it.
    std::vector<std::size_t> pushes;
    for (std::size_t i = 0; i < merged.actions().size(); ++i) {
        if (merged.actions()[i].name == "push_area_pref") pushes.push_back(i);
    }
    ASSERT_EQ(pushes.size(), 1U);
    (void)answer(merged, pushes[0]);
    // The service's time is taken; the area stays the pushed one.
    EXPECT_TRUE(state_.area_prefs.at(disabled).disabled);
    EXPECT_NE(state_.area_prefs.at(disabled).updated_at, tarvex_platform::date_time::UtcTime{});

    // Switching it on again pushes false, not an empty object.
    const std::vector<std::pair<AreaId, bool>> changes =
        update_area_prefs(state_.area_prefs, {}, state_.area_prefs.at(disabled).updated_at);
    (void)answer(push_area_prefs(state_, changes), 0);
    // The update was given no disabled areas, so the area that had been disabled is the one change
    // it reports, with false.
    EXPECT_FALSE(state_.area_prefs.at(disabled).disabled);

    const std::string path = "/me/area-prefs/0b9c6f1e-2d3a-4c5b-8e7f-1011121314aa";
    // The whole list is compared in order, which also proves that the area that was enabled from
    // the start is never sent.
    EXPECT_THAT(request_lines(),
                ElementsAre("GET /me/area-prefs ", "PUT " + path + R"( {"disabled":true})",
                            "PUT " + path + R"( {"disabled":false})"));
}

TEST_F(AreaPrefsSyncTest, APushAfterSigningOutSendsNothingAndIsAWarning) {
    const AreaId area =
        tarvex_platform::uuid::parse_uuid("0b9c6f1e-2d3a-4c5b-8e7f-1011121314aa").value();
    state_.area_prefs = {{area, MapAreaPref{area, true, {}}}};
    // The push is created while signed in and run after the credential is gone. It fails all the
    // same, so the credential has to be looked up when the work runs and not when the task is
    // made.
    const AppTask push = push_area_prefs(state_, {{area, true}});
    state_.cloud.handle.slot().publish(std::nullopt);
    (void)testing::take_log_lines();
    (void)answer(push, 0);
    // The missing credential is noticed before anything goes over the network. The log was emptied
    // just before the push, so the one warning below is its own.
    EXPECT_TRUE(server_.requests().empty());
    EXPECT_THAT(testing::take_log_lines(),
                ElementsAre("WARN tarvex_ui::app: area-prefs push for "
                            "0b9c6f1e-2d3a-4c5b-8e7f-1011121314aa failed: Not signed in: no "
                            "credential configured"));
}

} // namespace
} // namespace tarvex_ui::app
