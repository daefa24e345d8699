/*
 * Runs store_profile_password against a fake credential store and a temporary home directory. The
 * tests put a password into the modal, make the call, and then look at the store, the fallback
 * file and modal.password_storage, which tells where the password went or stays empty if nothing
 * was saved. Whatever the outcome, the input fields must come back cleared.
 */
#include "components/modal/connect/password.hpp"

#include "models/secret_fallback.hpp"
#include "testing/fake_credential_store.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace tarvex_ui::components::modal::connect {
namespace {

namespace fs = std::filesystem;
namespace models = tarvex_core::models;
using tarvex_testing::FakeCredentialStore;

// Contains the placeholder that makes a stored password worth keeping; the last test passes a text
// without it.
constexpr std::string_view kAutoLogin = "hero\n$PASSWORD\n";

// Declaration order counts: the context is built from `store` and `home`, and both paths derive
// from `home`, so these have to come first.
struct PasswordFixture : ::testing::Test {
    tarvex_testing::TempDir home;
    FakeCredentialStore store;
    models::SecretContext context{store, home.path(), models::FallbackKey{}};
    fs::path profile_dir = home.path() / "mud" / "profiles" / "hero";
    fs::path fallback = profile_dir / ".password";
    ConnectModal modal;

    PasswordFixture() { fs::create_directories(profile_dir); }

    // Sets both flags as well, so that expect_input_cleared shows a real reset and not just
    // default values.
    void type(std::string password) {
        modal.password = std::move(password);
        modal.has_saved_password = true;
        modal.editing_password = true;
    }
    // Asks the fake directly, so a fallback file cannot be mistaken for a store entry.
    std::optional<std::string> in_store() const {
        return store.stored(models::profile_password_entry("mud", "hero"));
    }
    // Leaves a password in both places, which lets a test tell whether each was kept or removed.
    void seed(std::string_view password) {
        ASSERT_TRUE(store.set_password(models::profile_password_entry("mud", "hero"), password));
        std::ofstream(fallback) << "stale";
    }
    void expect_input_cleared() const {
        EXPECT_EQ(modal.password, "");
        EXPECT_FALSE(modal.has_saved_password);
        EXPECT_FALSE(modal.editing_password);
    }
};

TEST_F(PasswordFixture, TypedPasswordGoesToTheStoreAndReplacesAFallbackFile) {
    std::ofstream(fallback) << "stale";
    type(" secret ");
    store_profile_password(modal, context, "mud", "hero", kAutoLogin);
    // The surrounding spaces are part of the password and survive.
    EXPECT_EQ(in_store(), " secret ");
    EXPECT_FALSE(fs::exists(fallback));
    EXPECT_EQ(modal.password_storage, PasswordStorage::CredentialStore);
    expect_input_cleared();
}

TEST_F(PasswordFixture, UnusableStoreFallsBackToAScrambledFileAndSaysSo) {
    store.break_all();
    // Longer than the key, so the key is cycled.
    const std::string password = "0123456789abcdefghijklmnopqrstuvwxyz-ü";
    type(password);
    store_profile_password(modal, context, "mud", "hero", kAutoLogin);
    ASSERT_TRUE(fs::exists(fallback));
    // size() counts bytes: 36 digits and letters, the dash and two bytes for "ü" make 39, so the
    // file has 78, two for each password byte.
    EXPECT_EQ(fs::file_size(fallback), 2 * password.size());
    EXPECT_EQ(models::profile_password_load(context, "mud", "hero"), password);
    EXPECT_EQ(modal.password_storage, PasswordStorage::FallbackFile);
    expect_input_cleared();
}

TEST_F(PasswordFixture, FailedFallbackWriteStoresNothingAndClaimsNothing) {
    store.break_all();
    // With the directory gone the file cannot be created either, so both places fail.
    fs::remove_all(profile_dir);
    type("secret");
    store_profile_password(modal, context, "mud", "hero", kAutoLogin);
    EXPECT_FALSE(fs::exists(fallback));
    EXPECT_EQ(modal.password_storage, std::nullopt);
    expect_input_cleared();
}

TEST_F(PasswordFixture, BlankInputKeepsTheStoredPassword) {
    seed("old");
    type("   ");
    store_profile_password(modal, context, "mud", "hero", kAutoLogin);
    EXPECT_EQ(in_store(), "old");
    // Blank input touches neither place: even the stale file stays.
    EXPECT_TRUE(fs::exists(fallback));
    EXPECT_EQ(modal.password_storage, std::nullopt);
    expect_input_cleared();
}

TEST_F(PasswordFixture, TextWithoutPlaceholderDropsTheStoredPassword) {
    seed("old");
    type("typed but unused");
    // Case matters: this is not the placeholder.
    store_profile_password(modal, context, "mud", "hero", "hero\n$password\n");
    // The old password goes from both places, and the newly typed one is not stored in its stead.
    EXPECT_EQ(in_store(), std::nullopt);
    EXPECT_FALSE(fs::exists(fallback));
    expect_input_cleared();
}

} // namespace
} // namespace tarvex_ui::components::modal::connect
