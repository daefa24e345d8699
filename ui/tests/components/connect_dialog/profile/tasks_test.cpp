/*
 * Runs the profile tasks for creating, listing, updating and deleting against real folders in a
 * temporary home and a fake credential store. The fixture first makes the server "mud", since a
 * profile can only be created below an existing server. Some tests call the plain function and
 * check its result, others run the task and check the message it brings back. A profile's folder
 * and its password live in separate places, so the delete tests look at both.
 */
#include "components/connect_dialog/profile/tasks.hpp"

#include "components/connect_dialog/connect_fixture.hpp"
#include "components/connect_dialog/server/tasks.hpp"
#include "server_config/profile.hpp"
#include "support/log_lines.hpp"
#include "testing/fake_credential_store.hpp"
#include "testing/matchers.hpp"
#include "testing/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace tarvex_ui::components::connect_dialog::profile {
namespace {

namespace fs = std::filesystem;
namespace records = tarvex_records;
using tarvex_testing::FakeCredentialStore;
using tarvex_testing::HasError;
using tarvex_testing::IsOk;

const ProfileConfig kConfig{.caption = "Mage", .send_on_connect = "hero\n$PASSWORD\n"};

struct ProfileTasks : ::testing::Test {
    tarvex_testing::TempDir home;
    // Shared with the services below, so breaking the fake or counting its entries here concerns
    // the same store the tasks use. It has to be declared before them.
    std::shared_ptr<FakeCredentialStore> store = std::make_shared<FakeCredentialStore>();
    ConnectServices services{.home = home.path(), .store = store, .key = {}};
    fs::path profiles = home.path() / "mud" / "profiles";

    ProfileTasks() {
        // EXPECT, because the ASSERT macros contain a return statement that a constructor does not
        // allow.
        EXPECT_THAT(server::create_server(home.path(), "mud", {.host = "mud.example", .port = 23}),
                    IsOk());
    }
    records::record_files::SecretContext context() { return {*store, home.path(), {}}; }
};

TEST_F(ProfileTasks, CreateWritesProfileJsonUnderTheServer) {
    auto created = create_profile(home.path(), "mud", "Zoë_1", kConfig);
    ASSERT_THAT(created, IsOk());
    EXPECT_EQ(created->path, profiles / "Zoë_1");
    EXPECT_EQ(records::server_config::profile_config_read(profiles / "Zoë_1" / "profile.json"),
              kConfig);

    // Reads the profile back through the listing task; its entry must equal the one create
    // returned, so both have to agree on name, path and configuration.
    auto listed = std::get<ProfilesLoaded>(*task_load_server_profiles(services, "mud").run_work(0));
    EXPECT_EQ(listed.server, "mud");
    ASSERT_TRUE(listed.profiles);
    ASSERT_EQ(listed.profiles->size(), 1U);
    EXPECT_EQ(listed.profiles->front(), *created);
}

TEST_F(ProfileTasks, CreateFailsWithTheStepsText) {
    // A plain file is enough to make the name count as taken.
    std::ofstream(profiles / "taken") << "x";
    struct Case {
        const char* server;
        const char* name;
        std::string error;
    };
    const Case cases[] = {
        {"mud", "a b",
         "Invalid profile name: 'a b'. Use only alphanumeric, underscore, or hyphen."},
        {"mud", "", "Invalid profile name: ''."},
        {"nope", "hero",
         "Server directory not found or not a directory: \"" + (home.path() / "nope").string()},
        {"mud", "taken",
         "Profile 'taken' already exists in server 'mud' at \"" + (profiles / "taken").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(create_profile(home.path(), c.server, c.name, kConfig), HasError(c.error));
    }
    // With the profiles folder gone, creating must fail and not quietly make the folder again,
    // which the last check confirms.
    fs::remove_all(profiles);
    EXPECT_THAT(create_profile(home.path(), "mud", "hero", kConfig),
                HasError("Profiles directory not found within server 'mud': \""));
    EXPECT_FALSE(fs::exists(profiles));
}

TEST_F(ProfileTasks, UpdateOfAMissingProfileShowsWhereItLooked) {
    auto updated = message_as<ProfileUpdated>(
        *task_update_profile(services, "mud", "ghost", kConfig).run_work(0));
    ASSERT_FALSE(updated.profile);
    // The short text names the folder that was searched, here profiles/ghost.
    EXPECT_EQ(updated.profile.error().short_text(),
              "Looked for directory: " + (profiles / "ghost").string());

    // Starts with an empty configuration, so reading kConfig back afterwards proves that the
    // update wrote the file.
    ASSERT_THAT(create_profile(home.path(), "mud", "hero", {}), IsOk());
    auto saved = update_profile(home.path(), "mud", "hero", kConfig);
    ASSERT_THAT(saved, IsOk());
    EXPECT_EQ(records::server_config::profile_config_read(profiles / "hero" / "profile.json"),
              kConfig);
}

TEST_F(ProfileTasks, DeleteRemovesTheFolderAndTheStoredPassword) {
    ASSERT_THAT(create_profile(home.path(), "mud", "hero", kConfig), IsOk());
    // Saved separately, because creating a profile stores no password. It is the store's only
    // entry, so a size of 0 after the delete means it was cleared.
    ASSERT_THAT(records::server_config::profile_password_store(context(), "mud", "hero", "pw"),
                IsOk());
    auto deleted =
        message_as<ProfileDeleted>(*task_delete_profile(services, "mud", "hero").run_work(0));
    EXPECT_EQ(deleted.profile, (ProfileRef{"mud", "hero"}));
    EXPECT_FALSE(fs::exists(profiles / "hero"));
    EXPECT_EQ(store->size(), 0U);
}

TEST_F(ProfileTasks, DeletingAMissingProfileStillClearsItsPassword) {
    // Only the password exists here; no folder was ever made for "ghost".
    ASSERT_THAT(records::server_config::profile_password_store(context(), "mud", "ghost", "pw"),
                IsOk());
    ::testing::internal::CaptureStdout();
    // A missing folder counts as success with a note on standard output. The password is cleared
    // all the same, otherwise an entry would remain for a profile that no longer exists.
    EXPECT_THAT(delete_profile(context(), "mud", "ghost"), IsOk());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Info: Profile 'ghost' not found in server 'mud' for deletion.\n");
    EXPECT_EQ(store->size(), 0U);
}

TEST_F(ProfileTasks, DeleteSucceedsWhenThePasswordCannotBeCleared) {
    ASSERT_THAT(create_profile(home.path(), "mud", "hero", kConfig), IsOk());
    // Broken only after the profile is created, so clearing the password is the one step that
    // fails.
    store->break_all();
    // Discards lines logged earlier, so the search below sees only what this deletion wrote.
    testing::take_log_lines();
    // The folder decides the result; a password that cannot be cleared is only logged.
    EXPECT_THAT(delete_profile(context(), "mud", "hero"), IsOk());
    EXPECT_FALSE(fs::exists(profiles / "hero"));
    EXPECT_THAT(testing::take_log_lines(),
                ::testing::Contains(::testing::HasSubstr(
                    "Failed to clear stored password for deleted profile 'mud/hero': ")));
}

TEST_F(ProfileTasks, DeleteRefusesAFileAndLeavesThePasswordAlone) {
    std::ofstream(profiles / "odd") << "x";
    ASSERT_THAT(records::server_config::profile_password_store(context(), "mud", "odd", "pw"),
                IsOk());
    EXPECT_THAT(delete_profile(context(), "mud", "odd"),
                HasError("Cannot delete profile 'odd' in server 'mud': Path exists but is not a "
                         "directory: \""));
    // The entry is still there, so the refusal has to come before the password is cleared.
    EXPECT_EQ(store->size(), 1U);
}

} // namespace
} // namespace tarvex_ui::components::connect_dialog::profile
