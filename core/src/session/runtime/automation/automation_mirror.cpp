#include "session/runtime/automation/automation_mirror.hpp"

#include <utility>

namespace tarvex_core::session::runtime::automation {
namespace {

constexpr std::string_view kPatternJoiner = " | ";

// Either kind's table, of a mutable or a const mirror.
template <typename Mirror> auto& table_of(Mirror& mirror, AutomationKind kind) {
    return kind == AutomationKind::Alias ? mirror.aliases : mirror.triggers;
}

std::string joined_sources(const RuntimeAutomation& automation) {
    std::string joined;
    for (const auto* list : {&automation.patterns, &automation.raw_patterns}) {
        for (const Regex& pattern : *list) {
            if (!joined.empty()) joined.append(kPatternJoiner);
            joined.append(pattern.source());
        }
    }
    return joined;
}

} // namespace

void mirror_upsert(AutomationMirror& mirror, const RuntimeAutomation& automation) {
    std::string first =
        automation.patterns.empty() ? std::string() : automation.patterns.front().source();
    table_of(mirror, automation.kind())[automation.owner()].insert_or_assign(
        automation.name, MirrorEntry{.pattern = std::move(first), .enabled = automation.enabled});
}

void mirror_remove(AutomationMirror& mirror, AutomationKind kind, const AutomationOwner& owner,
                   std::string_view name) {
    AutomationMirror::Table& table = table_of(mirror, kind);
    const auto names = table.find(owner);
    if (names == table.end()) return;
    const auto entry = names->second.find(name);
    if (entry != names->second.end()) names->second.erase(entry);
}

void mirror_set_enabled(AutomationMirror& mirror, AutomationKind kind, const AutomationOwner& owner,
                        std::string_view name, bool enabled) {
    AutomationMirror::Table& table = table_of(mirror, kind);
    const auto names = table.find(owner);
    if (names == table.end()) return;
    const auto entry = names->second.find(name);
    if (entry != names->second.end()) entry->second.enabled = enabled;
}

std::optional<MirrorEntry> mirror_find(const AutomationMirror& mirror, AutomationKind kind,
                                       const AutomationOwner& owner, std::string_view name) {
    const AutomationMirror::Table& table = table_of(mirror, kind);
    const auto names = table.find(owner);
    if (names == table.end()) return std::nullopt;
    const auto entry = names->second.find(name);
    if (entry == names->second.end()) return std::nullopt;
    return entry->second;
}

CatalogueNotice automation_summary(const RuntimeAutomation& automation) {
    std::variant<CatalogueNotice::TextBody, CatalogueNotice::FunctionBody> body;
    if (const auto* text = std::get_if<AutomationBody::Template>(&automation.body.value)) {
        body = CatalogueNotice::TextBody{.text = text->text};
    } else {
        body = CatalogueNotice::FunctionBody{.display_source = automation.display_source};
    }
    return {CatalogueNotice::Upsert{.body = std::move(body),
                                    .name = automation.name,
                                    .creator = automation.creator,
                                    .patterns = SharedText(joined_sources(automation)),
                                    .enabled = automation.enabled,
                                    .kind = automation.kind()}};
}

} // namespace tarvex_core::session::runtime::automation
