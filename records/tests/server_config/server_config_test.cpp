/*
 * Checks how server.json text becomes a ServerConfig and back, and how whole server folders are
 * loaded, listed and updated. The plain tests work on text and values alone; the fixture tests
 * plant folders in a home of their own and call the code with that home and a server name. Error
 * checks pin the wording and the order of the context, outermost step first, so rewording a
 * message or moving a step breaks them. Log lines are collected by running the listing inside a
 * transcript, where they keep their place among the notes the test adds.
 */
#include "server_config/server_config.hpp"

#include "fixtures/server_home.hpp"
#include "testing/log_transcript.hpp"
#include "testing/matchers.hpp"
#include "testing/server_names.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace tarvex_records::server_config {
namespace {

using fixtures::ServerHome;
using tarvex_testing::HasError;
using tarvex_testing::IsOk;
using ::testing::HasSubstr;

class ServerConfigTest : public ::testing::Test {
protected:
    // Writes the config text as it stands, without parsing it, so a test can plant malformed or
    // invalid files. The empty list passed on means the folder starts with no subfolders; whatever
    // a test finds there besides server.json was made by the code under test.
    std::filesystem::path make_server(std::string_view name, std::string_view config) {
        const auto dir = home_.make_server(name, {});
        fixtures::ServerHome::write(dir / "server.json", config);
        return dir;
    }

    // googletest builds the fixture anew for each test, so each one starts from its own
    // ServerHome.
    fixtures::ServerHome home_;
};

// The array form goes by position: host, port, trusted_link_hosts, trust_all_links, of which the
// last two may be left off. The object form takes keys in any order and skips unknown ones such as
// "old". Parsing does not judge or tidy values: the host " " passes, and "A.example" and
// "a.example" both stay in the list although matching ignores case.
TEST(ServerConfigJson, ReadsObjectAndArrayForms) {
    struct Case {
        std::string_view text;
        ServerConfig config;
    };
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
        // Comparing the result with a plain config also covers success, since a result holding an
        // error equals no value.
        EXPECT_EQ(json::from_text<ServerConfig>(c.text), c.config);
    }
}

// The port must fit a u16 while it is being read, so 70000 and -1 fail here, whereas 0 fits and is
// left to validation. The two trust settings may be absent but not null, and a repeated key is an
// error instead of the last one winning. In the array form a single element is too short, while a
// fifth is reported as trailing characters, because reading stops after the fourth.
TEST(ServerConfigJson, RefusesMalformedConfigurationsWhileParsing) {
    struct Case {
        std::string_view text;
        std::string_view error;
    };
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

// An empty host list and a false flag leave no key behind, so a config without trust settings is
// two keys long. The text is compared exactly: two-space indent, host before port before the trust
// settings, and no newline after the closing brace.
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

// Both ends of the port range, 1 and 65535, pass. The host is checked for being empty and nothing
// more, so a single blank is accepted.
TEST(ServerConfigValidation, ReportsEveryFailedField) {
    EXPECT_THAT(validate_server_config({"h", 1}), IsOk());
    EXPECT_THAT(validate_server_config({" ", 65535}), IsOk());

    auto host_only = validate_server_config({"", 23});
    ASSERT_FALSE(host_only);
    EXPECT_EQ(host_only.error().full_text(), "host: Host cannot be empty");

    // The list behind the joined message, host before port. An empty host breaks "length" with a
    // min of 1; port 0 breaks "range", and its params carry both the limit 65535 and the refused
    // value 0.
    const auto both = server_config_violations({"", 0});
    // A shorter list has to stop the test here, as the indexing below would read past its end.
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].code, "length");
    EXPECT_EQ(*both[0].params.find("min"), json::Value(1));
    EXPECT_EQ(both[1].field, "port");
    EXPECT_EQ(both[1].code, "range");
    EXPECT_EQ(*both[1].params.find("max"), json::Value(65535));
    EXPECT_EQ(*both[1].params.find("value"), json::Value(0));
    // The same two violations as one text: each is written as field, colon, message, and they are
    // joined by a semicolon in list order.
    EXPECT_THAT(validate_server_config({"", 0}),
                HasError("host: Host cannot be empty; port: Port must be between 1 and 65535"));
}

// A listed host covers exactly itself. With Docs.Example.ORG listed, the parent example.org, the
// subdomain a.docs.example.org and the spelling with a final dot are all refused; a difference in
// letter case is the one that is forgiven.
TEST(ServerConfigTrust, TrustsExactHostsIgnoringAsciiCase) {
    const ServerConfig config{"h", 1, {"Docs.Example.ORG"}};
    struct Case {
        std::optional<std::string_view> host;
        bool trusted;
    };
    constexpr Case kCases[] = {
        {"docs.example.org", true},   {"example.org", false}, {"a.docs.example.org", false},
        {"docs.example.org.", false}, {std::nullopt, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.host.value_or("<none>"));
        EXPECT_EQ(server_config_trusts_link_host(config, c.host), c.trusted);
    }
    // An empty list trusts no host. Once trust_all_links is set the host is no longer looked at,
    // so even an absent one is trusted.
    EXPECT_FALSE(server_config_trusts_link_host({"h", 1}, "x"));
    EXPECT_TRUE(server_config_trusts_link_host({"h", 1, {}, true}, std::nullopt));
}

// make_server puts nothing but server.json in the folder, so the seven subfolders in the expected
// list can come only from load_server_config.
TEST_F(ServerConfigTest, LoadingMakesTheMissingSubfoldersThenReadsTheConfig) {
    const auto dir = make_server("ice", R"({"host": "ice.example", "port": 4000})");
    auto entry = load_server_config(home_.home(), "ice");
    ASSERT_THAT(entry, IsOk());
    EXPECT_EQ(*entry, (ServerEntry{"ice", dir, {"ice.example", 4000}}));
    EXPECT_EQ(fixtures::ServerHome::names_in(dir),
              (std::vector<std::string>{"aliases", "hotkeys", "logs", "maps", "modules", "profiles",
                                        "server.json", "triggers"}));
}

// Takes the steps of a load one by one: finding the folder, making its subfolders, reading,
// parsing and validating the config. Each block breaks one step and leaves the earlier ones
// working, so the message shows which step gave up.
TEST_F(ServerConfigTest, LoadingFailuresNameTheServerAndTheStep) {
    const auto missing = home_.home() / "gone";
    auto gone = load_server_config(home_.home(), "gone");
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().full_text(),
              "Looked in directory: " + missing.string() + ": Server 'gone' not found");

    // A plain file under the server's name is told apart from a missing folder and gets a message
    // of its own.
    fixtures::ServerHome::write(home_.home() / "file", "x");
    EXPECT_THAT(load_server_config(home_.home(), "file"),
                HasError("Path for server 'file' exists but is not a directory: \"" +
                         (home_.home() / "file").string() + "\""));

    const auto bare = home_.make_server("bare", {});
    auto no_config = load_server_config(home_.home(), "bare");
    EXPECT_THAT(no_config, HasError("Failed to load config for server 'bare': Failed to read "
                                    "server config file: " +
                                    (bare / "server.json").string() + ": read "));
    // The load failed, yet the logs folder is there: subfolders are made before server.json is
    // read and are not taken back afterwards.
    EXPECT_TRUE(std::filesystem::is_directory(bare / "logs"));

    // This text parses, since "" is a string and 0 fits a u16, so the failure comes from
    // validation.
    make_server("bad", R"({"host": "", "port": 0})");
    EXPECT_THAT(load_server_config(home_.home(), "bad"),
                HasError("Server config validation failed: "));
    // The comma before the closing brace is not valid JSON, so this one already stops at parsing.
    make_server("broken", R"({"host": "h", "port": 1,})");
    EXPECT_THAT(load_server_config(home_.home(), "broken"),
                HasError("Failed to parse server config file: "));

    // A file sits where the aliases folder should go. The server.json beside it is valid, so the
    // error can come only from making the subfolders.
    fixtures::ServerHome::write(home_.home() / "blocked" / "aliases", "a file in the way");
    fixtures::ServerHome::write(home_.home() / "blocked" / "server.json",
                                R"({"host": "h", "port": 1})");
    EXPECT_THAT(load_server_config(home_.home(), "blocked"),
                HasError("Failed to ensure subdirectories for server 'blocked': Failed to create "
                         "subdirectory 'aliases' in " +
                         (home_.home() / "blocked").string() + ": "));
}

// Runs the listing in a child process that records the log; the transcript holds the log
// lines, then the names and hosts listed, sorted.
std::vector<std::string> listing_transcript(const std::filesystem::path& home) {
    return tarvex_testing::transcript_of([&](tarvex_testing::Transcript& transcript) {
        auto servers = list_server_dirs(home);
        if (!servers) {
            // A failed listing becomes a transcript line, so it shows up in the caller's
            // comparison instead of looking like an empty home.
            transcript.note("failed: " + servers.error().full_text());
            return;
        }
        // The order of a directory scan is not fixed, so entries are sorted before they are noted.
        // Log lines still come first, because they were recorded while list_server_dirs ran.
        std::ranges::sort(*servers, {}, &ServerEntry::name);
        for (const ServerEntry& server : *servers)
            transcript.note("listed " + server.name + " " + server.config.host);
    });
}

// Runs the listing in this process and returns what it printed. Its result is dropped, as the
// transcript covers that part.
std::string listing_stderr(const std::filesystem::path& home) {
    ::testing::internal::CaptureStderr();
    (void)list_server_dirs(home);
    return ::testing::internal::GetCapturedStderr();
}

// One server uses the object form and one the array form. The notes folder lacks a server.json and
// is skipped with a warning, while settings.json is a file, not a folder, and draws no line at
// all.
TEST_F(ServerConfigTest, ListingReturnsServersAndLogsOtherFolders) {
    make_server("ice", R"({"host": "ice.example", "port": 4000})");
    const auto fire = make_server("fire", R"(["fire.example", 23])");
    home_.make_server("notes", {});
    fixtures::ServerHome::write(home_.home() / "settings.json", "{}");

    // The path occurs twice in the warning: once from the step that reads the config and once from
    // the read error beneath it.
    const std::string notes_file = (home_.home() / "notes" / "server.json").string();
    EXPECT_EQ(
        listing_transcript(home_.home()),
        (std::vector<std::string>{
            "WARN tarvex_records::server_config: Skipping server 'notes'. Failed to load "
            "config: Failed to read server config file: " +
                notes_file + ": read " + notes_file + ": No such file or directory (os error 2)",
            "listed fire fire.example", "listed ice ice.example"}));
    EXPECT_EQ(listing_stderr(home_.home()), "");

    auto servers = list_server_dirs(home_.home());
    ASSERT_THAT(servers, IsOk());
    std::ranges::sort(*servers, {}, &ServerEntry::name);
    ASSERT_EQ(servers->size(), 2u);
    EXPECT_EQ((*servers)[0], (ServerEntry{"fire", fire, {"fire.example", 23}}));
    // Listing leaves the folders as they are; unlike load_server_config it makes no subfolders.
    EXPECT_FALSE(std::filesystem::exists(home_.home() / "ice" / "logs"));
}

TEST_F(ServerConfigTest, ListingPassesOverTheProgramsOwnFoldersInSilence) {
    std::vector<std::string> listed;
    std::vector<std::string> logged;
    const std::string unreadable = "WARN tarvex_records::server_config: Skipping server '";
    for (const tarvex_testing::ServerNameCase& c : tarvex_testing::kProgramFolderNames) {
        make_server(c.name, R"({"host": "h", "port": 1})");
        // A reserved name gets a valid server.json too but is added to neither expectation, so
        // listing it or logging it fails the test.
        if (c.reserved) continue;
        listed.push_back("listed " + std::string(c.name) + " h");
        logged.push_back(unreadable + std::string(c.name) + "'");
    }
    std::ranges::sort(listed);
    std::ranges::sort(logged);

    // The transcript holds log lines as well, so equality with the listed names also proves that
    // this pass logged nothing.
    EXPECT_EQ(listing_transcript(home_.home()), listed);

    // Without a server.json each folder the user may have meant as a server is logged once;
    // the program's own folders are never mentioned.
    for (const tarvex_testing::ServerNameCase& c : tarvex_testing::kProgramFolderNames)
        std::filesystem::remove(home_.home() / c.name / "server.json");
    std::vector<std::string> warnings;
    for (const std::string& line : listing_transcript(home_.home())) {
        if (line.starts_with(unreadable)) {
            // Keeps the warning up to the quote that closes the name, dropping the path and error
            // text after it. The search starts behind the prefix, which itself ends in the opening
            // quote, and the + 1 keeps the closing one.
            warnings.push_back(line.substr(0, line.find('\'', unreadable.size()) + 1));
        } else {
            // No folder has a server.json now, so a "listed" or "failed" line is as wrong here as
            // an unexpected log line.
            ADD_FAILURE() << line;
        }
    }
    std::ranges::sort(warnings);
    EXPECT_EQ(warnings, logged);
    EXPECT_EQ(listing_stderr(home_.home()), "");
}

// A home that does not exist counts as one without servers: the call succeeds with an empty list,
// and the notice goes to stderr.
TEST_F(ServerConfigTest, ListingAMissingHomeWarnsAndFindsNothing) {
    ::testing::internal::CaptureStderr();
    auto servers = list_server_dirs(home_.home() / "nowhere");
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                HasSubstr("Warning: Tarvex home directory not found or accessible during scan: "));
    ASSERT_THAT(servers, IsOk());
    EXPECT_TRUE(servers->empty());
}

// The file is written afresh from the given config and not merged with the old one, so "colour" is
// lost.
TEST_F(ServerConfigTest, UpdatingRewritesTheConfigAndDropsUnknownKeys) {
    const auto dir = make_server("ice", R"({"host": "old", "port": 1, "colour": "blue"})");
    auto entry = update_server_config(home_.home(), "ice", {"new.example", 4000, {"a.example"}});
    ASSERT_THAT(entry, IsOk());
    EXPECT_EQ(entry->dir, dir);
    EXPECT_EQ(fixtures::ServerHome::read(dir / "server.json"),
              "{\n  \"host\": \"new.example\",\n  \"port\": 4000,\n  \"trusted_link_hosts\": [\n"
              "    \"a.example\"\n  ]\n}");
    // This load also makes the seven subfolders, which is why the count below is 8 with
    // server.json; an old file kept aside would make it 9.
    EXPECT_EQ(load_server_config(home_.home(), "ice").value().config, entry->config);
    EXPECT_EQ(fixtures::ServerHome::names_in(dir).size(),
              8u); // nothing kept aside: the old file loaded
}

TEST_F(ServerConfigTest, UpdatingWritesAMissingConfigButNeverMakesAFolder) {
    const auto dir = home_.make_server("bare", {});
    ASSERT_THAT(update_server_config(home_.home(), "bare", {"h", 1}), IsOk());
    // Updating writes the config and nothing else; the subfolders are left to loading.
    EXPECT_EQ(fixtures::ServerHome::names_in(dir), std::vector<std::string>{"server.json"});

    auto gone = update_server_config(home_.home(), "gone", {"h", 1});
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().full_text(),
              "Looked for directory: " + (home_.home() / "gone").string() +
                  ": Server 'gone' not found for update");
    EXPECT_FALSE(std::filesystem::exists(home_.home() / "gone"));

    EXPECT_THAT(update_server_config(home_.home(), "bare", {"", 1}),
                HasError("Invalid new configuration provided for server 'bare': host: Host "
                         "cannot be empty"));
    EXPECT_THAT(update_server_config(home_.home(), "../bare", {"h", 1}),
                HasError("Invalid server name"));
}

// Port 0 parses but fails validation, and that is enough for the old file to count as not loading.
TEST_F(ServerConfigTest, UpdatingOverAConfigThatDoesNotLoadKeepsItAside) {
    const auto dir = make_server("ice", R"({"host": "ice.example", "port": 0})");
    ASSERT_THAT(update_server_config(home_.home(), "ice", {"ice.example", 4000}), IsOk());
    const auto names = fixtures::ServerHome::names_in(dir);
    ASSERT_EQ(names.size(), 2u);
    // "server.json" sorts ahead of any longer name that starts with it, so the copy kept aside is
    // the second entry. Its text must be unchanged.
    EXPECT_THAT(names[1], ::testing::StartsWith("server.json.invalid-"));
    EXPECT_EQ(fixtures::ServerHome::read(dir / names[1]), R"({"host": "ice.example", "port": 0})");
}

} // namespace
} // namespace tarvex_records::server_config
