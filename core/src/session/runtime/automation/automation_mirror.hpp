#pragma once

#include "automations/creator.hpp"
#include "session/runtime/automation/runtime_automation.hpp"
#include "terminal_text/shared_text.hpp"

#include <boost/unordered/unordered_flat_map.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace tarvex_core::session::runtime::automation {

using tarvex_records::terminal_text::SharedText;

/// What a script may learn of one of its live aliases or triggers.
struct MirrorEntry {
    /// The first pattern's source; empty when there is none (a trigger with raw patterns only).
    std::string pattern{};
    bool enabled = true;

    bool operator==(const MirrorEntry&) const = default;
};

/// One owner's live names of one kind, with their entries. Kept unordered, so a set of
/// thousands loads without a tree; the sorted list is made when first asked for after a change.
class MirrorNames {
public:
    [[nodiscard]] std::optional<MirrorEntry> find(std::string_view name) const;
    /// Sets the name's entry from the automation's first pattern and flag.
    void upsert(const std::string& name, const RuntimeAutomation& automation);
    /// Sets the entry's flag if the name is present.
    void set_enabled(std::string_view name, bool enabled);
    void erase(std::string_view name);

    [[nodiscard]] std::size_t size() const { return entries_.size(); }
    [[nodiscard]] bool empty() const { return entries_.empty(); }
    /// Every name, sorted.
    [[nodiscard]] std::vector<std::string> sorted_names() const;

private:
    // The first pattern is held, not copied: its source lives in the compiled expression.
    struct Slot {
        std::optional<Regex> first_pattern;
        bool enabled = true;
    };

    boost::unordered_flat_map<std::string, Slot, AutomationNameHash, std::equal_to<>> entries_;
    // Points into `entries_`; rebuilt after any insert or erase, which may move them.
    mutable std::vector<const std::string*> sorted_;
    mutable bool sorted_current_ = true;
};

/// Per owner, the names of the live aliases and triggers, which the script operations read
/// instead of the registry. Written only by the registry's operations; both run on the
/// session's runtime thread.
struct AutomationMirror {
    using Names = MirrorNames;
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
        tarvex_records::automations::Creator creator{};
        /// The sources of the patterns, then of the raw patterns, joined with " | ".
        SharedText patterns{};
        bool enabled = true;
        AutomationKind kind = AutomationKind::Alias;
        bool operator==(const Upsert&) const = default;
    };
    struct EnabledChanged {
        std::string name{};
        tarvex_records::automations::Creator creator{};
        bool enabled = true;
        AutomationKind kind = AutomationKind::Alias;
        bool operator==(const EnabledChanged&) const = default;
    };
    struct Removed {
        std::string name{};
        tarvex_records::automations::Creator creator{};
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
