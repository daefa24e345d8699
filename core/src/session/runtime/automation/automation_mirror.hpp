#pragma once

#include "models/creator.hpp"
#include "session/runtime/automation/runtime_automation.hpp"
#include "session/shared_text.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace tarvex_core::session::runtime::automation {

/// What a script may learn of one of its live aliases or triggers.
struct MirrorEntry {
    /// The first pattern's source; empty when there is none (a trigger with raw patterns only).
    std::string pattern{};
    bool enabled = true;

    bool operator==(const MirrorEntry&) const = default;
};

/// Per owner, the names of the live aliases and triggers, which the script operations read
/// instead of the registry. Written only by the registry's operations; both run on the
/// session's runtime thread. Names are sorted, so listing them needs no sort.
struct AutomationMirror {
    using Names = std::map<std::string, MirrorEntry, std::less<>>;
    using Table = std::unordered_map<AutomationOwner, Names, AutomationOwnerHash>;

    Table aliases;
    Table triggers;
};

/// Sets the automation's entry (first pattern, enabled), creating its owner's table if absent.
void mirror_upsert(AutomationMirror& mirror, const RuntimeAutomation& automation);
/// Removes the name's entry if present; the owner's table stays, even empty.
void mirror_remove(AutomationMirror& mirror, AutomationKind kind, const AutomationOwner& owner,
                   std::string_view name);
/// Sets the entry's flag if the owner and the name are present.
void mirror_set_enabled(AutomationMirror& mirror, AutomationKind kind, const AutomationOwner& owner,
                        std::string_view name, bool enabled);
/// The owner's entry of that name, or none.
[[nodiscard]] std::optional<MirrorEntry> mirror_find(const AutomationMirror& mirror,
                                                     AutomationKind kind,
                                                     const AutomationOwner& owner,
                                                     std::string_view name);

/// One change to an automation not saved by the user, for those who watch the catalogue.
struct CatalogueNotice {
    /// A template body's text.
    struct TextBody {
        SharedText text;
        bool operator==(const TextBody&) const = default;
    };
    /// A script body or handler, with what to show for it.
    struct FunctionBody {
        std::optional<SharedText> display_source;
        bool operator==(const FunctionBody&) const = default;
    };
    /// The automation was inserted or replaced.
    struct Upsert {
        std::variant<TextBody, FunctionBody> body{};
        std::string name{};
        models::Creator creator{};
        /// The sources of the patterns, then of the raw patterns, joined with " | ".
        SharedText patterns{};
        bool enabled = true;
        AutomationKind kind = AutomationKind::Alias;
        bool operator==(const Upsert&) const = default;
    };
    struct EnabledChanged {
        std::string name{};
        models::Creator creator{};
        bool enabled = true;
        AutomationKind kind = AutomationKind::Alias;
        bool operator==(const EnabledChanged&) const = default;
    };
    struct Removed {
        std::string name{};
        models::Creator creator{};
        AutomationKind kind = AutomationKind::Alias;
        bool operator==(const Removed&) const = default;
    };

    using Variant = std::variant<Upsert, EnabledChanged, Removed>;
    Variant value;

    bool operator==(const CatalogueNotice&) const = default;
};

/// The upsert notice of `automation`: also what a new catalogue listener is sent for every
/// live automation not saved by the user.
[[nodiscard]] CatalogueNotice automation_summary(const RuntimeAutomation& automation);

} // namespace tarvex_core::session::runtime::automation
