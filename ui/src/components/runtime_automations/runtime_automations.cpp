/*
 * Keeps a per-creator mirror of runtime aliases and triggers and answers lookups in it. Notices
 * flow in through a full rebuild or through deltas, and both use the same upsert, which is the one
 * place where a creator is added. Lookups take a prefixed reference, cut it into a module name or
 * an owner and name, and walk the creators in order until the first match. They return pointers
 * into the mirror, so a result must not be kept across a later rebuild or delta.
 */
#include "components/runtime_automations/runtime_automations.hpp"

#include "variant/overloaded.hpp"

#include <algorithm>

namespace tarvex_ui::components::runtime_automations {
namespace {

using tarvex_core::session::runtime::automation::AutomationKind;
using tarvex_platform::variant::Overloaded;

constexpr std::string_view kScheme = "tarvex://";
constexpr std::string_view kModulePrefix = "module:";
constexpr std::string_view kPackagePrefix = "package:";

// A linear search, as the creators sit in a vector to keep the order they were first heard of. The
// pointer is good only until the vector grows or is cleared.
CreatorAutomations* find_creator(RuntimeAutomations& mirror, const Creator& creator) {
    const auto found = std::ranges::find_if(
        mirror.creators, [&](const auto& entry) { return entry.first == creator; });
    return found == mirror.creators.end() ? nullptr : &found->second;
}

std::map<std::string, RuntimeAutomationEntry>& table(CreatorAutomations& automations,
                                                     AutomationKind kind) {
    switch (kind) {
    case AutomationKind::Alias:
        return automations.aliases;
    case AutomationKind::Trigger:
        return automations.triggers;
    }
    return automations.aliases;
}

// Widens the notice's own variant to the mirror's, which has one more alternative for an entry
// without a body.
EntryBody entry_body(const CatalogueNotice::Upsert& upsert) {
    return std::visit([](const auto& body) { return EntryBody(body); }, upsert.body);
}

void upsert(RuntimeAutomations& mirror, const CatalogueNotice::Upsert& notice) {
    CreatorAutomations* automations = find_creator(mirror, notice.creator);
    if (!automations)
        automations = &mirror.creators.emplace_back(notice.creator, CreatorAutomations{}).second;
    // Replaces the whole entry of that name, so patterns and the enabled switch come from the
    // newest notice and nothing of an older definition survives.
    table(*automations, notice.kind)[notice.name] = RuntimeAutomationEntry{
        .body = entry_body(notice), .patterns = notice.patterns, .enabled = notice.enabled};
}

void apply(RuntimeAutomations& mirror, const CatalogueNotice& notice) {
    std::visit(Overloaded{
                   [&](const CatalogueNotice::Upsert& change) { upsert(mirror, change); },
                   [&](const CatalogueNotice::EnabledChanged& change) {
                       CreatorAutomations* automations = find_creator(mirror, change.creator);
                       // A switch alone carries no body or patterns, so it cannot create an entry.
                       if (!automations) return;
                       auto& entries = table(*automations, change.kind);
                       const auto found = entries.find(change.name);
                       if (found != entries.end()) found->second.enabled = change.enabled;
                   },
                   [&](const CatalogueNotice::Removed& change) {
                       CreatorAutomations* automations = find_creator(mirror, change.creator);
                       // Erasing an unknown name does nothing. The creator keeps its place in the
                       // order even when its last entry goes.
                       if (automations) table(*automations, change.kind).erase(change.name);
                   },
               },
               notice.value);
}

} // namespace

void item_map_rebuild(RuntimeAutomations& mirror, std::span<const CatalogueNotice> notices) {
    // Clearing first drops creators and names that the new list no longer holds. Notices other
    // than definitions are skipped below.
    mirror.creators.clear();
    for (const CatalogueNotice& notice : notices) {
        if (const auto* change = std::get_if<CatalogueNotice::Upsert>(&notice.value)) {
            upsert(mirror, *change);
        }
    }
}

void automation_deltas(RuntimeAutomations& mirror, std::span<const CatalogueNotice> notices) {
    for (const CatalogueNotice& notice : notices) {
        apply(mirror, notice);
    }
}

std::string_view module_name_of(std::string_view referrer) {
    constexpr std::string_view kModules = "/modules/";
    // The last match counts: "/home/modules/combat" matches at 5, and skipping the 9 bytes of the
    // marker leaves "combat". The result is a view into the referrer and lives no longer than it.
    const std::size_t at = referrer.rfind(kModules);
    if (at == std::string_view::npos) return referrer;
    return referrer.substr(at + kModules.size());
}

const CreatorAutomations* find_item_by_name_key(const RuntimeAutomations& mirror,
                                                std::string_view module_name) {
    for (const auto& [creator, automations] : mirror.creators) {
        const auto* module = std::get_if<Creator::Module>(&creator.value);
        // Two referrers can shorten to the same name; the creator heard of first then wins.
        if (module && module_name_of(module->referrer) == module_name) return &automations;
    }
    return nullptr;
}

const CreatorAutomations* find_package_item(const RuntimeAutomations& mirror,
                                            std::string_view owner, std::string_view name) {
    for (const auto& [creator, automations] : mirror.creators) {
        const auto* package = std::get_if<Creator::Package>(&creator.value);
        if (package && package->owner == owner && package->name == name) return &automations;
    }
    return nullptr;
}

std::optional<std::pair<std::string, std::string>> parse_package_ref(std::string_view reference) {
    if (!reference.starts_with(kScheme)) return std::nullopt;
    const std::string_view rest = reference.substr(kScheme.size());
    const std::size_t slash = rest.rfind('/');
    // Refuses a missing slash, an empty owner as in "/maps" and an empty name as in "guild/". With
    // "guild/tools/maps" the last slash splits, so the owner is "guild/tools" and the name "maps".
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == rest.size()) {
        return std::nullopt;
    }
    return std::pair(std::string(rest.substr(0, slash)), std::string(rest.substr(slash + 1)));
}

const CreatorAutomations* find_item_by_ref(const RuntimeAutomations& mirror,
                                           std::string_view reference) {
    if (reference.starts_with(kModulePrefix)) {
        return find_item_by_name_key(mirror, reference.substr(kModulePrefix.size()));
    }
    if (!reference.starts_with(kPackagePrefix)) return nullptr;
    const auto parsed = parse_package_ref(reference.substr(kPackagePrefix.size()));
    if (!parsed) return nullptr;
    return find_package_item(mirror, parsed->first, parsed->second);
}

} // namespace tarvex_ui::components::runtime_automations
