#pragma once

#include "automations/creator.hpp"
#include "session/runtime/automation/automation_mirror.hpp"
#include "terminal_text/shared_text.hpp"

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// The aliases and triggers a session's scripts created at run time, per creator, as the
// session's automation notices tell them: what a window lists under a module or package.

namespace tarvex_ui::components::runtime_automations {

using tarvex_core::session::runtime::automation::CatalogueNotice;
using tarvex_records::automations::Creator;
using tarvex_records::terminal_text::SharedText;

/// What a runtime automation does, as its notice summed it up.
struct NothingBody {
    bool operator==(const NothingBody&) const = default;
};
using EntryBody =
    std::variant<CatalogueNotice::TextBody, CatalogueNotice::FunctionBody, NothingBody>;

struct RuntimeAutomationEntry {
    EntryBody body{NothingBody{}};
    /// The patterns as the session joined them (" | ").
    SharedText patterns;
    bool enabled = true;
    bool operator==(const RuntimeAutomationEntry&) const = default;
};

/// One creator's runtime aliases and triggers, each by name in byte order.
struct CreatorAutomations {
    std::map<std::string, RuntimeAutomationEntry> aliases;
    std::map<std::string, RuntimeAutomationEntry> triggers;
    bool operator==(const CreatorAutomations&) const = default;
};

/// The mirror: creators in the order first heard of. A creator stays once added, even empty.
struct RuntimeAutomations {
    std::vector<std::pair<Creator, CreatorAutomations>> creators;
    bool operator==(const RuntimeAutomations&) const = default;
};

/// Empties the mirror and fills it from a full list of definitions.
void item_map_rebuild(RuntimeAutomations& mirror, std::span<const CatalogueNotice> notices);
/// Applies changes in order. A switch or a removal for a creator or name the mirror does not
/// hold changes nothing; hotkeys are not mirrored.
void automation_deltas(RuntimeAutomations& mirror, std::span<const CatalogueNotice> notices);

/// The module name a module creator's referrer stands for: what follows its last "/modules/"
/// (the whole referrer when there is none), as the window lists modules.
[[nodiscard]] std::string_view module_name_of(std::string_view referrer);

/// The creator whose module is `module_name`; none when no such module created anything.
[[nodiscard]] const CreatorAutomations* find_item_by_name_key(const RuntimeAutomations& mirror,
                                                              std::string_view module_name);
/// The first package creator of `owner` and `name`, whatever its version.
[[nodiscard]] const CreatorAutomations*
find_package_item(const RuntimeAutomations& mirror, std::string_view owner, std::string_view name);

/// Owner and name of "tarvex://owner/name" (the text after the scheme split at its last
/// "/"); none without the scheme, without a "/" after it, or with an empty part.
[[nodiscard]] std::optional<std::pair<std::string, std::string>>
parse_package_ref(std::string_view reference);

/// The creator a reference names: "module:" and a module name, or "package:" and a package
/// reference. Prefixes are case-sensitive; anything else names nothing.
[[nodiscard]] const CreatorAutomations* find_item_by_ref(const RuntimeAutomations& mirror,
                                                         std::string_view reference);

} // namespace tarvex_ui::components::runtime_automations
