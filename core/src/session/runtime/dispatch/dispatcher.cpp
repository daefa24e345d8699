/*
 * Routes one action to the `dispatch_action` overload for its kind, after dropping those left over
 * from a connection that is no longer the current one. `generation_of` reads the connection
 * generation an action carries, `is_superseded` compares it with that of the live connection, and
 * whatever passes is unboxed and moved on to its arm. A dropped action changes no state, because
 * the check comes before the arm is even called.
 */
#include "session/runtime/dispatch/dispatcher.hpp"

#include "logging/log.hpp"
#include "session/runtime/dispatch/automation_arms.hpp"
#include "session/runtime/dispatch/command_arms.hpp"
#include "session/runtime/dispatch/connect_and_line_arms.hpp"
#include "session/runtime/dispatch/lifecycle_arms.hpp"
#include "session/runtime/dispatch/map_arms.hpp"
#include "session/runtime/dispatch/pane_arms.hpp"
#include "session/runtime/dispatch/protocol_arms.hpp"
#include "session/runtime/dispatch/script_arms.hpp"
#include "variant/overloaded.hpp"

#include <fmt/format.h>

#include <optional>
#include <utility>
#include <variant>

namespace tarvex_core::session::runtime {

namespace {

namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_core::session::runtime::dispatch"};

using tarvex_platform::variant::Overloaded;

// The kinds that carry no connection generation: the stale-connection filter lets them through.
// With the arms of `generation_of` they name every kind, so a new kind that is in neither does
// not compile. A kind listed here that carries a generation, which would escape the filter, does
// not compile either.
using KindsWithoutGeneration = std::variant<
    action::Connect, action::Disconnect, action::CommitLine, action::CommitPartialLine,
    action::EditLine, action::CommandInput, action::SendRaw, action::SendMasked,
    action::SendUnlessCaptured, action::ProcessCommand, action::EchoStyled,
    Boxed<action::RunMatchCallback>, Boxed<action::CallScriptFunction>, action::LinkClicked,
    Boxed<action::RunScriptCallback>, Boxed<action::CreateHotkey>, Boxed<action::RemoveHotkey>,
    Boxed<action::CreateAlias>, Boxed<action::CreateScriptAlias>, Boxed<action::CreateTrigger>,
    Boxed<action::CreateScriptTrigger>, Boxed<action::SetAliasEnabled>,
    Boxed<action::SetTriggerEnabled>, Boxed<action::RemoveAlias>, Boxed<action::RemoveTrigger>,
    action::HotkeyPressed, action::MapRoom, action::MapAreaUsed, action::MapRescueOffer,
    action::MapAreaNotice, Boxed<action::PaneCreated>, action::PaneClosed, action::PaneChanged,
    action::SweepPanes, Boxed<action::RemotePaneSplit>, action::RemotePaneClose,
    Boxed<action::PaneEcho>, Boxed<action::PaneEchoStyled>, action::PaneClear,
    action::SettingsChanged, action::FlushOutput, action::GmcpReceived, action::GmcpEnabled,
    action::GmcpDisabled, action::GmcpSend, action::GmcpEnableModule, action::GmcpDisableModule,
    action::GmcpMergeKeys, action::MsdpReceived, action::MsdpEnabled, action::MsdpDisabled,
    action::Reload, action::Close, action::Nop>;

template <typename Kind>
concept CarriesGeneration = requires(const Kind& kind) {
    kind.generation;
};
// Constrains the last lambda in `generation_of`. When either half fails for a kind without a
// lambda of its own, the visit has nothing to call for it, and that is what stops the build.
template <typename Kind>
concept WithoutGeneration =
    detail::IsAlternative<Kind, KindsWithoutGeneration>::value && !CarriesGeneration<Kind>;

// An echo's generation is already optional, so an echo may belong to a connection or to none. The
// other kinds named here always carry one and wrap it.
std::optional<connection::ConnectionGeneration> generation_of(const RuntimeAction& action) {
    return std::visit(
        Overloaded{
            [](const action::Echo& a) { return a.generation; },
            [](const action::ReceivedLine& a) { return std::optional(a.generation); },
            [](const action::PartialLine& a) { return std::optional(a.generation); },
            [](const action::EndPartialLine& a) { return std::optional(a.generation); },
            [](const action::Connected& a) { return std::optional(a.generation); },
            [](const action::Disconnected& a) { return std::optional(a.generation); },
            [](const action::PasswordMode& a) { return std::optional(a.generation); },
            [](const action::ReceivedChunk& a) { return std::optional(a.generation); },
            [](const WithoutGeneration auto&) {
                // Spelled out as a typed empty optional because `std::visit` needs the same return
                // type from every lambda; `std::nullopt` would have a type of its own.
                return std::optional<connection::ConnectionGeneration>();
            },
        },
        action);
}

// For a boxed kind both overloads fit and the more specialised one below wins, so an arm is always
// handed the kind itself and never its box. The result refers into `action` and is valid only as
// long as that lives.
template <typename T> T&& unboxed(T& alternative) { return std::move(alternative); }
template <typename T> T&& unboxed(Boxed<T>& alternative) { return std::move(*alternative); }

bool is_superseded(const SessionRuntimeState& state, const RuntimeAction& action) {
    const auto generation = generation_of(action);
    // An action without a generation passes before the connection is looked at. With a live
    // connection of generation 4, an action carrying 4 passes and one carrying 3 is dropped; with
    // no connection, any action that carries a generation is dropped.
    if (!generation) return false;
    return !state.connection || state.connection->generation() != *generation;
}

} // namespace

boost::asio::awaitable<DispatchOutcome> dispatch_runtime_message(SessionRuntimeState& state,
                                                                 RuntimeAction action) {
    if (is_superseded(state, action)) {
        logging::debug(kLog, "session {}: dropping {} of a replaced connection", state.id,
                       runtime_action_name(action));
        co_return DispatchOutcome{};
    }
    // Every kind has its arm: a new kind without one does not compile.
    co_return co_await std::visit(
        [&state](auto& alternative) {
            // The call only creates the arm's coroutine; its body starts when the result of the
            // visit is awaited. An arm that takes its action by value has moved it into its own
            // frame by then, whereas `state` stays a reference for the whole run.
            return dispatch::dispatch_action(state, unboxed(alternative));
        },
        action);
}

} // namespace tarvex_core::session::runtime
