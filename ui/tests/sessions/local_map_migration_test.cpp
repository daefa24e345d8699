/*
 * Runs migrate_local_map_store against real folders in a temporary home and inspects the tree it
 * leaves behind. Each test fills the shared store at "local" and some server folders beside it,
 * migrates, then checks what was copied, what was kept and whether the shared store still exists.
 * That last check matters because the shared store is what a later run works from: it may go once
 * the copies have succeeded, and must stay otherwise.
 */
#include "sessions/local_map_migration.hpp"

#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tarvex_ui::sessions {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& text) {
    // An ofstream does not create missing folders, so without this the write would fail silently
    // and the test would run on an incomplete tree.
    fs::create_directories(file.parent_path());
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the migration runs.
    std::ofstream(file, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, so comparing with non-empty text also
// catches a missing file.
std::string read(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return std::move(text).str();
}

class LocalMapMigrationTest : public ::testing::Test {
protected:
    fs::path home() const { return dir_.path(); }
    fs::path shared() const { return home() / "local"; }
    fs::path server(const std::string& name) const {
        const fs::path dir = home() / name;
        fs::create_directories(dir);
        return dir;
    }

    tarvex_testing::TempDir dir_;
};

TEST_F(LocalMapMigrationTest, CopiesJsonFilesIntoEveryServerAndRemovesTheSharedStore) {
    write(shared() / "areas" / "a.json", "shared a");
    // The extension matches in any case, and the copy keeps the spelling of the name.
    write(shared() / "areas" / "B.JSON", "shared b");
    // A name that is nothing but ".json" has no extension by std::filesystem's rules, since the
    // leading dot starts the stem.
    write(shared() / "areas" / ".json", "hidden");
    write(shared() / "areas" / "c.json.bak", "backup");
    write(shared() / "areas" / "notes.txt", "text");
    write(shared() / "atlases" / "x.json", "atlas x");
    const std::vector<fs::path> servers = {server("one"), server("two")};
    // A file the server already has wins over the shared one of the same name.
    write(servers[0] / "local" / "areas" / "a.json", "server's own a");
    write(servers[1] / "local" / ".seeded-from-global", "");

    migrate_local_map_store(home(), servers);

    EXPECT_FALSE(fs::exists(shared()));
    EXPECT_EQ(read(servers[0] / "local" / "areas" / "a.json"), "server's own a");
    EXPECT_EQ(read(servers[1] / "local" / "areas" / "a.json"), "shared a");
    for (const fs::path& dir : servers) {
        SCOPED_TRACE(dir.string());
        EXPECT_EQ(read(dir / "local" / "areas" / "B.JSON"), "shared b");
        EXPECT_EQ(read(dir / "local" / "atlases" / "x.json"), "atlas x");
        EXPECT_FALSE(fs::exists(dir / "local" / "areas" / ".json"));
        EXPECT_FALSE(fs::exists(dir / "local" / "areas" / "c.json.bak"));
        EXPECT_FALSE(fs::exists(dir / "local" / "areas" / "notes.txt"));
        EXPECT_FALSE(fs::exists(dir / "local" / "areas" / "a.json.migrating"));
        EXPECT_FALSE(fs::exists(dir / "local" / ".seeded-from-global"));
    }
}

TEST_F(LocalMapMigrationTest, LeavesTheSharedStoreWhenThereIsNothingToMigrateInto) {
    write(shared() / "areas" / "a.json", "shared a");
    // With no servers nothing is copied, so removing the shared store here would lose its maps.
    migrate_local_map_store(home(), {});
    EXPECT_TRUE(fs::exists(shared() / "areas" / "a.json"));

    // A "local" folder with a server.json is a server of that name, not the shared store.
    write(shared() / "server.json", "{}");
    const std::vector<fs::path> servers = {server("one")};
    migrate_local_map_store(home(), servers);
    EXPECT_TRUE(fs::exists(shared() / "areas" / "a.json"));
    EXPECT_FALSE(fs::exists(servers[0] / "local"));
}

TEST_F(LocalMapMigrationTest, AFailedCopyKeepsTheSharedStoreForTheNextBoot) {
    write(shared() / "areas" / "a.json", "shared a");
    // A folder named like a map file cannot be copied as a file.
    fs::create_directories(shared() / "areas" / "folder.json");
    write(shared() / "atlases" / "x.json", "atlas x");
    const std::vector<fs::path> servers = {server("blocked"), server("open")};
    // The first server's areas folder cannot be made: a file holds its place.
    write(servers[0] / "local" / "areas", "in the way");

    migrate_local_map_store(home(), servers);

    EXPECT_TRUE(fs::exists(shared() / "areas" / "a.json"));
    // The blocked areas folder stops neither the atlases of the same server nor the copies into
    // the next one.
    EXPECT_EQ(read(servers[0] / "local" / "atlases" / "x.json"), "atlas x");
    EXPECT_EQ(read(servers[1] / "local" / "areas" / "a.json"), "shared a");
    EXPECT_FALSE(fs::exists(servers[1] / "local" / "areas" / "folder.json"));
    EXPECT_FALSE(fs::exists(servers[1] / "local" / "areas" / "folder.json.migrating"));

    // Once the obstacles are gone the next run finishes and removes the shared store.
    fs::remove(servers[0] / "local" / "areas");
    fs::remove(shared() / "areas" / "folder.json");
    // "open" already has a.json from the first run, and that must not hinder this one.
    migrate_local_map_store(home(), servers);
    EXPECT_FALSE(fs::exists(shared()));
    EXPECT_EQ(read(servers[0] / "local" / "areas" / "a.json"), "shared a");
}

} // namespace
} // namespace tarvex_ui::sessions
