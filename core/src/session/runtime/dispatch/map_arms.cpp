/*
 * Keeps the player's location in the session state and passes the mapper's actions on to the GUI.
 * A room change is stored, then delivered, then raised to the scripts as JSON text, in that order.
 * The other actions touch no state: each converts directly into a `SessionEvent`, and its delivery
 * decides the outcome.
 */
#include "session/runtime/dispatch/map_arms.hpp"

#include "json/writer.hpp"
#include "session/runtime/dispatch/dispatch_steps.hpp"
#include "session/runtime/runtime_output.hpp"
#include "uuid/uuid.hpp"

#include <utility>

namespace tarvex_core::session::runtime::dispatch {

std::string map_room_payload(const MapLocation& location) {
    namespace json = tarvex_platform::json;
    json::Writer writer({.layout = json::Layout::Compact});
    writer.begin_object();
    writer.write_key("areaId");
    writer.write_string(tarvex_platform::uuid::format_uuid(location.area));
    writer.write_key("roomNumber");
    // The key is already written, so the member is there in both cases: room 12 gives
    // `"roomNumber":12`, and a location without a number gives `"roomNumber":null`.
    if (location.room_number) {
        writer.write_signed(*location.room_number);
    } else {
        writer.write_null();
    }
    writer.end_object();
    // Only floats can fail a JSON writer; this one writes none.
    return std::move(writer).finish().value();
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::MapRoom room) {
    state.current_location = MapLocation{.area = room.area, .room_number = room.room_number};
    // Built before the await, so the scripts get the room of this very action even if
    // `current_location` changes while the delivery is suspended. The fields must also be read
    // before `room` is moved into the event.
    std::string payload = map_room_payload(*state.current_location);
    // Named, not a temporary in the co_await: g++ 12 can free such a temporary too early.
    SessionEvent moved = std::move(room);
    // Awaited apart from the `if`: g++ 12 miscompiles a co_await in an if's initialiser.
    auto told = co_await deliver_event(state, std::move(moved));
    // The stored location stays when the delivery fails, but "map:room" is not raised.
    if (!told) co_return outcome_of(std::move(told));
    co_return raise_script_event(state, "map:room", std::move(payload));
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::MapAreaUsed used) {
    SessionEvent told = std::move(used);
    co_return outcome_of(co_await deliver_event(state, std::move(told)));
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::MapRescueOffer offer) {
    SessionEvent told = std::move(offer);
    co_return outcome_of(co_await deliver_event(state, std::move(told)));
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::MapAreaNotice notice) {
    SessionEvent told = std::move(notice);
    co_return outcome_of(co_await deliver_event(state, std::move(told)));
}

} // namespace tarvex_core::session::runtime::dispatch
