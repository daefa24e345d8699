/*
 * Checks the tables that turn a key press into a hotkey id. register_hotkey reads the key text and
 * modifier names of a definition into a binding, and match_hotkey finds one by logical key or
 * physical code, provided the held modifiers equal the bound set. The tables hotkey_bindings and
 * hotkey_keys have to stay in step, so several tests look at their contents after a change as well
 * as at what matches.
 */
#include "widgets/hotkey_input/hotkey_bindings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_ui::widgets::hotkey_input {
namespace {

using tarvex_records::automations::HotkeyDefinition;
using tarvex_toolkit::keyboard::Key;
using tarvex_toolkit::keyboard::Modifiers;

// The key text takes three forms in these tests: Character(k) for a typed character, Code(KeyQ)
// for a physical key, and a bare name such as F5. Fields not set here keep their defaults.
HotkeyDefinition hotkey(std::string key, std::vector<std::string> modifiers = {}) {
    return {.key = std::move(key), .modifiers = std::move(modifiers)};
}

constexpr Modifiers kNone{};
constexpr Modifiers kCtrl{.control = true};
constexpr Modifiers kCtrlShift{.shift = true, .control = true};

// Leaving out the physical code exercises the logical key alone. Note that match_hotkey takes the
// code before the modifiers.
std::optional<HotkeyId> press(const HotkeyMaps& maps, Key key, Modifiers modifiers,
                              std::string physical = "") {
    return match_hotkey(maps, key, physical, modifiers);
}

TEST(HotkeyBindings, ModifierSetsMatchExactly) {
    HotkeyMaps maps;
    register_hotkey(maps, 1, hotkey("Character(k)", {"CTRL", "SHIFT"}));
    // Only the exact upper-case names count, and others are dropped without an error. Here ctrl
    // and Shift fall away, so id 2 is bound to ALT alone; id 3 below ends up with no modifiers at
    // all.
    register_hotkey(maps, 2, hotkey("F5", {"ctrl", "Shift", "ALT"}));
    register_hotkey(maps, 3, hotkey("F6", {"control"}));
    struct Case {
        std::string name;
        Key key;
        Modifiers modifiers;
        std::optional<HotkeyId> expected;
    };
    // Extra held modifiers prevent a match just as missing ones do. Characters compare by case, so
    // a binding for k does not fire on K even though Shift is part of it.
    const Case cases[] = {
        {"ctrl shift", Key::character("k"), kCtrlShift, 1},
        {"ctrl alone", Key::character("k"), kCtrl, std::nullopt},
        {"superset",
         Key::character("k"),
         {.shift = true, .control = true, .alt = true},
         std::nullopt},
        {"other letter case", Key::character("K"), kCtrlShift, std::nullopt},
        {"only recognised names count", Key::named("F5"), {.alt = true}, 2},
        {"unrecognised names ignored", Key::named("F5"), kNone, std::nullopt},
        {"no recognised name means none", Key::named("F6"), kNone, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(press(maps, c.key, c.modifiers), c.expected);
    }
}

TEST(HotkeyBindings, ReRegisteringMovesTheIdToItsNewKey) {
    HotkeyMaps maps;
    register_hotkey(maps, 7, hotkey("Character(a)", {"CTRL"}));
    // The old binding has to go before the new one is stored. If it stayed, Ctrl+A would still
    // fire id 7 and the tables would hold stale entries.
    register_hotkey(maps, 7, hotkey("Character(b)"));
    EXPECT_EQ(press(maps, Key::character("a"), kCtrl), std::nullopt);
    EXPECT_EQ(press(maps, Key::character("b"), kNone), 7u);
    EXPECT_EQ(maps.hotkey_bindings.size(), 1u);
    EXPECT_EQ(maps.hotkey_keys.size(), 1u);
}

TEST(HotkeyBindings, FirstRegisteredWinsUntilRemoved) {
    HotkeyMaps maps;
    register_hotkey(maps, 1, hotkey("Enter"));
    register_hotkey(maps, 2, hotkey("Enter"));
    EXPECT_EQ(press(maps, Key::named("Enter"), kNone), 1u);
    // The second id was kept behind the first all along, so removing the first brings it forward
    // without registering it again.
    remove_hotkey(maps, 1);
    EXPECT_EQ(press(maps, Key::named("Enter"), kNone), 2u);
    remove_hotkey(maps, 99);
    EXPECT_EQ(press(maps, Key::named("Enter"), kNone), 2u);
    remove_hotkey(maps, 2);
    // Removing the last id for a key must also drop the key's own entry, not leave an empty one
    // behind.
    EXPECT_TRUE(maps.hotkey_bindings.empty());
    EXPECT_TRUE(maps.hotkey_keys.empty());
}

TEST(HotkeyBindings, PhysicalBindingMatchesWhenTheLogicalOneNeedsOtherModifiers) {
    HotkeyMaps maps;
    register_hotkey(maps, 1, hotkey("Character(q)", {"ALT"}));
    register_hotkey(maps, 2, hotkey("Code(KeyQ)", {"CTRL"}));
    // The logical q is bound, but to ALT. That near miss must not end the search, or the physical
    // binding would never be tried.
    EXPECT_EQ(press(maps, Key::character("q"), kCtrl, "KeyQ"), 2u);
    EXPECT_EQ(press(maps, Key::character("q"), {.alt = true}, "KeyQ"), 1u);
    EXPECT_EQ(press(maps, Key::character("q"), kCtrl, ""), std::nullopt);
}

TEST(HotkeyBindings, DisabledHotkeysNeverFire) {
    HotkeyMaps maps;
    HotkeyDefinition disabled = hotkey("F2");
    disabled.enabled = false;
    register_hotkey(maps, 4, disabled);
    EXPECT_EQ(press(maps, Key::named("F2"), kNone), std::nullopt);
    register_hotkey(maps, 5, hotkey("F3"));
    HotkeyDefinition now_disabled = hotkey("F3");
    now_disabled.enabled = false;
    // Registering a disabled definition under an id already in use removes its earlier binding,
    // which is how a live hotkey is switched off.
    register_hotkey(maps, 5, now_disabled);
    EXPECT_EQ(press(maps, Key::named("F3"), kNone), std::nullopt);
    EXPECT_TRUE(maps.hotkey_keys.empty());
}

TEST(HotkeyBindings, ClearForgetsEverything) {
    HotkeyMaps maps;
    register_hotkey(maps, 1, hotkey("F1"));
    register_hotkey(maps, 2, hotkey("UNIDENTIFIED"));
    clear_hotkeys(maps);
    EXPECT_EQ(press(maps, Key::named("F1"), kNone), std::nullopt);
    EXPECT_EQ(press(maps, Key{}, kNone), std::nullopt);
    EXPECT_TRUE(maps.hotkey_bindings.empty());
}

} // namespace
} // namespace tarvex_ui::widgets::hotkey_input
