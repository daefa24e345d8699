/*
 * Checks a server's configuration from its JSON text to its folder on disk. The first tests cover
 * parsing, writing, validation and link trust on plain values; the fixture tests then load, list
 * and update server folders below a temporary home. Parsing and validation are separate steps: an
 * empty host or port 0 parses, and is refused only by validation. Loading creates missing
 * subfolders, while listing and updating do not, and several tests check the folder's contents for
 * that.
 */
#include "session/config/server_config.hpp"

#include "models/server_home.hpp"
#include "testing/matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace tarvex_core::session::config {
namespace {

using fixtures::ServerHome;
using tarvex_testing::HasError;
using tarvex_testing::IsOk;
using ::testing::HasSubstr;

class ServerConfigTest : public ::testing::Test {
protected:
    // Writes the config text as given, so a test can also lay down a file that does not parse or
    // validate.
    std::filesystem::path make_server(std::string_view name, std::string_view config) {
        const auto dir = home_.make_server(name, {});
        ServerHome::write(dir / "server.json", config);
        return dir;
    }

    // GoogleTest builds a new fixture object for each test, so no test sees the folders of
    // another.
    ServerHome home_;
};

TEST(ServerConfigJson, ReadsObjectAndArrayForms) {
    struct Case {
        std::string_view text;
        ServerConfig config;
    };
    // Object keys may come in any order and unknown ones are ignored. The array form goes by
    // position: host, port, trusted hosts, trust-all flag, where the last two may be left out.
    // Values are kept as written: a host of one space survives, and so do two trusted hosts that
    // differ only in case.
    const Case cases[] = {
        {R"({"host": "mud.example", "port": 4000})", {"mud.example", 4000}},
        {R"({"port": 23, "trust_all_links": true, "host": " ", "old": [null]})",
         {" ", 23, {}, true}},
        {R"({"host": "h", "port": 1, "trusted_link_hosts": ["A.example", "a.example"]})",
         {"h", 1, {"A.example", "a.example"}, false}},
        {R"(["h", 65535])", {"h", 65535}},
        {R"(["h", 5, ["x"], true])", {"h", 5, {"x"}, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(json::from_text<ServerConfig>(c.text), c.config);
    }
}

TEST(ServerConfigJson, RefusesMalformedConfigurationsWhileParsing) {
    struct Case {
        std::string_view text;
        std::string_view error;
    };
    // The trust settings may be absent but not null. Port 70000 fails here because it does not fit
    // 16 bits, unlike port 0, which is left to validation. An array with a fifth element is
    // reported as trailing characters, not as a wrong length.
    constexpr Case kCases[] = {
        {R"({"host": "h", "port": 70000})", "invalid value: integer `70000`, expected u16"},
        {R"({"host": "h", "port": -1})", "invalid value: integer `-1`, expected u16"},
        {R"({"host": "h", "port": 4000.5})", "invalid type: floating point `4000.5`"},
        {R"({"host": "h"})", "missing field `port`"},
        {R"({"port": 1})", "missing field `host`"},
        {R"({"host": "h", "port": 1, "host": "i"})", "duplicate field `host`"},
        {R"({"host": "h", "port": 1, "trusted_link_hosts": null})", "invalid type: null"},
        {R"({"host": "h", "port": 1, "trust_all_links": null})", "invalid type: null"},
        {R"(["h"])", "invalid length 1, expected struct ServerConfig with 4 elements"},
        {R"(["h", 1, [], false, 5])", "trailing characters"},
        {R"({"host": "h", "port": 1} x)", "trailing characters"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_THAT(json::from_text<ServerConfig>(c.text), HasError(c.error));
    }
}

// An empty host list and a false flag leave no key behind, so a plain configuration stays at two
// fields.
TEST(ServerConfigJson, WritesTrustSettingsOnlyWhenSet) {
    EXPECT_EQ(server_config_to_json({"mud.example", 4000}), R"({
  "host": "mud.example",
  "port": 4000
})");
    EXPECT_EQ(server_config_to_json({"h", 7, {"a.example", "b.example"}, true}), R"({
  "host": "h",
  "port": 7,
  "trusted_link_hosts": [
    "a.example",
    "b.example"
  ],
  "trust_all_links": true
})");
}

TEST(ServerConfigValidation, ReportsEveryFailedField) {
    EXPECT_THAT(validate_server_config({"h", 1}), IsOk());
    // The host is checked for length only, so a single space passes; 65535 is the highest port
    // allowed.
    EXPECT_THAT(validate_server_config({" ", 65535}), IsOk());

    auto host_only = validate_server_config({"", 23});
    ASSERT_FALSE(host_only);
    EXPECT_EQ(host_only.error().full_text(), "host: Host cannot be empty");

    // Checking does not stop at the first failure: host and port are both reported, in that order.
    const auto both = server_config_violations({"", 0});
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].code, "length");
    // The parameters carry the limits, and for the port the refused value too, as JSON values.
    EXPECT_EQ(*both[0].params.find("min"), json::Value(1));
    EXPECT_EQ(both[1].field, "port");
    EXPECT_EQ(both[1].code, "range");
    EXPECT_EQ(*both[1].params.find("max"), json::Value(65535));
    EXPECT_EQ(*both[1].params.find("value"), json::Value(0));
    // The same two violations as one error, joined by a semicolon.
    EXPECT_THAT(validate_server_config({"", 0}),
                HasError("host: Host cannot be empty; port: Port must be between 1 and 65535"));
}

TEST(ServerConfigTrust, TrustsExactHostsIgnoringAsciiCase) {
    const ServerConfig config{"h", 1, {"Docs.Example.ORG"}};
    struct Case {
        std::optional<std::string_view> host;
        bool trusted;
    };
    // Apart from ASCII case the whole host must match: neither the parent domain, a subdomain nor
    // a trailing dot counts. A link without a host is not trusted through the list.
    constexpr Case kCases[] = {
        {"docs.example.org", true},   {"example.org", false}, {"a.docs.example.org", false},
        {"docs.example.org.", false}, {std::nullopt, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.host.value_or("<none>"));
        EXPECT_EQ(server_config_trusts_link_host(config, c.host), c.trusted);
    }
    // An empty list trusts no host, not even the server's own.
    EXPECT_FALSE(server_config_trusts_link_host({"h", 1}, "x"));
    // The trust-all flag is the one setting that also covers a link without a host.
    EXPECT_TRUE(server_config_trusts_link_host({"h", 1, {}, true}, std::nullopt));
}

TEST_F(ServerConfigTest, LoadingMakesTheMissingSubfoldersThenReadsTheConfig) {
    const auto dir = make_server("ice", R"({"host": "ice.example", "port": 4000})");
    auto entry = load_server_config(home_.home(), "ice");
    ASSERT_THAT(entry, IsOk());
    EXPECT_EQ(*entry, (ServerEntry{"ice", dir, {"ice.example", 4000}}));
    // The folder started with server.json alone, so the other seven names come from loading.
    EXPECT_EQ(ServerHome::names_in(dir),
              (std::vector<std::string>{"aliases", "hotkeys", "logs", "maps", "modules", "profiles",
                                        "server.json", "triggers"}));
}

TEST_F(ServerConfigTest, LoadingFailuresNameTheServerAndTheStep) {
    const auto missing = home_.home() / "gone";
    auto gone = load_server_config(home_.home(), "gone");
    ASSERT_FALSE(gone);
    // Compares the complete message, with the directory looked in ahead of the failure itself.
    EXPECT_EQ(gone.error().full_text(),
              "Looked in directory: " + missing.string() + ": Server 'gone' not found");

    // A plain file under the server's name gets its own message, distinct from a missing folder.
    ServerHome::write(home_.home() / "file", "x");
    EXPECT_THAT(load_server_config(home_.home(), "file"),
                HasError("Path for server 'file' exists but is not a directory: \"" +
                         (home_.home() / "file").string() + "\""));

    const auto bare = home_.make_server("bare", {});
    auto no_config = load_server_config(home_.home(), "bare");
    EXPECT_THAT(no_config, HasError("Failed to load config for server 'bare': Failed to read "
                                    "server config file: " +
                                    (bare / "server.json").string() + ": read "));
    // The subfolders are made before the config is read, so they are there even though loading
    // failed.
    EXPECT_TRUE(std::filesystem::is_directory(bare / "logs"));

    // This text parses, so the failure comes from validation; the trailing comma in the next one
    // already stops the parser.
    make_server("bad", R"({"host": "", "port": 0})");
    EXPECT_THAT(load_server_config(home_.home(), "bad"),
                HasError("Server config validation failed: "));
    make_server("broken", R"({"host": "h", "port": 1,})");
    EXPECT_THAT(load_server_config(home_.home(), "broken"),
                HasError("Failed to parse server config file: "));

    // A file named like a required subfolder blocks its creation. The config beside it is valid,
    // which leaves the subfolder step as the only cause of the error.
    ServerHome::write(home_.home() / "blocked" / "aliases", "a file in the way");
    ServerHome::write(home_.home() / "blocked" / "server.json", R"({"host": "h", "port": 1})");
    EXPECT_THAT(load_server_config(home_.home(), "blocked"),
                HasError("Failed to ensure subdirectories for server 'blocked': Failed to create "
                         "subdirectory 'aliases' in " +
                         (home_.home() / "blocked").string() + ": "));
}

TEST_F(ServerConfigTest, ListingReturnsServersAndWarnsOfOtherFolders) {
    make_server("ice", R"({"host": "ice.example", "port": 4000})");
    make_server("fire", R"(["fire.example", 23])");
    // Three folders without a server.json: "notes" is reported as skipped, while "cache" and
    // "atlases" are passed over in silence. The plain file settings.json is not reported either.
    home_.make_server("notes", {});
    home_.make_server("cache", {"packages"});
    home_.make_server("atlases", {});
    ServerHome::write(home_.home() / "settings.json", "{}");

    ::testing::internal::CaptureStderr();
    auto servers = list_server_dirs(home_.home());
    // Ends the capture before the first ASSERT, which returns from the test when it fails and
    // would leave stderr captured for the tests that follow.
    const std::string warnings = ::testing::internal::GetCapturedStderr();
    ASSERT_THAT(servers, IsOk());
    // Directory iteration has no fixed order, so the entries are sorted before they are compared
    // by index.
    std::ranges::sort(*servers, {}, &ServerEntry::name);
    ASSERT_EQ(servers->size(), 2u);
    EXPECT_EQ((*servers)[0], (ServerEntry{"fire", home_.home() / "fire", {"fire.example", 23}}));
    EXPECT_EQ((*servers)[1].name, "ice");
    // Compares all of the captured text, so a warning about any other entry would fail the test as
    // well.
    EXPECT_EQ(warnings, "Warning: Skipping server 'notes'. Failed to load config: Failed to read "
                        "server config file: " +
                            (home_.home() / "notes" / "server.json").string() + ": read " +
                            (home_.home() / "notes" / "server.json").string() +
                            ": No such file or directory (os error 2)\n");
    // Listing only reads: it does not add the subfolders that loading would.
    EXPECT_FALSE(std::filesystem::exists(home_.home() / "ice" / "logs"));
}

// A missing home folder is not an error for the caller: the result is an empty list, and the
// problem shows only as a warning on stderr.
TEST_F(ServerConfigTest, ListingAMissingHomeWarnsAndFindsNothing) {
    ::testing::internal::CaptureStderr();
    auto servers = list_server_dirs(home_.home() / "nowhere");
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                HasSubstr("Warning: Tarvex home directory not found or accessible during scan: "));
    ASSERT_THAT(servers, IsOk());
    EXPECT_TRUE(servers->empty());
}

TEST_F(ServerConfigTest, UpdatingRewritesTheConfigAndDropsUnknownKeys) {
    // "colour" is not a field of the configuration; the file is written anew from the given
    // values, so the key is gone afterwards.
    const auto dir = make_server("ice", R"({"host": "old", "port": 1, "colour": "blue"})");
    auto entry = update_server_config(home_.home(), "ice", {"new.example", 4000, {"a.example"}});
    ASSERT_THAT(entry, IsOk());
    EXPECT_EQ(entry->dir, dir);
    // Pins the exact bytes: two-space indentation, no newline at the end, and no trust_all_links
    // because it is false.
    EXPECT_EQ(ServerHome::read(dir / "server.json"),
              "{\n  \"host\": \"new.example\",\n  \"port\": 4000,\n  \"trusted_link_hosts\": [\n"
              "    \"a.example\"\n  ]\n}");
    // This load also creates the seven subfolders, which the count in the next check relies on:
    // seven folders and server.json make 8.
    EXPECT_EQ(load_server_config(home_.home(), "ice").value().config, entry->config);
    EXPECT_EQ(ServerHome::names_in(dir).size(), 8u); // nothing kept aside: the old file loaded
}

TEST_F(ServerConfigTest, UpdatingWritesAMissingConfigButNeverMakesAFolder) {
    const auto dir = home_.make_server("bare", {});
    ASSERT_THAT(update_server_config(home_.home(), "bare", {"h", 1}), IsOk());
    // Nothing but the config appears, so updating does not create the subfolders.
    EXPECT_EQ(ServerHome::names_in(dir), std::vector<std::string>{"server.json"});

    auto gone = update_server_config(home_.home(), "gone", {"h", 1});
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().full_text(),
              "Looked for directory: " + (home_.home() / "gone").string() +
                  ": Server 'gone' not found for update");
    // The refused update must not leave a new folder behind.
    EXPECT_FALSE(std::filesystem::exists(home_.home() / "gone"));

    // The new values are validated too, and the error names the server ahead of the failed field.
    EXPECT_THAT(update_server_config(home_.home(), "bare", {"", 1}),
                HasError("Invalid new configuration provided for server 'bare': host: Host "
                         "cannot be empty"));
    // A name that would lead out of the home folder is refused as a name, not reported as a
    // missing server.
    EXPECT_THAT(update_server_config(home_.home(), "../bare", {"h", 1}),
                HasError("Invalid server name"));
}

TEST_F(ServerConfigTest, UpdatingOverAConfigThatDoesNotLoadKeepsItAside) {
    // Port 0 parses but does not validate, which is enough for the old file to count as not
    // loading.
    const auto dir = make_server("ice", R"({"host": "ice.example", "port": 0})");
    ASSERT_THAT(update_server_config(home_.home(), "ice", {"ice.example", 4000}), IsOk());
    const auto names = ServerHome::names_in(dir);
    // The new config and the old one kept aside; the size is asserted before names[1] is used.
    ASSERT_EQ(names.size(), 2u);
    // The names are sorted, and "server.json" comes before any longer name that starts with it, so
    // the file kept aside is at index 1.
    EXPECT_THAT(names[1], ::testing::StartsWith("server.json.invalid-"));
    // The old file keeps its text unchanged, so its settings can still be recovered by hand.
    EXPECT_EQ(ServerHome::read(dir / names[1]), R"({"host": "ice.example", "port": 0})");
}

} // namespace
} // namespace tarvex_core::session::config
