/*
 * Gives `RuntimeAction` its copy, move and destroy operations, turns a connection's events into
 * actions, and answers two questions about an action: its name and whether it calls into scripts.
 * `ReceivedTextBatcher::report` gathers received text itself and hands other events to the
 * conversion here, whose result goes straight onto the runtime channel. The name table is indexed
 * by the variant's position, so its order has to follow `RuntimeActionKinds`.
 */
#include "session/runtime/runtime_action.hpp"

#include "session/connection/connection_event.hpp"
#include "variant/overloaded.hpp"

#include <array>

namespace tarvex_core::session::runtime {

namespace {

using tarvex_platform::variant::Overloaded;

// In variant order; the static_assert keeps the table and the variant in step.
constexpr std::array<std::string_view, 62> kActionNames = {
    "Connect",
    "Disconnect",
    "ReceivedLine",
    "PartialLine",
    "EndPartialLine",
    "CommitLine",
    "CommitPartialLine",
    "EditLine",
    "CommandInput",
    "SendRaw",
    "SendMasked",
    "SendUnlessCaptured",
    "ProcessCommand",
    "Echo",
    "EchoStyled",
    "RunMatchCallback",
    "CallScriptFunction",
    "LinkClicked",
    "RunScriptCallback",
    "CreateHotkey",
    "RemoveHotkey",
    "CreateAlias",
    "CreateScriptAlias",
    "CreateTrigger",
    "CreateScriptTrigger",
    "SetAliasEnabled",
    "SetTriggerEnabled",
    "RemoveAlias",
    "RemoveTrigger",
    "HotkeyPressed",
    "MapRoom",
    "MapAreaUsed",
    "MapRescueOffer",
    "MapAreaNotice",
    "PaneCreated",
    "PaneClosed",
    "PaneChanged",
    "SweepPanes",
    "RemotePaneSplit",
    "RemotePaneClose",
    "PaneEcho",
    "PaneEchoStyled",
    "PaneClear",
    "SettingsChanged",
    "FlushOutput",
    "Connected",
    "Disconnected",
    "GmcpReceived",
    "GmcpEnabled",
    "GmcpDisabled",
    "GmcpSend",
    "GmcpEnableModule",
    "GmcpDisableModule",
    "GmcpMergeKeys",
    "MsdpReceived",
    "MsdpEnabled",
    "MsdpDisabled",
    "Reload",
    "Close",
    "Nop",
    "PasswordMode",
    "ReceivedChunk",
};
// Compares the counts only: a kind added without enlarging the table stops the build, but two
// swapped names would compile and mislabel log lines. "CommandInput", for example, has to stay at
// index 8 in both lists.
static_assert(kActionNames.size() == std::variant_size_v<RuntimeActionKinds>);

} // namespace

RuntimeAction::RuntimeAction(const RuntimeAction& other) = default;
// Being `noexcept` lets a `std::vector` of actions move its elements when it grows instead of
// copying them; an exception escaping a move would end the program.
RuntimeAction::RuntimeAction(RuntimeAction&& other) noexcept = default;
RuntimeAction& RuntimeAction::operator=(const RuntimeAction& other) = default;
RuntimeAction& RuntimeAction::operator=(RuntimeAction&& other) noexcept = default;
RuntimeAction::~RuntimeAction() = default;

RuntimeAction runtime_action_from_connection(connection::ConnectionEvent event) {
    const ConnectionGeneration generation = event.generation;
    namespace c = connection;
    // The event is this function's own copy, so the handlers take its alternatives by mutable
    // reference and move the texts out. There is no catch-all handler: a new kind of event needs
    // its own here before this compiles.
    return std::visit(
        Overloaded{
            [&](c::Echo& e) -> RuntimeAction {
                return action::Echo{SharedText(std::move(e.text)), generation};
            },
            [&](c::Connected&) -> RuntimeAction { return action::Connected{generation}; },
            [&](c::Disconnected&) -> RuntimeAction { return action::Disconnected{generation}; },
            // Received text is joined into lines and batched by the receiving side
            // (`ReceivedTextBatcher`), never sent one report at a time.
            [](c::ServerWentQuiet&) -> RuntimeAction { return action::Nop{}; },
            [](c::ReceivedText&) -> RuntimeAction { return action::Nop{}; },
            [](c::LineStartsOver&) -> RuntimeAction { return action::Nop{}; },
            [](c::FlushOutput&) -> RuntimeAction { return action::FlushOutput{}; },
            [](c::GmcpReceived& e) -> RuntimeAction {
                // This action has no generation field, so whoever processes it cannot tell from it
                // which connection sent the data.
                return action::GmcpReceived{std::move(e.name), std::move(e.data)};
            },
            [](c::MsdpReceived& e) -> RuntimeAction {
                return action::MsdpReceived{std::move(e.payload)};
            },
            [](c::GmcpEnabled&) -> RuntimeAction { return action::GmcpEnabled{}; },
            [](c::GmcpDisabled&) -> RuntimeAction { return action::GmcpDisabled{}; },
            [](c::MsdpEnabled&) -> RuntimeAction { return action::MsdpEnabled{}; },
            [](c::MsdpDisabled&) -> RuntimeAction { return action::MsdpDisabled{}; },
            [&](c::PasswordModeStarted&) -> RuntimeAction {
                // Start and end share one kind of action, told apart by the flag.
                return action::PasswordMode{true, generation};
            },
            [&](c::PasswordModeEnded&) -> RuntimeAction {
                return action::PasswordMode{false, generation};
            },
        },
        event.action);
}

bool calls_into_scripts(const RuntimeAction& action) {
    // `action_if` looks inside the box that each of these three kinds is stored in. `LinkClicked`
    // answers false, although it carries a callback id.
    return action_if<action::RunMatchCallback>(action) != nullptr ||
           action_if<action::CallScriptFunction>(action) != nullptr ||
           action_if<action::RunScriptCallback>(action) != nullptr;
}

std::string_view runtime_action_name(const RuntimeAction& action) {
    // The view refers to a string literal, so it stays valid after the action is gone.
    return kActionNames[action.index()];
}

} // namespace tarvex_core::session::runtime
