/*
 * Creates, updates and deletes servers as real folders in a temporary home. The plain functions
 * take the home path and return a result, while the task functions take the services and deliver
 * the same outcome as a message. The fixture makes no server of its own, so the home starts out
 * empty and a test can show that a refused name left nothing behind.
 */
#include "components/connect_dialog/server/tasks.hpp"

#include "components/connect_dialog/connect_fixture.hpp"
#include "testing/fake_credential_store.hpp"
#include "testing/matchers.hpp"
#include "testing/server_names.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace tarvex_ui::components::connect_dialog::server {
namespace {

namespace fs = std::filesystem;
using tarvex_testing::HasError;
using tarvex_testing::IsOk;

const ServerConfig kConfig{.host = "mud.example", .port = 4000};

struct ServerTasks : ::testing::Test {
    tarvex_testing::TempDir home;
    // Built from home.path(), so home must stay declared above it.
    ConnectServices services{.home = home.path(),
                             .store = std::make_shared<tarvex_testing::FakeCredentialStore>(),
                             .key = {}};
};

TEST_F(ServerTasks, CreateMakesTheFolderItsSubfoldersAndServerJson) {
    // One name that covers what is allowed: a letter outside ASCII, a digit, an underscore and a
    // hyphen.
    auto created = create_server(home.path(), "Dûne_2-b", kConfig);
    ASSERT_THAT(created, IsOk());
    EXPECT_EQ(created->name, "Dûne_2-b");
    EXPECT_EQ(created->dir, home.path() / "Dûne_2-b");
    EXPECT_EQ(created->config, kConfig);
    for (const char* sub :
         {"profiles", "aliases", "hotkeys", "triggers", "modules", "maps", "logs"}) {
        EXPECT_TRUE(fs::is_directory(created->dir / sub)) << sub;
    }
    // Reads the file back from disk, because the returned entry alone would not prove that it was
    // written.
    EXPECT_EQ(tarvex_records::server_config::read_server_config_file(created->dir / "server.json"),
              kConfig);
}

TEST_F(ServerTasks, CreateRefusesNamesOutsideTheRuleAndTouchesNothing) {
    // Empty, blanks inside and in front, a dot and both path separators. The name becomes a folder
    // below the home, so "a/b" would otherwise point one level deeper. A leading blank is refused
    // here and not trimmed.
    for (const char* name : {"", "two words", "a.b", "a/b", "a\\b", " lead"}) {
        SCOPED_TRACE(name);
        EXPECT_THAT(create_server(home.path(), name, kConfig),
                    HasError(std::string("Invalid server name: '") + name +
                             "'. Use only alphanumeric, underscore, or hyphen."));
    }
    EXPECT_TRUE(fs::is_empty(home.path()));
}

// The program makes its own folders in the home folder at will, so their names can never be
// servers, whether the folder is there yet or not; names that only look alike are servers.
TEST_F(ServerTasks, CreateRefusesTheProgramsOwnFolderNames) {
    // Made beforehand, so the end of the test can show that nothing was put into it.
    fs::create_directory(home.path() / "maps");
    for (const tarvex_testing::ServerNameCase& c : tarvex_testing::kProgramFolderNames) {
        SCOPED_TRACE(c.name);
        const std::string name(c.name);
        auto created = create_server(home.path(), name, kConfig);
        if (c.reserved) {
            EXPECT_THAT(created, HasError("Invalid server name: '" + name +
                                          "' is a reserved server name (the program keeps a "
                                          "folder of that name)."));
        } else {
            EXPECT_THAT(created, IsOk());
        }
        // Looks for server.json and not for the folder, since a folder such as "maps" may be there
        // without being a server.
        EXPECT_EQ(fs::exists(home.path() / name / "server.json"), !c.reserved);
    }
    EXPECT_TRUE(fs::is_empty(home.path() / "maps"));
}

TEST_F(ServerTasks, CreateDoesNotReplaceWhatIsThere) {
    // A plain file, not a server folder, already blocks the name.
    std::ofstream(home.path() / "taken") << "keep";
    EXPECT_THAT(
        create_server(home.path(), "taken", kConfig),
        HasError("Server 'taken' already exists at \"" + (home.path() / "taken").string() + "\""));
    std::ifstream file(home.path() / "taken");
    std::string content;
    // Reads a single word, which is enough because the content has no blanks.
    file >> content;
    EXPECT_EQ(content, "keep");
}

TEST_F(ServerTasks, TaskMessagesCarryTheOutermostErrorOnly) {
    // Both the empty host and port 0 are invalid, yet the message's short text names only the
    // server and not the field at fault.
    auto invalid = task_save_server(services, "bad", ServerConfig{.host = "", .port = 0});
    EXPECT_EQ(invalid.name(), "task_save_server");
    auto message = invalid.run_work(0);
    ASSERT_TRUE(message);
    const auto& created = message_as<ServerCreated>(*message);
    ASSERT_FALSE(created.server);
    EXPECT_EQ(created.server.error().short_text(), "Invalid configuration for server 'bad'");

    // Has to run before the update below, which needs an existing server "ok".
    auto saved = message_as<ServerCreated>(*task_save_server(services, "ok", kConfig).run_work(0));
    ASSERT_TRUE(saved.server);
    EXPECT_EQ(saved.server->name, "ok");

    auto updated = message_as<ServerUpdated>(
        *task_update_server(services, "ok", ServerConfig{.host = "other", .port = 23}).run_work(0));
    ASSERT_TRUE(updated.server);
    EXPECT_EQ(updated.server->config.host, "other");
}

TEST_F(ServerTasks, DeleteRemovesTheFolderAndToleratesAMissingOne) {
    ASSERT_THAT(create_server(home.path(), "gone", kConfig), IsOk());
    auto deleted = message_as<ServerDeleted>(*task_delete_server(services, "gone").run_work(0));
    EXPECT_EQ(deleted.server, "gone");
    EXPECT_FALSE(fs::exists(home.path() / "gone"));

    ::testing::internal::CaptureStdout();
    // The folder is already gone from the first deletion. Deleting again still succeeds and
    // returns the name, with a note on standard output. Capturing starts after the first deletion,
    // so the expected text is the second one's alone.
    EXPECT_EQ(delete_server(home.path(), "gone"), "gone");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Info: Server 'gone' not found for deletion.\n");
}

TEST_F(ServerTasks, DeleteRefusesAFileInTheFoldersPlace) {
    std::ofstream(home.path() / "file") << "x";
    EXPECT_THAT(delete_server(home.path(), "file"),
                HasError("Cannot delete server 'file': Path exists but is not a directory: \"" +
                         (home.path() / "file").string() + "\""));
    // The refused file must still be there.
    EXPECT_TRUE(fs::exists(home.path() / "file"));
}

} // namespace
} // namespace tarvex_ui::components::connect_dialog::server
