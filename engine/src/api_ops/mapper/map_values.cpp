/*
 * Converts between the mapper's own types and the values scripts pass and receive. On the way out,
 * ids become pairs of 64-bit halves, map items become plain records, and an area index becomes a
 * wrapper object. On the way in, the codecs check the type first, then read, then test the range,
 * and return the first failure as an error value. The float codecs share one finiteness test, and
 * the batch codec builds on the record reader for its fields.
 */
#include "api_ops/mapper/map_values.hpp"

#include "runtime/runtime_context.hpp"

#include <v8.h>

#include <cmath>
#include <limits>
#include <memory>

namespace tarvex_engine::api_ops::mapper {

namespace jsconv = tarvex_jsrt::convert;

// Works on both halves at once: hi fills bytes 0 to 7 and lo fills bytes 8 to 15, most significant
// byte first. The result does not depend on the byte order of the machine.
Uuid uuid_of(const IdPair& pair) {
    Uuid uuid;
    for (int i = 0; i < 8; ++i) {
        // Runs 56, 48, and so on down to 0. With hi = 0x0102030405060708, the first round stores
        // 0x01 and the last 0x08.
        const int shift = 56 - 8 * i;
        // The cast keeps the low eight bits, so the higher bytes still present after the shift
        // drop out.
        uuid.bytes[i] = static_cast<std::uint8_t>(pair.hi >> shift);
        uuid.bytes[8 + i] = static_cast<std::uint8_t>(pair.lo >> shift);
    }
    return uuid;
}

// The inverse of uuid_of, so an id given to a script and passed back names the same item.
IdPair id_pair_of(const Uuid& uuid) {
    IdPair pair;
    for (int i = 0; i < 8; ++i) {
        // Each round moves the earlier bytes up by eight bits: bytes 0x01 and 0x02 give 0x01 and
        // then 0x0102, and after eight rounds byte 0 is at the top.
        pair.hi = (pair.hi << 8) | uuid.bytes[i];
        pair.lo = (pair.lo << 8) | uuid.bytes[8 + i];
    }
    return pair;
}

// The exit's origin comes in as arguments; the caller must pass the area and room that hold the
// exit.
JSExit js_exit_of(const tarvex_maps::model::IndexedExit& exit, const Uuid& area,
                  std::int32_t room_number) {
    JSExit out{
        .id = id_pair_of(exit.id),
        .from_direction = exit.from_direction,
        .from_area_id = id_pair_of(area),
        .from_room_number = room_number,
        .to_direction = exit.to_direction,
        .to_area_id = std::nullopt,
        .to_room_number = exit.to_room_number,
        .is_hidden = exit.is_hidden,
        .is_closed = exit.is_closed,
        .is_locked = exit.is_locked,
        .weight = exit.weight,
        .command = exit.command(),
        .style = exit.style(),
        .color = exit.color(),
    };
    // Converted only when present: an exit without a target area keeps nullopt rather than an
    // all-zero pair.
    if (exit.to_area_id) out.to_area_id = id_pair_of(*exit.to_area_id);
    return out;
}

// A member added to JSLabel has to be listed here too, in declaration order, or scripts get its
// default value.
JSLabel js_label_of(const tarvex_cloud::map::Label& label) {
    return JSLabel{
        .id = id_pair_of(label.id),
        .level = label.level,
        .x = label.x,
        .y = label.y,
        .width = label.width,
        .height = label.height,
        .horizontal_alignment = label.horizontal_alignment,
        .vertical_alignment = label.vertical_alignment,
        .text = label.text,
        .color = label.color,
        .background_color = label.background_color,
        .font_size = label.font_size,
        .font_weight = label.font_weight,
    };
}

JSShape js_shape_of(const tarvex_cloud::map::Shape& shape) {
    return JSShape{
        .id = id_pair_of(shape.id),
        .level = shape.level,
        .x = shape.x,
        .y = shape.y,
        .width = shape.width,
        .height = shape.height,
        .background_color = shape.background_color,
        .stroke_color = shape.stroke_color,
        .shape_type = shape.shape_type,
        .border_radius = shape.border_radius,
        .stroke_width = shape.stroke_width,
    };
}

// Takes the index by value and moves it into the payload, so the handle shares ownership and keeps
// the area alive by itself.
jsconv::Converted<v8::Local<v8::Value>> wrap_area(const jsconv::Scope& scope,
                                                  SharedAreaIndex index) {
    auto& wrappers = tarvex_jsrt::runtime::RuntimeContext::of(scope.isolate).wrappers;
    v8::Local<v8::Object> object;
    if (!wrappers
             .wrap(scope.context, JSArea::kWrapperType,
                   std::make_unique<JSArea>(JSArea{std::move(index)}))
             .ToLocal(&object)) {
        // A failed wrap is reported through the exception pending in V8 rather than a message made
        // here.
        return std::unexpected(jsconv::pending_exception());
    }
    return object.As<v8::Value>();
}

} // namespace tarvex_engine::api_ops::mapper

namespace tarvex_jsrt::convert {

namespace {

// NaN, the infinities and anything that narrows to one are refused, so no stored coordinate,
// size or weight is ever unusable for drawing or path costs.
Converted<float> finite_f32(double value) {
    // The narrowed value needs its own test: 1e39 is finite as a double but lies beyond the float
    // range of about 3.4e38. A tiny value such as 1e-60 narrows to 0 and passes.
    const auto narrowed = static_cast<float>(value);
    if (!std::isfinite(value) || !std::isfinite(narrowed)) {
        return std::unexpected(ConvertError{std::string(mapper_values::kExpectedFinite)});
    }
    return narrowed;
}

} // namespace

Converted<mapper_values::MapId> Codec<mapper_values::MapId>::read(const Scope& s,
                                                                  v8::Local<v8::Value> v) {
    // Arrays are objects too, so both forms of an id get through; null and primitives stop here.
    if (!v->IsObject()) return std::unexpected(invalid_type("object", v));
    auto pair = read_id_pair(s, v);
    if (!pair) return std::unexpected(std::move(pair.error()));
    return mapper_values::MapId{mapper_values::uuid_of(*pair)};
}

Converted<mapper_values::FiniteF32> Codec<mapper_values::FiniteF32>::read(const Scope& s,
                                                                          v8::Local<v8::Value> v) {
    // Tested before reading so that nothing is coerced: the string "5" is refused, while 5 and 5n
    // go on.
    if (!v->IsNumber() && !v->IsBigInt()) return std::unexpected(invalid_type("number", v));
    auto wide = read_f64(s, v);
    if (!wide) return std::unexpected(std::move(wide.error()));
    auto narrowed = finite_f32(*wide);
    if (!narrowed) return std::unexpected(std::move(narrowed.error()));
    return mapper_values::FiniteF32{*narrowed};
}

Converted<mapper_values::F32Argument>
Codec<mapper_values::F32Argument>::read(const Scope& s, v8::Local<v8::Value> v) {
    // Has to run before the shared codec, whose same test would otherwise answer with a different
    // message. Past this line, that codec can fail only in the read or on a value that is not
    // finite.
    if (!v->IsNumber() && !v->IsBigInt()) return std::unexpected(ConvertError{"expected f32"});
    auto checked = Codec<mapper_values::FiniteF32>::read(s, v);
    if (!checked) return std::unexpected(std::move(checked.error()));
    return mapper_values::F32Argument{checked->value};
}

// All or nothing: the first bad element ends the read with its error, and the entries gathered so
// far are discarded.
Converted<mapper_values::RoomFieldsBatch>
Codec<mapper_values::RoomFieldsBatch>::read(const Scope& s, v8::Local<v8::Value> v) {
    if (!v->IsArray()) return std::unexpected(invalid_type("array", v));
    v8::Local<v8::Array> array = v.As<v8::Array>();
    mapper_values::RoomFieldsBatch batch;
    // Read once, although getters run by the loop may change the array. Elements added later are
    // not visited, and one that has become undefined is refused as not an object.
    const std::uint32_t length = array->Length();
    for (std::uint32_t i = 0; i < length; ++i) {
        v8::Local<v8::Value> element;
        if (!array->Get(s.context, i).ToLocal(&element))
            return std::unexpected(pending_exception());
        if (!element->IsObject()) return std::unexpected(invalid_type("object", element));
        // Only real arrays have their length tested, so [7, {}, 1] fails with 3 against 2. Another
        // object goes on and is read through its keys 0 and 1.
        if (element->IsArray() && element.As<v8::Array>()->Length() != 2) {
            return std::unexpected(length_mismatch(element.As<v8::Array>()->Length(), 2));
        }
        v8::Local<v8::Object> pair = element.As<v8::Object>();
        v8::Local<v8::Value> number;
        v8::Local<v8::Value> fields;
        // Either read can run script code through a getter or proxy, and an exception thrown there
        // is passed on.
        if (!pair->Get(s.context, 0).ToLocal(&number) || !pair->Get(s.context, 1).ToLocal(&fields))
            return std::unexpected(pending_exception());
        auto room = read_i32(s, number);
        if (!room) return std::unexpected(std::move(room.error()));
        auto read = from_value<mapper_values::RoomFields>(s, fields);
        if (!read) return std::unexpected(std::move(read.error()));
        // A room number that occurs twice yields two entries; nothing is merged.
        batch.entries.push_back({*room, std::move(*read)});
    }
    return batch;
}

} // namespace tarvex_jsrt::convert
