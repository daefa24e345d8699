#include "cloud_api/credential_slot.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace tarvex_cloud::cloud_api {
namespace {

CloudCredential session(std::string token) {
    return {.token = std::move(token), .kind = CredentialKind::SessionToken};
}

TEST(CredentialSlot, ReplacementsRaiseTheGenerationThatCopiesShare) {
    const CredentialSlot slot(session("first"));
    const CredentialSlot copy = slot;
    EXPECT_EQ(slot.generation(), 0U);
    ASSERT_NE(copy.credential(), nullptr);
    EXPECT_EQ(copy.credential()->token, "first");

    // A refresh started now captures generation 0.
    const std::uint64_t refresh_started = slot.generation();
    // Signing out: the logout request keeps a private slot with the old token.
    const CredentialSlot logout(*slot.credential());
    slot.publish(std::nullopt);
    EXPECT_EQ(copy.credential(), nullptr);
    EXPECT_EQ(logout.credential()->token, "first");
    slot.publish(session("second"));
    EXPECT_EQ(copy.generation(), 2U);
    EXPECT_EQ(copy.credential()->token, "second");
    EXPECT_EQ(logout.generation(), 0U);
    EXPECT_NE(refresh_started, copy.generation()) << "a result started before is dropped";
}

TEST(CredentialSlot, ReadersSeeOneWholeCredentialWhileItIsReplaced) {
    const CredentialSlot slot(session(std::string(64, 'a')));
    std::atomic<bool> done = false;
    std::atomic<int> torn = 0;
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!done) {
                const auto held = slot.credential();
                if (held && held->token != std::string(64, 'a') &&
                    held->token != std::string(64, 'b')) {
                    ++torn;
                }
            }
        });
    }
    for (int i = 0; i < 5000; ++i) {
        slot.publish(i % 3 == 2 ? std::nullopt
                                : std::optional(session(std::string(64, i % 3 == 0 ? 'b' : 'a'))));
    }
    done = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(slot.generation(), 5000U);
}

TEST(CloudCredential, ItsFormattedFormHidesTheToken) {
    EXPECT_EQ(fmt::format("{}", session("secret-token")),
              "CloudCredential { kind: SessionToken, token: <redacted> }");
    EXPECT_EQ(fmt::format("{}", CloudCredential{"k", CredentialKind::ApiKey}),
              "CloudCredential { kind: ApiKey, token: <redacted> }");
}

TEST(UpgradeNoticeCell, CopiesShareTheAnnouncedVersion) {
    const UpgradeNoticeCell cell;
    const UpgradeNoticeCell copy = cell;
    EXPECT_FALSE(copy.load().has_value());
    cell.publish("0.5.0");
    EXPECT_EQ(copy.load(), "0.5.0");
}

} // namespace
} // namespace tarvex_cloud::cloud_api
