#include "record_files/credential_entries.hpp"

#include "settings/keyring_user_override.hpp"
#include "settings/settings.hpp"
#include "testing/fake_credential_store.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace tarvex_records::record_files {
namespace {

using tarvex_platform::credentials::EntryName;

TEST(CredentialEntries, NamesCarryTheirPartsSoSeparatorsCannotCollide) {
    EXPECT_EQ(profile_password_entry("ice", "main"),
              (EntryName{"tarvex", "profile-password:ice/main", {"ice", "main"}}));
    EXPECT_EQ(package_secret_entry("ice", "tarvex://ada/maps", "token"),
              (EntryName{"tarvex",
                         "pkgparam:ice:tarvex://ada/maps:token",
                         {"ice", "tarvex://ada/maps", "token"}}));

    // Same user name, different secrets: the parts keep them apart in the store.
    const EntryName first = package_secret_entry("ice", "a:b", "c");
    const EntryName second = package_secret_entry("ice", "a", "b:c");
    EXPECT_EQ(first.user, second.user);
    tarvex_testing::FakeCredentialStore store;
    ASSERT_TRUE(store.set_password(first, "one").has_value());
    ASSERT_TRUE(store.set_password(second, "two").has_value());
    EXPECT_EQ(store.get_password(first).value(), "one");
}

// The override is a process-wide cell filled once, so these run in a child process each.
TEST(CredentialEntriesInProcess, TheSessionTokenEntryFollowsTheKeyringUserOverride) {
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            const std::string before = cloud_session_entry().user;
            settings::set_keyring_user_override("work-account");
            std::fprintf(stderr, "%s %s %s\n", before.c_str(), cloud_session_entry().user.c_str(),
                         profile_password_entry("ice", "main").user.c_str());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^cloud-session work-account profile-password:ice/main\n$");
}

TEST(CredentialEntries, AContextTakesTheHomeFolderAndTheKeySettingThere) {
    tarvex_testing::TempDir dir;
    settings::Settings settings;
    settings.secret_fallback_key = FallbackKey::from_text(std::string(32, 'k')).value();
    ASSERT_TRUE(settings::settings_save(dir.path(), settings).has_value());
    tarvex_testing::FakeCredentialStore store;
    const SecretContext context = make_secret_context(store, dir.path());
    EXPECT_EQ(context.home.value(), dir.path());
    EXPECT_EQ(context.key.text(), std::string(32, 'k'));
    EXPECT_EQ(&context.store, &store);
}

} // namespace
} // namespace tarvex_records::record_files
