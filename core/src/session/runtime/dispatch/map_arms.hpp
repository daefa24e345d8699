#pragma once

// Map arms: the player's location and the mapper's notices for the GUI.

#include "session/runtime/dispatch_outcome.hpp"
#include "session/runtime/session_runtime_state.hpp"

#include <boost/asio/awaitable.hpp>

#include <string>

namespace tarvex_core::session::runtime::dispatch {

/// {"areaId":"<uuid>","roomNumber":<number or null>}, members always in that order.
[[nodiscard]] std::string map_room_payload(const MapLocation& location);

/// Keeps the location, tells the GUI, then raises "map:room".
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::MapRoom room);
/// The three mapper notices go to the GUI unchanged.
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::MapAreaUsed used);
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::MapRescueOffer offer);
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::MapAreaNotice notice);

} // namespace tarvex_core::session::runtime::dispatch
