/*
 * Checks the conversion between stored hotkey text and key values in both directions.
 * parse_key_string reads one string into a named, character or physical key and gives a default
 * Key when it can't; hotkey_chord_to_key_string writes a chord into a definition, with the
 * modifiers apart from the main key; chord_of_stored turns a definition back into a chord. Named,
 * character and physical keys survive a write and a read, while a native code is written as text
 * that the parser reads as unidentified.
 */
#include "widgets/hotkey_input/key_string.hpp"

#include "keyboard/key_names.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_ui::widgets::hotkey_input {
namespace {

using tarvex_toolkit::keyboard::Key;

HotkeyKey named(std::string name) { return Key::named(std::move(name)); }
HotkeyKey character(std::string text) { return Key::character(std::move(text)); }
HotkeyKey code(std::string name) { return PhysicalCode{std::move(name)}; }
const HotkeyKey kUnidentified = Key{};

TEST(ParseKeyString, ReadsEachFormAndFallsBackToUnidentified) {
    struct Case {
        std::string text;
        HotkeyKey expected;
    };
    // Names match exactly, case included, and spaces are not trimmed. The closing character need
    // not be a parenthesis, as "Code(KeyA]" gives KeyA, but it can't be left out: "Code(KeyA" is
    // unidentified. In the Character form the text up to that last character is kept as it is, so
    // "Character((()" gives "((" and an empty pair gives an empty character.
    const Case cases[] = {
        {"Code(KeyA)", code("KeyA")},
        {"Code(KeyA]", code("KeyA")},
        {"Code(keya)", kUnidentified},
        {"Code(KeyA", kUnidentified},
        {"Code()", kUnidentified},
        {"Code(Tab)", code("Tab")},
        {"Tab", named("Tab")},
        {"F5", named("F5")},
        {"Code(F5)", code("F5")},
        {"Code(NumpadMemorySubtract)", code("NumpadMemorySubtract")},
        {"TVAudioDescriptionMixDown", named("TVAudioDescriptionMixDown")},
        {"ArrowUp", named("ArrowUp")},
        {"arrowup", kUnidentified},
        {"ARROWUP", kUnidentified},
        {" ArrowUp", kUnidentified},
        {"Character(a)", character("a")},
        {"Character(A)", character("A")},
        {"Character()", character("")},
        {"Character((()", character("((")},
        {"Character( )", character(" ")},
        {"Character(é)", character("é")},
        {"Character(é", kUnidentified},
        {"Character(", kUnidentified},
        {"a", kUnidentified},
        {"1", kUnidentified},
        {"UNIDENTIFIED", kUnidentified},
        {"PhysicalUnidentified(Xkb(38))", kUnidentified},
        {"", kUnidentified},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_key_string(c.text), c.expected);
    }
    EXPECT_NE(parse_key_string("Character(a)"), parse_key_string("Character(A)"));
}

TEST(ParseKeyString, EveryKnownNameReadsBackAsItsOwnKey) {
    for (std::string_view name : tarvex_toolkit::keyboard::kNamedKeyNames) {
        EXPECT_EQ(parse_key_string(name), named(std::string(name))) << name;
    }
    for (std::string_view name : tarvex_toolkit::keyboard::kKeyCodeNames) {
        const std::string text = "Code(" + std::string(name) + ")";
        EXPECT_EQ(parse_key_string(text), code(std::string(name))) << text;
    }
}

TEST(HotkeyChordToKeyString, WritesModifiersInChordOrderAndTheFirstKey) {
    struct Case {
        std::string name;
        std::vector<HotkeyKey> chord;
        std::string key;
        std::vector<std::string> modifiers;
    };
    // Modifiers are gathered from the whole chord, but only the first other key is kept: from F5,
    // Super, Enter the key is F5, SUPER is still recorded and Enter is dropped. A chord without a
    // main key writes UNIDENTIFIED.
    const Case cases[] = {
        {"control shift K",
         {named("Control"), named("Shift"), character("K")},
         "Character(K)",
         {"CTRL", "SHIFT"}},
        {"only alt", {named("Alt")}, "UNIDENTIFIED", {"ALT"}},
        {"nothing", {}, "UNIDENTIFIED", {}},
        {"super after the key", {named("F5"), named("Super"), named("Enter")}, "F5", {"SUPER"}},
        {"physical code", {code("KeyQ")}, "Code(KeyQ)", {}},
        {"native code",
         {NativeCode{NativeCode::Platform::Xkb, 38}},
         "PhysicalUnidentified(Xkb(38))",
         {}},
        {"native unidentified", {NativeCode{}}, "PhysicalUnidentified(Unidentified)", {}},
        {"unidentified", {kUnidentified}, "UNIDENTIFIED", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The definition starts out filled so that the cases prove replacement: a leftover "old"
        // or ALT would show, above all for the empty chord, which must end with no modifiers.
        tarvex_records::automations::HotkeyDefinition definition{.key = "old",
                                                                 .modifiers = {"ALT"}};
        hotkey_chord_to_key_string(definition, c.chord);
        EXPECT_EQ(definition.key, c.key);
        EXPECT_EQ(definition.modifiers, c.modifiers);
    }
}

TEST(HotkeyChordToKeyString, CharactersNamesAndCodesSurviveAWriteAndARead) {
    // The closing parenthesis is the hard one: it is written as "Character())" and has to read
    // back as ")", not as an empty character.
    const HotkeyKey keys[] = {character("q"), character(")"), character("é"), named("PageDown"),
                              code("Backquote")};
    for (const HotkeyKey& key : keys) {
        tarvex_records::automations::HotkeyDefinition definition;
        hotkey_chord_to_key_string(definition, std::span(&key, 1));
        EXPECT_EQ(parse_key_string(definition.key), key) << definition.key;
    }
}

} // namespace
} // namespace tarvex_ui::widgets::hotkey_input

namespace tarvex_ui::widgets::hotkey_input {
namespace {

TEST(ChordOfStored, ReadsTheFourModifierNamesExactlyAndTheKeyLast) {
    using tarvex_toolkit::keyboard::Key;
    const tarvex_records::automations::HotkeyDefinition stored{
        .key = "Code(KeyA)", .modifiers = {"CTRL", "Shift", "SUPER", "ALT"}};
    // "Shift" is not "SHIFT", so it is skipped without spoiling the rest: four stored names give
    // three modifiers, then the physical key.
    EXPECT_EQ(chord_of_stored(stored),
              (std::vector<HotkeyKey>{Key::named("Control"), Key::named("Super"), Key::named("Alt"),
                                      PhysicalCode{"KeyA"}}));
    // What a recorded chord writes reads back as that chord.
    tarvex_records::automations::HotkeyDefinition written;
    const std::vector<HotkeyKey> chord = {Key::named("Shift"), Key::named("F5")};
    hotkey_chord_to_key_string(written, chord);
    EXPECT_EQ(chord_of_stored(written), chord);
}

} // namespace
} // namespace tarvex_ui::widgets::hotkey_input
