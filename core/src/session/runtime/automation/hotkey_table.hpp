#pragma once

#include "session/runtime/automation/runtime_automation.hpp"
#include "session/runtime/origin.hpp"
#include "terminal_text/shared_text.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace tarvex_core::session::runtime::automation {

using tarvex_records::automations::CallbackLease;
using tarvex_records::terminal_text::SharedText;

/// What pressing a hotkey does.
struct HotkeyBody {
    /// Typed commands, cut at line feeds and the command separator.
    struct CommandText {
        SharedText text;
    };
    struct CompiledScript {
        std::uint64_t id = 0;
    };
    struct Handler {
        std::uint64_t id = 0;
        CallbackLease lease{};
    };
    /// A script body that did not compile: the hotkey exists and does nothing.
    struct Nothing {};

    using Variant = std::variant<CommandText, CompiledScript, Handler, Nothing>;
    Variant value = Nothing{};
};

struct RuntimeHotkey {
    IsolateId isolate{};
    HotkeyBody body{};
    /// A disabled hotkey is kept, so the GUI can show it, but never fires.
    bool enabled = true;
};

/// A session's live hotkeys: one per (owner, name), each under an id the GUI presses it by.
/// Ids grow by one per created hotkey and are never reused while the table lives. Touched only
/// on the session's runtime thread.
class HotkeyTable {
public:
    /// Adds the hotkey under a fresh id, which it returns; an existing hotkey of the owner and
    /// name is dropped without a word, so callers that must report it remove it first.
    std::uint64_t insert(const AutomationOwner& owner, std::string_view name, RuntimeHotkey hotkey);
    /// Removes the owner's hotkey of that name; its id, or none when there was none.
    std::optional<std::uint64_t> remove(const AutomationOwner& owner, std::string_view name);
    /// Forgets every hotkey; ids keep growing, so a press of a forgotten id finds nothing.
    void clear();
    /// The owner and name of every hotkey `isolate` made.
    [[nodiscard]] std::vector<std::pair<AutomationOwner, std::string>>
    names_of(const IsolateId& isolate) const;
    /// The hotkey of that id, or null; valid until the next change.
    [[nodiscard]] const RuntimeHotkey* find(std::uint64_t id) const;

private:
    std::unordered_map<AutomationOwner, std::unordered_map<std::string, std::uint64_t>,
                       AutomationOwnerHash>
        ids_;
    std::map<std::uint64_t, RuntimeHotkey> hotkeys_;
    std::uint64_t next_id_ = 1;
};

} // namespace tarvex_core::session::runtime::automation
