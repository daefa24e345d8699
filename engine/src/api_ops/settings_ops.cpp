/*
 * Native calls that let scripts read the session's settings, read package parameters, set a
 * capture flag, and read or set the current map location. Each call finds its session and its
 * calling isolate through the op state, then works on session state that the isolates share.
 * Access is decided per call: parameters by which isolate asks, the map location by a mapper
 * grant. Bad arguments become a pending script exception, whereas a missing grant comes back as a
 * NotCapable error. Setting the location changes the shared state first and queues an action for
 * the runtime second.
 */
#include "api_ops/settings_ops.hpp"

#include "api_ops/op_frame.hpp"
#include "api_values/script_forms.hpp"
#include "convert/value_converter.hpp"
#include "map_keys/room_key.hpp"
#include "ops/op_binding.hpp"
#include "record_files/credential_entries.hpp"
#include "script_packages/package_params.hpp"
#include "script_packages/package_secrets.hpp"

#include <v8.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tarvex_engine::api_ops {

using tarvex_core::session::runtime::AreaId;
using tarvex_core::session::runtime::HomeIsolate;
using tarvex_core::session::runtime::IsolateId;
using tarvex_core::session::runtime::MapLocation;
using tarvex_core::session::runtime::ScriptSession;
namespace action = tarvex_core::session::runtime::action;

namespace {

namespace jsops = tarvex_jsrt::ops;
namespace jsconv = tarvex_jsrt::convert;
namespace json = tarvex_platform::json;
using jsops::TextOrEmpty;

constexpr std::string_view kPackageScheme = "tarvex://";

// The script-visible answer for nothing here, used for an absent value and for a parameter the
// caller may not see, so the two look alike to the script.
v8::Local<v8::Value> null_value(OpCall& call) { return v8::Null(call.isolate()); }

// A converter failure is thrown as its TypeError; the returned value is then ignored.
v8::Local<v8::Value> written_or_thrown(OpCall& call, api_values::Written written) {
    if (written) return *written;
    jsops::detail::throw_convert_error(call, written.error());
    return v8::Undefined(call.isolate());
}

v8::Local<v8::Value> op_tarvex_get_settings(OpCall& call) {
    // A copy, so no borrow is held while the object is built.
    const tarvex_records::settings::ScriptSettings settings =
        *session_state(op_state(call)).script_settings;
    return written_or_thrown(call,
                             api_values::v8_serialize_script_settings(call.scope(), settings));
}

std::string package_spec(const IsolateId::Package& package) {
    return std::string(kPackageScheme) + package.owner.str() + "/" + package.name.str();
}

// A package's secrets are its own: the main isolate reads those of packages that run in it,
// never those of a package kept apart in its own isolate (nor of one not loaded here).
bool main_may_read_secrets_of(OpState& state, std::string_view spec) {
    if (!spec.starts_with(kPackageScheme)) return false;
    const std::string_view path = spec.substr(kPackageScheme.size());
    const std::size_t slash = path.find('/');
    if (slash == std::string_view::npos) return false;
    auto homes = read_slot<OpsHomeIsolates>(state);
    // Without a table of home isolates nothing proves that the package runs in main, so the answer
    // is no.
    if (!homes->table) return false;
    return homes->table->find(path.substr(0, slash), path.substr(slash + 1)) == HomeIsolate::Main;
}

std::optional<std::string> read_secret(OpState& state, const ScriptSession& session,
                                       std::string_view spec, std::string_view key) {
    // The store handle is copied to a local that outlives the read, because `reader` refers to
    // what it points at. With no store configured, the shared empty-handed reader stands in and
    // the lookup below takes the same path.
    const SecretStore store = read_slot<OpsSecretStore>(state)->store;
    tarvex_platform::credentials::CredentialStore& reader =
        store ? *store : tarvex_platform::credentials::no_credential_store();
    return tarvex_records::script_packages::package_secret_get(
        tarvex_records::record_files::make_secret_context(reader, session.home),
        session.server_name.view(), spec, key);
}

// Looks for a plain parameter first and for a secret only when there is none, so a parameter hides
// a secret of the same key. A package isolate gets answers for its own spec alone. Any other
// caller may read parameters of any spec, but secrets only of packages whose home is main.
v8::Local<v8::Value> op_tarvex_param_get(OpCall& call, TextOrEmpty spec, TextOrEmpty key) {
    OpState& state = op_state(call);
    const IsolateId caller = clone_isolate_id(state);
    // Null when the caller is not a package isolate; the checks below use that to tell the two
    // kinds of caller apart.
    const auto* package = std::get_if<IsolateId::Package>(&caller.value);
    if (package != nullptr && spec.text != package_spec(*package)) return null_value(call);
    const ScriptSession& session = session_state(state);
    // Parameters and secrets are both looked up under the session's home, so without one there is
    // nothing to read.
    if (session.home.empty()) return null_value(call);
    std::optional<json::Value> value = tarvex_records::script_packages::package_param_value_get(
        session.home, session.server_name.view(), spec.text, key.text);
    // A package caller has already been matched to its own spec above, so it skips the
    // home-isolate check that other callers need.
    if (!value && (package != nullptr || main_may_read_secrets_of(state, spec.text))) {
        if (auto secret = read_secret(state, session, spec.text, key.text)) {
            value = json::Value(std::move(*secret));
        }
    }
    if (!value) return null_value(call);
    return written_or_thrown(call, api_values::v8_serialize_json_value(call.scope(), *value));
}

// Stores the flag in the op state's slot and does nothing else; a later call replaces the earlier
// value, so the last one before the slot is read counts.
void op_tarvex_capture(OpCall& call, bool consume) {
    write_slot<Capture>(op_state(call))->value = consume;
}

std::expected<v8::Local<v8::Value>, NotCapable>
op_tarvex_mapper_get_current_location(OpCall& call) {
    OpState& state = op_state(call);
    if (auto granted = check_grant(state, Grant::MapperRead); !granted) {
        return std::unexpected(granted.error());
    }
    // No location yet gives a plain null rather than an array holding nulls, so a script can tell
    // an unknown location from a known area without a room.
    const std::optional<MapLocation>& location = session_state(state).current_location;
    if (!location) return null_value(call);
    // The room slot stays in the array even when unset: an area with room 7 gives [area, 7], and
    // without a room [area, null].
    json::Value room = nullptr;
    if (location->room_number) room = json::Value(*location->room_number);
    const json::Value form(
        json::Array{tarvex_records::map_keys::area_id_to_script_form(location->area), room});
    return written_or_thrown(call, api_values::v8_serialize_json_value(call.scope(), form));
}

// [hi, lo], each half a Number or a BigInt; an array of another length or anything else is
// refused with the converter's TypeError.
std::optional<AreaId> read_area_id(OpCall& call, v8::Local<v8::Value> value) {
    // Checked here so that a non-array is reported as such; the pair reader then deals with the
    // length and the halves.
    if (!value->IsArray()) {
        jsops::detail::throw_convert_error(call, jsconv::invalid_type("array", value));
        return std::nullopt;
    }
    auto halves = jsconv::read_id_pair(call.scope(), value);
    if (!halves) {
        jsops::detail::throw_convert_error(call, halves.error());
        return std::nullopt;
    }
    return tarvex_records::map_keys::area_id_from_halves(halves->hi, halves->lo);
}

// Null, undefined and a missing argument name no room; the rest reads as an i32.
std::optional<std::optional<std::int32_t>> read_room(OpCall& call, v8::Local<v8::Value> value) {
    // Made in place: copying an empty inner optional in copies its unset value, which GCC
    // reports as a read of it.
    if (value->IsNullOrUndefined())
        return std::optional<std::optional<std::int32_t>>(std::in_place);
    // The outer optional says whether the argument could be read, the inner one whether it names a
    // room. So 7 gives a filled outer holding 7, null gives a filled outer holding nothing, and a
    // failed read gives an empty outer.
    auto room = jsops::detail::read_i32(call, value);
    if (!room) return std::nullopt;
    return std::optional<std::int32_t>(*room);
}

// Arguments are read before the grant is checked, so a malformed area is refused with its
// TypeError even when the caller lacks the write grant. Nothing is changed until both arguments
// and the grant have passed.
std::expected<void, NotCapable> op_tarvex_mapper_set_current_location(OpCall& call,
                                                                      v8::Local<v8::Value> area,
                                                                      v8::Local<v8::Value> room) {
    const std::optional<AreaId> area_id = read_area_id(call, area);
    // The exception is already pending at this point, so returning plain success only ends the
    // call; the same holds for the room below.
    if (!area_id) return {};
    const std::optional<std::optional<std::int32_t>> room_number = read_room(call, room);
    if (!room_number) return {};
    OpState& state = op_state(call);
    if (auto granted = check_grant(state, Grant::MapperWrite); !granted) {
        return std::unexpected(granted.error());
    }
    // Written now, so a read in any isolate sees it before the runtime takes the action.
    session_state(state).current_location =
        MapLocation{.area = *area_id, .room_number = *room_number};
    // Carries the same area and room as the state just written, so the two agree. A missing room
    // is passed on as missing and does not keep the previous one.
    push_runtime_action(state, action::MapRoom{.room_number = *room_number, .area = *area_id});
    return {};
}

} // namespace

// The names are what scripts call, so they have to stay in step with the script side when a
// function here is renamed.
void bind_settings_ops(std::vector<tarvex_jsrt::runtime::OpDecl>& decls) {
    replace_op(decls, jsops::sync_op<&op_tarvex_get_settings>("op_tarvex_get_settings"));
    replace_op(decls, jsops::sync_op<&op_tarvex_param_get>("op_tarvex_param_get"));
    replace_op(decls, jsops::sync_op<&op_tarvex_capture>("op_tarvex_capture"));
    replace_op(decls, jsops::sync_op<&op_tarvex_mapper_get_current_location>(
                          "op_tarvex_mapper_get_current_location"));
    replace_op(decls, jsops::sync_op<&op_tarvex_mapper_set_current_location>(
                          "op_tarvex_mapper_set_current_location"));
}

} // namespace tarvex_engine::api_ops
