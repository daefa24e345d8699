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

namespace tarvex_core::session::runtime {

namespace {

namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_core::session::runtime::dispatch"};

using tarvex_platform::variant::Overloaded;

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
            [](const auto&) { return std::optional<connection::ConnectionGeneration>(); },
        },
        action);
}

template <typename T> T&& unboxed(T& alternative) { return std::move(alternative); }
template <typename T> T&& unboxed(Boxed<T>& alternative) { return std::move(*alternative); }

bool is_superseded(const SessionRuntimeState& state, const RuntimeAction& action) {
    const auto generation = generation_of(action);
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
            return dispatch::dispatch_action(state, unboxed(alternative));
        },
        action);
}

} // namespace tarvex_core::session::runtime
