#include "automations/aliases.hpp"

#include "fixtures/server_home.hpp"
#include "testing/matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_records::automations {
namespace {

using tarvex_testing::HasError;
using tarvex_testing::IsOk;
using ::testing::StartsWith;

class AliasesFileTest : public ::testing::Test {
protected:
    std::filesystem::path file() const { return home_.home() / "ice" / "aliases" / "aliases.json"; }

    fixtures::ServerHome home_;
};

TEST_F(AliasesFileTest, WithoutTheFolderLoadingIsEmptyAndSavingFailsWritingNothing) {
    const auto server = home_.make_server("ice", {});
    auto loaded = load_server_aliases(home_.home(), "ice");
    ASSERT_THAT(loaded, IsOk());
    EXPECT_TRUE(loaded->empty());

    auto saved = save_server_aliases(home_.home(), "ice", {{"k", {.pattern = "^k$"}}});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().full_text(), "Aliases directory not found for server 'ice': \"" +
                                             (server / "aliases").string() + "\"");
    EXPECT_TRUE(fixtures::ServerHome::names_in(server).empty());
}

TEST_F(AliasesFileTest, AnEmptyMapIsWrittenAsBraces) {
    home_.make_server("ice", {"aliases"});
    ASSERT_THAT(save_server_aliases(home_.home(), "ice", {}), IsOk());
    EXPECT_EQ(fixtures::ServerHome::read(file()), "{}");
}

TEST_F(AliasesFileTest, APatternAloneTakesTheDefaultsAndIsWrittenOutInFull) {
    home_.make_server("ice", {"aliases"});
    fixtures::ServerHome::write(
        file(), R"({"k": {"pattern": "^k$", "script": null, "colour": [1, {"x": 2}]}})");
    auto loaded = load_server_aliases(home_.home(), "ice");
    ASSERT_THAT(loaded, IsOk());
    EXPECT_EQ(*loaded, (Aliases{{"k", AliasDefinition{.pattern = "^k$"}}}));

    ASSERT_THAT(save_server_aliases(home_.home(), "ice", *loaded), IsOk());
    EXPECT_EQ(fixtures::ServerHome::read(file()), R"({
  "k": {
    "pattern": "^k$",
    "package": null,
    "enabled": true,
    "language": "Plaintext"
  }
})");
}

TEST_F(AliasesFileTest, EveryFieldSurvivesASaveAndALoad) {
    home_.make_server("ice", {"aliases"});
    const Aliases aliases = {
        {"heal",
         {.pattern = "^h (.+)$",
          .script = "cast 'heal' $1",
          .package = "combat/healing",
          .enabled = false,
          .language = ScriptLang::Plaintext}},
        {"ts", {.pattern = "^t$", .script = "send(\"x\\ny\")", .language = ScriptLang::TS}},
        {"js", {.pattern = "^j$", .script = "", .language = ScriptLang::JS}},
    };
    ASSERT_THAT(save_server_aliases(home_.home(), "ice", aliases), IsOk());
    auto loaded = load_server_aliases(home_.home(), "ice");
    ASSERT_THAT(loaded, IsOk());
    EXPECT_EQ(*loaded, aliases);
}

TEST_F(AliasesFileTest, AFileThatDoesNotHoldValidAliasesFailsWhole) {
    struct Case {
        std::string_view name;
        std::string text;
        std::string_view error;
    };
    const std::string parse = "Failed to parse aliases.json for server 'ice': ";
    const Case cases[] = {
        {"no pattern", R"({"a": {"pattern": "x"}, "b": {"script": "y"}})",
         "missing field `pattern`"},
        {"lower-case language", R"({"a": {"pattern": "x", "language": "js"}})",
         "unknown variant `js`, expected one of `Plaintext`, `JS`, `TS`"},
        {"null flag", R"({"a": {"pattern": "x", "enabled": null}})", "invalid type: null"},
        {"repeated key", R"({"a": {"pattern": "x", "pattern": "y"}})", "duplicate field `pattern`"},
        {"trailing text", R"({"a": {"pattern": "x"}} x)", "trailing characters"},
        {"array at the top", R"([])", "invalid type"},
    };
    home_.make_server("ice", {"aliases"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::ServerHome::write(file(), c.text);
        auto loaded = load_server_aliases(home_.home(), "ice");
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().message(), "Failed to parse aliases.json for server 'ice'");
        EXPECT_THAT(loaded, HasError(c.error));
    }
}

TEST_F(AliasesFileTest, TheLanguageReadsAsANameOrAUnitObject) {
    home_.make_server("ice", {"aliases"});
    fixtures::ServerHome::write(
        file(),
        R"({"a": {"pattern": "x", "language": "JS"}, "b": ["y", "s", null, false, {"TS": null}]})");
    auto loaded = load_server_aliases(home_.home(), "ice");
    ASSERT_THAT(loaded, IsOk());
    EXPECT_EQ(loaded->at("a").language, ScriptLang::JS);
    EXPECT_EQ(loaded->at("b"),
              (AliasDefinition{
                  .pattern = "y", .script = "s", .enabled = false, .language = ScriptLang::TS}));
}

TEST_F(AliasesFileTest, AFileThatIsNotUtf8FailsToRead) {
    home_.make_server("ice", {"aliases"});
    fixtures::ServerHome::write(file(), "{\"a\": {\"pattern\": \"\xff\"}}");
    auto loaded = load_server_aliases(home_.home(), "ice");
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().message(), "Failed to read aliases.json for server 'ice'");
}

TEST_F(AliasesFileTest, SavingOverAFileThatDoesNotLoadKeepsItAside) {
    const auto folder = home_.make_server("ice", {"aliases"}) / "aliases";
    const std::string broken = R"({"a": {"script": "the user's work"}})";
    fixtures::ServerHome::write(file(), broken);
    ASSERT_THAT(save_server_aliases(home_.home(), "ice", {{"k", {.pattern = "k"}}}), IsOk());

    const auto names = fixtures::ServerHome::names_in(folder);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "aliases.json");
    EXPECT_THAT(names[1], StartsWith("aliases.json.invalid-"));
    EXPECT_EQ(fixtures::ServerHome::read(folder / names[1]), broken);
    EXPECT_THAT(load_server_aliases(home_.home(), "ice"), IsOk());

    // A file that loads is simply replaced.
    ASSERT_THAT(save_server_aliases(home_.home(), "ice", {}), IsOk());
    EXPECT_EQ(fixtures::ServerHome::names_in(folder).size(), 2u);
}

TEST_F(AliasesFileTest, ServerNamesThatWouldLeaveTheHomeOrTakeAProgramFolderAreRefused) {
    home_.make_server("cache", {"aliases"});
    for (std::string_view name : {"..", "../ice", "a/b", "", "cache", "Atlases"}) {
        SCOPED_TRACE(name);
        auto loaded = load_server_aliases(home_.home(), name);
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().message(),
                  "Failed to read aliases.json for server '" + std::string(name) + "'");
        EXPECT_THAT(loaded, HasError("Invalid server name"));
        EXPECT_THAT(save_server_aliases(home_.home(), name, {}), HasError("Invalid server name"));
    }
    EXPECT_FALSE(std::filesystem::exists(home_.home() / "cache" / "aliases" / "aliases.json"));
}

} // namespace
} // namespace tarvex_records::automations
