#include "map_keys/map_scopes.hpp"

#include "fixtures/server_home.hpp"
#include "testing/log_transcript.hpp"
#include "testing/matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_records::map_keys {
namespace {

using fixtures::ServerHome;
using tarvex_testing::HasError;
using tarvex_testing::IsOk;
using ::testing::ElementsAre;
using ::testing::StartsWith;

constexpr std::string_view kParseWarning =
    "Warning: Failed to load map scopes, using empty defaults: Failed to parse map-scopes.json\n";

tarvex_platform::uuid::Uuid id(std::string_view text) {
    return tarvex_platform::uuid::parse_uuid(text).value();
}

const tarvex_platform::uuid::Uuid kAtlas = id("aaaaaaaa-0000-0000-0000-000000000001");
const tarvex_platform::uuid::Uuid kArea = id("bbbbbbbb-0000-0000-0000-000000000002");

class MapScopesFileTest : public ::testing::Test {
protected:
    std::filesystem::path file() const { return home_.home() / "map-scopes.json"; }

    MapScopes load_text(std::string_view text, std::string& warnings) const {
        fixtures::ServerHome::write(file(), text);
        ::testing::internal::CaptureStderr();
        MapScopes scopes = map_scopes_load(home_.home());
        warnings = ::testing::internal::GetCapturedStderr();
        return scopes;
    }

    fixtures::ServerHome home_;
};

TEST_F(MapScopesFileTest, MissingAndEmptyFilesAreTheEmptyRecordWithoutWarning) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(map_scopes_load(home_.home()), MapScopes{});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    std::string warnings;
    EXPECT_EQ(load_text(" {} \n", warnings), MapScopes{});
    EXPECT_EQ(warnings, "");
}

TEST_F(MapScopesFileTest, ReadsEveryIdFormAndCollapsesRepeats) {
    std::string warnings;
    const MapScopes scopes = load_text(R"({
        "atlases": {"AAAAAAAA000000000000000000000001": {"entries": ["ice", "fire", "ice"]},
                    "aaaaaaaa-0000-0000-0000-000000000001": {"entries": ["last"]}},
        "areas": {"{bbbbbbbb-0000-0000-0000-000000000002}": {"other": 1}},
        "seen_atlases": ["aaaaaaaa-0000-0000-0000-000000000001",
                         "urn:uuid:aaaaaaaa-0000-0000-0000-000000000001"],
        "unknown": [1, 2]
    })",
                                       warnings);
    EXPECT_EQ(warnings, "");
    EXPECT_EQ(scopes.atlases, (std::map<AtlasId, ScopeAssociation>{{kAtlas, {{"last"}}}}));
    EXPECT_EQ(scopes.areas, (std::map<settings::AreaId, ScopeAssociation>{{kArea, {}}}));
    EXPECT_EQ(scopes.seen_atlases, std::set<AtlasId>{kAtlas});
}

TEST_F(MapScopesFileTest, InvalidContentFallsBackToTheEmptyRecordWithTheParseWarning) {
    const std::string_view texts[] = {
        R"({"areas": {"not-a-uuid": {"entries": []}}})",
        R"({"seen_atlases": ["aaaaaaaa-0000-0000-0000-00000000000"]})",
        R"({"seen_atlases": [], "seen_atlases": []})",
        R"({"atlases": {"aaaaaaaa-0000-0000-0000-000000000001": {"entries": [], "entries": []}}})",
        R"({"atlases": {"aaaaaaaa-0000-0000-0000-000000000001": {"entries": [7]}}})",
        R"({"atlases": []})",
        R"({} {})",
        "",
    };
    for (std::string_view text : texts) {
        SCOPED_TRACE(text);
        std::string warnings;
        EXPECT_EQ(load_text(text, warnings), MapScopes{});
        EXPECT_EQ(warnings, kParseWarning);
    }
}

TEST_F(MapScopesFileTest, AnUnreadableFileNamesItsPath) {
    std::filesystem::create_directories(file());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(map_scopes_load(home_.home()), MapScopes{});
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                StartsWith("Warning: Failed to load map scopes, using empty defaults: Failed to "
                           "read map-scopes.json at " +
                           file().string() + "\n"));
}

TEST_F(MapScopesFileTest, WritesAllThreeMembersInOrderAndReadsThemBack) {
    MapScopes scopes;
    scopes.areas[kArea].entries = {"zeta", "alpha"};
    scopes.atlases[kAtlas];
    ASSERT_THAT(write_map_scopes(home_.home(), scopes), IsOk());
    EXPECT_EQ(fixtures::ServerHome::read(file()), R"({
  "atlases": {
    "aaaaaaaa-0000-0000-0000-000000000001": {
      "entries": []
    }
  },
  "areas": {
    "bbbbbbbb-0000-0000-0000-000000000002": {
      "entries": [
        "alpha",
        "zeta"
      ]
    }
  },
  "seen_atlases": []
})");
    EXPECT_EQ(map_scopes_load(home_.home()), scopes);
}

TEST_F(MapScopesFileTest, WritingOverAnInvalidFileKeepsItAside) {
    fixtures::ServerHome::write(file(), "{\"areas\": 5}");
    const auto lines = tarvex_testing::transcript_of([&](tarvex_testing::Transcript& transcript) {
        transcript.note(write_map_scopes(home_.home(), MapScopes{}) ? "written" : "failed");
    });
    const std::vector<std::string> names = fixtures::ServerHome::names_in(home_.home());
    ASSERT_EQ(names.size(), 2U);
    EXPECT_THAT(names[1], StartsWith("map-scopes.json.invalid-"));
    EXPECT_EQ(fixtures::ServerHome::read(home_.home() / names[1]), "{\"areas\": 5}");
    EXPECT_THAT(lines,
                ElementsAre("WARN tarvex_records::record_files: " + file().string() +
                                " did not load; kept it aside as " +
                                (home_.home() / names[1]).string() + " before saving over it",
                            "written"));

    std::filesystem::remove(file());
    std::filesystem::create_directories(file() / "x");
    EXPECT_THAT(write_map_scopes(home_.home(), MapScopes{}),
                HasError("Failed to write map-scopes.json at " + file().string()));
}

TEST(MapScopesChange, EachChangeActsOnItsOwnCollectionOnly) {
    MapScopes scopes;
    map_scopes_apply_change(scopes, SetAreaServer{kArea, "ice", false});
    EXPECT_EQ(scopes.areas, (std::map<settings::AreaId, ScopeAssociation>{{kArea, {}}}))
        << "removing from a missing association leaves an empty one";

    map_scopes_apply_change(scopes, SetAreaServer{kArea, "ice", true});
    map_scopes_apply_change(scopes, SetAreaServer{kArea, "ice", true});
    map_scopes_apply_change(scopes, SetAreaServer{kArea, "fire", true});
    map_scopes_apply_change(scopes, SetAreaServer{kArea, "fire", false});
    EXPECT_EQ(scopes.areas.at(kArea).entries, std::set<std::string>{"ice"});

    map_scopes_apply_change(scopes, SetAtlasScope{kAtlas, {"a", "b"}});
    map_scopes_apply_change(scopes, SetAtlasServer{kAtlas, "c", true});
    EXPECT_EQ(scopes.atlases.at(kAtlas).entries, (std::set<std::string>{"a", "b", "c"}));
    map_scopes_apply_change(scopes, SetAtlasScope{kAtlas, {}});
    EXPECT_EQ(scopes.atlases, (std::map<AtlasId, ScopeAssociation>{{kAtlas, {}}}));

    map_scopes_apply_change(scopes, SetAreaScope{kArea, {"x"}});
    EXPECT_EQ(scopes.areas.at(kArea).entries, std::set<std::string>{"x"});

    map_scopes_apply_change(scopes, MarkAtlasSeen{kAtlas});
    map_scopes_apply_change(scopes, MarkAtlasSeen{kAtlas});
    EXPECT_EQ(scopes.seen_atlases, std::set<AtlasId>{kAtlas});
    EXPECT_EQ(scopes.atlases.size(), 1U);
    EXPECT_EQ(scopes.areas.size(), 1U);
}

TEST(MapScopesServerReferences, MatchHostsIgnoringCaseAndBlanksAndPortsExactly) {
    const std::vector<ScopeServer> servers = {
        {"ice", " Ice.Example.ORG ", 4000},
        {"ice-tls", "ice.example.org", 4443},
        {"ice", "ice.example.org", 4001},
        {"colon", "odd:", 23},
    };
    struct Case {
        std::vector<std::string> references;
        std::set<std::string> names;
    };
    const Case cases[] = {
        {{"  ICE.example.org\t"}, {"ice", "ice-tls"}},
        {{"ice.example.org:4000"}, {"ice"}},
        {{"ice.example.org:+4443"}, {"ice-tls"}},
        {{"ice.example.org:5000"}, {}},
        {{"ice.example.org:"}, {}},
        {{"ice.example.org:-1"}, {}},
        {{"ice.example.org:70000"}, {}},
        {{"ice.example.org:+"}, {}},
        {{"odd:"}, {"colon"}},
        {{"ice.example.org:4000", "ice.example.org:4001"}, {"ice"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.references.empty() ? "" : c.references.front());
        EXPECT_EQ(parse_name_number_list(c.references, servers), c.names);
    }
}

} // namespace
} // namespace tarvex_records::map_keys
