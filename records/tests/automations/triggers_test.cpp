#include "automations/triggers.hpp"

#include "fixtures/server_home.hpp"
#include "testing/matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_records::automations {
namespace {

using tarvex_testing::HasError;
using tarvex_testing::IsOk;
using Patterns = std::vector<std::string>;

class TriggersFileTest : public ::testing::Test {
protected:
    std::filesystem::path file() const {
        return home_.home() / "ice" / "triggers" / "triggers.json";
    }

    fixtures::ServerHome home_;
};

TEST(TriggerForms, ReadsEachKindOfPatternAsOneAListOrBoth) {
    struct Case {
        std::string_view text;
        std::optional<Patterns> patterns;
    };
    const Case cases[] = {
        {R"({})", std::nullopt},
        {R"({"pattern": "a"})", Patterns{"a"}},
        {R"({"patterns": ["a", "b"]})", Patterns{"a", "b"}},
        {R"({"patterns": []})", std::nullopt},
        {R"({"patterns": null, "pattern": null})", std::nullopt},
        {R"({"patterns": ["b", "c"], "pattern": "a"})", Patterns{"a", "b", "c"}},
        {R"({"pattern": "a", "patterns": []})", Patterns{"a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto trigger = json::from_text<TriggerDefinition>(c.text);
        ASSERT_THAT(trigger, IsOk());
        EXPECT_EQ(trigger->patterns, c.patterns);
    }
    auto all = json::from_text<TriggerDefinition>(
        R"({"raw_pattern": "r", "anti_patterns": ["x", "y"], "anti_pattern": "w"})");
    ASSERT_THAT(all, IsOk());
    EXPECT_EQ(all->raw_patterns, Patterns{"r"});
    EXPECT_EQ(all->anti_patterns, (Patterns{"w", "x", "y"}));
}

TEST(TriggerForms, WritesOnlyWhatDiffersFromTheDefaults) {
    struct Case {
        std::string_view name;
        TriggerDefinition trigger;
        std::string_view text;
    };
    const Case cases[] = {
        {"defaults", {}, "{}"},
        {"empty lists", {.patterns = Patterns{}, .raw_patterns = Patterns{}}, "{}"},
        {"one pattern", {.patterns = Patterns{"a"}}, R"({"pattern":"a"})"},
        {"two patterns", {.patterns = Patterns{"a", "b"}}, R"({"patterns":["a","b"]})"},
        {"raw and anti",
         {.raw_patterns = Patterns{"r"}, .anti_patterns = Patterns{"x", "y"}},
         R"({"raw_pattern":"r","anti_patterns":["x","y"]})"},
        {"everything else",
         {.script = "s",
          .package = "p/q",
          .language = ScriptLang::TS,
          .enabled = false,
          .prompt = true},
         R"({"script":"s","package":"p/q","language":"TS","enabled":false,"prompt":true})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(json::to_text(c.trigger, {.layout = json::Layout::Compact}), c.text);
    }
}

TEST(TriggerForms, RefusesNullFlagsRepeatsAndWrongTypes) {
    for (std::string_view text : {R"({"prompt": null})", R"({"enabled": null})",
                                  R"({"language": null})", R"({"pattern": "a", "pattern": "b"})",
                                  R"({"patterns": "a"})", R"({"pattern": ["a"]})", R"("a")"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(json::from_text<TriggerDefinition>(text));
    }
}

TEST_F(TriggersFileTest, TriggersComeBackInTheCompactForm) {
    home_.make_server("ice", {"triggers"});
    fixtures::ServerHome::write(file(), R"({
  "merged": {"pattern": "a", "patterns": ["b", "c"], "language": "Plaintext", "enabled": true},
  "single": {"patterns": ["only"], "prompt": false},
  "empty": {"patterns": [], "unknown": {"deep": [1, 2]}},
  "prompt": {"raw_pattern": "^> $", "prompt": true, "enabled": false, "script": "look"}
})");
    auto loaded = load_server_triggers(home_.home(), "ice");
    ASSERT_THAT(loaded, IsOk());
    EXPECT_EQ(loaded->at("empty"), TriggerDefinition{});

    ASSERT_THAT(save_server_triggers(home_.home(), "ice", *loaded), IsOk());
    EXPECT_EQ(fixtures::ServerHome::read(file()), R"({
  "empty": {},
  "merged": {
    "patterns": [
      "a",
      "b",
      "c"
    ]
  },
  "prompt": {
    "raw_pattern": "^> $",
    "script": "look",
    "enabled": false,
    "prompt": true
  },
  "single": {
    "pattern": "only"
  }
})");
    auto reloaded = load_server_triggers(home_.home(), "ice");
    ASSERT_THAT(reloaded, IsOk());
    EXPECT_EQ(*reloaded, *loaded);
}

TEST_F(TriggersFileTest, FailuresNameTheFileAndTheServer) {
    const auto server = home_.make_server("ice", {});
    EXPECT_THAT(load_server_triggers(home_.home(), "ice"), IsOk());
    auto saved = save_server_triggers(home_.home(), "ice", {});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().full_text(), "Triggers directory not found for server 'ice': \"" +
                                             (server / "triggers").string() + "\"");

    fixtures::ServerHome::write(file(), R"({"t": {"prompt": null}})");
    auto loaded = load_server_triggers(home_.home(), "ice");
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().message(), "Failed to parse triggers.json for server 'ice'");

    std::filesystem::remove(file());
    std::filesystem::create_directory(file()); // a folder where the file should be
    EXPECT_THAT(load_server_triggers(home_.home(), "ice"),
                HasError("Failed to read triggers.json for server 'ice': read "));
    EXPECT_THAT(
        save_server_triggers(home_.home(), "ice", {}),
        HasError("Failed to write triggers.json for server 'ice' at " + file().string() + ": "));
}

TEST_F(TriggersFileTest, ModulesAreListedSortedWithoutConfigFilesOrLinks) {
    const auto modules = home_.make_server("ice", {}) / "modules";
    for (std::string_view name : {"a.ts", "Z.ts", "tsconfig.json", "lib/b.ts", "lib/tsconfig.json",
                                  ".hidden/c.js", "lib/deep/er/d.ts"})
        fixtures::ServerHome::write(modules / name, "export {};");
    std::filesystem::create_directories(modules / "empty");
    std::filesystem::create_symlink(modules / "a.ts", modules / "link.ts");
    std::filesystem::create_directory_symlink(modules / "lib", modules / "lib-link");

    auto listed = list_server_modules(home_.home(), "ice");
    ASSERT_THAT(listed, IsOk());
    std::vector<std::string> relative;
    for (const ServerModuleFile& file : *listed) {
        relative.push_back(file.relative_path);
        EXPECT_EQ(file.path, modules / file.relative_path);
    }
    EXPECT_EQ(relative, (std::vector<std::string>{".hidden/c.js", "Z.ts", "a.ts", "lib/b.ts",
                                                  "lib/deep/er/d.ts"}));
}

TEST_F(TriggersFileTest, AServerWithoutModulesListsNothing) {
    home_.make_server("ice", {});
    auto listed = list_server_modules(home_.home(), "ice");
    ASSERT_THAT(listed, IsOk());
    EXPECT_TRUE(listed->empty());
    EXPECT_THAT(list_server_modules(home_.home(), "cache"),
                HasError("Failed to read modules for server 'cache': Invalid server name"));
}

TEST_F(TriggersFileTest, AModulesFolderThatCannotBeListedFailsWithoutAPartialList) {
    const auto modules = home_.make_server("ice", {}) / "modules";
    fixtures::ServerHome::write(modules / "locked" / "a.ts", "");
    std::filesystem::permissions(modules / "locked", std::filesystem::perms::none);
    std::error_code can_list;
    std::filesystem::directory_iterator probe(modules / "locked", can_list);
    if (!can_list) {
        std::filesystem::permissions(modules / "locked", std::filesystem::perms::owner_all);
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    }
    auto listed = list_server_modules(home_.home(), "ice");
    std::filesystem::permissions(modules / "locked", std::filesystem::perms::owner_all);
    EXPECT_THAT(listed, HasError("Failed to read modules for server 'ice': read " +
                                 (modules / "locked").string() + ": "));
}

} // namespace
} // namespace tarvex_records::automations
