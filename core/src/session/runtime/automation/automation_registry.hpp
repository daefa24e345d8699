#pragma once

#include "automations/creator.hpp"
#include "error/error.hpp"
#include "session/runtime/action_queue.hpp"
#include "session/runtime/automation/automation_mirror.hpp"
#include "session/runtime/automation/runtime_automation.hpp"
#include "session/runtime/matcher/matcher.hpp"
#include "session/runtime/runtime_action.hpp"
#include "terminal_text/shared_text.hpp"

#include <boost/unordered/unordered_flat_map.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarvex_core::session::runtime::automation {

using tarvex_records::automations::CallbackLease;
using tarvex_records::terminal_text::SharedText;

using runtime::ActionQueue;
using tarvex_platform::Result;

/// One owner's names of one kind, each to its position in the kind's list. Flat, so a set of
/// thousands costs no node per name.
using AutomationNames =
    boost::unordered_flat_map<std::string, std::size_t, AutomationNameHash, std::equal_to<>>;
/// Per owner, each name's position in one automation list.
using AutomationIndex = std::unordered_map<AutomationOwner, AutomationNames, AutomationOwnerHash>;

/// A session's live aliases and triggers (saved ones, created by `User`, and script-made
/// ones), their matchers, and the mirror and notices that report them. Lives in the session
/// runtime's state and is touched only on its runtime thread; a reload builds a new one.
///
/// Changes only mark the matchers dirty; the processing entries rebuild them before the next
/// line, prompt or command. For each kind the index maps every (owner, name) of the list to
/// its position and nothing else.
struct AutomationRegistry {
    /// An empty registry cutting template bodies at `command_separator`. `raw_capture` is the
    /// flag cell the session's connection reads; a reload hands the old registry's cell on,
    /// and a fresh one is made when none is given.
    explicit AutomationRegistry(SharedText command_separator,
                                std::shared_ptr<std::atomic<bool>> raw_capture = nullptr);

    /// In firing order.
    std::vector<RuntimeAutomation> triggers;
    /// In firing order.
    std::vector<RuntimeAutomation> aliases;
    matcher::TriggerMatchers trigger_matchers;
    matcher::AutomationMatcher alias_matcher;
    /// Taken, in order, by the runtime's catalogue flush.
    std::vector<CatalogueNotice> pending_notices;
    AutomationIndex trigger_index;
    AutomationIndex alias_index;
    SharedText command_separator;
    /// What the script operations read, through `registry_mirror`: automations appended since
    /// the last read are entered only then, so loading a set costs no mirror work.
    std::shared_ptr<AutomationMirror> mirror_store = std::make_shared<AutomationMirror>();
    /// Per kind, how many leading automations of the list `mirror_store` holds as they are.
    std::size_t mirrored_triggers = 0;
    std::size_t mirrored_aliases = 0;
    /// True exactly while some trigger has a raw pattern; shared with the connection, which
    /// keeps each line's raw form only then.
    std::shared_ptr<std::atomic<bool>> raw_capture;
    /// How many triggers have a raw pattern; `raw_capture` is on exactly while some do.
    std::size_t raw_triggers = 0;
    bool triggers_dirty = true;
    bool aliases_dirty = true;
    /// The last rebuild of the kind's matchers failed (a size limit): they match nothing and
    /// are not rebuilt again until the kind changes, since a failing rebuild of a large set
    /// is slow and would repeat on every line.
    bool trigger_rebuild_failed = false;
    bool alias_rebuild_failed = false;
    /// Someone listens to the catalogue: record notices. Set by the catalogue flush.
    bool notices_enabled = false;
};

/// What creating a trigger takes. Null pattern lists are empty.
struct TriggerPayload {
    AutomationBody body{};
    IsolateId isolate{};
    tarvex_records::automations::Creator creator{};
    SharedText name{};
    SharedTexts patterns{};
    SharedTexts raw_patterns{};
    SharedTexts anti_patterns{};
    std::optional<std::uint64_t> fire_limit{};
    std::optional<std::uint64_t> line_limit{};
    bool prompt = false;
    bool enabled = true;
    std::optional<SharedText> display_source{};
    std::optional<SharedText> send_refusal{};
};

/// What creating an alias takes besides its body. A null pattern list is empty.
struct AliasPayload {
    IsolateId isolate{};
    tarvex_records::automations::Creator creator{};
    SharedText name{};
    SharedTexts patterns{};
    std::optional<std::uint64_t> fire_limit{};
    std::optional<SharedText> send_refusal{};
};

/// Inserts the trigger, or replaces the owner's trigger of that name in its place (counts
/// start again at 0). Fails with the first pattern, raw pattern or anti-pattern that does not
/// compile, changing nothing.
[[nodiscard]] Result<void> registry_insert_trigger(AutomationRegistry& registry,
                                                   const TriggerPayload& payload);

/// Inserts or replaces an alias whose body is the command template `body`. Fails with the
/// first pattern that does not compile, changing nothing.
[[nodiscard]] Result<void> registry_add_text_alias(AutomationRegistry& registry,
                                                   const AliasPayload& payload, SharedText body);
/// As above, for a body the owning isolate compiled as number `body_id`; `script` is shown.
[[nodiscard]] Result<void> registry_add_script_alias(AutomationRegistry& registry,
                                                     const AliasPayload& payload,
                                                     std::uint64_t body_id, SharedText script);
/// As above, for the owning isolate's script function number `function_id`, whose slot
/// `lease` keeps while the alias lives.
[[nodiscard]] Result<void> registry_add_function_alias(AutomationRegistry& registry,
                                                       const AliasPayload& payload,
                                                       std::uint64_t function_id,
                                                       std::optional<SharedText> display_source,
                                                       CallbackLease lease = {});
/// Inserts a built alias, or replaces the owner's alias of that name in its place; whether
/// one was replaced.
bool registry_insert_alias(AutomationRegistry& registry, RuntimeAutomation alias);

/// Removes the owner's automation of that name; nothing when there is none.
void registry_remove_alias(AutomationRegistry& registry, const AutomationOwner& owner,
                           std::string_view name);
void registry_remove_trigger(AutomationRegistry& registry, const AutomationOwner& owner,
                             std::string_view name);

/// Enables or disables the owner's automation of that name; nothing when there is none. The
/// matchers stay as they are: a disabled automation is skipped when it matches.
void registry_set_alias_enabled(AutomationRegistry& registry, const AutomationOwner& owner,
                                std::string_view name, bool enabled);
void registry_set_trigger_enabled(AutomationRegistry& registry, const AutomationOwner& owner,
                                  std::string_view name, bool enabled);

/// The removals of every alias and trigger `isolate` made, for the dispatcher to carry out.
[[nodiscard]] std::vector<RuntimeAction>
registry_isolate_removals(const AutomationRegistry& registry, const IsolateId& isolate);

/// The separator at which later template bodies are cut.
void registry_set_settings(AutomationRegistry& registry, SharedText command_separator);

/// The mirror of every live automation; valid until the next change to the registry.
[[nodiscard]] const AutomationMirror& registry_mirror(AutomationRegistry& registry);

/// The live automation of that kind, owner and name, or null. The pointer is valid until the
/// next change to the registry.
[[nodiscard]] const RuntimeAutomation* registry_find(const AutomationRegistry& registry,
                                                     AutomationKind kind,
                                                     const AutomationOwner& owner,
                                                     std::string_view name);

} // namespace tarvex_core::session::runtime::automation
