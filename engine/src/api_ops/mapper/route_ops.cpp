/*
 * Answers route and nearest-room searches for scripts. Each operation asks for the read grant and
 * the mapper, searches one snapshot of the map, and writes the result as a V8 value. A search that
 * succeeds also pushes a MapAreaUsed action. Finding nothing is not an error: a path search then
 * gives an empty list and a nearest-room search gives undefined.
 */
#include "api_ops/mapper/map_values.hpp"
#include "api_ops/mapper/mapper_frame.hpp"
#include "api_ops/mapper/mapper_ops.hpp"
#include "api_values/script_forms.hpp"
#include "mapper/mapper.hpp"
#include "mapper/path_search.hpp"
#include "ops/op_binding.hpp"

#include <v8.h>

#include <string>
#include <vector>

namespace tarvex_engine::api_ops::mapper {

namespace action = tarvex_core::session::runtime::action;

namespace {

namespace jsops = tarvex_jsrt::ops;
namespace maps = tarvex_maps;

using Found = MapperResult<v8::Local<v8::Value>>;

// Bridges two error types: a failure while writing the V8 value becomes a Refused that carries the
// same message.
Found written(tarvex_engine::api_values::Written value) {
    if (value) return *value;
    return std::unexpected(MapperApiError{MapperApiError::Refused{value.error().message}});
}

// A search that found its way tells the GUI which area the route leads into.
Found found_room(OpCall& call, const std::optional<tarvex_records::map_keys::RoomKey>& room) {
    // Returns before the action is pushed, so a search without a result announces no area.
    if (!room) return v8::Undefined(call.isolate()).As<v8::Value>();
    push_runtime_action(op_state(call), action::MapAreaUsed{room->area_id});
    return written(tarvex_engine::api_values::v8_serialize_room_key(call.scope(), *room));
}

Found op_tarvex_mapper_get_path_between_rooms(OpCall& call, MapId from_area, std::int32_t from_room,
                                              MapId to_area, std::int32_t to_room) {
    auto mapper = checked_mapper(op_state(call), Grant::MapperRead);
    if (!mapper) return std::unexpected(std::move(mapper.error()));
    // The snapshot handle is kept in a named local so that it lasts for the whole search.
    const maps::model::SharedSnapshot snapshot = (*mapper)->snapshot();
    std::optional<std::vector<tarvex_records::map_keys::RoomKey>> route =
        maps::mapper::mapper_find_path(*snapshot, {from_area.uuid, from_room},
                                       {to_area.uuid, to_room});
    if (!route)
        return written(tarvex_engine::api_values::v8_serialize_room_key_list(call.scope(), {}));
    // Names the destination's area, whatever areas the route crosses. A path from room 1 of area A
    // to room 9 of area B reports B.
    push_runtime_action(op_state(call), action::MapAreaUsed{to_area.uuid});
    return written(tarvex_engine::api_values::v8_serialize_room_key_list(call.scope(), *route));
}

Found op_tarvex_mapper_find_nearest_room_in_area(OpCall& call, MapId from_area,
                                                 std::int32_t from_room, MapId area) {
    auto mapper = checked_mapper(op_state(call), Grant::MapperRead);
    if (!mapper) return std::unexpected(std::move(mapper.error()));
    const maps::model::SharedSnapshot snapshot = (*mapper)->snapshot();
    // The reported area is read from the room that was found, inside found_room.
    return found_room(call, maps::mapper::mapper_find_nearest_in_area(
                                *snapshot, {from_area.uuid, from_room}, area.uuid));
}

Found op_tarvex_mapper_find_nearest_room_with_tags(OpCall& call, MapId from_area,
                                                   std::int32_t from_room, TextList all,
                                                   TextList none) {
    auto mapper = checked_mapper(op_state(call), Grant::MapperRead);
    if (!mapper) return std::unexpected(std::move(mapper.error()));
    const maps::model::SharedSnapshot snapshot = (*mapper)->snapshot();
    // Both lists have the same type, so swapping all and none would still compile; keep them in
    // this order.
    return found_room(call, maps::mapper::mapper_find_nearest_tagged(
                                *snapshot, {from_area.uuid, from_room}, all.texts, none.texts));
}

} // namespace

void bind_route_ops(std::vector<tarvex_jsrt::runtime::OpDecl>& decls) {
// All three are bound as sync operations, so a search runs to its end inside the script's call.
#define TARVEX_MAPPER_OP(name) replace_op(decls, jsops::sync_op<&name>(#name))
    TARVEX_MAPPER_OP(op_tarvex_mapper_find_nearest_room_with_tags);
    TARVEX_MAPPER_OP(op_tarvex_mapper_find_nearest_room_in_area);
    TARVEX_MAPPER_OP(op_tarvex_mapper_get_path_between_rooms);
#undef TARVEX_MAPPER_OP
}

} // namespace tarvex_engine::api_ops::mapper
