#pragma once

#include "automations/callback_lease.hpp"
#include "automations/creator.hpp"
#include "session/runtime/matcher/regex.hpp"
#include "session/runtime/origin.hpp"
#include "terminal_text/shared_text.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvex_core::session::runtime::automation {

using tarvex_records::automations::CallbackLease;
using tarvex_records::terminal_text::SharedText;

using matcher::Regex;

/// Aliases and triggers are separate name spaces; the numbers are those of catalogue notices.
enum class AutomationKind : std::uint8_t { Alias = 0, Trigger = 1 };

/// Whose an automation is: the isolate that runs its body and the creator that made it. The
/// same name under two owners names two automations.
struct AutomationOwner {
    IsolateId isolate{};
    tarvex_records::automations::Creator creator{};

    bool operator==(const AutomationOwner&) const = default;
};

/// Agrees with `AutomationOwner::operator==`, so owners can key hash maps.
struct AutomationOwnerHash {
    [[nodiscard]] std::size_t operator()(const AutomationOwner& owner) const;
};

/// Hashes names and name views alike, so a lookup by view builds no string.
struct AutomationNameHash {
    using is_transparent = void;
    [[nodiscard]] std::size_t operator()(std::string_view name) const noexcept {
        return std::hash<std::string_view>{}(name);
    }
};

[[nodiscard]] inline bool automation_owner_eq(const AutomationOwner& a, const AutomationOwner& b) {
    return a == b;
}

/// What an automation does when it fires.
struct AutomationBody {
    /// Commands with `$1`, `${name}` and `$$` references filled from the match.
    struct Template {
        SharedText text;
        bool operator==(const Template&) const = default;
    };
    /// A body the owning isolate compiled before the automation was created; runs with the
    /// captures as `matches`.
    struct CompiledScript {
        std::uint64_t id = 0;
        bool operator==(const CompiledScript&) const = default;
    };
    /// A script function the owning isolate holds; called with the captures.
    struct Handler {
        std::uint64_t id = 0;
        CallbackLease lease{};
        bool operator==(const Handler&) const = default;
    };

    using Variant = std::variant<Template, CompiledScript, Handler>;
    Variant value = Template{};

    bool operator==(const AutomationBody&) const = default;
};

/// One live alias or trigger. Owns its compiled expressions; the template text and the
/// display source are shared read-only.
struct RuntimeAutomation {
    AutomationBody body{};
    std::string name{};
    /// Matched against a line's displayed text, or a command for aliases.
    std::vector<Regex> patterns{};
    /// Matched against a received line's raw form; always empty for aliases.
    std::vector<Regex> raw_patterns{};
    tarvex_records::automations::Creator creator{};
    /// After this many firings the automation removes itself.
    std::optional<std::uint64_t> fire_limit{};
    /// After this many complete lines tested while enabled the trigger removes itself.
    std::optional<std::uint64_t> line_limit{};
    /// The automation does not fire on a text that any of these match.
    std::vector<Regex> anti_patterns{};
    IsolateId isolate{};
    /// Shown to users in place of a script body; none for templates.
    std::optional<SharedText> display_source{};
    std::uint64_t fire_count = 0;
    std::uint64_t line_count = 0;
    /// The trigger also runs on partial lines (prompts).
    bool prompt = false;
    bool enabled = true;
    bool is_alias = false;
    /// Set when the owning isolate may not send: template commands are dropped with it.
    std::optional<SharedText> send_refusal{};
    bool send_refusal_told = false;

    [[nodiscard]] AutomationOwner owner() const { return {.isolate = isolate, .creator = creator}; }
    [[nodiscard]] AutomationKind kind() const {
        return is_alias ? AutomationKind::Alias : AutomationKind::Trigger;
    }
};

} // namespace tarvex_core::session::runtime::automation
