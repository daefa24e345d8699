/*
 * Writes the body of a marks call and reads a single entity kind. The body builder runs each list
 * of the request through one local template and varies only the element converter, while the
 * reader leaves its work to the shared mapper and the `json_variants` table in the header.
 */
#include "shares/records/secret_entity.hpp"

namespace tarvex_cloud::shares::records {
namespace {

namespace json = tarvex_platform::json;

// Keeps the order and any duplicates of `items`; an empty vector gives [], not null.
template <typename T, typename ToValue>
json::Value array_of(const std::vector<T>& items, ToValue to_value) {
    json::Array array;
    array.reserve(items.size());
    for (const T& item : items)
        array.push_back(to_value(item));
    return array;
}

} // namespace

json::Value secret_marks_body(const SecretMarksRequest& request) {
    json::Object body;
    body.insert_or_assign("secret", request.secret);
    body.insert_or_assign(
        "rooms", array_of(request.rooms, [](std::int32_t room) { return json::Value(room); }));
    body.insert_or_assign("exits", array_of(request.exits, map::uuid_value));
    body.insert_or_assign("labels", array_of(request.labels, map::uuid_value));
    body.insert_or_assign("shapes", array_of(request.shapes, map::uuid_value));
    // A property name counts only together with its room, so each mark becomes an object: room 12
    // with "smell" gives {"room_number":12,"name":"smell"}. Area properties need no such pairing
    // and are plain strings.
    body.insert_or_assign("room_properties",
                          array_of(request.room_properties, [](const RoomPropertyMark& mark) {
                              json::Object property;
                              property.insert_or_assign("room_number", mark.room_number);
                              property.insert_or_assign("name", mark.name);
                              return json::Value(std::move(property));
                          }));
    body.insert_or_assign("area_properties",
                          array_of(request.area_properties,
                                   [](const std::string& name) { return json::Value(name); }));
    return body;
}

tarvex_platform::Result<SecretEntityKind>
secret_entity_kind_from_json_value(const json::Value& value) {
    return map::map_from_value<SecretEntityKind>(value);
}

} // namespace tarvex_cloud::shares::records
