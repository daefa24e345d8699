/*
 * Carries out the session actions that create, remove, switch and press aliases, triggers and
 * hotkeys. Alias and trigger actions go through `change_registry`, which finds the session's
 * registry, runs the change at once and turns its result into a `DispatchOutcome`. Hotkeys live in
 * `state.hotkeys` instead, and adding or removing one is also told to listeners through
 * `deliver_event`, which is why those paths await. A script body is compiled before its automation
 * is inserted, so a body that fails to compile never reaches the registry. Ownership is the pair
 * of isolate and creator, and it must be built the same way for creating and for removing.
 */
#include "session/runtime/dispatch/automation_arms.hpp"

#include "automations/automation_file.hpp"
#include "automations/isolate_token.hpp"
#include "session/runtime/automation/command_pieces.hpp"
#include "session/runtime/automation/registry_runner.hpp"
#include "session/runtime/dispatch/dispatch_steps.hpp"
#include "session/runtime/dispatch/script_arms.hpp"
#include "session/runtime/runtime_output.hpp"
#include "variant/overloaded.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvex_core::session::runtime::dispatch {

namespace {

using automation::AutomationBody;
using automation::AutomationOwner;
using automation::AutomationRegistry;
using automation::HotkeyBody;

using tarvex_platform::variant::Overloaded;

// Every language but `Plaintext` counts as a script, so a language added to the enum would be
// compiled, and as JavaScript unless `compile_body` learns of it.
bool is_script(tarvex_records::automations::ScriptLang language) {
    return language != tarvex_records::automations::ScriptLang::Plaintext;
}

// An absent list becomes an empty one, so the pointer handed on is never null.
SharedTexts shared_list(std::optional<std::vector<std::string>> texts) {
    return std::make_shared<const std::vector<std::string>>(
        std::move(texts).value_or(std::vector<std::string>{}));
}

// Runs `change` on the session's registry, answering its failure as the outcome.
template <typename Change>
DispatchOutcome change_registry(SessionRuntimeState& state, Change change) {
    // Without a registry `change` is not run at all. Work placed inside it, such as compiling a
    // body, is then skipped as well.
    AutomationRegistry* registry = automation::find_registry(state);
    if (!registry) {
        return {DispatchOutcome::Error{Error("this session keeps no aliases or triggers")}};
    }
    return outcome_of(change(*registry));
}

// A change that cannot fail, to the owner's automation of the action's name; a missing one is
// left to `change` to ignore.
template <typename Action, typename Change>
DispatchOutcome change_named(SessionRuntimeState& state, const Action& action, Change change) {
    return change_registry(state, [&](AutomationRegistry& registry) -> Result<void> {
        // The owner is rebuilt from the action on each call, so a script can only reach
        // automations filed under the same isolate and creator as its action carries.
        change(registry, AutomationOwner{.isolate = action.isolate, .creator = action.creator},
               action.name.view());
        // Success whatever `change` did: removing or switching a name that does not exist is not
        // an error for the sender.
        return {};
    });
}

using SetEnabled = void (*)(AutomationRegistry&, const AutomationOwner&, std::string_view, bool);

// Switches the owner's alias or trigger of the action's name on or off.
template <typename Action>
DispatchOutcome change_enabled(SessionRuntimeState& state, const Action& change, SetEnabled set) {
    // The registry function comes in as a plain pointer, so aliases and triggers share this one
    // body.
    return change_named(state, change,
                        [&](AutomationRegistry& registry, const AutomationOwner& owner,
                            std::string_view name) { set(registry, owner, name, change.enabled); });
}

// Compiles a JavaScript or TypeScript body in `isolate`.
Result<std::uint64_t> compile_body(SessionRuntimeState& state, IsolateId isolate,
                                   tarvex_records::automations::ScriptLang language,
                                   std::string_view body) {
    if (language == tarvex_records::automations::ScriptLang::TS) {
        return state.scripts->add_typescript(isolate, body);
    }
    return state.scripts->add_script(isolate, body);
}

// Compiles a script body in `isolate`; none for a plain-text body, which runs as a template.
Result<std::optional<std::uint64_t>>
compile_script_body(SessionRuntimeState& state, IsolateId isolate,
                    tarvex_records::automations::ScriptLang language, const SharedText& body) {
    // The result has three cases: an error when compiling failed, an empty optional for plain
    // text, and an id for a script. Callers must test the `Result` first and the optional inside
    // it second.
    if (!is_script(language)) return std::nullopt;
    auto compiled = compile_body(state, isolate, language, body.view());
    if (!compiled) return std::unexpected(std::move(compiled.error()));
    return *compiled;
}

std::optional<SharedText> send_refusal_of(const SessionRuntimeState& state,
                                          const IsolateId& isolate) {
    // A session without scripts has nothing that could refuse, so the automation is created
    // without a refusal text. The answer is taken once, at creation, and stored in the payload.
    if (!state.scripts) return std::nullopt;
    std::optional<std::string> refusal = state.scripts->send_refusal(isolate);
    if (!refusal) return std::nullopt;
    return SharedText(std::move(*refusal));
}

// A pattern that does not compile, told with the automation it belongs to: the kind, the name
// and, for the server's saved set (made with no script's isolate), the file to mend.
Result<void> named_failure(Result<void> added, std::string_view kind, const SharedText& name,
                           bool saved, const tarvex_records::automations::AutomationFile& file) {
    // Success passes through untouched; only a failure is rebuilt with its context. For a saved
    // alias named `heal` the text starts with `alias 'heal' in`, then the folder and file name,
    // then the short error; for one made by a script the part about the file is left out.
    if (added) return added;
    const std::string where = saved ? fmt::format(" in {}/{}", file.folder, file.file_name) : "";
    return std::unexpected(
        Error(fmt::format("{} '{}'{}: {}", kind, name.view(), where, added.error().short_text())));
}

DispatchOutcome create_alias(SessionRuntimeState& state, action::CreateAlias create) {
    // An alias from the saved set carries no isolate and is filed under the default one.
    // `create.isolate` itself is left alone, because its absence is what later marks the alias as
    // saved.
    const IsolateId isolate = create.isolate.value_or(IsolateId{});
    const tarvex_records::automations::AliasDefinition& definition = create.definition;
    const automation::AliasPayload payload{
        .isolate = isolate,
        .creator = create.creator,
        .name = create.name,
        .patterns = shared_list(std::vector<std::string>{definition.pattern}),
        .fire_limit = create.fire_limit,
        .send_refusal = send_refusal_of(state, isolate),
    };
    // A definition without a script gets an empty body, which is still added as an alias.
    const SharedText body(definition.script.value_or(""));
    // Capturing by reference is fine here, because `change_registry` calls the lambda before it
    // returns.
    return change_registry(state, [&](AutomationRegistry& registry) -> Result<void> {
        // Compiling comes first, so a faulty script ends the action with the registry unchanged.
        auto compiled = compile_script_body(state, isolate, definition.language, body);
        if (!compiled) return std::unexpected(std::move(compiled.error()));
        // `*compiled` asks whether there is an id and `**compiled` is the id itself. An id of 0
        // therefore still counts as a script.
        Result<void> added = named_failure(
            *compiled ? automation::registry_add_script_alias(registry, payload, **compiled, body)
                      : automation::registry_add_text_alias(registry, payload, body),
            "alias", create.name, !create.isolate, tarvex_records::automations::kAliasesFile);
        if (!added) return added;
        // A saved alias the user switched off stays off.
        if (!definition.enabled) {
            // The payload above has no field for the enabled state, so the alias is added first
            // and then switched off under the same owner and name. This must follow the check of
            // `added`, or a failed creation could switch off an alias that was already there.
            automation::registry_set_alias_enabled(registry,
                                                   {.isolate = isolate, .creator = create.creator},
                                                   create.name.view(), false);
        }
        return {};
    });
}

DispatchOutcome create_trigger(SessionRuntimeState& state, action::CreateTrigger create) {
    const IsolateId isolate = create.isolate.value_or(IsolateId{});
    // Not const, unlike in `create_alias`: the pattern lists are moved out of the definition into
    // the payload, so they must not be read from it afterwards.
    tarvex_records::automations::TriggerDefinition& definition = create.definition;
    // Also not const, since the body is only known once the script has been compiled inside the
    // lambda. The enabled state travels in the payload, so no second step is needed as with
    // aliases.
    automation::TriggerPayload payload{
        .isolate = isolate,
        .creator = create.creator,
        .name = create.name,
        .patterns = shared_list(std::move(definition.patterns)),
        .raw_patterns = shared_list(std::move(definition.raw_patterns)),
        .anti_patterns = shared_list(std::move(definition.anti_patterns)),
        .fire_limit = create.fire_limit,
        .line_limit = create.line_limit,
        .prompt = definition.prompt,
        .enabled = definition.enabled,
        .send_refusal = send_refusal_of(state, isolate),
    };
    const SharedText body(definition.script.value_or(""));
    return change_registry(state, [&](AutomationRegistry& registry) -> Result<void> {
        auto compiled = compile_script_body(state, isolate, definition.language, body);
        if (!compiled) return std::unexpected(std::move(compiled.error()));
        if (*compiled) {
            payload.body = {AutomationBody::CompiledScript{**compiled}};
            // The compiled body holds only an id, so the source is kept beside it for display. A
            // template carries its own text and needs no copy.
            payload.display_source = body;
        } else {
            payload.body = {AutomationBody::Template{body}};
        }
        return named_failure(automation::registry_insert_trigger(registry, payload), "trigger",
                             create.name, !create.isolate,
                             tarvex_records::automations::kTriggersFile);
    });
}

// Both creating and removing a hotkey build the owner here. If one of them treated a missing
// isolate differently, a hotkey from the saved set could no longer be found by its name.
AutomationOwner hotkey_owner(const tarvex_records::automations::Creator& creator,
                             const std::optional<IsolateId>& isolate) {
    return {.isolate = isolate.value_or(IsolateId{}), .creator = creator};
}

boost::asio::awaitable<Result<void>> remove_hotkey(SessionRuntimeState& state,
                                                   AutomationOwner owner, SharedText name) {
    const std::optional<std::uint64_t> removed = state.hotkeys.remove(owner, name.view());
    // An unknown name is a success without an event, which lets `CreateHotkey` call this whether
    // or not there is something to replace.
    if (!removed) co_return Result<void>{};
    // Named, not a temporary in the co_await: g++ 12 can free such a temporary too early.
    SessionEvent told = event::HotkeyRemoved{.hotkey_id = *removed};
    co_return co_await deliver_event(state, std::move(told));
}

// The body a new hotkey runs. A script that does not compile is reported in the main pane and
// leaves a hotkey that does nothing; only a failure to report it is an error.
boost::asio::awaitable<Result<HotkeyBody>>
hotkey_body(SessionRuntimeState& state, std::optional<std::string> text,
            tarvex_records::automations::ScriptLang language, IsolateId isolate) {
    const std::string script = std::move(text).value_or("");
    // Plain text is kept whole; it is split into commands at each press, with the separator in
    // force at that time.
    if (!is_script(language)) {
        co_return HotkeyBody{HotkeyBody::CommandText{SharedText(script)}};
    }
    auto compiled = compile_body(state, isolate, language, script);
    if (compiled) co_return HotkeyBody{HotkeyBody::CompiledScript{*compiled}};
    runtime_echo_warning(state, "Error adding script: " + compiled.error().short_text());
    // Delivers the warning before the hotkey is inserted and announced. Failing here is what ends
    // the creation; the compile error by itself does not.
    auto delivered = co_await flush_and_deliver(state);
    if (!delivered) co_return std::unexpected(std::move(delivered.error()));
    // The hotkey still gets an id and a `HotkeyAdded` event, and pressing it has no effect.
    co_return HotkeyBody{HotkeyBody::Nothing{}};
}

DispatchOutcome press(SessionRuntimeState& state, const automation::RuntimeHotkey& hotkey) {
    // A key press matches no text, so the script gets an empty list of matches, and it starts a
    // new chain of calls at depth 0.
    const auto script_call = [&](std::uint64_t index) {
        return ScriptCall{.isolate = hotkey.isolate,
                          .index = index,
                          .matches = std::make_shared<const std::vector<CallbackArgument>>(),
                          .depth = 0};
    };
    return std::visit(
        Overloaded{
            [&](const HotkeyBody::CommandText& commands) {
                // Asked at every press, so a refusal that begins or ends after the hotkey was made
                // is respected. A refused press yields an empty outcome, not an error.
                if (refuse_send(state, hotkey.isolate, "a hotkey")) return DispatchOutcome{};
                DispatchOutcome::FollowUps runs;
                for (const std::string_view command : automation::split_input_commands(
                         commands.text.view(), state.command_separator.view())) {
                    // The commands are not run here. Each piece becomes a follow-up action, in the
                    // order the splitter returned them.
                    runs.actions.emplace_back(action::ProcessCommand{SharedText(command)});
                }
                return DispatchOutcome{std::move(runs)};
            },
            [&](const HotkeyBody::CompiledScript& body) {
                // `body.id` came from compiling a text and goes to `run_compiled_body`, while a
                // handler's id names a script function and goes to `call_function`. The two must
                // not be swapped. The prefix also differs, so a reported error shows which kind
                // failed.
                return finish_script_call(state,
                                          state.scripts->run_compiled_body(script_call(body.id)),
                                          hotkey.isolate, 0, "Error in Javascript Function: ");
            },
            [&](const HotkeyBody::Handler& handler) {
                return finish_script_call(state,
                                          state.scripts->call_function(script_call(handler.id)),
                                          hotkey.isolate, 0, "Error calling Javascript Function: ");
            },
            [](const HotkeyBody::Nothing&) { return DispatchOutcome{}; },
        },
        hotkey.body.value);
}

} // namespace

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::CreateAlias create) {
    // The action is taken by value, so it lives in the coroutine's frame. Handlers that await can
    // go on using its names and texts after they resume.
    co_return create_alias(state, std::move(create));
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::CreateScriptAlias create) {
    // The handler is an existing script function, so nothing is compiled here and the source is
    // passed along only as text. The lease moves into the registry with the handler's id; if the
    // session has no registry, it stays in `create` and goes when the action does.
    co_return change_registry(state, [&](AutomationRegistry& registry) {
        return automation::registry_add_function_alias(registry,
                                                       {.isolate = create.isolate,
                                                        .creator = create.creator,
                                                        .name = create.name,
                                                        .patterns = create.patterns,
                                                        .fire_limit = create.fire_limit},
                                                       create.handler.id, create.source,
                                                       std::move(create.handler.lease));
    });
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::CreateTrigger create) {
    co_return create_trigger(state, std::move(create));
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::CreateScriptTrigger create) {
    co_return change_registry(state, [&](AutomationRegistry& registry) {
        // Built before the payload, so that the lease is moved exactly once. This works because
        // `change_registry` runs the lambda no more than once.
        AutomationBody::Handler handler{create.handler.id, std::move(create.handler.lease)};
        return automation::registry_insert_trigger(registry, {.body = {std::move(handler)},
                                                              .isolate = create.isolate,
                                                              .creator = create.creator,
                                                              .name = create.name,
                                                              .patterns = create.patterns,
                                                              .raw_patterns = create.raw_patterns,
                                                              .anti_patterns = create.anti_patterns,
                                                              .fire_limit = create.fire_limit,
                                                              .line_limit = create.line_limit,
                                                              .prompt = create.prompt,
                                                              .enabled = create.enabled,
                                                              .display_source = create.source});
    });
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::SetAliasEnabled change) {
    // Switching an alias that does not exist reports success, as `change_named` explains; only a
    // session without a registry answers with an error.
    co_return change_enabled(state, change, automation::registry_set_alias_enabled);
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::SetTriggerEnabled change) {
    co_return change_enabled(state, change, automation::registry_set_trigger_enabled);
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::RemoveAlias remove) {
    // The registry function already takes registry, owner and name in the order `change_named`
    // passes them, so no lambda is needed.
    co_return change_named(state, remove, automation::registry_remove_alias);
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::RemoveTrigger remove) {
    co_return change_named(state, remove, automation::registry_remove_trigger);
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::CreateHotkey create) {
    const AutomationOwner owner = hotkey_owner(create.creator, create.isolate);
    // Awaited apart from the `if`: g++ 12 miscompiles a co_await in an if's initialiser.
    auto removed = co_await remove_hotkey(state, owner, create.name);
    if (!removed) co_return outcome_of(std::move(removed));
    Result<HotkeyBody> body = HotkeyBody{};
    // A handler wins over the definition: its script text is then neither compiled nor split into
    // commands.
    if (create.handler) {
        body = HotkeyBody{HotkeyBody::Handler{*create.handler, std::move(create.handler_lease)}};
    } else {
        body = co_await hotkey_body(state, create.definition.script, create.definition.language,
                                    owner.isolate);
    }
    // A script that does not compile does not end up here, since `hotkey_body` turns it into an
    // empty body. What does is a warning that could not be delivered.
    if (!body) co_return DispatchOutcome{DispatchOutcome::Error{std::move(body.error())}};
    // Comes before the event because the table hands out the id that the event must carry. It also
    // reads `enabled` from the definition, which is moved away just below.
    const std::uint64_t id = state.hotkeys.insert(
        owner, create.name.view(),
        {.isolate = owner.isolate, .body = std::move(*body), .enabled = create.definition.enabled});
    SessionEvent added =
        event::HotkeyAdded{.definition = std::move(create.definition), .hotkey_id = id};
    co_return outcome_of(co_await deliver_event(state, std::move(added)));
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::RemoveHotkey remove) {
    // Named, not a temporary in the co_await: g++ 12 can free such a temporary too early.
    AutomationOwner owner = hotkey_owner(remove.creator, remove.isolate);
    // Removing a name the owner does not have answers with success and sends no event.
    co_return outcome_of(co_await remove_hotkey(state, std::move(owner), remove.name));
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::HotkeyPressed pressed) {
    const automation::RuntimeHotkey* found = state.hotkeys.find(pressed.hotkey_id);
    // A press may name an id that has been removed or replaced in the meantime. Replacing a hotkey
    // inserts a new record, so the press is answered with an error that names the id it carried.
    if (!found) {
        co_return DispatchOutcome{
            DispatchOutcome::Error{Error(fmt::format("Hotkey {} not found", pressed.hotkey_id))}};
    }
    // A disabled hotkey keeps its place and its id. Pressing it is no error, just an empty
    // outcome.
    if (!found->enabled) co_return DispatchOutcome{};
    // A copy: the script it runs may change the table.
    const automation::RuntimeHotkey hotkey = *found;
    co_return press(state, hotkey);
}

} // namespace tarvex_core::session::runtime::dispatch
