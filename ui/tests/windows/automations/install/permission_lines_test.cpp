/*
 * Checks how a package's permissions are put into words, both what it may do and what it may not,
 * along with the path rule, size format and dependency reader that go with them. Most cases
 * compare whole lists, so the order of the lines and the removal of duplicates are part of what is
 * fixed here. The granted and refused lists complement each other: a grant that adds a line to the
 * first takes its refusal out of the second.
 */
#include "windows/automations/install/permission_lines.hpp"

#include "json/value.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_ui::windows::automations::install {
namespace {

using tarvex_records::script_packages::ImportMode;
using tarvex_records::script_packages::PackagePermissions;
using tarvex_records::script_packages::TarvexCapabilities;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

using Lines = std::vector<PermissionLine>;

// Duplicates are dropped and the first spelling wins: the hosts differ only in case and outer
// blanks, so "Mud.Example" stands for all three. Data paths that climb with ".." give no line,
// while "C:/logs/../x" is not a data path and is shown as written. Imports come before environment
// variables.
TEST(PermissionLines, ListWhatAPackageMayDoInTheirOrder) {
    struct Case {
        const char* name;
        PackagePermissions permissions;
        Lines lines;
    };
    constexpr PermissionRisk kRisky = PermissionRisk::Risky;
    const std::vector<Case> cases = {
        {"nothing", {}, {}},
        {"one host in three spellings",
         {.net = {"Mud.Example", " mud.example ", "MUD.EXAMPLE", "b.example"}},
         {{"connect to", "Mud.Example", kRisky}, {"connect to", "b.example", kRisky}}},
        {"file grants the sandbox honours, each once",
         {.read = {"$DATA", "$DATA/maps", "$DATA/../secrets", "C:/logs/../x", "$DATA/maps"},
          .write = {"$DATA/$DATA", "$DATA\\a\\.."}},
         {{"read", "<data>", kRisky},
          {"read", "<data>/maps", kRisky},
          {"read", "C:/logs/../x", kRisky},
          {"write", "<data>/<data>", kRisky}}},
        {"imports and variables, each once",
         {.env = {"HOME", "HOME"}, .import = ImportMode::Registries},
         {{"download & run code from public registries (npm, jsr)", {}, kRisky},
          {"read environment variable", "HOME", kRisky}}},
        {"sending straight only",
         {.tarvex = {.send_direct = true}},
         {{"Send commands straight to the game, bypassing your aliases", {}, kRisky}}},
        {"events subscribed to and emitted",
         {.tarvex = {.interop_read = true, .interop_write = true}},
         {{"Broadcast events and publish shared state for other packages"},
          {"Listen for other packages' events and read their shared state"}}},
    };
    // The case name is streamed into the failure, as the loop would otherwise not tell which entry
    // broke.
    for (const Case& c : cases) {
        EXPECT_EQ(capability_descriptions(c.permissions), c.lines) << c.name;
    }
}

TEST(PermissionLines, EveryFlagGivesThirteenLinesAndNoneGivesThirteenRefusals) {
    TarvexCapabilities all;
    // Fourteen flags are set through pointers into the local value. A flag added to the type must
    // be added here too, or "all" no longer means all of them.
    for (bool* flag :
         {&all.aliases, &all.triggers, &all.send, &all.send_direct, &all.echo, &all.reach_others,
          &all.change_display, &all.mapper_read, &all.mapper_write, &all.widgets, &all.interop_read,
          &all.interop_write, &all.panes, &all.gmcp_send}) {
        *flag = true;
    }
    // Send and send-direct share one line; every other flag has its own.
    EXPECT_EQ(capability_descriptions({.tarvex = all}).size(), 13U);
    EXPECT_THAT(denied_capability_texts(all), IsEmpty());
    EXPECT_EQ(denied_capability_texts({}).size(), 13U);
    // Sending straight is enough to lift the refusal to send, just as the two share one line
    // above.
    EXPECT_THAT(denied_capability_texts({.send_direct = true}),
                Not(Contains("send commands to the game")));
}

TEST(PermissionLines, TheRefusedListFollowsHostsImportsAndCountedGrants) {
    // Cuts off the tail, which is the thirteen capability refusals and two closing lines, leaving
    // what depends on hosts, files, variables and imports. It holds only for permissions without
    // capability flags, since each granted one would shorten the tail.
    const auto head = [](const PackagePermissions& permissions) {
        auto texts = denied_texts(permissions);
        texts.resize(texts.size() - 13 - 2);
        return texts;
    };
    EXPECT_THAT(head({}),
                ElementsAre("connect to the internet / any server",
                            "download or run code from npm, jsr, or the web", "read your files",
                            "modify your files", "read environment variables"));
    // A read path that climbs out of the data folder grants nothing, so "read your files" is still
    // refused although the list is not empty.
    EXPECT_THAT(head({.net = {"a.example"},
                      .read = {"$DATA/../up"},
                      .write = {"$DATA/out"},
                      .env = {"HOME"},
                      .import = ImportMode::Any}),
                ElementsAre("read your files"));
    // With imports allowed and no hosts, the network refusal is worded differently, because code
    // can still be downloaded.
    EXPECT_THAT(head({.env = {"HOME"}, .import = ImportMode::Registries}),
                ElementsAre("connect to or receive connections over the network (it can still "
                            "download code to run, as noted above)",
                            "read your files", "modify your files"));
    const auto all = denied_texts({});
    EXPECT_EQ(all.back(), "read or change the data of your other packages or scripts");
}

TEST(PermissionLines, DataPathsSizesAndManifestDependencies) {
    // One ".." segment is enough, with either slash as separator, even where the path would end up
    // back at the folder: "$DATA/a\.." is refused too.
    for (std::string_view climbing : {"$DATA//a/..", "$DATA\\..", "$DATA/a\\..", "$DATA/../"}) {
        EXPECT_FALSE(data_path_stays_inside(climbing)) << climbing;
    }
    // Read as written: a blank before "$DATA" makes no data path, one after ".." a name.
    for (std::string_view kept : {"$DATA/a/..b", "$DATA/...", "$DATABASE/../x", "$DATA/", "$DATA",
                                  "/etc/../x", " $DATA/..", "$DATA/.. ", "$DATA/ ../x"}) {
        // True also covers paths that are not data paths at all, such as "/etc/../x". "$DATABASE"
        // only shares the prefix, and "..b" and "..." are ordinary names.
        EXPECT_TRUE(data_path_stays_inside(kept)) << kept;
    }

    // Sizes are cut to one decimal and not rounded: 1535 / 1024 is 1.499 and gives 1.4, and
    // 1048575 bytes stay at 1023.9 KB. MB is the largest unit, so 5 << 30 reads 5120.0 MB.
    const std::pair<std::uint64_t, std::string_view> sizes[] = {
        {0, "0 B"},       {1023, "1023 B"},       {1024, "1.0 KB"},    {1535, "1.4 KB"},
        {1536, "1.5 KB"}, {1048575, "1023.9 KB"}, {1048576, "1.0 MB"}, {5ULL << 30, "5120.0 MB"}};
    for (const auto& [bytes, text] : sizes) {
        EXPECT_EQ(format_byte_size(bytes), text) << bytes;
    }

    namespace json = tarvex_platform::json;
    using tarvex_records::script_packages::DependencySpec;
    const json::Value manifest =
        json::parse(
            R"({"version": "1.0.0", "dependencies": ["tarvex://ann/core@^1", "nope", "tarvex://b/x"]})")
            .value();
    // The entry that is not a package address is skipped without spoiling the others, and an
    // address with no "@" has no version range.
    EXPECT_THAT(
        manifest_json_dependencies(manifest),
        ElementsAre(DependencySpec{"ann", "core", "^1"}, DependencySpec{"b", "x", std::nullopt}));
    // Neither a manifest that is no object nor a dependency field that is no array is an error;
    // each simply yields no dependencies.
    for (std::string_view refused :
         {R"("text")", "null", R"({"version": "1.0.0", "dependencies": "tarvex://ann/core"})"}) {
        EXPECT_THAT(manifest_json_dependencies(json::parse(refused).value()), IsEmpty()) << refused;
    }
}

} // namespace
} // namespace tarvex_ui::windows::automations::install
