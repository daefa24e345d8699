/*
 * Checks which base URLs may receive the session token and that CloudApiClient applies this rule
 * before it hands a call to its CloudService. The second test puts a counting stub in place of the
 * HTTP service, so a call stopped inside the client shows up as a counter that did not move.
 */
#include "account/client/cloud_api_client.hpp"

#include <gtest/gtest.h>

namespace tarvex_cloud::account::client {
namespace {

TEST(CloudAccount, TheTokenGoesOnlyOverHttpsOrToThisMachine) {
    struct Case {
        std::string_view url;
        bool allowed;
    };
    constexpr Case kCases[] = {
        {"https://api.example.com", true},
        {"HTTPS://api.example.com/v1", true},
        {"http://127.0.0.1:8080", true},
        {"http://localhost:9/api", true},
        {"http://[::1]:80", true},
        {"http://api.example.com", false},
        {"http://127.0.0.1.evil.com", false},
        {"http://localhost.evil.com", false},
        {"http://user@127.0.0.1@evil.com", false},
        {"ftp://127.0.0.1", false},
        {"", false},
        {"https://", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(may_carry_token(c.url), c.allowed);
    }
}

class CountingService : public CloudService {
public:
    CloudResult<RefreshedSession> refresh_session(const CloudCredential& credential) override {
        // Counted so that the test can tell a call that got here from one the client stopped.
        ++calls;
        return RefreshedSession{credential.token + "-new"};
    }
    CloudResult<AccountInfo> fetch_me(const CloudCredential&) override { return AccountInfo{}; }
    CloudResult<void> check_health() override {
        ++calls;
        return {};
    }
    CloudResult<std::vector<MapAreaPref>> fetch_area_prefs(const CloudCredential&) override {
        return std::vector<MapAreaPref>{};
    }
    CloudResult<MapAreaPref> push_area_pref(const CloudCredential&,
                                            const MapAreaPref& pref) override {
        return pref;
    }
    int calls = 0;
};

TEST(CloudAccount, TheClientWithholdsTheTokenFromAPlainHttpServiceAndWithoutASignIn) {
    auto service = std::make_shared<CountingService>();
    // Both trailing slashes must go, or joining a path such as "/me" would give a doubled slash.
    const CloudApiClient plain("http://cloud.example//", CredentialSlot(CloudCredential{"t"}),
                               service);
    EXPECT_EQ(plain.base_url(), "http://cloud.example");
    EXPECT_TRUE(plain.refresh_session().error().is<CloudError::RequestWithheld>());
    EXPECT_TRUE(plain.check_health().has_value());
    // The one call is the health check, which needs no token; the refresh never reached the
    // service.
    EXPECT_EQ(service->calls, 1);

    // The slot starts without a credential. Publishing after the client is built must still reach
    // it, so the client may not keep a credential read at construction.
    const CredentialSlot slot;
    const CloudApiClient secure("https://cloud.example", slot, service);
    EXPECT_TRUE(secure.refresh_session().error().is<CloudError::SignInRequired>());
    slot.publish(CloudCredential{"abc"});
    EXPECT_EQ(slot.generation(), 1U);
    EXPECT_EQ(secure.refresh_session()->session_token, "abc-new");
}

} // namespace
} // namespace tarvex_cloud::account::client
