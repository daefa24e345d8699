/*
 * Carries a whole area, its own fields beside its content lists, between a script value and the
 * engine's record, in both directions. A read has two stages: one walk over the object or Map
 * converts content members on the spot and keeps the area's own values by index, then those kept
 * values are converted in a fixed order. A write is one short-circuit chain that stops at the
 * first failure and leaves the reason in a shared fault slot. The name tables link the stages by
 * position, so their order matters. A separate check looks for floats that are not finite.
 */
#include "api_values/area_transfer.hpp"

#include "api_values/area_records.hpp"
#include "convert/strings.hpp"
#include "date_time/utc_time.hpp"
#include "uuid/uuid.hpp"

#include <v8.h>

#include <array>
#include <cmath>
#include <optional>
#include <string_view>

namespace tarvex_engine::api_values {

namespace {

namespace map = tarvex_cloud::map;
namespace jsconv = tarvex_jsrt::convert;
using jsconv::ConvertError;
using jsconv::invalid_type;
using jsconv::missing_field;
using jsconv::pending_exception;
using Written = Converted<v8::Local<v8::Value>>;

// The area's own members, in the order they are read and written.
enum class AreaMember : std::uint8_t {
    Id,
    UserId,
    AtlasId,
    AtlasName,
    Name,
    CreatedAt,
    Rev,
    Access,
    OwnerNickname,
    CopiedFromAreaId,
    CopiedFromRev,
    CopiedAt,
    FamilyToken,
    // Stays last: its value, 13, sizes both the name table and the array of kept values.
    Count,
};

// Indexed by AreaMember, so entry and enumerator must move together: "rev" is at index 6, as is
// AreaMember::Rev. One name too many fails to compile, but one too few compiles and leaves an
// empty name at the end.
constexpr std::array<std::string_view, static_cast<std::size_t>(AreaMember::Count)> kAreaMembers = {
    "id",
    "user_id",
    "atlas_id",
    "atlas_name",
    "name",
    "created_at",
    "rev",
    "access",
    "owner_nickname",
    "copied_from_area_id",
    "copied_from_rev",
    "copied_at",
    "family_token"};

// The order is shared by position with the flag arrays in primitive_access and access_object;
// reordering one alone would silently swap permissions.
constexpr std::array<std::string_view, 6> kAccessFlags = {
    "is_owner", "can_edit", "can_reshare", "can_copy", "can_admin", "include_secrets"};

// The two bounds span the signed and unsigned 32-bit ranges together, from -2^31 to 2^32 - 1; a
// double holds both exactly.
constexpr double kSmallestBuffered = -2147483648.0;
constexpr double kLargestBuffered = 4294967295.0;

// Maps a name to its enumerator by table position. Matching is exact and case-sensitive, and an
// unknown name gives nullopt, which the walk takes as a member to skip.
std::optional<AreaMember> area_member(std::string_view name) {
    for (std::size_t i = 0; i < kAreaMembers.size(); ++i)
        if (kAreaMembers[i] == name) return static_cast<AreaMember>(i);
    return std::nullopt;
}

ConvertError unsupported(v8::Local<v8::Value> value) {
    return ConvertError{"unsupported type: " + jsconv::type_word(value)};
}

// A BigInt is turned away first so that it reports an unsupported type rather than a type
// mismatch. Nothing is coerced: the number 5 is an error, not the text "5".
Converted<std::string> primitive_text(const Scope& scope, v8::Local<v8::Value> value) {
    if (value->IsBigInt()) return std::unexpected(unsupported(value));
    if (!value->IsString()) return std::unexpected(invalid_type("string", value));
    return jsconv::utf8(scope.isolate, value.As<v8::String>());
}

// Reuses primitive_text, so a value that isn't a string fails with the type error before UUID
// parsing is tried.
Converted<map::Uuid> primitive_uuid(const Scope& scope, v8::Local<v8::Value> value) {
    auto text = primitive_text(scope, value);
    if (!text) return std::unexpected(std::move(text.error()));
    auto uuid = tarvex_platform::uuid::parse_uuid(*text);
    if (!uuid)
        return std::unexpected(ConvertError{"UUID parsing failed: " + uuid.error().message()});
    return *uuid;
}

Converted<map::UtcTime> primitive_time(const Scope& scope, v8::Local<v8::Value> value) {
    auto text = primitive_text(scope, value);
    if (!text) return std::unexpected(std::move(text.error()));
    auto time = tarvex_platform::date_time::parse_rfc3339(*text);
    if (!time) return std::unexpected(ConvertError{"invalid value: " + time.error().message()});
    return *time;
}

// Only the integers a 32-bit field could hold are taken, as the buffered form keeps them.
Converted<std::int64_t> primitive_integer(v8::Local<v8::Value> value) {
    if (value->IsBigInt()) return std::unexpected(unsupported(value));
    if (!value->IsNumber()) return std::unexpected(invalid_type("integer", value));
    const double number = value.As<v8::Number>()->Value();
    // NaN fails the trunc comparison because it never equals itself, and the infinities fail the
    // bounds. So 4294967295 and -2147483648 pass, while 4294967296, -2147483649 and 1.5 are
    // refused.
    if (std::trunc(number) != number || number < kSmallestBuffered || number > kLargestBuffered)
        return std::unexpected(invalid_type("integer", value));
    // The cast is well defined only after the range check above; converting an out-of-range double
    // to an integer is undefined behaviour.
    return static_cast<std::int64_t>(number);
}

Converted<map::AreaAccess> primitive_access(const Scope& scope, v8::Local<v8::Value> value) {
    if (!value->IsObject()) return std::unexpected(invalid_type("object", value));
    v8::Local<v8::Object> object = value.As<v8::Object>();
    map::AreaAccess access;
    // Pointers into the result, in kAccessFlags order, let a single loop fill all six fields.
    bool* flags[] = {&access.is_owner, &access.can_edit,  &access.can_reshare,
                     &access.can_copy, &access.can_admin, &access.include_secrets};
    for (std::size_t i = 0; i < kAccessFlags.size(); ++i) {
        v8::Local<v8::Value> flag;
        // Reading a property can run a script getter, so an empty result means an exception is in
        // flight and must be passed on.
        if (!jsconv::detail::get_property(scope, object, kAccessFlags[i]).ToLocal(&flag))
            return std::unexpected(pending_exception());
        if (flag->IsUndefined()) {
            // The one flag that may be absent; it then keeps the value a new AreaAccess starts
            // with. The other five are required.
            if (kAccessFlags[i] == "can_admin") continue;
            return std::unexpected(missing_field(kAccessFlags[i]));
        }
        // Only true booleans pass: 1, "true" and null are all refused.
        if (!flag->IsBoolean()) return std::unexpected(invalid_type("boolean", flag));
        *flags[i] = flag->IsTrue();
    }
    return access;
}

// Returns false only on a fault, so that calls can be chained with || and stop at the first one.
// Absent, null and undefined values count as success and leave `out` as it was.
template <typename T, typename Read>
bool read_optional(const Scope& scope, v8::Local<v8::Value> value, std::optional<T>& out, Read read,
                   std::optional<ConvertError>& fault) {
    // IsEmpty has to come first, since an empty handle can't be dereferenced to ask whether it is
    // null.
    if (value.IsEmpty() || value->IsNullOrUndefined()) return true;
    auto read_value = read(scope, value);
    if (!read_value) {
        fault = std::move(read_value.error());
        return false;
    }
    out = std::move(*read_value);
    return true;
}

using AreaValues = std::array<v8::Local<v8::Value>, kAreaMembers.size()>;

// The handle is empty when the walk never met the member, so callers test IsEmpty before using it.
v8::Local<v8::Value> member_value(const AreaValues& values, AreaMember member) {
    return values[static_cast<std::size_t>(member)];
}

// Converts the kept values in table order, whatever order the script listed them in, so the
// reported fault is predictable: with a malformed "id" and no "name", the "id" error is returned.
Converted<map::Area> area_fields(const Scope& scope, const AreaValues& values) {
    map::Area area;
    const auto required = [&](AreaMember member) -> Converted<v8::Local<v8::Value>> {
        v8::Local<v8::Value> value = member_value(values, member);
        // Only absence is caught here. An explicit null passes through and is then refused by the
        // primitive reader as a wrong type.
        if (value.IsEmpty()) {
            return std::unexpected(missing_field(kAreaMembers[static_cast<std::size_t>(member)]));
        }
        return value;
    };
    // Shared by both optional chains below; it is filled only when read_optional returns false.
    std::optional<ConvertError> fault;
    auto id = required(AreaMember::Id);
    if (!id) return std::unexpected(std::move(id.error()));
    auto id_value = primitive_uuid(scope, *id);
    if (!id_value) return std::unexpected(std::move(id_value.error()));
    area.id = *id_value;
    // Gives primitive_integer, which needs no scope, the two-argument shape that read_optional
    // calls.
    const auto integer = [](const Scope&, v8::Local<v8::Value> v) { return primitive_integer(v); };
    if (!read_optional(scope, member_value(values, AreaMember::UserId), area.user_id,
                       primitive_uuid, fault) ||
        !read_optional(scope, member_value(values, AreaMember::AtlasId), area.atlas_id,
                       primitive_uuid, fault) ||
        !read_optional(scope, member_value(values, AreaMember::AtlasName), area.atlas_name,
                       primitive_text, fault)) {
        // The dereference relies on read_optional setting the fault before each false return.
        return std::unexpected(std::move(*fault));
    }
    auto name = required(AreaMember::Name);
    if (!name) return std::unexpected(std::move(name.error()));
    auto name_value = primitive_text(scope, *name);
    if (!name_value) return std::unexpected(std::move(name_value.error()));
    area.name = std::move(*name_value);
    auto created = required(AreaMember::CreatedAt);
    if (!created) return std::unexpected(std::move(created.error()));
    auto created_value = primitive_time(scope, *created);
    if (!created_value) return std::unexpected(std::move(created_value.error()));
    area.created_at = *created_value;
    auto rev = required(AreaMember::Rev);
    if (!rev) return std::unexpected(std::move(rev.error()));
    auto rev_value = primitive_integer(*rev);
    if (!rev_value) return std::unexpected(std::move(rev_value.error()));
    area.rev = *rev_value;
    // These six may all be absent, as in an area that was never copied, and each then stays as the
    // new Area made it.
    if (!read_optional(scope, member_value(values, AreaMember::Access), area.access,
                       primitive_access, fault) ||
        !read_optional(scope, member_value(values, AreaMember::OwnerNickname), area.owner_nickname,
                       primitive_text, fault) ||
        !read_optional(scope, member_value(values, AreaMember::CopiedFromAreaId),
                       area.copied_from_area_id, primitive_uuid, fault) ||
        !read_optional(scope, member_value(values, AreaMember::CopiedFromRev), area.copied_from_rev,
                       integer, fault) ||
        !read_optional(scope, member_value(values, AreaMember::CopiedAt), area.copied_at,
                       primitive_time, fault) ||
        !read_optional(scope, member_value(values, AreaMember::FamilyToken), area.family_token,
                       primitive_text, fault)) {
        return std::unexpected(std::move(*fault));
    }
    return area;
}

// The content members, read at once as they come.
struct Content {
    // The outer optional says whether the member was met, the inner one whether it held a hash. A
    // null hash gives a filled outer and an empty inner.
    std::optional<std::optional<std::string>> content_hash;
    // For the lists, an empty optional means the member was missing, which differs from a list
    // that is present with no elements.
    std::optional<std::vector<map::Property>> properties;
    std::optional<std::vector<map::RoomWithDetails>> rooms;
    std::optional<std::vector<map::Label>> labels;
    std::optional<std::vector<map::Shape>> shapes;
    std::optional<std::vector<map::LinkedAreaInfo>> linked_areas;
};

// Returns the error, or nullopt on success, so a caller can hand the result straight back. The
// slot is touched only on success.
template <typename T> std::optional<ConvertError> keep(Converted<T> read, std::optional<T>& slot) {
    if (!read) return std::move(read.error());
    slot = std::move(*read);
    return std::nullopt;
}

// One member: a content member is read now; an area member's value is kept; others are passed
// over without being looked at.
std::optional<ConvertError> take_member(const Scope& scope, std::string_view name,
                                        v8::Local<v8::Value> value, Content& content,
                                        AreaValues& area) {
    // An undefined value counts as absent, so {name: undefined} ends as a missing field, while
    // {name: null} ends as a type error.
    if (value->IsUndefined()) return std::nullopt;
    if (name == "content_hash") {
        return keep(jsconv::from_value<std::optional<std::string>>(scope, value),
                    content.content_hash);
    }
    if (name == "properties") return keep(properties_from_v8(scope, value), content.properties);
    if (name == "rooms") return keep(rooms_from_v8(scope, value), content.rooms);
    if (name == "labels") return keep(labels_from_v8(scope, value), content.labels);
    if (name == "shapes") return keep(shapes_from_v8(scope, value), content.shapes);
    if (name == "linked_areas") {
        return keep(linked_areas_from_v8(scope, value), content.linked_areas);
    }
    // Only the handle is stored here; area_fields checks and converts it once the walk is over.
    if (const auto member = area_member(name)) area[static_cast<std::size_t>(*member)] = value;
    return std::nullopt;
}

// Offers every member to take_member and stops at the first fault, so content faults surface in
// the script's own member order, before any area member is checked.
std::optional<ConvertError> walk_members(const Scope& scope, v8::Local<v8::Object> object,
                                         Content& content, AreaValues& area) {
    if (object->IsMap()) {
        // AsArray flattens the Map into key, value, key, value: two entries give length 4, with
        // keys at 0 and 2 and values at 1 and 3. Hence the step of two and the i + 1 bound.
        v8::Local<v8::Array> entries = object.As<v8::Map>()->AsArray();
        for (std::uint32_t i = 0; i + 1 < entries->Length(); i += 2) {
            v8::Local<v8::Value> key;
            v8::Local<v8::Value> value;
            if (!entries->Get(scope.context, i).ToLocal(&key) ||
                !entries->Get(scope.context, i + 1).ToLocal(&value)) {
                return pending_exception();
            }
            // A Map may have keys of any type, and one that isn't a string ends the read even if
            // its value would have been skipped.
            if (!key->IsString()) return invalid_type("string", key);
            const std::string name = jsconv::utf8(scope.isolate, key.As<v8::String>());
            if (auto fault = take_member(scope, name, value, content, area)) return fault;
        }
        return std::nullopt;
    }
    v8::Local<v8::Array> names;
    // Lists own enumerable string keys, with array indexes converted to strings, so inherited
    // members never count. A proxy trap can throw here, which leaves the result empty.
    if (!object
             ->GetOwnPropertyNames(
                 scope.context,
                 static_cast<v8::PropertyFilter>(v8::ONLY_ENUMERABLE | v8::SKIP_SYMBOLS),
                 v8::KeyConversionMode::kConvertToString)
             .ToLocal(&names)) {
        return pending_exception();
    }
    for (std::uint32_t i = 0; i < names->Length(); ++i) {
        v8::Local<v8::Value> key;
        v8::Local<v8::Value> value;
        // The value is fetched before the name is examined, so a getter on a member that will be
        // skipped still runs, and its exception still ends the read.
        if (!names->Get(scope.context, i).ToLocal(&key) ||
            !object->Get(scope.context, key).ToLocal(&value)) {
            return pending_exception();
        }
        if (!key->IsString()) return invalid_type("string", key);
        const std::string name = jsconv::utf8(scope.isolate, key.As<v8::String>());
        if (auto fault = take_member(scope, name, value, content, area)) return fault;
    }
    return std::nullopt;
}

// The one place where a property is written. It accepts the conversion result unopened, so a
// failed conversion and a failed property write both end as a fault and false.
bool put(const Scope& scope, v8::Local<v8::Object> object, std::string_view name, Written value,
         std::optional<ConvertError>& fault) {
    if (!value) {
        fault = std::move(value.error());
        return false;
    }
    if (!jsconv::detail::set_property(scope, object, name, *value)) {
        fault = pending_exception();
        return false;
    }
    return true;
}

template <typename T>
bool put_value(const Scope& scope, v8::Local<v8::Object> object, std::string_view name,
               const T& value, std::optional<ConvertError>& fault) {
    return put(scope, object, name, jsconv::to_value(scope, value), fault);
}

// An empty optional writes nothing and counts as success. Passing the optional to put_value
// instead keeps the member, which is how user_id and atlas_id come out as null.
template <typename T>
bool put_present(const Scope& scope, v8::Local<v8::Object> object, std::string_view name,
                 const std::optional<T>& value, std::optional<ConvertError>& fault) {
    return !value || put_value(scope, object, name, *value, fault);
}

// Takes an optional so that created_at and copied_at share one path; the text it writes is the
// form primitive_time parses.
bool put_time(const Scope& scope, v8::Local<v8::Object> object, std::string_view name,
              const std::optional<map::UtcTime>& time, std::optional<ConvertError>& fault) {
    if (!time) return true;
    return put(scope, object, name,
               jsconv::write_text(scope, tarvex_platform::date_time::format_rfc3339(*time)), fault);
}

Written access_object(const Scope& scope, const map::AreaAccess& access) {
    v8::Local<v8::Object> object =
        v8::Object::New(scope.isolate, v8::Null(scope.isolate), nullptr, nullptr, 0);
    // Must follow kAccessFlags order. All six are written, including can_admin, which the reader
    // lets a script leave out.
    const bool flags[] = {access.is_owner, access.can_edit,  access.can_reshare,
                          access.can_copy, access.can_admin, access.include_secrets};
    std::optional<ConvertError> fault;
    for (std::size_t i = 0; i < kAccessFlags.size(); ++i) {
        if (!put_value(scope, object, kAccessFlags[i], flags[i], fault)) {
            return std::unexpected(std::move(*fault));
        }
    }
    return object.As<v8::Value>();
}

} // namespace

Converted<map::AreaWithDetails> area_with_details_from_v8(const Scope& scope,
                                                          v8::Local<v8::Value> value) {
    // Arrays and functions are objects too and pass this test; an empty array then fails on its
    // missing "properties".
    if (!value->IsObject()) return std::unexpected(invalid_type("object", value));
    Content content;
    // Local handles start out empty, and that is how area_fields later recognises a member that
    // was never met.
    AreaValues area_values;
    if (auto fault = walk_members(scope, value.As<v8::Object>(), content, area_values))
        return std::unexpected(std::move(*fault));
    // The required lists are checked before the area's own members: a value lacking both "rooms"
    // and "id" reports "rooms".
    if (!content.properties) return std::unexpected(missing_field("properties"));
    if (!content.rooms) return std::unexpected(missing_field("rooms"));
    if (!content.labels) return std::unexpected(missing_field("labels"));
    if (!content.shapes) return std::unexpected(missing_field("shapes"));
    auto area = area_fields(scope, area_values);
    if (!area) return std::unexpected(std::move(area.error()));
    // A missing content_hash and a null one both end as no hash, and missing linked_areas become
    // an empty list.
    return map::AreaWithDetails{
        .area = std::move(*area),
        .content_hash = content.content_hash.value_or(std::nullopt),
        .properties = std::move(*content.properties),
        .rooms = std::move(*content.rooms),
        .labels = std::move(*content.labels),
        .shapes = std::move(*content.shapes),
        .linked_areas = content.linked_areas.value_or(std::vector<map::LinkedAreaInfo>{}),
    };
}

Written area_export_to_v8(const Scope& scope, const map::AreaWithDetails& document) {
    const map::Area& area = document.area;
    v8::Local<v8::Object> object =
        v8::Object::New(scope.isolate, v8::Null(scope.isolate), nullptr, nullptr, 0);
    std::optional<ConvertError> fault;
    // The && chain fixes the property order and stops at the first false. Optional parts that are
    // left out evaluate to true so the chain goes on. What is omitted or null here is accepted by
    // the reader as absent.
    const bool written =
        put_value(scope, object, "id", area.id, fault) &&
        put_value(scope, object, "user_id", area.user_id, fault) &&
        put_value(scope, object, "atlas_id", area.atlas_id, fault) &&
        put_present(scope, object, "atlas_name", area.atlas_name, fault) &&
        put_value(scope, object, "name", area.name, fault) &&
        put_time(scope, object, "created_at", area.created_at, fault) &&
        put_value(scope, object, "rev", area.rev, fault) &&
        (!area.access || put(scope, object, "access", access_object(scope, *area.access), fault)) &&
        put_present(scope, object, "owner_nickname", area.owner_nickname, fault) &&
        put_present(scope, object, "copied_from_area_id", area.copied_from_area_id, fault) &&
        put_present(scope, object, "copied_from_rev", area.copied_from_rev, fault) &&
        put_time(scope, object, "copied_at", area.copied_at, fault) &&
        put_present(scope, object, "family_token", area.family_token, fault) &&
        put_present(scope, object, "content_hash", document.content_hash, fault) &&
        put_value(scope, object, "properties", document.properties, fault) &&
        put_value(scope, object, "rooms", document.rooms, fault) &&
        put_value(scope, object, "labels", document.labels, fault) &&
        put_value(scope, object, "shapes", document.shapes, fault) &&
        (document.linked_areas.empty() ||
         put_value(scope, object, "linked_areas", document.linked_areas, fault));
    // Some put returned false, so the fault is set. The half-filled object is dropped and never
    // reaches the caller.
    if (!written) return std::unexpected(std::move(*fault));
    return object.As<v8::Value>();
}

// Stops at the first NaN or infinity. An area with no rooms, labels or shapes passes. The fields
// are named by hand, so a new float in any of these records has to be added here.
bool area_floats_finite(const map::AreaWithDetails& area) {
    // The braces at each call refuse narrowing, so a field widened to double would stop compiling
    // rather than be rounded to float.
    const auto finite = [](std::initializer_list<float> values) {
        for (const float value : values)
            if (!std::isfinite(value)) return false;
        return true;
    };
    for (const map::RoomWithDetails& room : area.rooms) {
        if (!finite({room.x, room.y})) return false;
        for (const map::Exit& exit : room.exits)
            if (!finite({exit.weight})) return false;
    }
    for (const map::Label& label : area.labels)
        if (!finite({label.x, label.y, label.width, label.height})) return false;
    for (const map::Shape& shape : area.shapes) {
        if (!finite({shape.x, shape.y, shape.width, shape.height, shape.border_radius,
                     shape.stroke_width})) {
            return false;
        }
    }
    return true;
}

} // namespace tarvex_engine::api_values
