#pragma once

#include "convert/value_converter.hpp"
#include "map/area_with_details.hpp"

// The portable area value scripts carry whole areas in: the area's own members beside its
// content, every id a UUID text and every time an RFC 3339 text.

namespace tarvex_engine::api_values {

using tarvex_jsrt::convert::Converted;
using tarvex_jsrt::convert::Scope;

/// Reads a portable area value: an object (its own enumerable string-keyed members) or a Map.
/// Only the area's thirteen members and the six content members are read; others are passed
/// over unread. The area's members take only primitives (texts and times only strings, the
/// revisions only integers within 32 bits, the access flags only booleans); the content lists
/// take the record forms. The first fault ends the read.
[[nodiscard]] Converted<tarvex_cloud::map::AreaWithDetails>
area_with_details_from_v8(const Scope& scope, v8::Local<v8::Value> value);

/// Writes `area` as a portable area value, with no prototype and its members in a fixed order;
/// empty optional members are left out except `user_id` and `atlas_id` (null), and
/// `linked_areas` only when there are some.
[[nodiscard]] Converted<v8::Local<v8::Value>>
area_export_to_v8(const Scope& scope, const tarvex_cloud::map::AreaWithDetails& area);

/// Whether every float of `area` (room positions, exit weights, label and shape boxes, radii
/// and stroke widths) is finite.
[[nodiscard]] bool area_floats_finite(const tarvex_cloud::map::AreaWithDetails& area);

} // namespace tarvex_engine::api_values
