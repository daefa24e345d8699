#pragma once

#include "automations/automation_view.hpp"
#include "convert/described_enum.hpp"
#include "convert/json_value.hpp"
#include "convert/value_converter.hpp"
#include "map_keys/model_enums.hpp"
#include "map_keys/room_key.hpp"
#include "settings/colour_record.hpp"
#include "settings/link_record.hpp"
#include "settings/pane_record.hpp"
#include "settings/script_settings.hpp"

#include <optional>
#include <span>

// Script values of the records the scripting operations hand over: each writer builds a new
// value in the caller's handle scope. Readers run script (getters, proxy traps, toString), so an
// op reads every argument before it borrows op state: a getter that re-enters an op then meets
// no borrow held by its caller.

namespace tarvex_engine::api_values {

using tarvex_jsrt::convert::Converted;
using tarvex_jsrt::convert::Scope;
using Written = Converted<v8::Local<v8::Value>>;

/// null, or {"name", "pattern", "enabled"}.
[[nodiscard]] Written v8_serialize_automation_view(
    const Scope& scope, const std::optional<tarvex_records::automations::AutomationView>& view);
/// The whole settings object; "terminalLineLength" and "palette" only when present.
[[nodiscard]] Written
v8_serialize_script_settings(const Scope& scope,
                             const tarvex_records::settings::ScriptSettings& settings);
/// [[hi, lo], roomNumber]; each half a Number below 2^53, else a BigInt.
[[nodiscard]] Written v8_serialize_room_key(const Scope& scope,
                                            const tarvex_records::map_keys::RoomKey& room);
[[nodiscard]] Written
v8_serialize_room_key_list(const Scope& scope,
                           std::span<const tarvex_records::map_keys::RoomKey> rooms);
/// An array of [hi, lo] pairs in list order.
[[nodiscard]] Written
v8_serialize_area_id_list(const Scope& scope,
                          std::span<const tarvex_records::settings::AreaId> areas);
/// Parameter values: objects keep their member order, integers beyond 2^53 become BigInts.
[[nodiscard]] Written v8_serialize_json_value(const Scope& scope,
                                              const tarvex_platform::json::Value& value);

/// {"color": name, "bold"} for ANSI, {"r", "g", "b"} for true colour, or the role's name.
[[nodiscard]] Written v8_serialize_color(const Scope& scope,
                                         const tarvex_records::terminal_text::Color& color);
/// null and undefined give no colour; else the first of a name, {r, g, b} (integers 0 to 255)
/// and {color, bold} that fits, or "data did not match any variant of untagged enum
/// ColorWire".
[[nodiscard]] Converted<std::optional<tarvex_records::settings::ColorWire>>
v8_deserialize_color(const Scope& scope, v8::Local<v8::Value> value);
/// null and undefined give no link; else {send} or {cb}, or "data did not match any variant
/// of untagged enum LinkWire".
[[nodiscard]] Converted<std::optional<tarvex_records::settings::LinkWire>>
v8_deserialize_link(const Scope& scope, v8::Local<v8::Value> value);
/// {"name", "kind", "isMain", "nameId", "created"}.
[[nodiscard]] Written v8_serialize_pane_info(const Scope& scope,
                                             const tarvex_records::settings::PaneInfo& pane);
/// {"begin", "end", "fg", "bg"}, offsets capped at 4294967295.
[[nodiscard]] Written v8_serialize_style_span(const Scope& scope,
                                              const tarvex_records::settings::StyleSpan& span);
[[nodiscard]] Written
v8_serialize_style_spans(const Scope& scope,
                         std::span<const tarvex_records::settings::StyleSpan> spans);

/// null and undefined give none; a Number its value; a BigInt the nearest double (+-Infinity
/// beyond 16 words); anything else the invalid-type error (a number was expected).
[[nodiscard]] Converted<std::optional<double>> v8_number_to_f64(const Scope& scope,
                                                                v8::Local<v8::Value> value);
/// As `v8_number_to_f64`, rounded to the nearest float with its sign (of zero and NaN too).
[[nodiscard]] Converted<std::optional<float>> v8_number_to_f32(const Scope& scope,
                                                               v8::Local<v8::Value> value);

/// The lenient colour of the highlight and insert operations: null and undefined give none;
/// a name ("Unknown color: <name>"); an object whose "r", "g", "b" are all numbers (each
/// clamped to 0 to 255 and cut toward zero, NaN 0); any other object by its "color" text (an
/// ANSI name, else "Unknown ANSI color: <text>") and "bold" truthiness ("Invalid color object"
/// when reading it throws); anything else "Color must be a string or object".
[[nodiscard]] Converted<std::optional<tarvex_records::terminal_text::Color>>
span_color_from_v8(const Scope& scope, v8::Local<v8::Value> value,
                   tarvex_records::settings::ColorSide side);

/// The map enumerations by variant name.
[[nodiscard]] Written v8_serialize_direction(const Scope& scope,
                                             tarvex_records::map_keys::Direction direction);
[[nodiscard]] Converted<tarvex_records::map_keys::Direction>
v8_deserialize_direction(const Scope& scope, v8::Local<v8::Value> value);
[[nodiscard]] Converted<tarvex_records::map_keys::ExitStyle>
v8_deserialize_exit_style(const Scope& scope, v8::Local<v8::Value> value);
[[nodiscard]] Converted<tarvex_records::map_keys::ShapeType>
v8_deserialize_shape_type(const Scope& scope, v8::Local<v8::Value> value);
[[nodiscard]] Converted<tarvex_records::map_keys::LabelHorizontalAlign>
v8_deserialize_label_horizontal_align(const Scope& scope, v8::Local<v8::Value> value);
[[nodiscard]] Converted<tarvex_records::map_keys::LabelVerticalAlign>
v8_deserialize_label_vertical_align(const Scope& scope, v8::Local<v8::Value> value);

} // namespace tarvex_engine::api_values

namespace tarvex_jsrt::convert {

/// Wire colours and links as record fields and op arguments (styled runs, segments).
template <> struct Codec<tarvex_records::settings::ColorWire> {
    static Converted<tarvex_records::settings::ColorWire> read(const Scope& s,
                                                               v8::Local<v8::Value> v);
};
template <> struct Codec<tarvex_records::settings::LinkWire> {
    static Converted<tarvex_records::settings::LinkWire> read(const Scope& s,
                                                              v8::Local<v8::Value> v);
};
template <> struct Codec<tarvex_records::settings::PaneInfo> {
    static Converted<v8::Local<v8::Value>> write(const Scope& s,
                                                 const tarvex_records::settings::PaneInfo& pane) {
        return tarvex_engine::api_values::v8_serialize_pane_info(s, pane);
    }
};

} // namespace tarvex_jsrt::convert
