/*
 * Carries out the script operations that change rooms, exits, tags, properties, labels and shapes.
 * Each one checks the grant, the mapper and the Edit right on the area, converts its script
 * arguments into a map record, and passes that to a mapper function. Most finish within the call;
 * creating an exit, a label or a shape returns a coroutine that waits for the mapper's answer.
 * There the checks run before the coroutine is made, and their result is handed in, so a refusal
 * comes out as the coroutine's result. bind_room_ops puts the operations into the declaration
 * table.
 */
#include "api_ops/mapper/area_rights.hpp"
#include "api_ops/mapper/map_values.hpp"
#include "api_ops/mapper/mapper_frame.hpp"
#include "api_ops/mapper/mapper_ops.hpp"
#include "mapper/mapper.hpp"
#include "ops/async_op.hpp"
#include "ops/op_binding.hpp"

#include <string>
#include <utility>
#include <vector>

namespace tarvex_engine::api_ops::mapper {

using tarvex_core::session::runtime::SharedMapper;

namespace {

namespace jsops = tarvex_jsrt::ops;
namespace maps = tarvex_maps;
using jsops::TextOrEmpty;

using Done = MapperResult<void>;

// Reported by op_tarvex_mapper_create_room alone; the room updates below discard the outcome of
// their write.
constexpr std::string_view kRoomCapReached = "Session map room cap reached";
// These defaults fill gaps when something is created. The update operations must not use them,
// because there a missing field has to stay missing.
constexpr std::string_view kDefaultLabelColor = "#ffffff";
constexpr std::int32_t kDefaultFontSize = 16;
constexpr std::int32_t kDefaultFontWeight = 400;
constexpr float kDefaultExitWeight = 1;

// Unwraps an optional script number without losing the difference between missing and zero: no
// value gives nullopt, while a wrapped 0 gives 0.
template <typename T> std::optional<float> float_of(const std::optional<T>& value) {
    if (!value) return std::nullopt;
    return value->value;
}

// Takes the fields by value so that the strings can be moved into the update. Callers hand theirs
// over with std::move and must not read them afterwards.
tarvex_cloud::map::RoomUpdate room_update_of(RoomFields fields) {
    tarvex_cloud::map::RoomUpdate update{
        .title = std::move(fields.title),
        .description = std::move(fields.description),
        .level = fields.level,
        .x = float_of(fields.x),
        .y = float_of(fields.y),
        .color = std::move(fields.color),
    };
    // The external id has three cases: a missing field leaves the change at its default, an empty
    // string asks for Clear, and other text asks for Set. So "" clears the id, and "inn-4" sets it
    // to "inn-4".
    if (fields.external_id) {
        if (fields.external_id->empty()) {
            update.external_id.change = tarvex_cloud::map::ExternalIdChange::Clear{};
        } else {
            update.external_id.change =
                tarvex_cloud::map::ExternalIdChange::Set{std::move(*fields.external_id)};
        }
    }
    return update;
}

// Makes its checks one by one, in the order grant and mapper, loaded area, Edit right, and the
// script sees the first that fails. The new room's number comes back from the mapper, since the
// caller cannot know it in advance.
MapperResult<std::int32_t> op_tarvex_mapper_create_room(OpCall& call, MapId area,
                                                        RoomFields fields) {
    auto mapper = checked_mapper(op_state(call), Grant::MapperWrite);
    if (!mapper) return std::unexpected(std::move(mapper.error()));
    const SharedAreaIndex index = loaded_area(**mapper, area.uuid);
    // An area that is not loaded is answered with "Area not found" before the Edit right is looked
    // at.
    if (!index) return std::unexpected(area_not_found());
    if (auto allowed = check_area_right(index.get(), AreaRight::Edit); !allowed)
        return std::unexpected(std::move(allowed.error()));
    // The number is chosen inside the mapper's compare-and-swap, so a room another writer made
    // meanwhile is never overwritten.
    auto created =
        maps::mapper::mapper_create_room(**mapper, area.uuid, room_update_of(std::move(fields)));
    // The mapper's error is passed on as Refused, so its text reaches the script without the
    // "Failed to create map: " prefix that exits, labels and shapes get.
    if (!created) {
        return std::unexpected(MapperApiError{
            MapperApiError::Refused{tarvex_cloud::cloud_api::cloud_error_text(created.error())}});
    }
    // A room dropped by the cap arrives as a successful result, not as an error. Without this test
    // the script would receive the number of a room that was dropped.
    if (created->write == maps::mapper::RoomWrite::DroppedByCap)
        return std::unexpected(
            MapperApiError{MapperApiError::Refused{std::string(kRoomCapReached)}});
    return created->room_number;
}

// The upsert's outcome is discarded, so once the checks have passed the operation reports success
// whatever the write returns.
Done op_tarvex_mapper_update_room(OpCall& call, MapId area, std::int32_t room, RoomFields fields) {
    auto mapper = checked_area_write(op_state(call), area.uuid, AreaRight::Edit);
    if (!mapper) return std::unexpected(std::move(mapper.error()));
    (void)maps::mapper::mapper_upsert_room(**mapper,
                                           tarvex_records::map_keys::RoomKey{area.uuid, room},
                                           room_update_of(std::move(fields)));
    return {};
}

// Sends the whole batch as one mapper call after a single rights check, since all entries belong
// to the same area. Three entries make one call with three pairs, not three upserts.
Done op_tarvex_mapper_update_rooms(OpCall& call, MapId area, RoomFieldsBatch batch) {
    auto mapper = checked_area_write(op_state(call), area.uuid, AreaRight::Edit);
    if (!mapper) return std::unexpected(std::move(mapper.error()));
    std::vector<std::pair<std::int32_t, tarvex_cloud::map::RoomUpdate>> rooms;
    rooms.reserve(batch.entries.size());
    // The loop variable is a non-const reference because the fields are moved out of the batch.
    // Order and repeats are kept: two entries for room 7 become two pairs for room 7, in the order
    // given.
    for (RoomFieldsEntry& entry : batch.entries)
        rooms.emplace_back(entry.room_number, room_update_of(std::move(entry.fields)));
    // An empty batch still goes through the checks above, so it can be refused, but it never
    // reaches the mapper.
    if (!rooms.empty())
        (void)maps::mapper::mapper_update_rooms(**mapper, area.uuid, std::move(rooms));
    return {};
}

// Removes the room from the mapper and then sends the matching DeleteRoom sync op. This is the one
// operation here that sends a sync op itself, so the two calls belong together and must name the
// same key.
Done op_tarvex_mapper_delete_room(OpCall& call, MapId area, std::int32_t room) {
    auto mapper = checked_area_write(op_state(call), area.uuid, AreaRight::Edit);
    if (!mapper) return std::unexpected(std::move(mapper.error()));
    const tarvex_records::map_keys::RoomKey key{area.uuid, room};
    maps::mapper::mapper_delete_room(**mapper, key);
    maps::mapper::mapper_send_sync_op(**mapper, maps::mapper::sync_op::DeleteRoom{key});
    return {};
}

// Common path of the six setters below that change a single room field. Each passes an update with
// one field named and the rest at their defaults, so a title change carries no level or position.
// The Edit right is checked on each call.
Done upsert_one(OpCall& call, const MapId& area, std::int32_t room,
                tarvex_cloud::map::RoomUpdate update) {
    auto mapper = checked_area_write(op_state(call), area.uuid, AreaRight::Edit);
    if (!mapper) return std::unexpected(std::move(mapper.error()));
    (void)maps::mapper::mapper_upsert_room(
        **mapper, tarvex_records::map_keys::RoomKey{area.uuid, room}, std::move(update));
    return {};
}

// The text is moved into the update, which works because the operation owns its arguments by
// value. The description and colour setters do the same.
Done op_tarvex_mapper_set_room_title(OpCall& call, MapId area, std::int32_t room,
                                     TextOrEmpty title) {
    return upsert_one(call, area, room, {.title = std::move(title.text)});
}
Done op_tarvex_mapper_set_room_description(OpCall& call, MapId area, std::int32_t room,
                                           TextOrEmpty description) {
    return upsert_one(call, area, room, {.description = std::move(description.text)});
}
Done op_tarvex_mapper_set_room_color(OpCall& call, MapId area, std::int32_t room,
                                     TextOrEmpty color) {
    return upsert_one(call, area, room, {.color = std::move(color.text)});
}
Done op_tarvex_mapper_set_room_level(OpCall& call, MapId area, std::int32_t room,
                                     std::int32_t level) {
    return upsert_one(call, area, room, {.level = level});
}
// Only x is named in this update. Moving a room on both axes through the setters therefore takes
// two upserts, while op_tarvex_mapper_update_room can carry x and y in one.
Done op_tarvex_mapper_set_room_x(OpCall& call, MapId area, std::int32_t room, F32Argument x) {
    return upsert_one(call, area, room, {.x = x.value});
}
Done op_tarvex_mapper_set_room_y(OpCall& call, MapId area, std::int32_t room, F32Argument y) {
    return upsert_one(call, area, room, {.y = y.value});
}

// Goes to its own mapper function instead of upsert_one, because a property is a name and value
// pair and not a field of the room update.
Done op_tarvex_mapper_set_room_property(OpCall& call, MapId area, std::int32_t room,
                                        TextOrEmpty name, TextOrEmpty value) {
    auto mapper = checked_area_write(op_state(call), area.uuid, AreaRight::Edit);
    if (!mapper) return std::unexpected(std::move(mapper.error()));
    maps::mapper::mapper_set_room_property(**mapper,
                                           tarvex_records::map_keys::RoomKey{area.uuid, room},
                                           std::move(name.text), std::move(value.text));
    return {};
}

// Addressed by the area's id alone, with no room number, yet it needs the same Edit right as the
// room property.
Done op_tarvex_mapper_set_area_property(OpCall& call, MapId area, TextOrEmpty name,
                                        TextOrEmpty value) {
    auto mapper = checked_area_write(op_state(call), area.uuid, AreaRight::Edit);
    if (!mapper) return std::unexpected(std::move(mapper.error()));
    maps::mapper::mapper_set_area_property(**mapper, area.uuid, std::move(name.text),
                                           std::move(value.text));
    return {};
}

// The check covers the area only; the room number goes to the mapper as the script gave it, and
// nothing is reported back about the tag.
Done op_tarvex_mapper_add_room_tag(OpCall& call, MapId area, std::int32_t room, TextOrEmpty tag) {
    auto mapper = checked_area_write(op_state(call), area.uuid, AreaRight::Edit);
    if (!mapper) return std::unexpected(std::move(mapper.error()));
    maps::mapper::mapper_add_room_tag(**mapper, tarvex_records::map_keys::RoomKey{area.uuid, room},
                                      tag.text);
    return {};
}

Done op_tarvex_mapper_remove_room_tag(OpCall& call, MapId area, std::int32_t room,
                                      TextOrEmpty tag) {
    auto mapper = checked_area_write(op_state(call), area.uuid, AreaRight::Edit);
    if (!mapper) return std::unexpected(std::move(mapper.error()));
    maps::mapper::mapper_remove_room_tag(
        **mapper, tarvex_records::map_keys::RoomKey{area.uuid, room}, tag.text);
    return {};
}

// Shared by the three create coroutines for exits, labels and shapes. An error text of "timeout"
// reaches the script as "Failed to create map: timeout".
MapperApiError failed_to_create(const tarvex_cloud::cloud_api::CloudError& error) {
    return MapperApiError{
        MapperApiError::FailedToCreate{tarvex_cloud::cloud_api::cloud_error_text(error)}};
}

// The parameters are taken by value so that they live in the coroutine frame; references to the
// caller's locals would dangle once the coroutine suspends. The first parameter is the result of
// the checks, not a bare mapper, and may hold a refusal.
boost::asio::awaitable<MapperResult<IdPair>>
create_exit_body(MapperResult<SharedMapper> mapper, tarvex_records::map_keys::RoomKey room,
                 tarvex_cloud::map::NewExit exit) {
    // Must come before the first use of *mapper, since a refused check holds no mapper to work
    // with.
    if (!mapper) co_return std::unexpected(std::move(mapper.error()));
    // Named, not temporaries in the co_await: g++ 12 can free those too early.
    auto creating = maps::mapper::mapper_create_exit(*mapper, room, std::move(exit));
    auto created = co_await std::move(creating);
    if (!created) co_return std::unexpected(failed_to_create(created.error()));
    // The mapper answers with the id it gave the exit, and only that id goes back to the script.
    co_return id_pair_of(created->id);
}

// The colour is read (it must be a string) and then dropped: a new exit never carries one.
boost::asio::awaitable<MapperResult<IdPair>>
op_tarvex_mapper_create_room_exit(OpCall& call, MapId area, std::int32_t room, ExitArgs args) {
    // Missing flags become false and a missing weight becomes 1, while a missing target area, room
    // or direction stays missing. An exit given only a from_direction is thus visible, open,
    // unlocked, of weight 1, and without a target.
    tarvex_cloud::map::NewExit exit{
        .from_direction = args.from_direction,
        .to_area_id = args.to_area_id ? std::optional(args.to_area_id->uuid) : std::nullopt,
        .to_room_number = args.to_room_number,
        .to_direction = args.to_direction,
        .is_hidden = args.is_hidden.value_or(false),
        .is_closed = args.is_closed.value_or(false),
        .is_locked = args.is_locked.value_or(false),
        .weight = float_of(args.weight).value_or(kDefaultExitWeight),
        .command = std::move(args.command),
        .style = args.style,
    };
    // This is a plain function, not a coroutine: the op state is read and the rights are checked
    // while the call is still running. The coroutine gets values only and never touches the
    // OpCall, which it could outlive.
    return create_exit_body(checked_area_write(op_state(call), area.uuid, AreaRight::Edit),
                            tarvex_records::map_keys::RoomKey{area.uuid, room}, std::move(exit));
}

// Changes an existing exit, so the optionals go through as they are. Falling back to the creation
// defaults would turn an update of the command alone into one that also resets the weight to 1 and
// clears the flags.
Done op_tarvex_mapper_set_room_exit(OpCall& call, MapId area, std::int32_t room, MapId exit,
                                    ExitUpdates updates) {
    auto mapper = checked_area_write(op_state(call), area.uuid, AreaRight::Edit);
    if (!mapper) return std::unexpected(std::move(mapper.error()));
    tarvex_cloud::map::ExitChanges changes{
        .from_direction = updates.from_direction,
        .to_area_id = updates.to_area_id ? std::optional(updates.to_area_id->uuid) : std::nullopt,
        .to_room_number = updates.to_room_number,
        .to_direction = updates.to_direction,
        .is_hidden = updates.is_hidden,
        .is_closed = updates.is_closed,
        .is_locked = updates.is_locked,
        .weight = float_of(updates.weight),
        .command = std::move(updates.command),
        .style = updates.style,
        .color = std::move(updates.color),
    };
    // The exit is addressed by the room's key together with its own id; a changed target travels
    // inside the changes and does not affect which exit is meant.
    maps::mapper::mapper_set_exit(**mapper, tarvex_records::map_keys::RoomKey{area.uuid, room},
                                  exit.uuid, std::move(changes));
    return {};
}

Done op_tarvex_mapper_delete_room_exit(OpCall& call, MapId area, std::int32_t room, MapId exit) {
    auto mapper = checked_area_write(op_state(call), area.uuid, AreaRight::Edit);
    if (!mapper) return std::unexpected(std::move(mapper.error()));
    maps::mapper::mapper_delete_exit(**mapper, tarvex_records::map_keys::RoomKey{area.uuid, room},
                                     exit.uuid);
    return {};
}

// Follows the same pattern as create_exit_body, but takes the bare area id, because a label
// belongs to an area and not to a room. The id is copied into the frame for the same lifetime
// reason.
boost::asio::awaitable<MapperResult<IdPair>>
create_label_body(MapperResult<SharedMapper> mapper, Uuid area, tarvex_cloud::map::NewLabel label) {
    if (!mapper) co_return std::unexpected(std::move(mapper.error()));
    // The pending operation and its result are kept in named locals here too, for the compiler
    // problem described in create_exit_body.
    auto creating = maps::mapper::mapper_create_label(*mapper, area, std::move(label));
    auto created = co_await std::move(creating);
    if (!created) co_return std::unexpected(failed_to_create(created.error()));
    co_return id_pair_of(created->id);
}

boost::asio::awaitable<MapperResult<IdPair>> op_tarvex_mapper_create_label(OpCall& call, MapId area,
                                                                           LabelArgs args) {
    // Position and size have no fallback here, while the other fields may be missing. A label
    // given only its text, position and size lands on level 0, centred both ways, in #ffffff with
    // font size 16 and weight 400. A missing background colour gets no default at this point.
    tarvex_cloud::map::NewLabel label{
        .level = args.level.value_or(0),
        .x = args.x.value,
        .y = args.y.value,
        .width = args.width.value,
        .height = args.height.value,
        .horizontal_alignment = args.horizontal_alignment.value_or(
            tarvex_records::map_keys::LabelHorizontalAlign::Center),
        .vertical_alignment =
            args.vertical_alignment.value_or(tarvex_records::map_keys::LabelVerticalAlign::Center),
        .text = std::move(args.text),
        .color = args.color.value_or(std::string(kDefaultLabelColor)),
        .background_color = std::move(args.background_color),
        .font_size = args.font_size.value_or(kDefaultFontSize),
        .font_weight = args.font_weight.value_or(kDefaultFontWeight),
    };
    return create_label_body(checked_area_write(op_state(call), area.uuid, AreaRight::Edit),
                             area.uuid, std::move(label));
}

// The shape counterpart of create_label_body: a refused check ends the coroutine before the mapper
// is used, and a failed creation is reported through failed_to_create.
boost::asio::awaitable<MapperResult<IdPair>>
create_shape_body(MapperResult<SharedMapper> mapper, Uuid area, tarvex_cloud::map::NewShape shape) {
    if (!mapper) co_return std::unexpected(std::move(mapper.error()));
    auto creating = maps::mapper::mapper_create_shape(*mapper, area, std::move(shape));
    auto created = co_await std::move(creating);
    if (!created) co_return std::unexpected(failed_to_create(created.error()));
    co_return id_pair_of(created->id);
}

boost::asio::awaitable<MapperResult<IdPair>> op_tarvex_mapper_create_shape(OpCall& call, MapId area,
                                                                           ShapeArgs args) {
    // A missing level becomes 0, a missing type Rectangle and a missing border radius 0. The
    // stroke width is different: float_of keeps it missing, so the receiver can tell "not given"
    // from a width of 0.
    tarvex_cloud::map::NewShape shape{
        .level = args.level.value_or(0),
        .x = args.x.value,
        .y = args.y.value,
        .width = args.width.value,
        .height = args.height.value,
        .background_color = std::move(args.background_color),
        .stroke_color = std::move(args.stroke_color),
        .shape_type = args.shape_type.value_or(tarvex_records::map_keys::ShapeType::Rectangle),
        .border_radius = float_of(args.border_radius).value_or(0),
        .stroke_width = float_of(args.stroke_width),
    };
    return create_shape_body(checked_area_write(op_state(call), area.uuid, AreaRight::Edit),
                             area.uuid, std::move(shape));
}

// Missing fields stay missing instead of taking the values used at creation. With those defaults,
// an update of the text alone would also send #ffffff and font size 16 and overwrite what the
// label had.
Done op_tarvex_mapper_set_label(OpCall& call, MapId area, MapId label, LabelUpdates updates) {
    auto mapper = checked_area_write(op_state(call), area.uuid, AreaRight::Edit);
    if (!mapper) return std::unexpected(std::move(mapper.error()));
    tarvex_cloud::map::LabelUpdate update{
        .level = updates.level,
        .x = float_of(updates.x),
        .y = float_of(updates.y),
        .width = float_of(updates.width),
        .height = float_of(updates.height),
        .horizontal_alignment = updates.horizontal_alignment,
        .vertical_alignment = updates.vertical_alignment,
        .text = std::move(updates.text),
        .color = std::move(updates.color),
        .background_color = std::move(updates.background_color),
        .font_size = updates.font_size,
        .font_weight = updates.font_weight,
    };
    maps::mapper::mapper_set_label(**mapper, area.uuid, label.uuid, std::move(update));
    return {};
}

// Same rule as for labels. The border radius in particular has no fallback to 0 here, so changing
// only the colour of a rounded shape does not send a new radius.
Done op_tarvex_mapper_set_shape(OpCall& call, MapId area, MapId shape, ShapeUpdates updates) {
    auto mapper = checked_area_write(op_state(call), area.uuid, AreaRight::Edit);
    if (!mapper) return std::unexpected(std::move(mapper.error()));
    tarvex_cloud::map::ShapeUpdate update{
        .level = updates.level,
        .x = float_of(updates.x),
        .y = float_of(updates.y),
        .width = float_of(updates.width),
        .height = float_of(updates.height),
        .background_color = std::move(updates.background_color),
        .stroke_color = std::move(updates.stroke_color),
        .shape_type = updates.shape_type,
        .border_radius = float_of(updates.border_radius),
        .stroke_width = float_of(updates.stroke_width),
    };
    maps::mapper::mapper_set_shape(**mapper, area.uuid, shape.uuid, std::move(update));
    return {};
}

// The label is addressed by area and label id together, and the Edit right is checked on that same
// area. Nothing comes back from the mapper, so the script is not told whether a label was there.
Done op_tarvex_mapper_delete_label(OpCall& call, MapId area, MapId label) {
    auto mapper = checked_area_write(op_state(call), area.uuid, AreaRight::Edit);
    if (!mapper) return std::unexpected(std::move(mapper.error()));
    maps::mapper::mapper_delete_label(**mapper, area.uuid, label.uuid);
    return {};
}

// Labels and shapes have separate delete calls, and both ids are plain MapId values, so the type
// system does not catch a label id passed here.
Done op_tarvex_mapper_delete_shape(OpCall& call, MapId area, MapId shape) {
    auto mapper = checked_area_write(op_state(call), area.uuid, AreaRight::Edit);
    if (!mapper) return std::unexpected(std::move(mapper.error()));
    maps::mapper::mapper_delete_shape(**mapper, area.uuid, shape.uuid);
    return {};
}

} // namespace

void bind_room_ops(std::vector<tarvex_jsrt::runtime::OpDecl>& decls) {
// The macro registers a function under its own identifier, so renaming a function in this file
// also renames the operation that scripts are bound to.
#define TARVEX_MAPPER_OP(name) replace_op(decls, jsops::sync_op<&name>(#name))
// Needed for functions that return an awaitable. Creating an exit, a label and a shape use it; the
// others return their result directly and take the sync form.
#define TARVEX_MAPPER_ASYNC_OP(name) replace_op(decls, jsops::async_op<&name>(#name))
    TARVEX_MAPPER_OP(op_tarvex_mapper_set_room_title);
    TARVEX_MAPPER_OP(op_tarvex_mapper_set_room_description);
    TARVEX_MAPPER_OP(op_tarvex_mapper_set_room_color);
    TARVEX_MAPPER_OP(op_tarvex_mapper_set_room_level);
    TARVEX_MAPPER_OP(op_tarvex_mapper_set_room_x);
    TARVEX_MAPPER_OP(op_tarvex_mapper_set_room_y);
    TARVEX_MAPPER_OP(op_tarvex_mapper_set_room_property);
    TARVEX_MAPPER_OP(op_tarvex_mapper_set_area_property);
    TARVEX_MAPPER_OP(op_tarvex_mapper_add_room_tag);
    TARVEX_MAPPER_OP(op_tarvex_mapper_remove_room_tag);
    TARVEX_MAPPER_OP(op_tarvex_mapper_create_room);
    TARVEX_MAPPER_OP(op_tarvex_mapper_update_room);
    TARVEX_MAPPER_OP(op_tarvex_mapper_update_rooms);
    TARVEX_MAPPER_ASYNC_OP(op_tarvex_mapper_create_room_exit);
    TARVEX_MAPPER_OP(op_tarvex_mapper_set_room_exit);
    TARVEX_MAPPER_OP(op_tarvex_mapper_delete_room);
    TARVEX_MAPPER_OP(op_tarvex_mapper_delete_room_exit);
    TARVEX_MAPPER_ASYNC_OP(op_tarvex_mapper_create_label);
    TARVEX_MAPPER_ASYNC_OP(op_tarvex_mapper_create_shape);
    TARVEX_MAPPER_OP(op_tarvex_mapper_set_label);
    TARVEX_MAPPER_OP(op_tarvex_mapper_set_shape);
    TARVEX_MAPPER_OP(op_tarvex_mapper_delete_label);
    TARVEX_MAPPER_OP(op_tarvex_mapper_delete_shape);
#undef TARVEX_MAPPER_ASYNC_OP
#undef TARVEX_MAPPER_OP
}

} // namespace tarvex_engine::api_ops::mapper
