/*
 * Turns script calls into queued alias and trigger changes, and answers queries about existing
 * ones. A creation first goes through a prepare step that does all the checking, then pushes one
 * action to the runtime queue. Removal and enable switches share a shorter path that checks the
 * grant, resolves the owner and queues the change. Queries read the registry's mirror rather than
 * the queue, so a change queued here shows up in them only once the dispatcher has updated that
 * mirror.
 */
#include "api_ops/automation_ops.hpp"

#include "api_ops/interop_ops.hpp"
#include "api_values/script_forms.hpp"
#include "compiler/warnings.hpp"
#include "convert/strings.hpp"
#include "ops/op_binding.hpp"
#include "record_files/quoted_text.hpp"
#include "session/runtime/automation/registry_runner.hpp"
#include "session/runtime/matcher/regex.hpp"

#include <fmt/format.h>
#include <v8.h>

#include <memory>
#include <utility>

namespace tarvex_engine::api_ops {

using tarvex_core::session::runtime::ScriptFunctionRef;
using tarvex_core::session::runtime::SharedTexts;
using tarvex_records::terminal_text::SharedText;
namespace action = tarvex_core::session::runtime::action;
namespace automation = tarvex_core::session::runtime::automation;
namespace matcher = tarvex_core::session::runtime::matcher;

namespace {

namespace jsops = tarvex_jsrt::ops;
using automation::AutomationKind;
using automation::AutomationMirror;
using automation::AutomationOwner;
using jsops::TextOrEmpty;

// The error side is for problems the script must hear about. A refusal that is not an error
// travels on the success side, as false or as an empty optional.
template <typename T> using AutomationResult = std::expected<T, AutomationOpError>;

AutomationOpError refused(NotCapable missing) { return AutomationOpError{missing}; }
// Bad creator ids and bad patterns both take this form, which keeps them distinct from a missing
// grant.
AutomationOpError identity(std::string message) {
    return AutomationOpError{StoreOpError(std::move(message))};
}

// Every kind other than Alias falls to the trigger grant, so a further kind would need its own
// branch here.
Grant grant_of(AutomationKind kind) {
    return kind == AutomationKind::Alias ? Grant::Aliases : Grant::Triggers;
}

// Creation, query and change paths all call this first, so a missing grant is reported ahead of a
// bad creator id or pattern.
AutomationResult<void> check_kind(OpState& state, AutomationKind kind) {
    if (auto granted = check_grant(state, grant_of(kind)); !granted) {
        return std::unexpected(refused(granted.error()));
    }
    return {};
}

// The isolate comes from the op state and not from the script: a script picks the creator id, but
// cannot name another isolate as the owner.
AutomationResult<AutomationOwner> resolve_owner(OpState& state, std::uint32_t creator_id) {
    auto creator = resolve_creator_id(state, creator_id);
    if (!creator) return std::unexpected(std::move(creator.error()));
    return AutomationOwner{.isolate = clone_isolate_id(state), .creator = std::move(*creator)};
}

// A bad pattern is the caller's to hear about, before a singleton key or a function slot is
// spent on an automation the dispatcher would refuse.
AutomationResult<void> compile_all(std::initializer_list<const std::vector<std::string>*> lists) {
    // The lists come in as pointers because an initializer_list of vectors would copy every string
    // just to check it.
    for (const std::vector<std::string>* list : lists) {
        for (const std::string& pattern : *list) {
            // The compiled regex is dropped at the end of each round, as only its success matters
            // here. The first failure ends the check, and the message quotes that pattern so the
            // caller can tell which of several was wrong.
            auto compiled = matcher::Regex::compile(pattern);
            if (!compiled) {
                return std::unexpected(identity("tarvex: invalid pattern " +
                                                tarvex_records::record_files::quoted_text(pattern) +
                                                ": " + compiled.error().full_text()));
            }
        }
    }
    return {};
}

// Origin, kind and name; a package's version is not part of it.
std::string singleton_key(const tarvex_records::automations::Creator& creator, AutomationKind kind,
                          std::string_view name) {
    // The prefix keeps an alias and a trigger with the same creator and name apart: one key starts
    // with "a", the other with "t".
    std::string key = kind == AutomationKind::Alias ? "a" : "t";
    // With the version left out, two versions of one package compete for the same key.
    append_creator_key(key, creator, false);
    append_key_part(key, name);
    return key;
}

// Claims the key when `singleton` is set; false when it was claimed before.
bool claim_singleton(OpState& state, bool singleton,
                     const tarvex_records::automations::Creator& creator, AutomationKind kind,
                     std::string_view name) {
    // Without the flag no key is recorded, so a later singleton of the same name can still be
    // claimed.
    if (!singleton) return true;
    auto keys = read_slot<OpsSingletonKeys>(state);
    // Insertion tests and claims in one step: the first call for a kind, creator and name gets
    // true, and a second one gets false because the key is already in the set.
    return keys->keys->insert(singleton_key(creator, kind, name)).second;
}

// A count of 0 becomes none instead of a limit of zero; 5 stays 5, widened to 64 bits.
std::optional<std::uint64_t> limit(std::uint32_t count) {
    if (count == 0) return std::nullopt;
    return count;
}

// Moves the strings into an immutable shared block, so copies of an action can point at one list
// instead of duplicating it.
SharedTexts share(std::vector<std::string> list) {
    return std::make_shared<const std::vector<std::string>>(std::move(list));
}

// An empty string becomes none, so a blank source is queued as absent and not as an empty text.
std::optional<SharedText> optional_text(std::string text) {
    if (text.empty()) return std::nullopt;
    return SharedText(std::move(text));
}

// Owns the strings taken from the three script arrays, so nothing after the read depends on v8
// handles.
struct TriggerLists {
    std::vector<std::string> patterns;
    std::vector<std::string> raw_patterns;
    std::vector<std::string> anti_patterns;
};

std::optional<TriggerLists> read_trigger_lists(OpCall& call, v8::Local<v8::Array> patterns,
                                               v8::Local<v8::Array> raw_patterns,
                                               v8::Local<v8::Array> anti_patterns) {
    // One unreadable list refuses the whole trigger. The reads follow parameter order, and a
    // script can notice that order because fetching an array element may run a getter.
    auto read = read_pattern_list(call, patterns);
    if (!read) return std::nullopt;
    auto raw = read_pattern_list(call, raw_patterns);
    if (!raw) return std::nullopt;
    auto anti = read_pattern_list(call, anti_patterns);
    if (!anti) return std::nullopt;
    return TriggerLists{std::move(*read), std::move(*raw), std::move(*anti)};
}

// What both trigger creations do before they queue: the grant, the pattern lists read, the
// owner resolved, every pattern compiled, the singleton claimed. None: refused without an error.
struct PreparedTrigger {
    TriggerLists lists;
    AutomationOwner owner;
};
AutomationResult<std::optional<PreparedTrigger>>
prepare_trigger(OpCall& call, std::uint32_t creator_id, const TextOrEmpty& name,
                v8::Local<v8::Array> patterns, v8::Local<v8::Array> raw_patterns,
                v8::Local<v8::Array> anti_patterns, bool singleton) {
    if (auto checked = check_kind(op_state(call), AutomationKind::Trigger); !checked) {
        return std::unexpected(std::move(checked.error()));
    }
    auto lists = read_trigger_lists(call, patterns, raw_patterns, anti_patterns);
    if (!lists) return std::nullopt;
    OpState& state = op_state(call);
    auto owner = resolve_owner(state, creator_id);
    if (!owner) return std::unexpected(std::move(owner.error()));
    // The addresses point into `lists`, which must stay unmoved until this check is done.
    if (auto compiled =
            compile_all({&lists->patterns, &lists->raw_patterns, &lists->anti_patterns});
        !compiled) {
        return std::unexpected(std::move(compiled.error()));
    }
    // Claiming comes last because nothing here gives a key back. If a pattern fails to compile,
    // the key is still free and the script can retry with a corrected pattern.
    if (!claim_singleton(state, singleton, owner->creator, AutomationKind::Trigger, name.text)) {
        return std::nullopt;
    }
    return PreparedTrigger{std::move(*lists), std::move(*owner)};
}

// Which of an alias's patterns it matches with; a simple alias only uses its first.
enum class AliasPatterns : std::uint8_t { All, FirstOnly };

// What both alias creations do before they queue, as for triggers: the grant, the pattern list
// read (cut to its first for `FirstOnly`, an empty one then giving ""), the owner resolved, the
// patterns compiled, the singleton claimed. None: refused without an error.
struct PreparedAlias {
    // Holds exactly one element for `FirstOnly`, which is what lets the simple alias call front()
    // without a check.
    std::vector<std::string> patterns;
    AutomationOwner owner;
};
AutomationResult<std::optional<PreparedAlias>> prepare_alias(OpCall& call, std::uint32_t creator_id,
                                                             const TextOrEmpty& name,
                                                             v8::Local<v8::Array> pattern_list,
                                                             AliasPatterns used, bool singleton) {
    if (auto checked = check_kind(op_state(call), AutomationKind::Alias); !checked) {
        return std::unexpected(std::move(checked.error()));
    }
    auto patterns = read_pattern_list(call, pattern_list);
    if (!patterns) return std::nullopt;
    OpState& state = op_state(call);
    auto owner = resolve_owner(state, creator_id);
    if (!owner) return std::unexpected(std::move(owner.error()));
    // Resizing both cuts and pads: three patterns become the first one, and an empty list becomes
    // one empty string. It has to run before the compile step, so that an invalid second pattern,
    // which is never used, does not fail the alias.
    if (used == AliasPatterns::FirstOnly) {
        patterns->resize(1);
    }
    if (auto compiled = compile_all({&*patterns}); !compiled) {
        return std::unexpected(std::move(compiled.error()));
    }
    // As for triggers, the claim follows every check that can fail, so a failed creation leaves
    // the key unclaimed.
    if (!claim_singleton(state, singleton, owner->creator, AutomationKind::Alias, name.text)) {
        return std::nullopt;
    }
    return PreparedAlias{std::move(*patterns), std::move(*owner)};
}

// Creates an alias that runs a script function. True means the creation was queued, not that it
// has taken effect; false means a pattern could not be read or the singleton key was already
// claimed.
AutomationResult<bool> op_tarvex_create_javascript_function_alias(
    OpCall& call, std::uint32_t creator_id, TextOrEmpty name, v8::Local<v8::Array> pattern_list,
    v8::Local<v8::Function> script, bool singleton, std::uint32_t fire_limit, TextOrEmpty source) {
    auto prepared =
        prepare_alias(call, creator_id, name, pattern_list, AliasPatterns::All, singleton);
    // There are two layers to unwrap: the expected carries an error to raise, and the optional
    // inside it tells whether to go on.
    if (!prepared) return std::unexpected(std::move(prepared.error()));
    if (!*prepared) return false;
    // These names refer into `prepared`, so the moves below empty it and it must not be used again
    // afterwards.
    auto& [patterns, owner] = **prepared;
    // The function is stored only now that no refusal can follow, so a rejected creation takes no
    // callback slot.
    ScriptFunctionRef handler = push_leased_callback(call, script);
    push_runtime_action(op_state(call), action::CreateScriptAlias{
                                            .creator = std::move(owner.creator),
                                            .name = SharedText(std::move(name.text)),
                                            .patterns = share(std::move(patterns)),
                                            .handler = std::move(handler),
                                            .singleton = singleton,
                                            .fire_limit = limit(fire_limit),
                                            .source = optional_text(std::move(source.text)),
                                            .isolate = std::move(owner.isolate),
                                        });
    return true;
}

// Works like the script alias, but keeps three separate pattern lists and takes a line limit
// beside the fire limit.
AutomationResult<bool> op_tarvex_create_javascript_function_trigger(
    OpCall& call, std::uint32_t creator_id, TextOrEmpty name, v8::Local<v8::Array> patterns,
    v8::Local<v8::Array> raw_patterns, v8::Local<v8::Array> anti_patterns,
    v8::Local<v8::Function> script, bool prompt, bool enabled, bool singleton,
    std::uint32_t fire_limit, std::uint32_t line_limit, TextOrEmpty source) {
    auto prepared =
        prepare_trigger(call, creator_id, name, patterns, raw_patterns, anti_patterns, singleton);
    if (!prepared) return std::unexpected(std::move(prepared.error()));
    if (!*prepared) return false;
    auto& [lists, owner] = **prepared;
    OpState& state = op_state(call);
    ScriptFunctionRef handler = push_leased_callback(call, script);
    // All three lists are shared even when empty; the simple trigger below turns an empty list
    // into none instead.
    push_runtime_action(state, action::CreateScriptTrigger{
                                   .creator = std::move(owner.creator),
                                   .name = SharedText(std::move(name.text)),
                                   .patterns = share(std::move(lists.patterns)),
                                   .raw_patterns = share(std::move(lists.raw_patterns)),
                                   .anti_patterns = share(std::move(lists.anti_patterns)),
                                   .handler = std::move(handler),
                                   .prompt = prompt,
                                   .enabled = enabled,
                                   .singleton = singleton,
                                   .fire_limit = limit(fire_limit),
                                   .line_limit = limit(line_limit),
                                   .source = optional_text(std::move(source.text)),
                                   .isolate = std::move(owner.isolate),
                               });
    return true;
}

// The definition's lists are optional: an empty vector becomes none, while one holding a single
// pattern stays as it is.
std::optional<std::vector<std::string>> present(std::vector<std::string> list) {
    if (list.empty()) return std::nullopt;
    return list;
}

// Has to stay paired with the END macro below; both simple creation ops sit between the two.
TARVEX_BOGUS_UNINITIALIZED_BEGIN
AutomationResult<bool> op_tarvex_create_simple_alias(OpCall& call, std::uint32_t creator_id,
                                                     TextOrEmpty name,
                                                     v8::Local<v8::Array> pattern_list,
                                                     TextOrEmpty script, bool singleton,
                                                     std::uint32_t fire_limit) {
    auto prepared =
        prepare_alias(call, creator_id, name, pattern_list, AliasPatterns::FirstOnly, singleton);
    if (!prepared) return std::unexpected(std::move(prepared.error()));
    if (!*prepared) return false;
    auto& [patterns, owner] = **prepared;
    // The script here is text and not a function, so no callback is stored. The alias is queued as
    // plaintext, with no package and already enabled.
    push_runtime_action(
        op_state(call),
        action::CreateAlias{
            .definition = {.pattern = std::move(patterns.front()),
                           .script = std::move(script.text),
                           .package = std::nullopt,
                           .enabled = true,
                           .language = tarvex_records::automations::ScriptLang::Plaintext},
            .creator = std::move(owner.creator),
            .name = SharedText(std::move(name.text)),
            .isolate = std::move(owner.isolate),
            .fire_limit = limit(fire_limit),
        });
    return true;
}

// Goes through the same preparation as the script function trigger, but carries its body as text
// and so takes no callback slot.
AutomationResult<bool> op_tarvex_create_simple_trigger(
    OpCall& call, std::uint32_t creator_id, TextOrEmpty name, v8::Local<v8::Array> patterns,
    v8::Local<v8::Array> raw_patterns, v8::Local<v8::Array> anti_patterns, TextOrEmpty script,
    bool prompt, bool enabled, bool singleton, std::uint32_t fire_limit, std::uint32_t line_limit) {
    auto prepared =
        prepare_trigger(call, creator_id, name, patterns, raw_patterns, anti_patterns, singleton);
    if (!prepared) return std::unexpected(std::move(prepared.error()));
    if (!*prepared) return false;
    auto& [lists, owner] = **prepared;
    OpState& state = op_state(call);
    // The prompt and enabled flags belong to the definition here, while the two limits sit on the
    // action itself.
    push_runtime_action(
        state, action::CreateTrigger{
                   .definition = {.patterns = present(std::move(lists.patterns)),
                                  .raw_patterns = present(std::move(lists.raw_patterns)),
                                  .anti_patterns = present(std::move(lists.anti_patterns)),
                                  .script = std::move(script.text),
                                  .package = std::nullopt,
                                  .language = tarvex_records::automations::ScriptLang::Plaintext,
                                  .enabled = enabled,
                                  .prompt = prompt},
                   .creator = std::move(owner.creator),
                   .name = SharedText(std::move(name.text)),
                   .isolate = std::move(owner.isolate),
                   .fire_limit = limit(fire_limit),
                   .line_limit = limit(line_limit),
               });
    return true;
}
TARVEX_BOGUS_UNINITIALIZED_END

// The registry's mirror as the dispatcher last left it; none before any automation exists.
const AutomationMirror* mirror_of(OpState& state) {
    // The pointer is borrowed from the registry, so use it within the current op and do not keep
    // it.
    automation::AutomationRegistry* registry =
        automation::find_registry(session_state(state).automations.get());
    if (registry == nullptr) return nullptr;
    return &automation::registry_mirror(*registry);
}

// A missing registry and a missing entry both give none, so the error side stays reserved for
// grants and creator ids.
AutomationResult<std::optional<tarvex_records::automations::AutomationView>>
find_automation_view(OpState& state, AutomationKind kind, std::uint32_t creator_id,
                     const std::string& name) {
    if (auto checked = check_kind(state, kind); !checked) {
        return std::unexpected(std::move(checked.error()));
    }
    auto owner = resolve_owner(state, creator_id);
    if (!owner) return std::unexpected(std::move(owner.error()));
    const AutomationMirror* mirror = mirror_of(state);
    if (mirror == nullptr) return std::nullopt;
    auto entry = automation::mirror_find(*mirror, kind, *owner, name);
    if (!entry) return std::nullopt;
    // The name is the caller's own spelling; only the pattern and the enabled state come from the
    // mirror.
    return tarvex_records::automations::AutomationView{
        .name = name, .pattern = std::move(entry->pattern), .enabled = entry->enabled};
}

// An owner without automations gets an empty list, just as when there is no mirror yet. Only a
// missing grant or a bad creator id is an error.
AutomationResult<std::vector<std::string>>
list_automation_names(OpState& state, AutomationKind kind, std::uint32_t creator_id) {
    if (auto checked = check_kind(state, kind); !checked) {
        return std::unexpected(std::move(checked.error()));
    }
    auto owner = resolve_owner(state, creator_id);
    if (!owner) return std::unexpected(std::move(owner.error()));
    std::vector<std::string> names;
    const AutomationMirror* mirror = mirror_of(state);
    if (mirror == nullptr) return names;
    const AutomationMirror::Table& table =
        kind == AutomationKind::Alias ? mirror->aliases : mirror->triggers;
    // The tables are keyed by owner, so the result covers this isolate and creator alone.
    auto found = table.find(*owner);
    if (found == table.end()) return names;
    return found->second.sorted_names();
}

// Builds the whole view and keeps only whether there was one, so it agrees with `get` on what
// counts as existing.
template <AutomationKind Kind>
AutomationResult<bool> exists(OpCall& call, std::uint32_t creator_id, std::string name) {
    auto view = find_automation_view(op_state(call), Kind, creator_id, name);
    if (!view) return std::unexpected(std::move(view.error()));
    return view->has_value();
}

// The kind is a template parameter because an op is bound by function address: each instantiation
// gives an op of its own without a kind argument from the script.
template <AutomationKind Kind>
AutomationResult<std::vector<std::string>> list(OpCall& call, std::uint32_t creator_id) {
    return list_automation_names(op_state(call), Kind, creator_id);
}

// The optional is handed on whole, so a name that was not found is written by the serializer and
// is not an error here.
template <AutomationKind Kind>
AutomationResult<v8::Local<v8::Value>> get(OpCall& call, std::uint32_t creator_id,
                                           std::string name) {
    auto view = find_automation_view(op_state(call), Kind, creator_id, name);
    if (!view) return std::unexpected(std::move(view.error()));
    auto written = api_values::v8_serialize_automation_view(call.scope(), *view);
    // A failed conversion is raised as a script exception. The undefined that follows is there
    // only because the op must still return a value.
    if (!written) {
        jsops::detail::throw_convert_error(call, written.error());
        return v8::Undefined(call.isolate()).As<v8::Value>();
    }
    return *written;
}

// Common body of removal and switching. It does not look the name up, so success means that the
// change was queued, not that such an automation exists.
template <typename Action, AutomationKind Kind>
AutomationResult<void> queue_change(OpCall& call, std::uint32_t creator_id, TextOrEmpty name,
                                    std::optional<bool> enabled) {
    OpState& state = op_state(call);
    if (auto checked = check_kind(state, Kind); !checked) {
        return std::unexpected(std::move(checked.error()));
    }
    auto owner = resolve_owner(state, creator_id);
    if (!owner) return std::unexpected(std::move(owner.error()));
    Action change{.creator = std::move(owner->creator),
                  .name = SharedText(std::move(name.text)),
                  .isolate = std::move(owner->isolate)};
    // Resolved at compile time: an action type without an `enabled` member skips the assignment.
    // set_enabled always supplies a value, so the false default applies only when a caller passes
    // none.
    if constexpr (requires { change.enabled; }) change.enabled = enabled.value_or(false);
    push_runtime_action(state, std::move(change));
    return {};
}

template <typename Action, AutomationKind Kind>
AutomationResult<void> remove(OpCall& call, std::uint32_t creator_id, TextOrEmpty name) {
    return queue_change<Action, Kind>(call, creator_id, std::move(name), std::nullopt);
}

// Queues an absolute state and not a toggle, so sending the same value twice asks for the same
// result.
template <typename Action, AutomationKind Kind>
AutomationResult<void> set_enabled(OpCall& call, std::uint32_t creator_id, TextOrEmpty name,
                                   bool value) {
    return queue_change<Action, Kind>(call, creator_id, std::move(name), value);
}

} // namespace

// Returns a copy of the creator, so the result stays valid whatever later happens to the identity
// table.
std::expected<tarvex_records::automations::Creator, AutomationOpError>
resolve_creator_id(OpState& state, std::uint32_t creator_id) {
    auto root = find_seated_root(state, creator_id);
    if (!root) return std::unexpected(identity(std::move(root.error().message)));
    return (*root)->seat->creator;
}

std::optional<std::vector<std::string>> read_pattern_list(OpCall& call, v8::Local<v8::Array> list) {
    // Catches what a getter or a string conversion throws, so that returning none leaves no
    // exception pending for the script. It must be set up before the first element is touched.
    v8::TryCatch try_catch(call.isolate());
    std::vector<std::string> patterns;
    // Read once, so elements that a getter appends during the loop are ignored. If the array
    // shrinks instead, the loop still asks for the old indices.
    const std::uint32_t length = list->Length();
    patterns.reserve(length);
    for (std::uint32_t i = 0; i < length; ++i) {
        v8::Local<v8::Value> element;
        // The handle is empty when the read threw, for example from a getter; patterns already
        // collected are then discarded.
        if (!list->Get(call.context(), i).ToLocal(&element)) return std::nullopt;
        auto text = jsops::detail::read_string(call, element);
        if (!text) return std::nullopt;
        patterns.push_back(std::move(*text));
    }
    return patterns;
}

// The strings are the names these ops are registered under, so they must stay as they are when a
// C++ function is renamed.
void bind_automation_ops(std::vector<tarvex_jsrt::runtime::OpDecl>& decls) {
    constexpr AutomationKind kAlias = AutomationKind::Alias;
    constexpr AutomationKind kTrigger = AutomationKind::Trigger;
    replace_op(decls, jsops::sync_op<&op_tarvex_create_javascript_function_alias>(
                          "op_tarvex_create_javascript_function_alias"));
    replace_op(decls, jsops::sync_op<&op_tarvex_create_javascript_function_trigger>(
                          "op_tarvex_create_javascript_function_trigger"));
    replace_op(decls,
               jsops::sync_op<&op_tarvex_create_simple_alias>("op_tarvex_create_simple_alias"));
    replace_op(decls,
               jsops::sync_op<&op_tarvex_create_simple_trigger>("op_tarvex_create_simple_trigger"));
    // Each query template is bound once per kind. Nothing but this table ties the kind to the op
    // name, so the two must be kept in step by hand.
    replace_op(decls, jsops::sync_op<&exists<kAlias>>("op_tarvex_alias_exists"));
    replace_op(decls, jsops::sync_op<&exists<kTrigger>>("op_tarvex_trigger_exists"));
    replace_op(decls, jsops::sync_op<&list<kAlias>>("op_tarvex_list_aliases"));
    replace_op(decls, jsops::sync_op<&list<kTrigger>>("op_tarvex_list_triggers"));
    replace_op(decls, jsops::sync_op<&get<kAlias>>("op_tarvex_get_alias"));
    replace_op(decls, jsops::sync_op<&get<kTrigger>>("op_tarvex_get_trigger"));
    // Action type and kind are separate arguments: pairing RemoveAlias with kTrigger would still
    // compile, but would check the wrong grant.
    replace_op(decls,
               jsops::sync_op<&remove<action::RemoveAlias, kAlias>>("op_tarvex_remove_alias"));
    replace_op(decls, jsops::sync_op<&remove<action::RemoveTrigger, kTrigger>>(
                          "op_tarvex_remove_trigger"));
    replace_op(decls, jsops::sync_op<&set_enabled<action::SetAliasEnabled, kAlias>>(
                          "op_tarvex_set_alias_enabled"));
    replace_op(decls, jsops::sync_op<&set_enabled<action::SetTriggerEnabled, kTrigger>>(
                          "op_tarvex_set_trigger_enabled"));
}

} // namespace tarvex_engine::api_ops
