/*
 * Declares the C++ side of what scripts exchange with the mapper operations, and the tables and
 * codecs that tie it to JavaScript values. Parameter records travel inward: the RecordTraits
 * tables pair a script's member names with struct members, and the wrapper types around floats,
 * ids and lists select the codec that checks them. Read-back records travel outward, built by the
 * js_..._of functions from the mapper's model. Handles are separate: they share ownership of an
 * immutable index or room instead of copying it. A record and its table have to be changed
 * together, because a member missing from the table is not exchanged with scripts.
 */
#pragma once

#include "convert/described_enum.hpp"
#include "convert/value_converter.hpp"
#include "handles/wrapper.hpp"
#include "map_keys/model_enums.hpp"
#include "model/area_index.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The script forms the mapper operations take and give: id pairs, the checked numbers, the
// parameter records of room, exit, label and shape writes, the read-back records, and the two
// wrapper objects that hold a frozen area or room.

namespace tarvex_engine::api_ops::mapper {

using tarvex_jsrt::convert::IdPair;
using tarvex_maps::model::SharedAreaIndex;
using tarvex_maps::model::SharedRoom;
using tarvex_platform::uuid::Uuid;

/// The UUID whose big-endian halves are `pair`.
[[nodiscard]] Uuid uuid_of(const IdPair& pair);
/// The big-endian halves of `uuid`.
[[nodiscard]] IdPair id_pair_of(const Uuid& uuid);

/// An area, exit, label or shape id as scripts pass it: [hi, lo], or an object with "0" and "1".
struct MapId {
    Uuid uuid;
};

/// A 32-bit float that must be finite after narrowing.
struct FiniteF32 {
    // The struct itself tests nothing; the promise comes from its codec, so C++ code that fills
    // one directly has to pass a finite value.
    float value = 0;
};

/// The x or y argument of the single-field room setters: "expected f32" for a value that is not
/// a Number or a BigInt, before the finiteness test.
struct F32Argument {
    // The same content as FiniteF32 in a type of its own, because the type is what selects the
    // codec and with it the error message.
    float value = 0;
};

/// The one message for every float a mapper op refuses as not finite.
inline constexpr std::string_view kExpectedFinite = "expected finite number";

/// A real Array of strings (tag filters).
struct TextList {
    // In array order, with repeated texts kept as far as this type goes.
    std::vector<std::string> texts;
};

/// `CreateRoomParams` and `UpdateRoomParams`: every member optional.
struct RoomFields {
    // Here and in the other records, nullopt means that no value was given, which differs from an
    // empty text.
    std::optional<std::string> title;
    std::optional<std::string> description;
    std::optional<std::string> color;
    std::optional<std::int32_t> level;
    // Using FiniteF32 inside the optional means a coordinate that is present still goes through
    // the finiteness test.
    std::optional<FiniteF32> x;
    std::optional<FiniteF32> y;
    std::optional<std::string> external_id;
};

/// One [roomNumber, fields] pair of a batch update.
struct RoomFieldsEntry {
    // Read as a signed 32-bit number, the same type in which rooms hold their number.
    std::int32_t room_number = 0;
    RoomFields fields;
};

/// The batch of `op_tarvex_mapper_update_rooms`, in array order.
struct RoomFieldsBatch {
    // A vector and not a map, so both the order and repeated room numbers reach the code that
    // applies the batch.
    std::vector<RoomFieldsEntry> entries;
};

/// `ExitArgs`: `from_direction` required; `color` is read (it must be a string) and dropped.
struct ExitArgs {
    // North is just an initial value. The member is not optional, so a record that was read
    // successfully carries the script's own direction.
    tarvex_records::map_keys::Direction from_direction = tarvex_records::map_keys::Direction::North;
    std::optional<tarvex_records::map_keys::Direction> to_direction;
    // May name another area than the one the exit starts in. It is a MapId, so both script forms
    // of an id are accepted.
    std::optional<MapId> to_area_id;
    std::optional<std::int32_t> to_room_number;
    std::optional<bool> is_hidden;
    std::optional<bool> is_closed;
    std::optional<bool> is_locked;
    // Checked as finite on the way in, since weights feed path costs.
    std::optional<FiniteF32> weight;
    std::optional<std::string> command;
    std::optional<tarvex_records::map_keys::ExitStyle> style;
    std::optional<std::string> color;
};

/// `ExitUpdates`: the members of `ExitArgs`, all optional.
struct ExitUpdates {
    // Optional here, so an update that names no direction cannot be mistaken for one that sets
    // North.
    std::optional<tarvex_records::map_keys::Direction> from_direction;
    std::optional<tarvex_records::map_keys::Direction> to_direction;
    std::optional<MapId> to_area_id;
    std::optional<std::int32_t> to_room_number;
    std::optional<bool> is_hidden;
    std::optional<bool> is_closed;
    std::optional<bool> is_locked;
    std::optional<FiniteF32> weight;
    std::optional<std::string> command;
    std::optional<tarvex_records::map_keys::ExitStyle> style;
    std::optional<std::string> color;
};

/// `LabelArgs`: the box and the text required.
struct LabelArgs {
    // The box and the text are plain members, which is what makes them required; turning one into
    // an optional would let scripts leave it out.
    FiniteF32 x;
    FiniteF32 y;
    FiniteF32 width;
    FiniteF32 height;
    std::string text;
    // From here on nullopt is kept as it is: no default is filled in by this record, so the code
    // that creates the label has to choose one.
    std::optional<std::int32_t> level;
    std::optional<tarvex_records::map_keys::LabelHorizontalAlign> horizontal_alignment;
    std::optional<tarvex_records::map_keys::LabelVerticalAlign> vertical_alignment;
    std::optional<std::string> color;
    std::optional<std::string> background_color;
    std::optional<std::int32_t> font_size;
    std::optional<std::int32_t> font_weight;
};

// The twelve members of LabelArgs, all optional, so a script can send just the ones it wants to
// change, for example x and y to move a label without giving its text again.
struct LabelUpdates {
    std::optional<FiniteF32> x;
    std::optional<FiniteF32> y;
    std::optional<FiniteF32> width;
    std::optional<FiniteF32> height;
    std::optional<std::string> text;
    std::optional<std::int32_t> level;
    std::optional<tarvex_records::map_keys::LabelHorizontalAlign> horizontal_alignment;
    std::optional<tarvex_records::map_keys::LabelVerticalAlign> vertical_alignment;
    std::optional<std::string> color;
    std::optional<std::string> background_color;
    std::optional<std::int32_t> font_size;
    std::optional<std::int32_t> font_weight;
};

/// `ShapeArgs`: the box required.
struct ShapeArgs {
    // Width and height are checked for being finite and nothing more; zero and negative sizes pass
    // the codec.
    FiniteF32 x;
    FiniteF32 y;
    FiniteF32 width;
    FiniteF32 height;
    // As with labels, an absent member stays absent, and the default is up to the code that
    // creates the shape.
    std::optional<std::int32_t> level;
    std::optional<std::string> background_color;
    std::optional<std::string> stroke_color;
    std::optional<tarvex_records::map_keys::ShapeType> shape_type;
    std::optional<FiniteF32> border_radius;
    std::optional<FiniteF32> stroke_width;
};

// The ten members of ShapeArgs with the box optional as well, so a change of colour alone needs no
// coordinates.
struct ShapeUpdates {
    std::optional<FiniteF32> x;
    std::optional<FiniteF32> y;
    std::optional<FiniteF32> width;
    std::optional<FiniteF32> height;
    std::optional<std::int32_t> level;
    std::optional<std::string> background_color;
    std::optional<std::string> stroke_color;
    std::optional<tarvex_records::map_keys::ShapeType> shape_type;
    std::optional<FiniteF32> border_radius;
    std::optional<FiniteF32> stroke_width;
};

/// One exit as `room.exits` lists it; all 14 members always there.
struct JSExit {
    // Ids leave as IdPair and come in as MapId. A script can hand this value straight back as an
    // id argument.
    IdPair id;
    tarvex_records::map_keys::Direction from_direction = tarvex_records::map_keys::Direction::North;
    IdPair from_area_id;
    std::int32_t from_room_number = 0;
    std::optional<tarvex_records::map_keys::Direction> to_direction;
    // Set by js_exit_of only if the exit has a target area, separately from to_room_number, so a
    // script should not infer one from the other.
    std::optional<IdPair> to_area_id;
    std::optional<std::int32_t> to_room_number;
    bool is_hidden = false;
    bool is_closed = false;
    bool is_locked = false;
    // A script Number is a double, so a stored float shows its exact value: 0.1 written by a
    // script reads back as 0.10000000149011612.
    float weight = 0;
    std::optional<std::string> command;
    tarvex_records::map_keys::ExitStyle style = tarvex_records::map_keys::ExitStyle::Normal;
    std::optional<std::string> color;
};

// No member is optional, unlike in LabelArgs: this is the label as stored, with whatever values
// were settled on when it was made.
struct JSLabel {
    IdPair id;
    std::int32_t level = 0;
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    // This and the other initial values are replaced by js_label_of, which sets each member, so
    // they do not act as defaults for new labels.
    tarvex_records::map_keys::LabelHorizontalAlign horizontal_alignment =
        tarvex_records::map_keys::LabelHorizontalAlign::Center;
    tarvex_records::map_keys::LabelVerticalAlign vertical_alignment =
        tarvex_records::map_keys::LabelVerticalAlign::Center;
    std::string text;
    std::string color;
    std::string background_color;
    std::int32_t font_size = 0;
    std::int32_t font_weight = 0;
};

// The counterpart of JSLabel for shapes, filled by js_shape_of. Its two colours can be absent,
// while a label's are plain strings.
struct JSShape {
    IdPair id;
    std::int32_t level = 0;
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    // nullopt is passed through when the shape has no such colour; it is not turned into an empty
    // text.
    std::optional<std::string> background_color;
    std::optional<std::string> stroke_color;
    tarvex_records::map_keys::ShapeType shape_type = tarvex_records::map_keys::ShapeType::Rectangle;
    float border_radius = 0;
    float stroke_width = 0;
};

/// A script's handle on one area as the snapshot held it when the handle was made. The index
/// is shared with the mapper and never changes, so the handle is a frozen view.
struct JSArea {
    // Given to the wrappers together with a JSArea payload; type and payload class have to match
    // wherever a handle is made.
    static constexpr tarvex_jsrt::handles::WrapperType kWrapperType{"Area", "expected JSArea"};
    // An owning reference: a handle that a script keeps also keeps this version of the area in
    // memory, even after the mapper has moved on to a newer snapshot.
    SharedAreaIndex index;
};

/// A script's handle on one room of a `JSArea`'s index, and that area's id.
struct JSRoom {
    static constexpr tarvex_jsrt::handles::WrapperType kWrapperType{"Room", "expected JSRoom"};
    // Owned directly, so the handle stays usable after the area handle it was reached through is
    // gone.
    SharedRoom room;
    // A copy, needed because the exits listed from this handle must state the area they start in,
    // and the handle holds no index to ask.
    Uuid area_id;
};

/// An async op's answer that becomes a new `JSArea` when its promise settles.
struct NewAreaObject {
    // Carries the index rather than a V8 object, because making the object needs a scope, which is
    // at hand only when the codec's write runs.
    SharedAreaIndex index;
};

// These three functions copy out of the model, so the records stay valid after the source item is
// gone.
[[nodiscard]] JSExit js_exit_of(const tarvex_maps::model::IndexedExit& exit, const Uuid& area,
                                std::int32_t room_number);
[[nodiscard]] JSLabel js_label_of(const tarvex_cloud::map::Label& label);
[[nodiscard]] JSShape js_shape_of(const tarvex_cloud::map::Shape& shape);

/// A new `JSArea` object over `index`, in the calling runtime's wrappers.
[[nodiscard]] tarvex_jsrt::convert::Converted<v8::Local<v8::Value>>
wrap_area(const tarvex_jsrt::convert::Scope& scope, SharedAreaIndex index);

} // namespace tarvex_engine::api_ops::mapper

namespace tarvex_jsrt::convert {

namespace mapper_values = tarvex_engine::api_ops::mapper;

// Has a read and no write: ids are given to scripts as IdPair.
template <> struct Codec<mapper_values::MapId> {
    static Converted<mapper_values::MapId> read(const Scope& s, v8::Local<v8::Value> v);
};
// Optional members such as RoomFields::x are built on this type, so the check here covers the
// parameter records as well as single arguments.
template <> struct Codec<mapper_values::FiniteF32> {
    static Converted<mapper_values::FiniteF32> read(const Scope& s, v8::Local<v8::Value> v);
};
template <> struct Codec<mapper_values::F32Argument> {
    static Converted<mapper_values::F32Argument> read(const Scope& s, v8::Local<v8::Value> v);
};
// Wrapping the vector in its own type sends the argument through string_list_from_v8, whose error
// is passed on unchanged.
template <> struct Codec<mapper_values::TextList> {
    static Converted<mapper_values::TextList> read(const Scope& s, v8::Local<v8::Value> v) {
        auto texts = string_list_from_v8(s, v);
        if (!texts) return std::unexpected(std::move(texts.error()));
        return mapper_values::TextList{std::move(*texts)};
    }
};
template <> struct Codec<mapper_values::RoomFieldsBatch> {
    static Converted<mapper_values::RoomFieldsBatch> read(const Scope& s, v8::Local<v8::Value> v);
};
// Has a write and no read, as it is used for results. This is the step that turns a finished
// operation's index into a handle.
template <> struct Codec<mapper_values::NewAreaObject> {
    static Converted<v8::Local<v8::Value>> write(const Scope& s,
                                                 const mapper_values::NewAreaObject& area) {
        // The source is const, so the shared pointer is copied and not moved; the area data itself
        // is not duplicated.
        return mapper_values::wrap_area(s, area.index);
    }
};

template <> struct RecordTraits<mapper_values::RoomFields> {
    using R = mapper_values::RoomFields;
    // "externalId" is the one script name here that differs from its C++ member. These names are
    // what scripts write, so renaming a string breaks scripts, while renaming a C++ member does
    // not.
    static constexpr auto fields =
        std::make_tuple(field("title", &R::title), field("description", &R::description),
                        field("color", &R::color), field("level", &R::level), field("x", &R::x),
                        field("y", &R::y), field("externalId", &R::external_id));
};

template <> struct RecordTraits<mapper_values::ExitArgs> {
    using E = mapper_values::ExitArgs;
    // The script names are in snake case here, unlike "externalId" for rooms. Whether a member is
    // required follows from its C++ type and not from this table.
    static constexpr auto fields = std::make_tuple(
        field("from_direction", &E::from_direction), field("to_direction", &E::to_direction),
        field("to_area_id", &E::to_area_id), field("to_room_number", &E::to_room_number),
        field("is_hidden", &E::is_hidden), field("is_closed", &E::is_closed),
        field("is_locked", &E::is_locked), field("weight", &E::weight),
        field("command", &E::command), field("style", &E::style), field("color", &E::color));
};

template <> struct RecordTraits<mapper_values::ExitUpdates> {
    using E = mapper_values::ExitUpdates;
    // Repeats the names of the table for ExitArgs, but with pointers to members of another struct,
    // so the two cannot share one tuple. A new exit member has to be added to both.
    static constexpr auto fields = std::make_tuple(
        field("from_direction", &E::from_direction), field("to_direction", &E::to_direction),
        field("to_area_id", &E::to_area_id), field("to_room_number", &E::to_room_number),
        field("is_hidden", &E::is_hidden), field("is_closed", &E::is_closed),
        field("is_locked", &E::is_locked), field("weight", &E::weight),
        field("command", &E::command), field("style", &E::style), field("color", &E::color));
};

template <> struct RecordTraits<mapper_values::LabelArgs> {
    using L = mapper_values::LabelArgs;
    // Twelve entries, one for each member of LabelArgs. The order puts the required ones first.
    static constexpr auto fields = std::make_tuple(
        field("x", &L::x), field("y", &L::y), field("width", &L::width),
        field("height", &L::height), field("text", &L::text), field("level", &L::level),
        field("horizontal_alignment", &L::horizontal_alignment),
        field("vertical_alignment", &L::vertical_alignment), field("color", &L::color),
        field("background_color", &L::background_color), field("font_size", &L::font_size),
        field("font_weight", &L::font_weight));
};

template <> struct RecordTraits<mapper_values::LabelUpdates> {
    using L = mapper_values::LabelUpdates;
    // Must offer the same names as the table for LabelArgs, so that a script can use one spelling
    // for creating and for changing a label.
    static constexpr auto fields = std::make_tuple(
        field("x", &L::x), field("y", &L::y), field("width", &L::width),
        field("height", &L::height), field("text", &L::text), field("level", &L::level),
        field("horizontal_alignment", &L::horizontal_alignment),
        field("vertical_alignment", &L::vertical_alignment), field("color", &L::color),
        field("background_color", &L::background_color), field("font_size", &L::font_size),
        field("font_weight", &L::font_weight));
};

template <> struct RecordTraits<mapper_values::ShapeArgs> {
    using S = mapper_values::ShapeArgs;
    // Each entry names its member explicitly, so the pairing does not depend on the declaration
    // order in ShapeArgs; only the pointer decides where a value lands.
    static constexpr auto fields = std::make_tuple(
        field("x", &S::x), field("y", &S::y), field("width", &S::width),
        field("height", &S::height), field("level", &S::level),
        field("background_color", &S::background_color), field("stroke_color", &S::stroke_color),
        field("shape_type", &S::shape_type), field("border_radius", &S::border_radius),
        field("stroke_width", &S::stroke_width));
};

template <> struct RecordTraits<mapper_values::ShapeUpdates> {
    using S = mapper_values::ShapeUpdates;
    // Kept in step with the table for ShapeArgs; a name found in just one of them could be set at
    // creation but not changed, or the reverse.
    static constexpr auto fields = std::make_tuple(
        field("x", &S::x), field("y", &S::y), field("width", &S::width),
        field("height", &S::height), field("level", &S::level),
        field("background_color", &S::background_color), field("stroke_color", &S::stroke_color),
        field("shape_type", &S::shape_type), field("border_radius", &S::border_radius),
        field("stroke_width", &S::stroke_width));
};

template <> struct RecordTraits<mapper_values::JSExit> {
    using E = mapper_values::JSExit;
    // Set for the three read-back records and for none of the parameter records.
    static constexpr bool null_prototype = true;
    // All 14 members are listed, the optional ones included. The names match those of ExitArgs
    // where both have the member, so a script can reuse what it read.
    static constexpr auto fields = std::make_tuple(
        field("id", &E::id), field("from_direction", &E::from_direction),
        field("from_area_id", &E::from_area_id), field("from_room_number", &E::from_room_number),
        field("to_direction", &E::to_direction), field("to_area_id", &E::to_area_id),
        field("to_room_number", &E::to_room_number), field("is_hidden", &E::is_hidden),
        field("is_closed", &E::is_closed), field("is_locked", &E::is_locked),
        field("weight", &E::weight), field("command", &E::command), field("style", &E::style),
        field("color", &E::color));
};

template <> struct RecordTraits<mapper_values::JSLabel> {
    using L = mapper_values::JSLabel;
    static constexpr bool null_prototype = true;
    // Thirteen entries: the id and the twelve names also used for writing a label.
    static constexpr auto fields = std::make_tuple(
        field("id", &L::id), field("level", &L::level), field("x", &L::x), field("y", &L::y),
        field("width", &L::width), field("height", &L::height),
        field("horizontal_alignment", &L::horizontal_alignment),
        field("vertical_alignment", &L::vertical_alignment), field("text", &L::text),
        field("color", &L::color), field("background_color", &L::background_color),
        field("font_size", &L::font_size), field("font_weight", &L::font_weight));
};

template <> struct RecordTraits<mapper_values::JSShape> {
    using S = mapper_values::JSShape;
    static constexpr bool null_prototype = true;
    // Eleven entries: the id and the ten names also used for writing a shape. A member added to
    // JSShape needs a line here and one in js_shape_of.
    static constexpr auto fields = std::make_tuple(
        field("id", &S::id), field("level", &S::level), field("x", &S::x), field("y", &S::y),
        field("width", &S::width), field("height", &S::height),
        field("background_color", &S::background_color), field("stroke_color", &S::stroke_color),
        field("shape_type", &S::shape_type), field("border_radius", &S::border_radius),
        field("stroke_width", &S::stroke_width));
};

} // namespace tarvex_jsrt::convert
