/*
 * Checks where a profile's password ends up when the dialog saves it: in the credential store, in
 * a fallback file inside the profile folder, or nowhere. The fixture tests save through
 * store_profile_password against a temporary home and a fake store, then look into the store and
 * the folder themselves, because the returned storage value alone would not reveal a leftover
 * copy. The last test stands apart and runs the store probe with no store at all.
 */
#include "components/connect_dialog/profile/password.hpp"

#include "components/connect_dialog/connect_fixture.hpp"
#include "record_files/secret_fallback.hpp"
#include "testing/fake_credential_store.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace tarvex_ui::components::connect_dialog::profile {
namespace {

namespace fs = std::filesystem;
namespace records = tarvex_records;
using tarvex_testing::FakeCredentialStore;

constexpr std::string_view kAutoLogin = "hero\n$PASSWORD\n";

struct PasswordFixture : ::testing::Test {
    tarvex_testing::TempDir home;
    FakeCredentialStore store;
    // Must stay below home and store: members are built in declaration order and this initializer
    // uses both.
    records::record_files::SecretContext context{store, home.path(),
                                                 records::record_files::FallbackKey{}};
    fs::path profile_dir = home.path() / "mud" / "profiles" / "hero";
    fs::path fallback = profile_dir / ".password";

    PasswordFixture() { fs::create_directories(profile_dir); }

    std::optional<PasswordStorage> save(std::string_view password,
                                        std::string_view auto_login = kAutoLogin) {
        return store_profile_password(context, "mud", "hero", password, auto_login);
    }
    std::optional<std::string> in_store() const {
        return store.stored(records::record_files::profile_password_entry("mud", "hero"));
    }
    // Leaves a password in the store and a stale file beside it, so a test can see which of the
    // two copies was touched. A failed ASSERT_TRUE returns from seed only; the calling test goes
    // on.
    void seed(std::string_view password) {
        ASSERT_TRUE(store.set_password(records::record_files::profile_password_entry("mud", "hero"),
                                       password));
        std::ofstream(fallback) << "stale";
    }
};

TEST_F(PasswordFixture, TypedPasswordGoesToTheStoreAndReplacesAFallbackFile) {
    std::ofstream(fallback) << "stale";
    EXPECT_EQ(save(" secret "), PasswordStorage::CredentialStore);
    // The blanks around the password are part of it and must survive.
    EXPECT_EQ(in_store(), " secret ");
    EXPECT_FALSE(fs::exists(fallback));
}

TEST_F(PasswordFixture, UnusableStoreFallsBackToAScrambledFileAndSaysSo) {
    store.break_all();
    // Longer than the key, so the key is cycled.
    const std::string password = "0123456789abcdefghijklmnopqrstuvwxyz-ü";
    EXPECT_EQ(save(password), PasswordStorage::FallbackFile);
    ASSERT_TRUE(fs::exists(fallback));
    // The file holds two characters per password byte. size() counts bytes, and ü takes two in
    // UTF-8, so 39 bytes give a file of 78.
    EXPECT_EQ(fs::file_size(fallback), 2 * password.size());
    EXPECT_EQ(records::server_config::profile_password_load(context, "mud", "hero"), password);
    EXPECT_EQ(saved_password_storage(context, "mud", "hero"), PasswordStorage::FallbackFile);
}

TEST_F(PasswordFixture, FailedFallbackWriteStoresNothingAndClaimsNothing) {
    store.break_all();
    // Without its folder the fallback file cannot be written either, so both ways of saving fail.
    fs::remove_all(profile_dir);
    EXPECT_EQ(save("secret"), std::nullopt);
    EXPECT_FALSE(fs::exists(fallback));
}

TEST_F(PasswordFixture, BlankInputKeepsTheStoredPassword) {
    seed("old");
    EXPECT_EQ(save("   "), std::nullopt);
    EXPECT_EQ(in_store(), "old");
    EXPECT_TRUE(fs::exists(fallback));
    // With both copies present, the store is the one reported.
    EXPECT_EQ(saved_password_storage(context, "mud", "hero"), PasswordStorage::CredentialStore);
}

TEST_F(PasswordFixture, TextWithoutPlaceholderDropsTheStoredPassword) {
    seed("old");
    // Case matters: this is not the placeholder.
    EXPECT_EQ(save("typed but unused", "hero\n$password\n"), std::nullopt);
    // Without the exact placeholder the password has no use, so the typed one is not saved and
    // both old copies go.
    EXPECT_EQ(in_store(), std::nullopt);
    EXPECT_FALSE(fs::exists(fallback));
    EXPECT_EQ(saved_password_storage(context, "mud", "hero"), std::nullopt);
}

// The dialog asks at opening whether the store works; with none at all it must say it does
// not rather than fail.
TEST(CredentialStoreProbe, AMissingStoreIsReportedUnusable) {
    // Default services hold no store. The task must still deliver an answer, with usable set to
    // false.
    const auto probe = task_probe_credential_store(ConnectServices{});
    const auto probed = probe.run_work(0);
    ASSERT_TRUE(probed.has_value());
    const auto* answer = message_if<CredentialStoreProbed>(*probed);
    ASSERT_NE(answer, nullptr);
    EXPECT_FALSE(answer->usable);
}

} // namespace
} // namespace tarvex_ui::components::connect_dialog::profile
