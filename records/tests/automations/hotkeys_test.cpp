#include "automations/hotkeys.hpp"

#include "fixtures/server_home.hpp"
#include "testing/matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_records::automations {
namespace {

using tarvex_testing::HasError;
using tarvex_testing::IsOk;

class HotkeysFileTest : public ::testing::Test {
protected:
    std::filesystem::path file() const { return home_.home() / "ice" / "hotkeys" / "hotkeys.json"; }

    fixtures::ServerHome home_;
};

TEST_F(HotkeysFileTest, AKeyAloneTakesTheDefaultsAndIsWrittenOutInFull) {
    home_.make_server("ice", {"hotkeys"});
    fixtures::ServerHome::write(file(), R"({"f1": {"key": "F1", "note": "old"}})");
    auto loaded = load_server_hotkeys(home_.home(), "ice");
    ASSERT_THAT(loaded, IsOk());
    EXPECT_EQ(*loaded, (Hotkeys{{"f1", HotkeyDefinition{.key = "F1"}}}));

    ASSERT_THAT(save_server_hotkeys(home_.home(), "ice", *loaded), IsOk());
    EXPECT_EQ(fixtures::ServerHome::read(file()), R"({
  "f1": {
    "key": "F1",
    "modifiers": [],
    "package": null,
    "language": "Plaintext",
    "enabled": true
  }
})");
}

TEST_F(HotkeysFileTest, ModifiersKeepTheirOrderAndTextAndListOneALine) {
    home_.make_server("ice", {"hotkeys"});
    const Hotkeys hotkeys = {{"flee",
                              {.key = "Space",
                               .modifiers = {"Shift", "Control", "alt"},
                               .script = "flee",
                               .package = "combat",
                               .language = ScriptLang::JS,
                               .enabled = false}}};
    ASSERT_THAT(save_server_hotkeys(home_.home(), "ice", hotkeys), IsOk());
    EXPECT_EQ(fixtures::ServerHome::read(file()), R"({
  "flee": {
    "key": "Space",
    "modifiers": [
      "Shift",
      "Control",
      "alt"
    ],
    "script": "flee",
    "package": "combat",
    "language": "JS",
    "enabled": false
  }
})");
    auto loaded = load_server_hotkeys(home_.home(), "ice");
    ASSERT_THAT(loaded, IsOk());
    EXPECT_EQ(*loaded, hotkeys);
}

TEST_F(HotkeysFileTest, AFileThatDoesNotHoldValidHotkeysFailsWhole) {
    struct Case {
        std::string_view text;
        std::string_view error;
    };
    constexpr Case kCases[] = {
        {R"({"a": {"key": "A"}, "b": {"modifiers": []}})", "missing field `key`"},
        {R"({"a": {"key": "A", "modifiers": null}})", "invalid type: null"},
        {R"({"a": {"key": null}})", "invalid type: null"},
        {R"({"a": {"key": "A", "modifiers": ["Shift", 1]}})", "invalid type"},
        {R"({"a": {"key": "A", "enabled": true, "enabled": true}})", "duplicate field `enabled`"},
    };
    home_.make_server("ice", {"hotkeys"});
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        fixtures::ServerHome::write(file(), c.text);
        auto loaded = load_server_hotkeys(home_.home(), "ice");
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().message(), "Failed to parse hotkeys.json for server 'ice'");
        EXPECT_THAT(loaded, HasError(c.error));
    }
}

TEST_F(HotkeysFileTest, SavingNeedsTheHotkeysFolder) {
    const auto server = home_.make_server("ice", {"aliases"});
    EXPECT_THAT(load_server_hotkeys(home_.home(), "ice"), IsOk());
    auto saved = save_server_hotkeys(home_.home(), "ice", {});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().full_text(), "Hotkeys directory not found for server 'ice': \"" +
                                             (server / "hotkeys").string() + "\"");
}

} // namespace
} // namespace tarvex_records::automations
