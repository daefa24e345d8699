#include "windows/automations/list_helpers.hpp"

#include "text/ascii.hpp"

#include <algorithm>

namespace tarvex_ui::windows::automations {
namespace {

constexpr std::string_view kPackageScheme = "tarvex://";

// The first entry of `map`, moved out of it.
template <typename Map>
std::optional<std::pair<std::string, LoadedAutomation>> take_first(Map& map) {
    if (map.empty()) return std::nullopt;
    auto entry = map.extract(map.begin());
    return std::pair<std::string, LoadedAutomation>(std::move(entry.key()),
                                                    std::move(entry.mapped()));
}

} // namespace

std::vector<std::string> strip_package_scheme(std::span<const DependencyPin> pins) {
    std::vector<std::string> texts;
    texts.reserve(pins.size());
    for (const DependencyPin& pin : pins) {
        std::string_view reference = pin.reference;
        while (reference.starts_with(kPackageScheme))
            reference.remove_prefix(kPackageScheme.size());
        texts.push_back(std::string(reference) + "@" + pin.version);
    }
    return texts;
}

std::optional<std::string> next_own_package_name(std::span<const std::string> references,
                                                 std::size_t& next, std::string_view prefix,
                                                 std::span<const std::string> names) {
    while (next < references.size()) {
        const std::string_view reference = references[next++];
        if (!reference.starts_with(prefix)) continue;
        const std::string_view rest = reference.substr(prefix.size());
        const bool known = std::ranges::any_of(names, [rest](const std::string& name) {
            return tarvex_platform::text::equals_ignoring_ascii_case(rest, name);
        });
        if (!known) return std::string(rest);
    }
    return std::nullopt;
}

std::vector<std::string>
collect_package_dependents(const std::map<std::string, std::vector<std::string>>& requirements,
                           std::string_view package) {
    std::vector<std::string> dependents;
    for (const auto& [name, required] : requirements) {
        if (std::ranges::find(required, package) != required.end()) dependents.push_back(name);
    }
    return dependents;
}

std::vector<std::string> collect_names_of_kind(std::span<const PatternRowText> rows,
                                               PatternKind kind) {
    std::vector<std::string> texts;
    for (const PatternRowText& row : rows) {
        if (row.kind == kind) texts.push_back(row.text);
    }
    return texts;
}

std::vector<std::pair<std::string, std::string>>
param_option_rows(std::span<const ParamOption> options) {
    std::vector<std::pair<std::string, std::string>> rows;
    rows.reserve(options.size());
    for (const ParamOption& option : options) {
        rows.emplace_back(option.value, option.label.value_or(""));
    }
    return rows;
}

std::optional<std::pair<std::string, LoadedAutomation>>
loaded_automations_iter_next(LoadedAutomationsIter& automations) {
    auto next = take_first(automations.aliases);
    if (!next) next = take_first(automations.hotkeys);
    if (!next) next = take_first(automations.triggers);
    return next;
}

} // namespace tarvex_ui::windows::automations
