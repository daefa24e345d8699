#pragma once

#include "automations/script_lang.hpp"
#include "blocks/status_dot.hpp"
#include "session/runtime/matcher/regex.hpp"
#include "windows/automations/folder_tree/folder_tree.hpp"
#include "windows/automations/item_editor/message.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarvex_ui::windows::automations::item_editor {

using blocks::StatusKind;
using folder_tree::ItemKind;
using folder_tree::ItemRef;
using tarvex_core::session::runtime::matcher::Regex;

struct PatternRow {
    PatternKind kind = PatternKind::Match;
    std::string text;
    bool operator==(const PatternRow&) const = default;
};

struct AliasFields {
    std::string pattern;
};
struct TriggerFields {
    std::vector<PatternRow> rows;
};
struct HotkeyFields {
    /// As stored; saved unchanged unless a chord is recorded.
    std::string key;
    std::vector<std::string> modifiers;
    /// A chord was recorded since the page opened: saving writes it.
    bool chord_recorded = false;
};

using ItemFields = std::variant<AliasFields, TriggerFields, HotkeyFields>;

/// One pattern text compiled once; kept while the text stays the same.
struct CompiledPattern {
    std::string text;
    std::optional<Regex> regex;
    bool compiles = false;
    /// Why the text does not compile, in the engine's words (empty when it does).
    std::string reason{};
};

/// What the pattern test pane says, and in which colour.
struct TestVerdict {
    std::string text;
    StatusKind kind = StatusKind::Inactive;
    /// For a pattern that does not compile: which one and why, shown under the verdict.
    std::string detail{};
};

/// The patterns of the form compiled and matched against the test sample: worked out in the
/// update whenever a pattern or the sample changes, so the view never compiles.
struct PatternChecks {
    CompiledPattern alias;
    std::vector<CompiledPattern> rows;
    /// A trigger row's own dot: Inactive when empty or not found, Error when it does not
    /// compile, Ok when found in the sample.
    std::vector<StatusKind> row_status;
    /// Some non-empty trigger row does not compile.
    bool invalid_row = false;
    TestVerdict verdict;
};

/// The alias, trigger or hotkey being edited, new or stored.
struct ItemEditorPage {
    /// The name field as typed.
    std::string name{};
    /// The record the page edits, as stored when it was opened or last saved; none while new.
    std::optional<ItemRef> stored{};
    std::optional<std::string> error{};
    ItemFields fields;
    std::optional<std::string> folder{};
    bool enabled = true;
    ScriptLang language = ScriptLang::Plaintext;
    PatternChecks checks{};

    [[nodiscard]] bool existing() const { return stored.has_value(); }
    [[nodiscard]] ItemKind kind() const;
};

/// What the editor keeps beside the open form, which is the window's page on show.
struct ItemEditorState {
    /// The chord the hotkey field recorded last.
    std::vector<ChordKey> hotkey_capture;
    /// The line the form's patterns are tried on.
    std::string test_sample;
};

} // namespace tarvex_ui::windows::automations::item_editor
