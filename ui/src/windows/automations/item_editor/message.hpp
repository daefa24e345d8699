#pragma once

#include "automations/script_lang.hpp"
#include "widgets/hotkey_input/hotkey_input.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The alias, trigger and hotkey form.

namespace tarvex_ui::windows::automations {

using tarvex_records::automations::ScriptLang;
using widgets::hotkey_input::ChordKey;

/// How a trigger's pattern row is matched.
enum class PatternKind : std::uint8_t { Match, AntiMatch, RawRegex };

struct EditName {
    std::string text;
};
struct EditAliasPattern {
    std::string text;
};
struct SetItemFolder {
    std::optional<std::string> folder;
};
struct SetItemLanguage {
    ScriptLang language = ScriptLang::Plaintext;
};
struct TestInputChanged {
    std::string text;
};
struct SetHotkeyChord {
    std::vector<ChordKey> chord;
};
struct AddPattern {};
struct RemovePattern {
    std::size_t row = 0;
};
struct SetPatternKind {
    std::size_t row = 0;
    PatternKind kind = PatternKind::Match;
};
struct EditPattern {
    std::string text;
    std::size_t row = 0;
};
struct SaveItem {};
struct DeleteItem {};

namespace item_editor {
using Message = std::variant<EditName, EditAliasPattern, SetItemFolder, SetItemLanguage,
                             TestInputChanged, SetHotkeyChord, AddPattern, RemovePattern,
                             SetPatternKind, EditPattern, SaveItem, DeleteItem>;
} // namespace item_editor

} // namespace tarvex_ui::windows::automations
