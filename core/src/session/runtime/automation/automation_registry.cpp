/*
 * Keeps the live aliases and triggers in one vector per kind, with an index from owner and name to
 * position. Inserts, removals and flag changes update the list, then whatever depends on it:
 * index, raw trigger count, mirror and pending notices. The mirror is filled lazily: appended
 * automations wait until `registry_mirror` is called, while changes to mirrored ones are passed on
 * at once. Payloads have their patterns compiled before anything is stored, so a bad pattern
 * leaves the registry as it was.
 */
#include "session/runtime/automation/automation_registry.hpp"

#include <algorithm>
#include <utility>

namespace tarvex_core::session::runtime::automation {
namespace {

using tarvex_platform::Error;

// Either kind's list or index, of a mutable or a const registry.
template <typename Registry> auto& list_of(Registry& registry, AutomationKind kind) {
    return kind == AutomationKind::Alias ? registry.aliases : registry.triggers;
}

template <typename Registry> auto& index_of(Registry& registry, AutomationKind kind) {
    return kind == AutomationKind::Alias ? registry.alias_index : registry.trigger_index;
}

// The number of automations at the front of the kind's list that the mirror already holds.
// Position p is mirrored exactly when p is below this count, a rule that storing, removing and
// enabling rely on.
template <typename Registry> auto& mirrored_of(Registry& registry, AutomationKind kind) {
    return kind == AutomationKind::Alias ? registry.mirrored_aliases : registry.mirrored_triggers;
}

// Enters the kind's automations appended since the mirror was last brought up to date.
void sync_mirror(AutomationRegistry& registry, AutomationKind kind) {
    const std::vector<RuntimeAutomation>& list = list_of(registry, kind);
    std::size_t& mirrored = mirrored_of(registry, kind);
    // Goes on from where the last call stopped: with 3 mirrored of 5, it enters positions 3 and 4
    // and leaves the count at 5. When nothing was appended it does nothing.
    for (; mirrored < list.size(); ++mirrored) {
        mirror_upsert(*registry.mirror_store, list[mirrored]);
    }
}

// A change to the kind's list: its matchers no longer fit, and a failed rebuild may be tried
// again.
void mark_dirty(AutomationRegistry& registry, AutomationKind kind) {
    switch (kind) {
    case AutomationKind::Alias:
        registry.aliases_dirty = true;
        registry.alias_rebuild_failed = false;
        return;
    case AutomationKind::Trigger:
        registry.triggers_dirty = true;
        registry.trigger_rebuild_failed = false;
        return;
    }
}

// The enabled flag is not consulted: a disabled trigger with raw patterns still counts, so
// switching it on or off needs no recount.
bool reads_raw_text(const RuntimeAutomation& automation) {
    return automation.kind() == AutomationKind::Trigger && !automation.raw_patterns.empty();
}

// Kept as a count, so loading a trigger set costs no pass over the triggers already in. The
// shared cell is written only when it flips.
void set_raw_triggers(AutomationRegistry& registry, std::size_t count) {
    const bool was_on = registry.raw_triggers > 0;
    registry.raw_triggers = count;
    // Going from 0 to 1 stores true and from 1 to 0 stores false; going from 1 to 2 leaves the
    // cell alone.
    if (was_on != (count > 0)) registry.raw_capture->store(count > 0);
}

// Changes to the user's own automations are not announced, and a change made while notices are off
// is not queued for later.
bool records_notices(const AutomationRegistry& registry,
                     const tarvex_records::automations::Creator& creator) {
    return registry.notices_enabled &&
           !std::holds_alternative<tarvex_records::automations::Creator::User>(creator.value);
}

// Stops at the first pattern that fails and returns its error, dropping those already compiled. A
// null list counts as an empty one.
Result<std::vector<Regex>> compile_all(const SharedTexts& patterns) {
    std::vector<Regex> compiled;
    if (!patterns) return compiled;
    compiled.reserve(patterns->size());
    for (const std::string& pattern : *patterns) {
        Result<Regex> regex = Regex::compile(pattern);
        if (!regex) return std::unexpected(std::move(regex.error()));
        compiled.push_back(std::move(*regex));
    }
    return compiled;
}

// Uses `find` at both levels, so asking about an unknown owner or name adds nothing to the index.
std::optional<std::size_t> find_position(const AutomationRegistry& registry, AutomationKind kind,
                                         const AutomationOwner& owner, std::string_view name) {
    const AutomationIndex& index = index_of(registry, kind);
    const auto names = index.find(owner);
    if (names == index.end()) return std::nullopt;
    const auto position = names->second.find(name);
    if (position == names->second.end()) return std::nullopt;
    return position->second;
}

// Replaces the owner's automation of the same name in place, or appends it; whether one was
// replaced.
bool store_automation(AutomationRegistry& registry, RuntimeAutomation automation) {
    const AutomationKind kind = automation.kind();
    std::vector<RuntimeAutomation>& list = list_of(registry, kind);
    std::optional<CatalogueNotice> notice;
    // The summary is taken now because the automation is moved into the list below; it is queued
    // only once the list has changed.
    if (records_notices(registry, automation.creator)) notice = automation_summary(automation);
    AutomationNames& names = index_of(registry, kind)[automation.owner()];
    // `list.size()` is the position a new automation gets from the `push_back` below. For a known
    // name the value is ignored and `slot` holds the existing position.
    const auto [slot, inserted] = names.try_emplace(automation.name, list.size());
    // Counts the incoming automation before it is moved away; the replaced one is subtracted
    // below. With 2 raw triggers, replacing one of them by a trigger without raw patterns gives 2
    // + 0 - 1 = 1.
    std::size_t raw_triggers = registry.raw_triggers + (reads_raw_text(automation) ? 1 : 0);
    if (inserted) {
        list.push_back(std::move(automation));
    } else {
        const std::size_t position = slot->second;
        // Must look at the old automation before the next line overwrites it.
        if (reads_raw_text(list[position])) --raw_triggers;
        list[position] = std::move(automation);
        // An automation past the mirrored prefix is skipped: `sync_mirror` will read its new
        // content from the list later.
        if (position < mirrored_of(registry, kind)) {
            mirror_upsert(*registry.mirror_store, list[position]);
        }
    }
    // Needed for a replacement too, since the new automation may bring other patterns to the same
    // position.
    mark_dirty(registry, kind);
    set_raw_triggers(registry, raw_triggers);
    if (notice) registry.pending_notices.push_back(std::move(*notice));
    return !inserted;
}

// Runs over the whole list, so a removal costs time in proportion to the automations of that kind.
// Owners left without automations drop out of the index here, whereas their tables in the mirror
// stay.
void rebuild_index(AutomationRegistry& registry, AutomationKind kind) {
    AutomationIndex& index = index_of(registry, kind);
    index.clear();
    const std::vector<RuntimeAutomation>& list = list_of(registry, kind);
    for (std::size_t position = 0; position < list.size(); ++position) {
        index[list[position].owner()][list[position].name] = position;
    }
}

// Closes the gap in the list, so the order of the remaining automations is kept. An unknown owner
// or name changes nothing and queues no notice.
void remove_automation(AutomationRegistry& registry, AutomationKind kind,
                       const AutomationOwner& owner, std::string_view name) {
    const std::optional<std::size_t> position = find_position(registry, kind, owner, name);
    if (!position) return;
    std::vector<RuntimeAutomation>& list = list_of(registry, kind);
    // Checked before the erase, while the position still refers to the automation being removed.
    if (reads_raw_text(list[*position])) set_raw_triggers(registry, registry.raw_triggers - 1);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(*position));
    // The automations behind the gap have moved down by one: removing position 1 of 3 turns
    // position 2 into 1, and the index would otherwise still point past the end.
    rebuild_index(registry, kind);
    mark_dirty(registry, kind);
    // The mirrored automations stay a prefix of the list: one fewer when it held this one.
    std::size_t& mirrored = mirrored_of(registry, kind);
    // With 2 mirrored of 3, removing position 1 leaves 1 mirrored of 2, so the next sync starts at
    // the automation that moved into position 1. Without the decrement it would be passed over.
    if (*position < mirrored) {
        --mirrored;
        mirror_remove(*registry.mirror_store, kind, owner, name);
    }
    // The automation is gone by now, so the creator is taken from the owner key.
    if (records_notices(registry, owner.creator)) {
        registry.pending_notices.push_back({CatalogueNotice::Removed{
            .name = std::string(name), .creator = owner.creator, .kind = kind}});
    }
}

// Changes the flag in place, so positions, the index and the dirty marks stay as they are. A
// notice is queued even when the flag already had that value.
void set_enabled(AutomationRegistry& registry, AutomationKind kind, const AutomationOwner& owner,
                 std::string_view name, bool enabled) {
    const std::optional<std::size_t> position = find_position(registry, kind, owner, name);
    std::vector<RuntimeAutomation>& list = list_of(registry, kind);
    if (!position || *position >= list.size()) return;
    list[*position].enabled = enabled;
    // An automation not yet mirrored needs no update here, as its flag is read from the list when
    // it is entered.
    if (*position < mirrored_of(registry, kind)) {
        mirror_set_enabled(*registry.mirror_store, kind, owner, name, enabled);
    }
    if (records_notices(registry, owner.creator)) {
        registry.pending_notices.push_back(
            {CatalogueNotice::EnabledChanged{.name = std::string(name),
                                             .creator = owner.creator,
                                             .enabled = enabled,
                                             .kind = kind}});
    }
}

// Shared by the three ways of adding an alias, which differ only in the body and in what is shown
// for it. When a pattern does not compile, the body is dropped with this call and an existing
// alias of that name stays in place.
Result<void> add_alias(AutomationRegistry& registry, const AliasPayload& payload,
                       AutomationBody body, std::optional<SharedText> display_source) {
    Result<std::vector<Regex>> patterns = compile_all(payload.patterns);
    if (!patterns) return std::unexpected(std::move(patterns.error()));
    (void)registry_insert_alias(registry,
                                RuntimeAutomation{.body = std::move(body),
                                                  .name = payload.name.str(),
                                                  .patterns = std::move(*patterns),
                                                  .creator = payload.creator,
                                                  .fire_limit = payload.fire_limit,
                                                  .isolate = payload.isolate,
                                                  .display_source = std::move(display_source),
                                                  .is_alias = true,
                                                  .send_refusal = payload.send_refusal});
    return {};
}

} // namespace

// Without a cell from the caller the registry makes its own, so `raw_capture` can be written
// without a null check.
AutomationRegistry::AutomationRegistry(SharedText separator,
                                       std::shared_ptr<std::atomic<bool>> raw_capture_cell)
    : command_separator(std::move(separator)),
      raw_capture(raw_capture_cell ? std::move(raw_capture_cell)
                                   : std::make_shared<std::atomic<bool>>(false)) {
    // A cell passed in may still say true from earlier use. It has to start as false because
    // `set_raw_triggers` writes only on a change, and the first raw trigger is what turns it on.
    raw_capture->store(false);
}

// The three pattern lists are compiled before the trigger is stored, so an error in the last one
// still leaves a trigger of the same name untouched.
Result<void> registry_insert_trigger(AutomationRegistry& registry, const TriggerPayload& payload) {
    Result<std::vector<Regex>> patterns = compile_all(payload.patterns);
    if (!patterns) return std::unexpected(std::move(patterns.error()));
    Result<std::vector<Regex>> raw_patterns = compile_all(payload.raw_patterns);
    if (!raw_patterns) return std::unexpected(std::move(raw_patterns.error()));
    Result<std::vector<Regex>> anti_patterns = compile_all(payload.anti_patterns);
    if (!anti_patterns) return std::unexpected(std::move(anti_patterns.error()));
    (void)store_automation(registry, RuntimeAutomation{.body = payload.body,
                                                       .name = payload.name.str(),
                                                       .patterns = std::move(*patterns),
                                                       .raw_patterns = std::move(*raw_patterns),
                                                       .creator = payload.creator,
                                                       .fire_limit = payload.fire_limit,
                                                       .line_limit = payload.line_limit,
                                                       .anti_patterns = std::move(*anti_patterns),
                                                       .isolate = payload.isolate,
                                                       .display_source = payload.display_source,
                                                       .prompt = payload.prompt,
                                                       .enabled = payload.enabled,
                                                       .is_alias = false,
                                                       .send_refusal = payload.send_refusal});
    return {};
}

Result<void> registry_add_text_alias(AutomationRegistry& registry, const AliasPayload& payload,
                                     SharedText body) {
    // A text alias has no display source because its body is itself the text shown in the notice.
    return add_alias(registry, payload, {AutomationBody::Template{std::move(body)}}, std::nullopt);
}

Result<void> registry_add_script_alias(AutomationRegistry& registry, const AliasPayload& payload,
                                       std::uint64_t body_id, SharedText script) {
    // The body holds only an id, so the script's text is kept as the display source for notices to
    // show.
    return add_alias(registry, payload, {AutomationBody::CompiledScript{body_id}},
                     std::move(script));
}

Result<void> registry_add_function_alias(AutomationRegistry& registry, const AliasPayload& payload,
                                         std::uint64_t function_id,
                                         std::optional<SharedText> display_source,
                                         CallbackLease lease) {
    // The lease moves into the body and so belongs to the stored alias. If a pattern fails to
    // compile, it is given up along with the body.
    return add_alias(registry, payload, {AutomationBody::Handler{function_id, std::move(lease)}},
                     std::move(display_source));
}

bool registry_insert_alias(AutomationRegistry& registry, RuntimeAutomation alias) {
    // Whatever built the record, an alias never runs on raw text, prompts or line counts.
    alias.is_alias = true;
    alias.raw_patterns.clear();
    alias.line_limit.reset();
    alias.anti_patterns.clear();
    alias.prompt = false;
    // True when an alias of the same owner and name was replaced, false when this one was
    // appended.
    return store_automation(registry, std::move(alias));
}

void registry_remove_alias(AutomationRegistry& registry, const AutomationOwner& owner,
                           std::string_view name) {
    remove_automation(registry, AutomationKind::Alias, owner, name);
}

void registry_remove_trigger(AutomationRegistry& registry, const AutomationOwner& owner,
                             std::string_view name) {
    remove_automation(registry, AutomationKind::Trigger, owner, name);
}

void registry_set_alias_enabled(AutomationRegistry& registry, const AutomationOwner& owner,
                                std::string_view name, bool enabled) {
    set_enabled(registry, AutomationKind::Alias, owner, name, enabled);
}

void registry_set_trigger_enabled(AutomationRegistry& registry, const AutomationOwner& owner,
                                  std::string_view name, bool enabled) {
    set_enabled(registry, AutomationKind::Trigger, owner, name, enabled);
}

// Changes nothing itself, but returns one removal action per automation of the isolate, aliases
// before triggers. Within a kind the order follows the index, so callers must not rely on it.
std::vector<RuntimeAction> registry_isolate_removals(const AutomationRegistry& registry,
                                                     const IsolateId& isolate) {
    std::vector<RuntimeAction> removals;
    for (const auto& [owner, names] : registry.alias_index) {
        // One isolate may appear under several owners with different creators, so the walk goes on
        // after a match.
        if (owner.isolate != isolate) continue;
        for (const auto& [name, position] : names)
            removals.emplace_back(action::RemoveAlias{
                .creator = owner.creator, .name = SharedText(name), .isolate = owner.isolate});
    }
    for (const auto& [owner, names] : registry.trigger_index) {
        if (owner.isolate != isolate) continue;
        for (const auto& [name, position] : names)
            removals.emplace_back(action::RemoveTrigger{
                .creator = owner.creator, .name = SharedText(name), .isolate = owner.isolate});
    }
    return removals;
}

// Neither kind is marked dirty, as the separator is not part of any automation's patterns.
void registry_set_settings(AutomationRegistry& registry, SharedText command_separator) {
    registry.command_separator = std::move(command_separator);
}

// Must be called again after an insert: the reference stays the same, but newly appended
// automations show up only after the next sync. Both kinds are synced, whichever one the caller
// wants to read.
const AutomationMirror& registry_mirror(AutomationRegistry& registry) {
    sync_mirror(registry, AutomationKind::Alias);
    sync_mirror(registry, AutomationKind::Trigger);
    return *registry.mirror_store;
}

// The pointer leads into the kind's vector, so an insert or removal of that kind may leave it
// dangling or pointing at another automation. Use it before the next change and do not store it.
const RuntimeAutomation* registry_find(const AutomationRegistry& registry, AutomationKind kind,
                                       const AutomationOwner& owner, std::string_view name) {
    const std::optional<std::size_t> position = find_position(registry, kind, owner, name);
    if (!position) return nullptr;
    return &list_of(registry, kind)[*position];
}

} // namespace tarvex_core::session::runtime::automation
