#pragma once

#include "convert/described_enum.hpp"
#include "convert/value_converter.hpp"
#include "map/label.hpp"
#include "map/room.hpp"
#include "map/shape.hpp"

#include <vector>

// The script-value forms of the records of an exported or imported map area. Each record is read
// field by field in declared order; only the declared names are read, undefined is absent, null
// is a value (a none only where the field is optional), and the first fault ends the whole list.
// Getters run while reading, so ops read these before borrowing op state. Written objects have
// no prototype and their members in declared order.

namespace tarvex_jsrt::convert {

template <> struct RecordTraits<tarvex_cloud::map::Label> {
    using L = tarvex_cloud::map::Label;
    static constexpr bool null_prototype = true;
    static constexpr auto fields = std::make_tuple(
        field("id", &L::id), field("level", &L::level), field("x", &L::x), field("y", &L::y),
        field("width", &L::width), field("height", &L::height),
        field("horizontal_alignment", &L::horizontal_alignment),
        field("vertical_alignment", &L::vertical_alignment), field("text", &L::text),
        field("color", &L::color), field("background_color", &L::background_color),
        field("font_size", &L::font_size), field("font_weight", &L::font_weight),
        field("is_secret", &L::is_secret, Presence::Defaulted));
};

template <> struct RecordTraits<tarvex_cloud::map::Shape> {
    using S = tarvex_cloud::map::Shape;
    static constexpr bool null_prototype = true;
    static constexpr auto fields = std::make_tuple(
        field("id", &S::id), field("level", &S::level), field("x", &S::x), field("y", &S::y),
        field("width", &S::width), field("height", &S::height),
        field("background_color", &S::background_color), field("stroke_color", &S::stroke_color),
        field("shape_type", &S::shape_type), field("border_radius", &S::border_radius),
        field("stroke_width", &S::stroke_width),
        field("is_secret", &S::is_secret, Presence::Defaulted));
};

// `visible` has no default: a link that does not say is refused.
template <> struct RecordTraits<tarvex_cloud::map::LinkedAreaInfo> {
    using L = tarvex_cloud::map::LinkedAreaInfo;
    static constexpr bool null_prototype = true;
    static constexpr auto fields = std::make_tuple(
        field("to_area_id", &L::to_area_id, Presence::Defaulted, WriteAbsent::Omit),
        field("name", &L::name, Presence::Defaulted, WriteAbsent::Omit),
        field("to_area_token", &L::to_area_token, Presence::Defaulted, WriteAbsent::Omit),
        field("visible", &L::visible));
};

template <> struct RecordTraits<tarvex_cloud::map::Property> {
    using P = tarvex_cloud::map::Property;
    static constexpr bool null_prototype = true;
    static constexpr auto fields =
        std::make_tuple(field("name", &P::name), field("value", &P::value),
                        field("is_secret", &P::is_secret, Presence::Defaulted));
};

template <> struct RecordTraits<tarvex_cloud::map::Exit> {
    using E = tarvex_cloud::map::Exit;
    static constexpr bool null_prototype = true;
    static constexpr auto fields = std::make_tuple(
        field("id", &E::id), field("from_direction", &E::from_direction),
        field("to_area_id", &E::to_area_id), field("to_room_number", &E::to_room_number),
        field("to_direction", &E::to_direction), field("path", &E::path),
        field("is_hidden", &E::is_hidden), field("is_closed", &E::is_closed),
        field("is_locked", &E::is_locked), field("weight", &E::weight),
        field("command", &E::command), field("style", &E::style, Presence::Defaulted),
        field("color", &E::color), field("to_unknown", &E::to_unknown, Presence::Defaulted),
        field("to_area_token", &E::to_area_token, Presence::Defaulted, WriteAbsent::Omit),
        field("is_secret", &E::is_secret, Presence::Defaulted));
};

template <> struct RecordTraits<tarvex_cloud::map::RoomWithDetails> {
    using R = tarvex_cloud::map::RoomWithDetails;
    static constexpr bool null_prototype = true;
    static constexpr auto fields = std::make_tuple(
        field("room_number", &R::room_number), field("title", &R::title),
        field("description", &R::description), field("level", &R::level), field("x", &R::x),
        field("y", &R::y), field("color", &R::color), field("properties", &R::properties),
        field("exits", &R::exits), field("tags", &R::tags, Presence::Defaulted),
        field("is_secret", &R::is_secret, Presence::Defaulted),
        field("external_id", &R::external_id, Presence::Defaulted, WriteAbsent::Omit));
};

} // namespace tarvex_jsrt::convert

namespace tarvex_engine::api_values {

using tarvex_jsrt::convert::Converted;
using tarvex_jsrt::convert::Scope;

/// The "labels" of an imported area: a real Array of label objects.
[[nodiscard]] Converted<std::vector<tarvex_cloud::map::Label>>
labels_from_v8(const Scope& scope, v8::Local<v8::Value> value);

/// The "shapes" of an imported area.
[[nodiscard]] Converted<std::vector<tarvex_cloud::map::Shape>>
shapes_from_v8(const Scope& scope, v8::Local<v8::Value> value);

/// The "linked_areas" of an imported area.
[[nodiscard]] Converted<std::vector<tarvex_cloud::map::LinkedAreaInfo>>
linked_areas_from_v8(const Scope& scope, v8::Local<v8::Value> value);

/// The "rooms" of an imported area, each with its exits.
[[nodiscard]] Converted<std::vector<tarvex_cloud::map::RoomWithDetails>>
rooms_from_v8(const Scope& scope, v8::Local<v8::Value> value);

/// One room object of an imported area.
[[nodiscard]] Converted<tarvex_cloud::map::RoomWithDetails>
room_from_v8(const Scope& scope, v8::Local<v8::Value> value);

/// The "properties" of an imported area.
[[nodiscard]] Converted<std::vector<tarvex_cloud::map::Property>>
properties_from_v8(const Scope& scope, v8::Local<v8::Value> value);

} // namespace tarvex_engine::api_values
