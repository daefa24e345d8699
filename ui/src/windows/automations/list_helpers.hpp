#pragma once

#include "automations/aliases.hpp"
#include "automations/hotkeys.hpp"
#include "automations/triggers.hpp"
#include "script_packages/package_parameters.hpp"
#include "windows/automations/message.hpp"
#include "windows/automations/package_settings/param_values.hpp"

#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

/// The automations window's small list steps: each turns one collection into another by one
/// rule, keeping nothing.
namespace tarvex_ui::windows::automations {

/// A dependency a publish pinned: its package reference and the version it pinned.
struct DependencyPin {
    std::string reference;
    std::string version;
};

/// Each pin as "name@version", the "tarvex://" scheme taken off the reference's start as
/// often as it is there.
[[nodiscard]] std::vector<std::string> strip_package_scheme(std::span<const DependencyPin> pins);

/// Walks `references` from `*next` for the next one that starts with `prefix` (exactly) and
/// yields its rest, unless the rest equals one of `names` ignoring ASCII case; `*next` then
/// points past it. None once the walk has reached the end.
[[nodiscard]] std::optional<std::string>
next_own_package_name(std::span<const std::string> references, std::size_t& next,
                      std::string_view prefix, std::span<const std::string> names);

/// Every package whose requirements name `package` exactly, once each, in the map's order.
[[nodiscard]] std::vector<std::string>
collect_package_dependents(const std::map<std::string, std::vector<std::string>>& requirements,
                           std::string_view package);

/// The texts of the pattern rows of `kind`, in row order.
struct PatternRowText {
    PatternKind kind = PatternKind::Match;
    std::string text;
};
[[nodiscard]] std::vector<std::string> collect_names_of_kind(std::span<const PatternRowText> rows,
                                                             PatternKind kind);

/// (value, label) of each option; an option without a label gives an empty one.
[[nodiscard]] std::vector<std::pair<std::string, std::string>>
param_option_rows(std::span<const ParamOption> options);

/// One automation of a server's files, with its name.
using LoadedAutomation = std::variant<tarvex_records::automations::AliasDefinition,
                                      tarvex_records::automations::HotkeyDefinition,
                                      tarvex_records::automations::TriggerDefinition>;

/// The aliases, then the hotkeys, then the triggers of a server, each kind in its map's
/// order, taken out of the maps one at a time.
struct LoadedAutomationsIter {
    tarvex_records::automations::Aliases aliases;
    tarvex_records::automations::Hotkeys hotkeys;
    tarvex_records::automations::Triggers triggers;
};
[[nodiscard]] std::optional<std::pair<std::string, LoadedAutomation>>
loaded_automations_iter_next(LoadedAutomationsIter& automations);

} // namespace tarvex_ui::windows::automations
