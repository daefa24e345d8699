/*
 * Reads the parts of an imported map area from script values, each function only naming the record
 * type for the one generic converter. What is read, and in which order, is set by the
 * `RecordTraits` field lists in the header, so a changed field belongs there.
 */
#include "api_values/area_records.hpp"

namespace tarvex_engine::api_values {

namespace map = tarvex_cloud::map;
using tarvex_jsrt::convert::from_value;

Converted<std::vector<map::Label>> labels_from_v8(const Scope& scope, v8::Local<v8::Value> value) {
    return from_value<std::vector<map::Label>>(scope, value);
}

Converted<std::vector<map::Shape>> shapes_from_v8(const Scope& scope, v8::Local<v8::Value> value) {
    return from_value<std::vector<map::Shape>>(scope, value);
}

Converted<std::vector<map::LinkedAreaInfo>> linked_areas_from_v8(const Scope& scope,
                                                                 v8::Local<v8::Value> value) {
    return from_value<std::vector<map::LinkedAreaInfo>>(scope, value);
}

// Properties and exits are fields of the room, so a fault in one exit fails the whole list of
// rooms.
Converted<std::vector<map::RoomWithDetails>> rooms_from_v8(const Scope& scope,
                                                           v8::Local<v8::Value> value) {
    return from_value<std::vector<map::RoomWithDetails>>(scope, value);
}

// Uses the same traits as the list form, so a room alone follows the same field rules.
Converted<map::RoomWithDetails> room_from_v8(const Scope& scope, v8::Local<v8::Value> value) {
    return from_value<map::RoomWithDetails>(scope, value);
}

Converted<std::vector<map::Property>> properties_from_v8(const Scope& scope,
                                                         v8::Local<v8::Value> value) {
    return from_value<std::vector<map::Property>>(scope, value);
}

} // namespace tarvex_engine::api_values
