/*
 * Converts between engine records and the values scripts see. Most writers first build a record's
 * script form as a neutral JSON value and pass it to write_json; colour and link readers go the
 * opposite way, through a neutral tree. Enums and numbers are left to the converter's own
 * templates. Resolving a span colour is the exception: it inspects the V8 value directly and
 * swallows script exceptions. The Codec readers at the end wrap the optional-returning readers and
 * turn an empty result into an error.
 */
#include "api_values/script_forms.hpp"

#include "convert/neutral_tree.hpp"
#include "convert/strings.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace tarvex_engine::api_values {
namespace {

namespace json = tarvex_platform::json;
namespace jsconv = tarvex_jsrt::convert;
using jsconv::ConvertError;

constexpr double kMaxChannel = 255.0;

// Reads `value` as a neutral tree and hands it to a reader of record forms, whose error text
// becomes the conversion error.
template <typename T, typename Reader>
Converted<T> read_through_tree(const Scope& scope, v8::Local<v8::Value> value, Reader reader) {
    // The whole value is read before the reader sees any of it, so a fault while walking the
    // script value is reported ahead of any complaint about its shape.
    auto tree = jsconv::read_neutral_tree(scope, value);
    if (!tree) return std::unexpected(std::move(tree.error()));
    auto read = reader(*tree);
    if (!read) return std::unexpected(ConvertError{read.error().short_text()});
    return std::move(*read);
}

// Fractions are cut, not rounded, and out-of-range values saturate: 12.9 gives 12, -5 gives 0, 300
// and Infinity give 255.
std::uint8_t clamp_channel(double number) {
    // NaN would pass through std::clamp unchanged, and casting it to an integer is undefined, so
    // it is handled first.
    if (std::isnan(number)) return 0;
    return static_cast<std::uint8_t>(std::trunc(std::clamp(number, 0.0, kMaxChannel)));
}

// Gets a member of a script object; empty when a getter or trap threw (the caller's TryCatch
// holds the exception).
v8::MaybeLocal<v8::Value> member(const Scope& scope, v8::Local<v8::Object> object,
                                 std::string_view name) {
    return object->Get(scope.context, jsconv::small_string(scope.isolate, name));
}

ConvertError invalid_color_object() { return {"Invalid color object"}; }

// The "r", "g", "b" form, when all three are numbers.
Converted<std::optional<tarvex_records::terminal_text::Color>>
rgb_members(const Scope& scope, v8::Local<v8::Object> object) {
    std::array<double, 3> channels{};
    constexpr std::array<std::string_view, 3> kNames = {"r", "g", "b"};
    // Three outcomes: an error if a getter throws, an empty optional if the object isn't in this
    // form, or the colour.
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        v8::Local<v8::Value> channel;
        if (!member(scope, object, kNames[i]).ToLocal(&channel)) {
            return std::unexpected(invalid_color_object());
        }
        // The first channel that isn't a number ends the attempt without reading the rest. {r: 1,
        // g: 2} stops at "b", which is undefined, and the caller moves on to the "color" form.
        if (!channel->IsNumber()) return std::optional<tarvex_records::terminal_text::Color>();
        channels[i] = channel.As<v8::Number>()->Value();
    }
    return std::optional<tarvex_records::terminal_text::Color>(
        tarvex_records::terminal_text::Color::Rgb{
            clamp_channel(channels[0]), clamp_channel(channels[1]), clamp_channel(channels[2])});
}

Converted<std::optional<tarvex_records::terminal_text::Color>>
ansi_members(const Scope& scope, v8::Local<v8::Object> object,
             tarvex_records::settings::ColorSide side) {
    v8::Local<v8::Value> color;
    if (!member(scope, object, "color").ToLocal(&color)) {
        return std::unexpected(invalid_color_object());
    }
    // A throwing conversion reads as the empty text, a throwing "bold" as false.
    std::string name;
    // ToString coerces, so {color: 7} looks up the text "7", and an object without "color" looks
    // up "undefined".
    v8::Local<v8::String> color_text;
    if (color->ToString(scope.context).ToLocal(&color_text)) {
        name = jsconv::utf8(scope.isolate, color_text);
    }
    v8::Local<v8::Value> bold;
    // Truthiness decides, not type: an absent "bold" is false, while any non-empty string, even
    // "no", is true.
    const bool bright =
        member(scope, object, "bold").ToLocal(&bold) && bold->BooleanValue(scope.isolate);
    auto applied = tarvex_records::settings::color_from_wire(
        {tarvex_records::settings::ColorWire::AnsiBold{name, bright}}, side);
    // The message quotes the coerced text, which may differ from what the script wrote.
    if (!applied) return std::unexpected(ConvertError{"Unknown ANSI color: " + name});
    return std::optional<tarvex_records::terminal_text::Color>(*applied);
}

} // namespace

// The optional is passed on whole, so the form builder decides how an absent view looks to
// scripts.
Written v8_serialize_automation_view(
    const Scope& scope, const std::optional<tarvex_records::automations::AutomationView>& view) {
    return jsconv::write_json(scope,
                              tarvex_records::automations::automation_view_to_script_form(view));
}

Written v8_serialize_script_settings(const Scope& scope,
                                     const tarvex_records::settings::ScriptSettings& settings) {
    return jsconv::write_json(scope,
                              tarvex_records::settings::script_settings_to_script_form(settings));
}

Written v8_serialize_room_key(const Scope& scope, const tarvex_records::map_keys::RoomKey& room) {
    return jsconv::write_json(scope, tarvex_records::map_keys::room_key_to_script_form(room));
}

Written v8_serialize_room_key_list(const Scope& scope,
                                   std::span<const tarvex_records::map_keys::RoomKey> rooms) {
    return jsconv::write_json(scope, tarvex_records::map_keys::room_keys_to_script_form(rooms));
}

Written v8_serialize_area_id_list(const Scope& scope,
                                  std::span<const tarvex_records::settings::AreaId> areas) {
    return jsconv::write_json(scope, tarvex_records::map_keys::area_ids_to_script_form(areas));
}

Written v8_serialize_json_value(const Scope& scope, const json::Value& value) {
    return jsconv::write_json(scope, value);
}

Written v8_serialize_color(const Scope& scope, const tarvex_records::terminal_text::Color& color) {
    return jsconv::write_json(scope, tarvex_records::settings::color_to_script_form(color));
}

Converted<std::optional<tarvex_records::settings::ColorWire>>
v8_deserialize_color(const Scope& scope, v8::Local<v8::Value> value) {
    // Null and undefined mean no colour and succeed with an empty optional, before any tree is
    // built. The Codec reader below relies on telling this apart from an error.
    if (value->IsNullOrUndefined()) return std::optional<tarvex_records::settings::ColorWire>();
    return read_through_tree<std::optional<tarvex_records::settings::ColorWire>>(
        scope, value, tarvex_records::settings::color_wire_from_script_form);
}

Converted<std::optional<tarvex_records::settings::LinkWire>>
v8_deserialize_link(const Scope& scope, v8::Local<v8::Value> value) {
    // The same rule as for colours: null or undefined is no link, not a fault.
    if (value->IsNullOrUndefined()) return std::optional<tarvex_records::settings::LinkWire>();
    return read_through_tree<std::optional<tarvex_records::settings::LinkWire>>(
        scope, value, tarvex_records::settings::link_wire_from_script_form);
}

Written v8_serialize_pane_info(const Scope& scope, const tarvex_records::settings::PaneInfo& pane) {
    return jsconv::write_json(scope, tarvex_records::settings::pane_info_to_script_form(pane));
}

Written v8_serialize_style_span(const Scope& scope,
                                const tarvex_records::settings::StyleSpan& span) {
    return jsconv::write_json(scope, tarvex_records::settings::style_span_to_script_form(span));
}

// Builds the array element by element, since each span has its own conversion that can fail. No
// spans give an empty array.
Written v8_serialize_style_spans(const Scope& scope,
                                 std::span<const tarvex_records::settings::StyleSpan> spans) {
    v8::Local<v8::Array> array = v8::Array::New(scope.isolate, static_cast<int>(spans.size()));
    for (std::uint32_t i = 0; i < spans.size(); ++i) {
        auto span = v8_serialize_style_span(scope, spans[i]);
        // The first failing span ends the write, and the partly filled array is dropped.
        if (!span) return span;
        // Defines an own element directly, so a setter that a script placed on Array.prototype is
        // not run.
        if (array->CreateDataProperty(scope.context, i, *span).IsNothing()) {
            return std::unexpected(jsconv::pending_exception());
        }
    }
    return array.As<v8::Value>();
}

// The optional target lets a script pass null for no number; other values follow the converter's
// number rules.
Converted<std::optional<double>> v8_number_to_f64(const Scope& scope, v8::Local<v8::Value> value) {
    return jsconv::from_value<std::optional<double>>(scope, value);
}

Converted<std::optional<float>> v8_number_to_f32(const Scope& scope, v8::Local<v8::Value> value) {
    return jsconv::from_value<std::optional<float>>(scope, value);
}

// Tries the accepted forms in turn: null or undefined for none, a string as a colour name, then an
// object with "r", "g", "b", then one with "color" and "bold". Anything else, such as a number, is
// an error.
Converted<std::optional<tarvex_records::terminal_text::Color>>
span_color_from_v8(const Scope& scope, v8::Local<v8::Value> value,
                   tarvex_records::settings::ColorSide side) {
    if (value->IsNullOrUndefined()) return std::optional<tarvex_records::terminal_text::Color>();
    // Handled before the TryCatch exists, because reading a primitive string runs no script code.
    if (value->IsString()) {
        std::string name = jsconv::utf8(scope.isolate, value.As<v8::String>());
        auto applied = tarvex_records::settings::color_from_wire(
            {tarvex_records::settings::ColorWire::Name{name}}, side);
        if (!applied) return std::unexpected(ConvertError{"Unknown color: " + name});
        return std::optional<tarvex_records::terminal_text::Color>(*applied);
    }
    if (!value->IsObject())
        return std::unexpected(ConvertError{"Color must be a string or object"});
    // A throwing getter or trap is this reader's fault to report, not the script's to see.
    v8::TryCatch try_catch(scope.isolate);
    // Every property read from here on can run script code, so it must stay below the TryCatch,
    // which discards a caught exception when it goes out of scope.
    v8::Local<v8::Object> object = value.As<v8::Object>();
    auto rgb = rgb_members(scope, object);
    // Returns on an error as well as on a colour; only a clean miss goes on. So {r: 1, g: 2, b: 3,
    // color: "red"} gives the numeric colour and "color" is never read.
    if (!rgb || *rgb) return rgb;
    return ansi_members(scope, object, side);
}

Written v8_serialize_direction(const Scope& scope, tarvex_records::map_keys::Direction direction) {
    return jsconv::to_value(scope, direction);
}

Converted<tarvex_records::map_keys::Direction>
v8_deserialize_direction(const Scope& scope, v8::Local<v8::Value> value) {
    return jsconv::from_value<tarvex_records::map_keys::Direction>(scope, value);
}

Converted<tarvex_records::map_keys::ExitStyle>
v8_deserialize_exit_style(const Scope& scope, v8::Local<v8::Value> value) {
    return jsconv::from_value<tarvex_records::map_keys::ExitStyle>(scope, value);
}

Converted<tarvex_records::map_keys::ShapeType>
v8_deserialize_shape_type(const Scope& scope, v8::Local<v8::Value> value) {
    return jsconv::from_value<tarvex_records::map_keys::ShapeType>(scope, value);
}

Converted<tarvex_records::map_keys::LabelHorizontalAlign>
v8_deserialize_label_horizontal_align(const Scope& scope, v8::Local<v8::Value> value) {
    return jsconv::from_value<tarvex_records::map_keys::LabelHorizontalAlign>(scope, value);
}

Converted<tarvex_records::map_keys::LabelVerticalAlign>
v8_deserialize_label_vertical_align(const Scope& scope, v8::Local<v8::Value> value) {
    return jsconv::from_value<tarvex_records::map_keys::LabelVerticalAlign>(scope, value);
}

} // namespace tarvex_engine::api_values

namespace tarvex_jsrt::convert {

namespace records = tarvex_records;
namespace forms = tarvex_engine::api_values;

// A null here is a value that fits no shape; an optional field reads null as none first.
Converted<records::settings::ColorWire>
Codec<records::settings::ColorWire>::read(const Scope& s, v8::Local<v8::Value> v) {
    auto wire = forms::v8_deserialize_color(s, v);
    if (!wire) return std::unexpected(std::move(wire.error()));
    // The outer layer holds errors, checked above; the inner optional is empty for null or
    // undefined, which a required colour can't accept.
    if (!*wire)
        return std::unexpected(
            ConvertError{"data did not match any variant of untagged enum ColorWire"});
    // Two dereferences, one for the result and one for the optional, both checked by now.
    return std::move(**wire);
}

Converted<records::settings::LinkWire>
Codec<records::settings::LinkWire>::read(const Scope& s, v8::Local<v8::Value> v) {
    auto link = forms::v8_deserialize_link(s, v);
    if (!link) return std::unexpected(std::move(link.error()));
    // As with colours, a null link is refused here although the function called above accepts it.
    if (!*link)
        return std::unexpected(
            ConvertError{"data did not match any variant of untagged enum LinkWire"});
    return std::move(**link);
}

} // namespace tarvex_jsrt::convert
