#include "build_steps.hpp"
#include "record_files/credential_entries.hpp"
#include "script_packages/package_secrets.hpp"
#include "testing/fake_credential_store.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

namespace tarvex_engine {
namespace {

// Whether a required secret parameter counts as set decides whether its package loads.
TEST(SessionSecretLookup, FindsTheSessionServersSecretsInTheStoreAndTheFallbackFile) {
    tarvex_testing::TempDir home;
    auto store = std::make_shared<tarvex_testing::FakeCredentialStore>();
    ASSERT_TRUE(store->set_password(
        tarvex_records::record_files::package_secret_entry("ice", "tarvex://a/b", "token"),
        "in the store"));
    ASSERT_TRUE(store->set_password(
        tarvex_records::record_files::package_secret_entry("fire", "tarvex://a/b", "key"),
        "another server's"));
    // A secret kept in the fallback file while the store could not take it.
    tarvex_testing::FakeCredentialStore broken;
    broken.break_all();
    ASSERT_TRUE(tarvex_records::script_packages::package_secret_store(
        tarvex_records::record_files::make_secret_context(broken, home.path()), "ice",
        "tarvex://a/b", "file", "in the file"));

    const tarvex_records::script_packages::PackageSecretLookup lookup =
        session_secret_lookup(home.path(), "ice", EngineConfig{.secrets = store});
    EXPECT_TRUE(lookup("tarvex://a/b", "token"));
    EXPECT_TRUE(lookup("tarvex://a/b", "file"));
    EXPECT_FALSE(lookup("tarvex://a/b", "key"));
    EXPECT_FALSE(lookup("tarvex://a/c", "token"));
    // Without a store only the fallback file counts; a configured lookup wins.
    const tarvex_records::script_packages::PackageSecretLookup file_only =
        session_secret_lookup(home.path(), "ice", EngineConfig{});
    EXPECT_FALSE(file_only("tarvex://a/b", "token"));
    EXPECT_TRUE(file_only("tarvex://a/b", "file"));
    const tarvex_records::script_packages::PackageSecretLookup given = session_secret_lookup(
        home.path(), "ice",
        EngineConfig{.has_secret = [](std::string_view, std::string_view) { return true; },
                     .secrets = store});
    EXPECT_TRUE(given("tarvex://x/y", "z"));
}

} // namespace
} // namespace tarvex_engine
