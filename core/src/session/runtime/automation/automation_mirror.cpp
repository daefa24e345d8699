/*
 * Keeps a script-readable copy of which aliases and triggers are live, per kind and owner, and
 * builds the notices sent to catalogue watchers. The free functions pick the kind's table, find
 * the owner's names in it and pass the change or question on. Names sit in an unordered map beside
 * a cached list of pointers to its keys, which is sorted again only after the set of names has
 * changed.
 */
#include "session/runtime/automation/automation_mirror.hpp"

#include <algorithm>
#include <utility>

namespace tarvex_core::session::runtime::automation {
namespace {

constexpr std::string_view kPatternJoiner = " | ";

// Either kind's table, of a mutable or a const mirror.
template <typename Mirror> auto& table_of(Mirror& mirror, AutomationKind kind) {
    return kind == AutomationKind::Alias ? mirror.aliases : mirror.triggers;
}

// Patterns come first, then raw patterns: patterns `a` and `b` with raw pattern `c` give "a | b |
// c".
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

std::optional<MirrorEntry> MirrorNames::find(std::string_view name) const {
    const auto entry = entries_.find(name);
    if (entry == entries_.end()) return std::nullopt;
    const Slot& slot = entry->second;
    // The source text is copied out here, so the entry returned does not depend on the slot
    // staying in place.
    return MirrorEntry{.pattern = slot.first_pattern ? slot.first_pattern->source() : std::string(),
                       .enabled = slot.enabled};
}

// A trigger with raw patterns only gets a slot without a pattern, which `find` reports as an empty
// string.
void MirrorNames::upsert(const std::string& name, const RuntimeAutomation& automation) {
    Slot slot{.first_pattern = automation.patterns.empty()
                                   ? std::nullopt
                                   : std::optional<Regex>(automation.patterns.front()),
              .enabled = automation.enabled};
    const auto [entry, inserted] = entries_.try_emplace(name, std::move(slot));
    // `try_emplace` leaves `slot` unmoved when the name exists, so it can still be assigned here.
    // The key stays where it is, so the sorted pointers remain valid.
    if (!inserted) {
        entry->second = std::move(slot);
        return;
    }
    // A new key changes the order and may make the flat map move its strings, leaving the cached
    // pointers dangling.
    sorted_current_ = false;
}

void MirrorNames::set_enabled(std::string_view name, bool enabled) {
    const auto entry = entries_.find(name);
    if (entry != entries_.end()) entry->second.enabled = enabled;
}

void MirrorNames::erase(std::string_view name) {
    const auto entry = entries_.find(name);
    if (entry == entries_.end()) return;
    entries_.erase(entry);
    sorted_current_ = false;
}

// The cached pointers are refreshed even though the method is const, so calls on one object must
// not overlap between threads. The names returned are copies and survive later changes.
std::vector<std::string> MirrorNames::sorted_names() const {
    if (!sorted_current_) {
        sorted_.clear();
        sorted_.reserve(entries_.size());
        for (const auto& [name, slot] : entries_)
            sorted_.push_back(&name);
        // Sorts pointers by the strings they point to, so no name is copied or moved while
        // sorting.
        std::sort(sorted_.begin(), sorted_.end(),
                  [](const std::string* a, const std::string* b) { return *a < *b; });
        sorted_current_ = true;
    }
    std::vector<std::string> names;
    names.reserve(sorted_.size());
    for (const std::string* name : sorted_)
        names.push_back(*name);
    return names;
}

void mirror_upsert(AutomationMirror& mirror, const RuntimeAutomation& automation) {
    table_of(mirror, automation.kind())[automation.owner()].upsert(automation.name, automation);
}

void mirror_remove(AutomationMirror& mirror, AutomationKind kind, const AutomationOwner& owner,
                   std::string_view name) {
    AutomationMirror::Table& table = table_of(mirror, kind);
    const auto names = table.find(owner);
    // An owner without a table is left without one; only `mirror_upsert` creates it.
    if (names != table.end()) names->second.erase(name);
}

void mirror_set_enabled(AutomationMirror& mirror, AutomationKind kind, const AutomationOwner& owner,
                        std::string_view name, bool enabled) {
    AutomationMirror::Table& table = table_of(mirror, kind);
    const auto names = table.find(owner);
    if (names != table.end()) names->second.set_enabled(name, enabled);
}

std::optional<MirrorEntry> mirror_find(const AutomationMirror& mirror, AutomationKind kind,
                                       const AutomationOwner& owner, std::string_view name) {
    const AutomationMirror::Table& table = table_of(mirror, kind);
    const auto names = table.find(owner);
    if (names == table.end()) return std::nullopt;
    return names->second.find(name);
}

CatalogueNotice automation_summary(const RuntimeAutomation& automation) {
    std::variant<CatalogueNotice::TextBody, CatalogueNotice::FunctionBody> body;
    // Only a template carries text of its own. Compiled scripts and handlers are both shown
    // through `display_source`, which may be absent.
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
