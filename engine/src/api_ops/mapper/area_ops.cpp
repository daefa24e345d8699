/*
 * Gives scripts their calls for listing, finding, creating and changing map areas, and for finding
 * rooms by external id or by text. Each op first obtains the mapper together with a grant check,
 * MapperRead or MapperWrite. Lookups then work on one snapshot held in a local, so the whole
 * answer comes from a single state of the map. Changes to an existing area also require that it is
 * loaded and that the script has the right for it, before they are handed to the mapper. Creation
 * is the one asynchronous op.
 */
#include "api_ops/mapper/area_rights.hpp"
#include "api_ops/mapper/map_values.hpp"
#include "api_ops/mapper/mapper_frame.hpp"
#include "api_ops/mapper/mapper_ops.hpp"
#include "api_values/script_forms.hpp"
#include "mapper/mapper.hpp"
#include "ops/async_op.hpp"
#include "ops/op_binding.hpp"

#include <v8.h>

#include <string>
#include <utility>
#include <vector>

namespace tarvex_engine::api_ops::mapper {

using tarvex_core::session::runtime::ActionQueue;
using tarvex_core::session::runtime::SharedMapper;
using tarvex_records::terminal_text::SharedText;
namespace action = tarvex_core::session::runtime::action;

namespace {

namespace jsops = tarvex_jsrt::ops;
namespace maps = tarvex_maps;
using jsops::TextOrEmpty;
using jsops::Wrapped;

using Done = MapperResult<void>;

// A missing key is an ordinary answer and becomes null; only a failed conversion is an error.
ValueResult room_key_or_null(OpCall& call,
                             const std::optional<tarvex_records::map_keys::RoomKey>& key) {
    if (!key) return v8::Null(call.isolate());
    auto value = tarvex_engine::api_values::v8_serialize_room_key(call.scope(), *key);
    if (!value)
        return std::unexpected(jsops::OpError{jsops::ErrorClass::TypeError, value.error().message});
    return *value;
}

// The result has two layers: an error when the check fails, and an empty mapper when the check
// passes but there is none. The second case gives an empty list, so scripts can call this without
// a map.
MapperResult<std::vector<IdPair>> op_tarvex_mapper_list_area_ids(OpCall& call) {
    auto mapper = checked_optional_mapper(op_state(call), Grant::MapperRead);
    if (!mapper) return std::unexpected(std::move(mapper.error()));
    std::vector<IdPair> ids;
    if (!*mapper) return ids;
    const maps::model::SharedSnapshot snapshot = (*mapper)->snapshot();
    for (const auto& [id, index] : snapshot->areas) {
        // Disabled areas remain in the snapshot, so they have to be filtered out here.
        if (!maps::model::snapshot_area_disabled(*snapshot, id)) ids.push_back(id_pair_of(id));
    }
    return ids;
}

// An unknown id is an error here, not null. Since checked_mapper was used and not the optional
// form, the mapper is dereferenced without a further test.
MapperResult<v8::Local<v8::Value>> op_tarvex_mapper_get_area_by_id(OpCall& call, MapId area) {
    auto mapper = checked_mapper(op_state(call), Grant::MapperRead);
    if (!mapper) return std::unexpected(std::move(mapper.error()));
    SharedAreaIndex index = loaded_area(**mapper, area.uuid);
    if (!index) return std::unexpected(area_not_found());
    auto object = wrap_area(call.scope(), std::move(index));
    if (!object)
        return std::unexpected(MapperApiError{MapperApiError::Refused{"Failed to create area"}});
    return *object;
}

// Takes its arguments by value because a coroutine keeps them in its own frame across the wait,
// when the caller's are gone. The exception is script_actions, a plain pointer, whose queue must
// outlive the coroutine. A failed mapper check is passed in as well, so that it comes out as the
// result of the awaited call.
boost::asio::awaitable<MapperResult<NewAreaObject>>
create_area_body(MapperResult<SharedMapper> mapper, std::string name, bool ephemeral,
                 ActionQueue* script_actions) {
    if (!mapper) co_return std::unexpected(std::move(mapper.error()));
    const tarvex_cloud::map::AreaLifetime lifetime = ephemeral
                                                         ? tarvex_cloud::map::AreaLifetime::Session
                                                         : tarvex_cloud::map::AreaLifetime::Stored;
    // Named, not temporaries in the co_await: g++ 12 can free those too early.
    tarvex_cloud::map::NewArea request{.name = std::move(name), .lifetime = lifetime};
    auto creating = maps::mapper::mapper_create_area(*mapper, std::move(request));
    auto created = co_await std::move(creating);
    if (!created) {
        co_return std::unexpected(MapperApiError{MapperApiError::FailedToCreate{
            tarvex_cloud::cloud_api::cloud_error_text(created.error())}});
    }
    // Session maps are never stored, so the GUI has nothing to tie or announce for them.
    if (!ephemeral) script_actions->push_back(action::MapAreaNotice{*created});
    // Creation yields only an id, so the index is fetched from the mapper afterwards. It goes back
    // inside NewAreaObject because there is no OpCall, and so no V8 scope, in this body to wrap it
    // with.
    SharedAreaIndex index = loaded_area(**mapper, *created);
    if (!index) co_return std::unexpected(area_not_found());
    co_return NewAreaObject{std::move(index)};
}

// Not a coroutine itself: it uses the OpCall at once, while the reference is valid, and hands the
// body only what may be kept. The grant is therefore checked at the time of the call, not when the
// body starts to run.
boost::asio::awaitable<MapperResult<NewAreaObject>>
op_tarvex_mapper_create_area(OpCall& call, TextOrEmpty name, bool ephemeral) {
    OpState& state = op_state(call);
    return create_area_body(checked_mapper(state, Grant::MapperWrite), std::move(name.text),
                            ephemeral, &session_state(state).script_actions);
}

// Renaming or deleting an area the snapshot lacks would be silently queued for storage, which
// the script could not tell from success.
MapperResult<SharedMapper> checked_administer(OpState& state, const Uuid& area) {
    auto mapper = checked_mapper(state, Grant::MapperWrite);
    if (!mapper) return mapper;
    const SharedAreaIndex index = loaded_area(**mapper, area);
    if (!index) return std::unexpected(area_not_found());
    if (auto allowed = check_area_right(index.get(), AreaRight::Administer); !allowed)
        return std::unexpected(std::move(allowed.error()));
    return mapper;
}

Done op_tarvex_mapper_rename_area(OpCall& call, MapId area, TextOrEmpty name) {
    auto mapper = checked_administer(op_state(call), area.uuid);
    if (!mapper) return std::unexpected(std::move(mapper.error()));
    // The call gives no result to pass on, so success means that the rename was handed to the
    // mapper.
    maps::mapper::mapper_rename_area(**mapper, area.uuid, std::move(name.text));
    return {};
}

Done op_tarvex_mapper_delete_area(OpCall& call, MapId area) {
    auto mapper = checked_administer(op_state(call), area.uuid);
    if (!mapper) return std::unexpected(std::move(mapper.error()));
    maps::mapper::mapper_delete_area(**mapper, area.uuid);
    return {};
}

// Needs the Edit right, where renaming or deleting the area needs Administer. Only the external id
// is set in the update; its other fields keep their initial state.
Done op_tarvex_mapper_set_room_external_id(OpCall& call, MapId area, std::int32_t room,
                                           TextOrEmpty external_id) {
    auto mapper = checked_mapper(op_state(call), Grant::MapperWrite);
    if (!mapper) return std::unexpected(std::move(mapper.error()));
    const SharedAreaIndex index = loaded_area(**mapper, area.uuid);
    if (!index) return std::unexpected(area_not_found());
    if (auto allowed = check_area_right(index.get(), AreaRight::Edit); !allowed) return allowed;
    tarvex_cloud::map::RoomUpdate update;
    // An empty string means remove the id, so an empty external id can never be stored through
    // this op. Clear is a change of its own, distinct from leaving the field untouched.
    if (external_id.text.empty()) {
        update.external_id.change = tarvex_cloud::map::ExternalIdChange::Clear{};
    } else {
        update.external_id.change =
            tarvex_cloud::map::ExternalIdChange::Set{std::move(external_id.text)};
    }
    (void)maps::mapper::mapper_upsert_room(
        **mapper, tarvex_records::map_keys::RoomKey{area.uuid, room}, std::move(update));
    return {};
}

// An id that is not found gives null, not an error. The id index alone is not enough: the room it
// points to must also be in rooms_by_key, otherwise the script would receive a key for a room the
// snapshot does not hold.
MapperResult<v8::Local<v8::Value>> op_tarvex_mapper_find_room_by_external_id(OpCall& call,
                                                                             TextOrEmpty id) {
    auto mapper = checked_mapper(op_state(call), Grant::MapperRead);
    if (!mapper) return std::unexpected(std::move(mapper.error()));
    const maps::model::SharedSnapshot snapshot = (*mapper)->snapshot();
    std::optional<tarvex_records::map_keys::RoomKey> key;
    if (const auto found = snapshot->room_by_external_id.find(std::string_view(id.text));
        found != snapshot->room_by_external_id.end() &&
        snapshot->rooms_by_key.contains(maps::model::external_id_room_key(*found))) {
        key = maps::model::external_id_room_key(*found);
    }
    auto value = room_key_or_null(call, key);
    // Keeps only the message of the conversion error and rewraps it, because this op reports
    // MapperApiError and not OpError.
    if (!value)
        return std::unexpected(MapperApiError{MapperApiError::Refused{value.error().message}});
    return *value;
}

// Looks for the id among the foreign rooms and, on a hit, queues an offer about the area. True
// means that an offer was queued, not that it was accepted. The map is not changed, so MapperRead
// is enough.
MapperResult<bool> op_tarvex_mapper_rescue_room_by_external_id(OpCall& call, TextOrEmpty id) {
    OpState& state = op_state(call);
    auto mapper = checked_mapper(state, Grant::MapperRead);
    if (!mapper) return std::unexpected(std::move(mapper.error()));
    const maps::model::SharedSnapshot snapshot = (*mapper)->snapshot();
    const auto found = snapshot->foreign_room_by_external_id.find(std::string_view(id.text));
    if (found == snapshot->foreign_room_by_external_id.end()) return false;
    const tarvex_records::settings::AreaId area = found->second;
    action::MapRescueOffer offer{.name = std::nullopt, .area = area, .linked_area = std::nullopt};
    // The area may be known only through the foreign index. In that case the offer goes out with
    // the area id alone, and name and linked_area stay empty.
    if (const auto held = snapshot->areas.find(area); held != snapshot->areas.end()) {
        const maps::model::AreaIndex& index = *held->second;
        offer.linked_area = index.atlas_id;
        // Prefers the atlas name and falls back on the area's own: with no atlas_name and the name
        // "Harbour", the offer says "Harbour".
        offer.name = SharedText(index.atlas_name.value_or(index.name));
    }
    push_runtime_action(state, std::move(offer));
    return true;
}

// Joins the two texts into the single key under which the snapshot files rooms, so the separator
// must match the stored keys byte for byte. The 2 in the reserve is its length: "Inn" and "A bar."
// give 3 + 2 + 6 = 11 bytes.
std::string search_key(std::string_view title, std::string_view description) {
    std::string key;
    key.reserve(title.size() + 2 + description.size());
    key.append(title).append("\r\n").append(description);
    return key;
}

// Copies the numbers out, so the keys remain usable after the snapshot has been released.
std::vector<tarvex_records::map_keys::RoomKey> keys_of(const maps::model::RoomList& rooms) {
    std::vector<tarvex_records::map_keys::RoomKey> keys;
    keys.reserve(rooms.size());
    for (const maps::model::AreaRoom& room : rooms)
        keys.push_back({room.area_id, room.room->room_number});
    return keys;
}

// The common end of both room searches. No mapper and no match both arrive here as an empty span,
// so the script cannot tell them apart.
MapperResult<v8::Local<v8::Value>>
room_key_list(OpCall& call, std::span<const tarvex_records::map_keys::RoomKey> keys) {
    auto value = tarvex_engine::api_values::v8_serialize_room_key_list(call.scope(), keys);
    if (!value)
        return std::unexpected(MapperApiError{MapperApiError::Refused{value.error().message}});
    return *value;
}

// Both texts must match in full, since this is a lookup by key and not a search within the text.
// Several rooms can share one key, hence a list.
MapperResult<v8::Local<v8::Value>>
op_tarvex_mapper_list_rooms_by_title_and_description(OpCall& call, std::string title,
                                                     std::string description) {
    auto mapper = checked_optional_mapper(op_state(call), Grant::MapperRead);
    if (!mapper) return std::unexpected(std::move(mapper.error()));
    std::vector<tarvex_records::map_keys::RoomKey> keys;
    if (*mapper) {
        const maps::model::SharedSnapshot snapshot = (*mapper)->snapshot();
        const std::string key = search_key(title, description);
        if (const auto found = snapshot->rooms_by_text.find(std::string_view(key));
            found != snapshot->rooms_by_text.end()) {
            keys = keys_of(found->second);
        }
    }
    return room_key_list(call, keys);
}

MapperResult<v8::Local<v8::Value>>
op_tarvex_mapper_list_rooms_by_title_description_and_visible_exits(
    OpCall& call, std::string title, std::string description,
    std::vector<tarvex_records::map_keys::Direction> directions) {
    auto mapper = checked_optional_mapper(op_state(call), Grant::MapperRead);
    if (!mapper) return std::unexpected(std::move(mapper.error()));
    std::vector<tarvex_records::map_keys::RoomKey> keys;
    if (*mapper) {
        // Folds the directions into a bit mask, so neither their order nor repeats matter: bits 1
        // and 4 give 5 either way. An empty list gives 0 and asks for rooms filed with no visible
        // exits.
        std::uint16_t visible = 0;
        for (const tarvex_records::map_keys::Direction direction : directions)
            visible |= maps::model::direction_bit(direction);
        const maps::model::SharedSnapshot snapshot = (*mapper)->snapshot();
        const std::string key = search_key(title, description);
        if (const auto found =
                snapshot->rooms_by_text_and_exits.find(maps::model::TextAndExitsView{visible, key});
            found != snapshot->rooms_by_text_and_exits.end()) {
            keys = keys_of(found->second);
        }
    }
    return room_key_list(call, keys);
}

} // namespace

// The macro builds the script name from the function name, so the two cannot drift apart. Creating
// an area is bound by hand because it needs async_op, while the macro always uses sync_op.
void bind_area_ops(std::vector<tarvex_jsrt::runtime::OpDecl>& decls) {
#define TARVEX_MAPPER_OP(name) replace_op(decls, jsops::sync_op<&name>(#name))
    TARVEX_MAPPER_OP(op_tarvex_mapper_list_area_ids);
    replace_op(decls,
               jsops::async_op<&op_tarvex_mapper_create_area>("op_tarvex_mapper_create_area"));
    TARVEX_MAPPER_OP(op_tarvex_mapper_delete_area);
    TARVEX_MAPPER_OP(op_tarvex_mapper_set_room_external_id);
    TARVEX_MAPPER_OP(op_tarvex_mapper_find_room_by_external_id);
    TARVEX_MAPPER_OP(op_tarvex_mapper_rescue_room_by_external_id);
    TARVEX_MAPPER_OP(op_tarvex_mapper_get_area_by_id);
    TARVEX_MAPPER_OP(op_tarvex_mapper_rename_area);
    TARVEX_MAPPER_OP(op_tarvex_mapper_list_rooms_by_title_and_description);
    TARVEX_MAPPER_OP(op_tarvex_mapper_list_rooms_by_title_description_and_visible_exits);
#undef TARVEX_MAPPER_OP
}

} // namespace tarvex_engine::api_ops::mapper
