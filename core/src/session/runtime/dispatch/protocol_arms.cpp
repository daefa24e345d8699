/*
 * Turns GMCP and MSDP actions into changes of the session's protocol state and store, frames on
 * the connection, and script events. Received messages go to the ingest functions, and the notices
 * these answer are queued as echoes on `state.script_actions` instead of being returned in the
 * outcome. GMCP frames pass through `runtime_send_gmcp`, which hands them to the connection and
 * then wakes it. Enabling updates the state before the ready event is raised; a closed event is
 * raised only when the state reports that the protocol was on, so a disable action followed by
 * `close_protocols` does not announce the same closing twice.
 */
#include "session/runtime/dispatch/protocol_arms.hpp"

#include "logging/log.hpp"
#include "session/connection/subnegotiation_writers.hpp"
#include "session/runtime/dispatch/dispatch_steps.hpp"
#include "session/runtime/gmcp/gmcp_ingest.hpp"
#include "session/runtime/runtime_output.hpp"

#include <iterator>
#include <utility>

namespace tarvex_core::session::runtime::dispatch {

namespace {

namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_core::session::runtime::dispatch"};

// The view borrows from `data`, so use it only while the action lives. An absent data part stays
// absent and does not become an empty text.
std::optional<std::string_view> data_view(const std::optional<SharedText>& data) {
    if (!data) return std::nullopt;
    return data->view();
}

void append(std::vector<RuntimeAction>& to, std::vector<RuntimeAction> more) {
    to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

} // namespace

void runtime_send_gmcp(SessionRuntimeState& state, std::string frame) {
    // Tested before the connection, so that a caller with nothing to send causes no warning while
    // the session is offline.
    if (frame.empty()) return;
    if (!state.connection) {
        logging::warn(kLog, "GMCP frame dropped: no live connection");
        return;
    }
    connection::OutboundData data{.kind = connection::OutboundData::Kind::Bytes,
                                  .bytes = std::make_shared<const std::string>(std::move(frame))};
    if (auto sent = connection::connection_socket_send(*state.connection, std::move(data)); !sent) {
        logging::warn(kLog, "GMCP frame dropped: {}", sent.error().short_text());
        return;
    }
    // Reached only once the connection took the data; a dropped frame wakes nothing.
    runtime_wake_connection(state);
}

void queue_echo_notices(ActionQueue& queue, std::vector<std::string> notices) {
    for (std::string& notice : notices)
        queue.push_back(action::Echo{SharedText(std::move(notice))});
}

// Each protocol is switched off before its event is raised. The deliveries are handed back as a
// plain list, not as a dispatch outcome, so the caller has to run them.
std::vector<RuntimeAction> close_protocols(SessionRuntimeState& state) {
    std::vector<RuntimeAction> deliveries;
    if (gmcp::gmcp_state_disable(state.gmcp)) {
        deliveries = state.scripts->raise_event("gmcp:closed", std::string(kEmptyPayload));
    }
    if (msdp::msdp_mark_closed(state.msdp)) {
        append(deliveries, state.scripts->raise_event("msdp:closed", std::string(kEmptyPayload)));
    }
    return deliveries;
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::GmcpReceived received) {
    // The package and data views point into `received`, which the coroutine frame keeps until the
    // return.
    std::vector<std::string> notices =
        gmcp::gmcp_ingest_message(state.gmcp, state.store, state.catalogue, received.package.view(),
                                  data_view(received.data));
    queue_echo_notices(state.script_actions, std::move(notices));
    co_return DispatchOutcome{};
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::GmcpEnabled /*enabled*/) {
    // The module request is built from the state after it was enabled, and handed over before the
    // event is raised, so what scripts send in answer to "gmcp:ready" comes behind it.
    gmcp::gmcp_state_enable(state.gmcp, state.store);
    runtime_send_gmcp(state, gmcp::gmcp_send_supported_modules(state.gmcp));
    co_return raise_script_event(state, "gmcp:ready", std::string(kEmptyPayload));
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::GmcpDisabled /*disabled*/) {
    // One call both switches GMCP off and tells whether it was on, so a repeated disable ends
    // here.
    if (!gmcp::gmcp_state_disable(state.gmcp)) co_return DispatchOutcome{};
    co_return raise_script_event(state, "gmcp:closed", std::string(kEmptyPayload));
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::GmcpSend send) {
    // The notice and the permission are separate answers: a send can be refused without a notice
    // once the refusal has been shown.
    gmcp::GmcpSendCheck check = gmcp::gmcp_check_enabled_for_send(state.gmcp);
    if (check.notice) queue_echo_notices(state.script_actions, {std::move(*check.notice)});
    if (check.send) {
        std::string frame;
        connection::gmcp_send_message(send.package.view(), data_view(send.data), frame);
        runtime_send_gmcp(state, std::move(frame));
    }
    co_return DispatchOutcome{};
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::GmcpEnableModule enable) {
    // Whether GMCP is on is not asked here; the frame is passed on as answered, and an empty one
    // ends silently in `runtime_send_gmcp`.
    runtime_send_gmcp(state, gmcp::gmcp_supports_add(state.gmcp, enable.isolate,
                                                     enable.module.view(), enable.version));
    co_return DispatchOutcome{};
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::GmcpDisableModule disable) {
    runtime_send_gmcp(
        state, gmcp::gmcp_supports_remove(state.gmcp, disable.isolate, disable.module.view()));
    co_return DispatchOutcome{};
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::GmcpMergeKeys keys) {
    // Without a key list the known merge keys stay as they are. The keys make later object
    // messages of those names merge into the stored object.
    if (keys.keys) gmcp::gmcp_add_merge_keys(state.gmcp, *keys.keys);
    co_return DispatchOutcome{};
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::MsdpReceived received) {
    // Unlike a GMCP message, which is ingested even without data, an MSDP report without data
    // changes nothing.
    if (!received.data) co_return DispatchOutcome{};
    std::vector<std::string> notices =
        msdp::store_msdp_update(state.msdp, state.store, state.catalogue, *received.data);
    queue_echo_notices(state.script_actions, std::move(notices));
    co_return DispatchOutcome{};
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::MsdpEnabled /*enabled*/) {
    msdp::msdp_mark_ready(state.msdp, state.store);
    co_return raise_script_event(state, "msdp:ready", std::string(kEmptyPayload));
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::MsdpDisabled /*disabled*/) {
    // Marks MSDP closed even though only a change from on to off goes on to raise the event.
    if (!msdp::msdp_mark_closed(state.msdp)) co_return DispatchOutcome{};
    co_return raise_script_event(state, "msdp:closed", std::string(kEmptyPayload));
}

} // namespace tarvex_core::session::runtime::dispatch
