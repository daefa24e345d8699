/*
 * Answers a script's reads on area and room handles, and registers the mapper operations. A getter
 * takes the handle's payload, reads the frozen index or room behind it and returns a plain value,
 * a record or a new room handle, so what a script sees does not change while it holds the handle.
 * The ephemeral test is the exception, as it asks the current mapper. A missing property comes
 * back as undefined, while a missing room comes back as null. The bind functions at the end add
 * these operations, and those of the other mapper groups, to one shared list.
 */
#include "api_ops/mapper/map_values.hpp"
#include "api_ops/mapper/mapper_frame.hpp"
#include "api_ops/mapper/mapper_ops.hpp"
#include "convert/strings.hpp"
#include "mapper/mapper.hpp"
#include "ops/op_binding.hpp"

#include <v8.h>

#include <limits>
#include <memory>
#include <set>

namespace tarvex_engine::api_ops::mapper {

using tarvex_core::session::runtime::SharedMapper;

namespace {

namespace jsops = tarvex_jsrt::ops;
namespace maps = tarvex_maps;
using jsops::TextOrEmpty;
using jsops::Wrapped;

constexpr std::string_view kUnnamed = "unknown";

IdPair op_tarvex_mapper_get_area_id(OpCall&, Wrapped<JSArea> area) {
    return id_pair_of(area.payload->index->id);
}

v8::Local<v8::Value> op_tarvex_mapper_get_area_name(OpCall& call, Wrapped<JSArea> area) {
    v8::Local<v8::String> name;
    // V8 leaves the handle empty when it cannot make the string, for instance from a name beyond
    // its length limit; the short fixed text is then answered instead of an error.
    if (tarvex_jsrt::convert::make_string(call.isolate(), area.payload->index->name).ToLocal(&name))
        return name;
    return tarvex_jsrt::convert::make_string(call.isolate(), kUnnamed).ToLocalChecked();
}

// A key the area does not have gives undefined, and a key stored with an empty text gives "", so
// scripts can tell the two apart.
ValueResult op_tarvex_mapper_get_area_property(OpCall& call, Wrapped<JSArea> area,
                                               TextOrEmpty key) {
    return text_or_undefined(call, maps::model::area_property_get(*area.payload->index, key.text));
}

// An area whose highest room is the largest i32 has no next number; answering one past it
// rather than wrapping keeps a script from reusing a number that is taken.
std::int64_t op_tarvex_mapper_get_area_next_room_number(OpCall&, Wrapped<JSArea> area) {
    // The widening has to come before the addition, since the sum in 32 bits would overflow: 41
    // gives 42, and 2147483647 gives 2147483648.
    return std::int64_t{area.payload->index->highest_room_number} + 1;
}

// The numbers come in the order in which the index holds its rooms; nothing is sorted here.
std::vector<std::int32_t> op_tarvex_mapper_list_area_room_numbers(OpCall&, Wrapped<JSArea> area) {
    std::vector<std::int32_t> numbers;
    numbers.reserve(area.payload->index->rooms.size());
    for (const SharedRoom& room : area.payload->index->rooms)
        numbers.push_back(room->room_number);
    return numbers;
}

// A number that no room of this area has is an ordinary answer, null, and not an error. An error
// is left for the case where the wrapper object cannot be made.
ValueResult op_tarvex_mapper_get_area_room_by_number(OpCall& call, Wrapped<JSArea> area,
                                                     std::int32_t number) {
    const SharedAreaIndex& index = area.payload->index;
    // Taken as an owning pointer of its own, because it is moved into the new handle, which then
    // no longer needs the area handle it came from.
    SharedRoom room = maps::model::area_find_room(*index, number);
    if (!room) return v8::Null(call.isolate());
    v8::Local<v8::Object> object;
    if (!call.wrappers()
             .wrap(call.context(), JSRoom::kWrapperType,
                   std::make_unique<JSRoom>(JSRoom{std::move(room), index->id}))
             .ToLocal(&object)) {
        return std::unexpected(jsops::OpError{jsops::ErrorClass::Error, "Failed to create room"});
    }
    return object.As<v8::Value>();
}

// Goes by the area's id to the mapper in the slot rather than to the frozen index, so the answer
// can differ between two calls on one handle. With no mapper in the slot it is false.
bool op_tarvex_mapper_get_area_is_ephemeral(OpCall& call, Wrapped<JSArea> area) {
    SharedMapper mapper = slot_mapper(op_state(call));
    return mapper && maps::mapper::mapper_is_area_ephemeral(*mapper, area.payload->index->id);
}

// Each call builds fresh records, so a script that changes one of them does not touch the index.
std::vector<JSLabel> op_tarvex_mapper_get_area_labels(OpCall&, Wrapped<JSArea> area) {
    std::vector<JSLabel> labels;
    labels.reserve(area.payload->index->labels.size());
    for (const auto& label : area.payload->index->labels)
        labels.push_back(js_label_of(label));
    return labels;
}

std::vector<JSShape> op_tarvex_mapper_get_area_shapes(OpCall&, Wrapped<JSArea> area) {
    std::vector<JSShape> shapes;
    shapes.reserve(area.payload->index->shapes.size());
    for (const auto& shape : area.payload->index->shapes)
        shapes.push_back(js_shape_of(shape));
    return shapes;
}

// A room is held without its area's index, so the id is the one stored in the handle when it was
// made.
IdPair op_tarvex_mapper_get_room_area_id(OpCall&, Wrapped<JSRoom> room) {
    return id_pair_of(room.payload->area_id);
}
std::int32_t op_tarvex_mapper_get_room_number(OpCall&, Wrapped<JSRoom> room) {
    return room.payload->room->room_number;
}
std::string op_tarvex_mapper_get_room_title(OpCall&, Wrapped<JSRoom> room) {
    return std::string(room.payload->room->title());
}
std::string op_tarvex_mapper_get_room_description(OpCall&, Wrapped<JSRoom> room) {
    return std::string(room.payload->room->description());
}
std::int32_t op_tarvex_mapper_get_room_level(OpCall&, Wrapped<JSRoom> room) {
    return room.payload->room->level;
}
double op_tarvex_mapper_get_room_x(OpCall&, Wrapped<JSRoom> room) { return room.payload->room->x; }
double op_tarvex_mapper_get_room_y(OpCall&, Wrapped<JSRoom> room) { return room.payload->room->y; }
std::string op_tarvex_mapper_get_room_color(OpCall&, Wrapped<JSRoom> room) {
    return room.payload->room->color();
}
std::optional<std::string> op_tarvex_mapper_get_room_external_id(OpCall&, Wrapped<JSRoom> room) {
    return room.payload->room->external_id;
}

ValueResult op_tarvex_mapper_get_room_property(OpCall& call, Wrapped<JSRoom> room,
                                               TextOrEmpty key) {
    return text_or_undefined(call, maps::model::room_property_get(*room.payload->room, key.text));
}

// As a std::set the tags are free of duplicates and come in sorted order, whatever order they were
// added in.
std::set<std::string> op_tarvex_mapper_get_room_tags(OpCall&, Wrapped<JSRoom> room) {
    return room.payload->room->tags();
}

bool op_tarvex_mapper_has_tag(OpCall&, Wrapped<JSRoom> room, TextOrEmpty tag) {
    return maps::model::room_has_tag(room.payload->room->tags(), tag.text);
}

// The start of an exit is filled in from the handle, its area id and the room's number, and the
// rest from the exit itself.
std::vector<JSExit> op_tarvex_mapper_get_room_exits(OpCall&, Wrapped<JSRoom> room) {
    const maps::model::IndexedRoom& held = *room.payload->room;
    std::vector<JSExit> exits;
    exits.reserve(held.exits.size());
    for (const maps::model::IndexedExit& exit : held.exits)
        exits.push_back(js_exit_of(exit, room.payload->area_id, held.room_number));
    return exits;
}

} // namespace

// Has external linkage, unlike the getters above. Three outcomes: no text gives undefined, a text
// (an empty one too) gives a string, and a text V8 cannot allocate gives an error instead of an
// empty handle.
ValueResult text_or_undefined(OpCall& call, const std::optional<std::string>& text) {
    if (!text) return v8::Undefined(call.isolate());
    v8::Local<v8::String> made;
    if (!tarvex_jsrt::convert::make_string(call.isolate(), *text).ToLocal(&made)) {
        return std::unexpected(jsops::OpError{
            jsops::ErrorClass::Error, "failed to allocate string; buffer exceeds maximum length"});
    }
    return made.As<v8::Value>();
}

void bind_handle_ops(std::vector<tarvex_jsrt::runtime::OpDecl>& decls) {
// Uses one token both as the function and, stringized, as the registered name, so the two cannot
// drift apart. A getter without a line below is not registered by this function.
#define TARVEX_MAPPER_OP(name) replace_op(decls, jsops::sync_op<&name>(#name))
    TARVEX_MAPPER_OP(op_tarvex_mapper_get_area_is_ephemeral);
    TARVEX_MAPPER_OP(op_tarvex_mapper_get_room_external_id);
    TARVEX_MAPPER_OP(op_tarvex_mapper_get_area_name);
    TARVEX_MAPPER_OP(op_tarvex_mapper_get_area_id);
    TARVEX_MAPPER_OP(op_tarvex_mapper_list_area_room_numbers);
    TARVEX_MAPPER_OP(op_tarvex_mapper_get_area_room_by_number);
    TARVEX_MAPPER_OP(op_tarvex_mapper_get_area_property);
    TARVEX_MAPPER_OP(op_tarvex_mapper_get_area_next_room_number);
    TARVEX_MAPPER_OP(op_tarvex_mapper_get_room_area_id);
    TARVEX_MAPPER_OP(op_tarvex_mapper_get_room_number);
    TARVEX_MAPPER_OP(op_tarvex_mapper_get_room_title);
    TARVEX_MAPPER_OP(op_tarvex_mapper_get_room_description);
    TARVEX_MAPPER_OP(op_tarvex_mapper_get_room_level);
    TARVEX_MAPPER_OP(op_tarvex_mapper_get_room_x);
    TARVEX_MAPPER_OP(op_tarvex_mapper_get_room_y);
    TARVEX_MAPPER_OP(op_tarvex_mapper_get_room_color);
    TARVEX_MAPPER_OP(op_tarvex_mapper_get_room_property);
    TARVEX_MAPPER_OP(op_tarvex_mapper_get_room_tags);
    TARVEX_MAPPER_OP(op_tarvex_mapper_has_tag);
    TARVEX_MAPPER_OP(op_tarvex_mapper_get_room_exits);
    TARVEX_MAPPER_OP(op_tarvex_mapper_get_area_labels);
    TARVEX_MAPPER_OP(op_tarvex_mapper_get_area_shapes);
#undef TARVEX_MAPPER_OP
}

// The groups all write to the same list, which the caller owns; a new group of mapper operations
// needs its call here.
void bind_mapper_ops(std::vector<tarvex_jsrt::runtime::OpDecl>& decls) {
    bind_handle_ops(decls);
    bind_area_ops(decls);
    bind_room_ops(decls);
    bind_route_ops(decls);
    bind_transfer_ops(decls);
}

} // namespace tarvex_engine::api_ops::mapper
