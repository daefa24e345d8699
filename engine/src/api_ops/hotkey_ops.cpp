/*
 * Lets scripts create and remove hotkeys at run time by pushing CreateHotkey and RemoveHotkey
 * actions. Both operations go through hotkey_creator, which checks the grant and resolves the
 * numeric creator id, and both tag the action with the calling isolate's id. Creation also leases
 * the script function, and that lease travels inside the action.
 */
#include "api_ops/hotkey_ops.hpp"

#include "api_ops/automation_ops.hpp"
#include "convert/value_converter.hpp"
#include "ops/op_binding.hpp"

#include <v8.h>

namespace tarvex_engine::api_ops {

using tarvex_core::session::runtime::ScriptFunctionRef;
using tarvex_records::terminal_text::SharedText;
namespace action = tarvex_core::session::runtime::action;

namespace {

namespace jsops = tarvex_jsrt::ops;
using jsops::TextOrEmpty;

// Hotkeys have no grant of their own: they go with triggers.
std::expected<tarvex_records::automations::Creator, AutomationOpError>
hotkey_creator(OpState& state, std::uint32_t creator_id) {
    // Tested before the id is resolved, so without the grant the caller gets the grant error
    // whatever creator id it passed.
    if (auto granted = check_grant(state, Grant::Triggers); !granted) {
        return std::unexpected(AutomationOpError{granted.error()});
    }
    return resolve_creator_id(state, creator_id);
}

std::expected<void, AutomationOpError>
op_tarvex_create_hotkey(OpCall& call, std::uint32_t creator_id, TextOrEmpty name, TextOrEmpty key,
                        v8::Local<v8::Value> modifiers, v8::Local<v8::Function> handler) {
    // The modifier list can fail to convert and throw into the script, so it is read before the op
    // state is fetched or a callback is leased.
    auto names = tarvex_jsrt::convert::string_list_from_v8(call.scope(), modifiers);
    if (!names) {
        jsops::detail::throw_convert_error(call, names.error());
        return {};
    }
    OpState& state = op_state(call);
    auto creator = hotkey_creator(state, creator_id);
    if (!creator) return std::unexpected(std::move(creator.error()));
    // Leased only after the last check that can refuse the call; an earlier lease would be taken
    // for a hotkey that is never created.
    ScriptFunctionRef function = push_leased_callback(call, handler);
    // The handler goes in as an id together with its lease, which moves into the action and so
    // outlives this call. With a function as handler, script and package stay unset.
    push_runtime_action(state,
                        action::CreateHotkey{
                            .definition = {.key = std::move(key.text),
                                           .modifiers = std::move(*names),
                                           .script = std::nullopt,
                                           .package = std::nullopt,
                                           .language = tarvex_records::automations::ScriptLang::JS,
                                           .enabled = true},
                            .creator = std::move(*creator),
                            .name = SharedText(std::move(name.text)),
                            .isolate = clone_isolate_id(state),
                            .handler = function.id,
                            .handler_lease = std::move(function.lease),
                        });
    return {};
}

// The action identifies the hotkey by creator, name and isolate together. Whether such a hotkey
// exists is not checked here, so success means only that the removal was pushed.
std::expected<void, AutomationOpError>
op_tarvex_remove_hotkey(OpCall& call, std::uint32_t creator_id, TextOrEmpty name) {
    OpState& state = op_state(call);
    auto creator = hotkey_creator(state, creator_id);
    if (!creator) return std::unexpected(std::move(creator.error()));
    push_runtime_action(state, action::RemoveHotkey{.creator = std::move(*creator),
                                                    .name = SharedText(std::move(name.text)),
                                                    .isolate = clone_isolate_id(state)});
    return {};
}

} // namespace

void bind_hotkey_ops(std::vector<tarvex_jsrt::runtime::OpDecl>& decls) {
    replace_op(decls, jsops::sync_op<&op_tarvex_create_hotkey>("op_tarvex_create_hotkey"));
    replace_op(decls, jsops::sync_op<&op_tarvex_remove_hotkey>("op_tarvex_remove_hotkey"));
}

} // namespace tarvex_engine::api_ops
