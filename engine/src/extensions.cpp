#include "extensions.hpp"

#include "api_ops/automation_ops.hpp"
#include "api_ops/event_ops.hpp"
#include "api_ops/gmcp_ops.hpp"
#include "api_ops/hotkey_ops.hpp"
#include "api_ops/interop_ops.hpp"
#include "api_ops/line_ops.hpp"
#include "api_ops/mapper/mapper_frame.hpp"
#include "api_ops/mapper/mapper_ops.hpp"
#include "api_ops/op_frame.hpp"
#include "api_ops/pane_ops.hpp"
#include "api_ops/procedure_ops.hpp"
#include "api_ops/saved_automation_ops.hpp"
#include "api_ops/session_ops.hpp"
#include "api_ops/settings_ops.hpp"
#include "api_ops/store_ops.hpp"
#include "ops/errors.hpp"
#include "ops/op_binding.hpp"
#include "runtime/op_state.hpp"
#include "runtime/runtime_label.hpp"

#include <v8.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <string>
#include <tuple>
#include <utility>

namespace tarvex_engine {

using tarvex_core::session::runtime::SharedMapper;

namespace {

namespace jsops = tarvex_jsrt::ops;
using tarvex_jsrt::runtime::Extension;
using tarvex_jsrt::runtime::OpDecl;

constexpr std::array<std::string_view, 95> kOpsNames = {
    "op_tarvex_get_current_session",
    "op_tarvex_get_session_character",
    "op_tarvex_get_sessions",
    "op_tarvex_session_echo",
    "op_tarvex_session_echo_styled",
    "op_tarvex_session_reload",
    "op_tarvex_session_send",
    "op_tarvex_session_send_raw",
    "op_tarvex_create_simple_alias",
    "op_tarvex_create_simple_trigger",
    "op_tarvex_create_javascript_function_trigger",
    "op_tarvex_create_javascript_function_alias",
    "op_tarvex_set_alias_enabled",
    "op_tarvex_set_trigger_enabled",
    "op_tarvex_remove_alias",
    "op_tarvex_remove_trigger",
    "op_tarvex_create_hotkey",
    "op_tarvex_remove_hotkey",
    "op_tarvex_get_alias",
    "op_tarvex_get_trigger",
    "op_tarvex_list_aliases",
    "op_tarvex_list_triggers",
    "op_tarvex_alias_exists",
    "op_tarvex_trigger_exists",
    "op_tarvex_line_insert",
    "op_tarvex_line_replace",
    "op_tarvex_splice",
    "op_tarvex_line_splice",
    "op_tarvex_line_highlight",
    "op_tarvex_line_remove",
    "op_tarvex_insert",
    "op_tarvex_replace",
    "op_tarvex_highlight",
    "op_tarvex_remove",
    "op_tarvex_gag",
    "op_tarvex_redirect",
    "op_tarvex_copy",
    "op_tarvex_pane_split",
    "op_tarvex_pane_close",
    "op_tarvex_pane_echo",
    "op_tarvex_pane_echo_styled",
    "op_tarvex_pane_clear",
    "op_tarvex_pane_list",
    "op_tarvex_pane_resolve",
    "op_tarvex_get_current_line",
    "op_tarvex_get_current_line_number",
    "op_tarvex_get_current_line_styles",
    "op_tarvex_buffer_get_text",
    "op_tarvex_buffer_get_styles",
    "op_tarvex_mapper_set_current_location",
    "op_tarvex_mapper_get_current_location",
    "op_tarvex_capture",
    "op_tarvex_param_get",
    "op_tarvex_get_settings",
    "op_tarvex_save_user_alias",
    "op_tarvex_save_user_trigger",
    "op_tarvex_save_user_hotkey",
    "op_tarvex_delete_user_alias",
    "op_tarvex_delete_user_trigger",
    "op_tarvex_delete_user_hotkey",
    "op_tarvex_get_user_alias",
    "op_tarvex_get_user_trigger",
    "op_tarvex_get_user_hotkey",
    "op_tarvex_list_user_aliases",
    "op_tarvex_list_user_triggers",
    "op_tarvex_list_user_hotkeys",
    "op_tarvex_validate_name",
    "op_tarvex_on",
    "op_tarvex_off",
    "op_tarvex_emit",
    "op_tarvex_gmcp_enabled",
    "op_tarvex_gmcp_send",
    "op_tarvex_gmcp_enable_module",
    "op_tarvex_gmcp_disable_module",
    "op_tarvex_gmcp_merge_keys",
    "op_tarvex_interop_resolve_creator",
    "op_tarvex_interop_resolve_producer_root",
    "op_tarvex_interop_resolve_consumer_root",
    "op_tarvex_interop_resolve_procedure_root",
    "op_tarvex_interop_resolve_previous_root",
    "op_tarvex_interop_resolve_event",
    "op_tarvex_store_set",
    "op_tarvex_store_get",
    "op_tarvex_store_get_tagged",
    "op_tarvex_store_keys",
    "op_tarvex_store_previous_get",
    "op_tarvex_store_previous_get_tagged",
    "op_tarvex_store_previous_keys",
    "op_tarvex_store_watch",
    "op_tarvex_store_unwatch",
    "op_tarvex_store_bind",
    "op_tarvex_procedure_on",
    "op_tarvex_procedure_post",
    "op_tarvex_interop_declare",
    "op_tarvex_data_dir",
};

constexpr std::array<std::string_view, 60> kMapperNames = {
    "op_tarvex_mapper_list_area_ids",
    "op_tarvex_mapper_create_area",
    "op_tarvex_mapper_delete_area",
    "op_tarvex_mapper_get_area_is_ephemeral",
    "op_tarvex_mapper_get_room_external_id",
    "op_tarvex_mapper_set_room_external_id",
    "op_tarvex_mapper_find_room_by_external_id",
    "op_tarvex_mapper_rescue_room_by_external_id",
    "op_tarvex_mapper_get_area_by_id",
    "op_tarvex_mapper_get_area_name",
    "op_tarvex_mapper_get_area_id",
    "op_tarvex_mapper_rename_area",
    "op_tarvex_mapper_list_area_room_numbers",
    "op_tarvex_mapper_list_rooms_by_title_and_description",
    "op_tarvex_mapper_list_rooms_by_title_description_and_visible_exits",
    "op_tarvex_mapper_get_area_room_by_number",
    "op_tarvex_mapper_get_area_property",
    "op_tarvex_mapper_get_area_next_room_number",
    "op_tarvex_mapper_get_room_area_id",
    "op_tarvex_mapper_get_room_number",
    "op_tarvex_mapper_get_room_title",
    "op_tarvex_mapper_get_room_description",
    "op_tarvex_mapper_get_room_level",
    "op_tarvex_mapper_get_room_x",
    "op_tarvex_mapper_get_room_y",
    "op_tarvex_mapper_get_room_color",
    "op_tarvex_mapper_get_room_property",
    "op_tarvex_mapper_get_room_tags",
    "op_tarvex_mapper_has_tag",
    "op_tarvex_mapper_get_room_exits",
    "op_tarvex_mapper_set_room_title",
    "op_tarvex_mapper_set_room_description",
    "op_tarvex_mapper_set_room_color",
    "op_tarvex_mapper_set_room_level",
    "op_tarvex_mapper_set_room_x",
    "op_tarvex_mapper_set_room_y",
    "op_tarvex_mapper_set_room_property",
    "op_tarvex_mapper_set_area_property",
    "op_tarvex_mapper_add_room_tag",
    "op_tarvex_mapper_remove_room_tag",
    "op_tarvex_mapper_find_nearest_room_with_tags",
    "op_tarvex_mapper_find_nearest_room_in_area",
    "op_tarvex_mapper_create_room",
    "op_tarvex_mapper_update_room",
    "op_tarvex_mapper_update_rooms",
    "op_tarvex_mapper_create_room_exit",
    "op_tarvex_mapper_set_room_exit",
    "op_tarvex_mapper_delete_room",
    "op_tarvex_mapper_delete_room_exit",
    "op_tarvex_mapper_get_area_labels",
    "op_tarvex_mapper_get_area_shapes",
    "op_tarvex_mapper_create_label",
    "op_tarvex_mapper_create_shape",
    "op_tarvex_mapper_set_label",
    "op_tarvex_mapper_set_shape",
    "op_tarvex_mapper_delete_label",
    "op_tarvex_mapper_delete_shape",
    "op_tarvex_mapper_import_areas",
    "op_tarvex_mapper_export_area",
    "op_tarvex_mapper_get_path_between_rooms",
};

constexpr std::array<std::string_view, 6> kAsyncMapperNames = {
    "op_tarvex_mapper_create_area",  "op_tarvex_mapper_create_room_exit",
    "op_tarvex_mapper_create_label", "op_tarvex_mapper_create_shape",
    "op_tarvex_mapper_import_areas", "op_tarvex_mapper_export_area",
};

constexpr std::string_view kNoMapper = "Mapper not enabled in this session";
constexpr std::string_view kEphemeralOp = "op_tarvex_mapper_get_area_is_ephemeral";

std::atomic<std::uint64_t> next_instance{1};

// The core operations are bound before their bodies exist, so every entry module and script
// that calls one gets a plain script error naming it.
template <std::size_t I> void unavailable_op(const v8::FunctionCallbackInfo<v8::Value>& info) {
    const std::string message = "tarvex: " + std::string(kOpsNames[I]) + " is not available yet";
    jsops::throw_error(info.GetIsolate(), jsops::ErrorClass::Error, message);
}

// Every mapper declaration starts out refusing as in a session without a mapper (a thrown error,
// or a rejected promise for the asynchronous ones); the built bodies replace them.
template <std::size_t I> void mapper_op(const v8::FunctionCallbackInfo<v8::Value>& info) {
    v8::Isolate* isolate = info.GetIsolate();
    constexpr std::string_view name = kMapperNames[I];
    if constexpr (name == kEphemeralOp) {
        info.GetReturnValue().Set(v8::False(isolate));
    } else if (is_async_mapper_op(name)) {
        v8::Local<v8::Context> context = isolate->GetCurrentContext();
        v8::Local<v8::Promise::Resolver> resolver;
        if (!v8::Promise::Resolver::New(context).ToLocal(&resolver)) return;
        std::ignore = resolver->Reject(
            context, jsops::make_error(isolate, jsops::ErrorClass::Error, kNoMapper));
        info.GetReturnValue().Set(resolver->GetPromise());
    } else {
        jsops::throw_error(isolate, jsops::ErrorClass::Error, kNoMapper);
    }
}

template <std::size_t... I> std::vector<OpDecl> ops_decls(std::index_sequence<I...>) {
    return {OpDecl{std::string(kOpsNames[I]), &unavailable_op<I>, 0}...};
}

// The built operations replace their stubs; the rest keep refusing by name.
std::vector<OpDecl> tarvex_ops_decls() {
    std::vector<OpDecl> decls = ops_decls(std::make_index_sequence<kOpsNames.size()>{});
    api_ops::replace_op(decls, jsops::sync_op<&api_ops::op_tarvex_data_dir>("op_tarvex_data_dir"));
    api_ops::bind_interop_ops(decls);
    api_ops::bind_store_ops(decls);
    api_ops::bind_procedure_ops(decls);
    api_ops::bind_event_ops(decls);
    api_ops::bind_gmcp_ops(decls);
    api_ops::bind_session_ops(decls);
    api_ops::bind_automation_ops(decls);
    api_ops::bind_hotkey_ops(decls);
    api_ops::bind_saved_automation_ops(decls);
    api_ops::bind_settings_ops(decls);
    api_ops::bind_line_ops(decls);
    api_ops::bind_pane_ops(decls);
    return decls;
}

template <std::size_t... I> std::vector<OpDecl> mapper_decls(std::index_sequence<I...>) {
    return {OpDecl{std::string(kMapperNames[I]), &mapper_op<I>, 0}...};
}

std::vector<OpDecl> tarvex_mapper_decls() {
    std::vector<OpDecl> decls = mapper_decls(std::make_index_sequence<kMapperNames.size()>{});
    api_ops::mapper::bind_mapper_ops(decls);
    return decls;
}

} // namespace

std::span<const std::string_view> tarvex_ops_names() { return kOpsNames; }
std::span<const std::string_view> tarvex_mapper_names() { return kMapperNames; }

bool is_async_mapper_op(std::string_view name) {
    return std::find(kAsyncMapperNames.begin(), kAsyncMapperNames.end(), name) !=
           kAsyncMapperNames.end();
}

tarvex_records::script_packages::TarvexCapabilities all_grants() {
    tarvex_records::script_packages::TarvexCapabilities grants;
    for (const tarvex_records::script_packages::CapabilityFlag& flag :
         tarvex_records::script_packages::kCapabilityFlags)
        grants.*flag.flag = true;
    return grants;
}

void init_ops_state(tarvex_jsrt::runtime::OpState& state, OpsStateValues values) {
    state.put(LinkIsolateToken{
        tarvex_records::automations::isolate_token_text(tarvex_records::automations::IsolateToken{
            .instance = values.instance, .isolate = values.isolate})});
    state.put(PackageDataDir{std::move(values.data_dir)});
    state.put(OpsSessionId{values.session_id});
    state.put(OpsScriptSession{std::move(values.session)});
    state.put(OpsCurrentLine{std::move(values.current_line)});
    state.put(OpsEventSubscribers{std::move(values.event_subscribers)});
    state.put(OpsSingletonKeys{std::move(values.singleton_keys)});
    state.put(OpsHomeIsolates{std::move(values.home_isolates)});
    state.put(OpsCallbackTable{std::move(values.callbacks)});
    state.put(IsolateInstance{values.instance});
    state.put(tarvex_jsrt::runtime::RuntimeLabel{
        tarvex_records::automations::isolate_package_label(values.isolate)});
    state.put(OpsIsolateId{std::move(values.isolate)});
    state.put(TarvexGrants{values.grants});
    state.put(OpsInteropReach{std::move(values.reach)});
    state.put(OpsSecretStore{std::move(values.secrets)});
    state.put(Capture{});
    state.put(CallDepth{});
    state.put(LinkCallbacks{});
    state.put(BoundBindingIds{});
    state.put(api_ops::InteropIdentities{});
}

IsolateExtensions
build_script_extensions(const EngineSharedHandles& shared,
                        tarvex_records::automations::IsolateId isolate,
                        tarvex_records::script_packages::TarvexCapabilities grants,
                        std::filesystem::path data_dir, std::shared_ptr<const InteropReach> reach) {
    const std::uint64_t instance = next_instance.fetch_add(1);
    auto callbacks = std::make_shared<tarvex_jsrt::handles::FunctionTable>();
    OpsStateValues values{
        .data_dir = std::move(data_dir),
        .session_id = shared.session_id,
        .session = shared.session,
        .current_line = shared.current_line,
        .event_subscribers = shared.event_subscribers,
        .singleton_keys = shared.singleton_keys,
        .home_isolates = shared.home_isolates,
        .callbacks = callbacks,
        .instance = instance,
        .isolate = std::move(isolate),
        .grants = grants,
        .reach = std::move(reach),
        .secrets = shared.secrets,
    };
    std::vector<Extension> extensions;
    extensions.push_back(Extension{
        .name = std::string(kOpsExtensionName),
        .ops = tarvex_ops_decls(),
        .modules = {{std::string(kOpsEntrySpecifier), shared.entries.ops_source}},
        .entry_module = std::string(kOpsEntrySpecifier),
        .initialise_state =
            [values = std::move(values)](tarvex_jsrt::runtime::OpState& state) {
                init_ops_state(state, values);
            },
    });
    extensions.push_back(Extension{
        .name = std::string(kMapperExtensionName),
        .ops = tarvex_mapper_decls(),
        .modules = {{std::string(kMapperEntrySpecifier), shared.entries.mapper_source}},
        .entry_module = std::string(kMapperEntrySpecifier),
        .initialise_state =
            [mapper = shared.session ? shared.session->mapper
                                     : SharedMapper{}](tarvex_jsrt::runtime::OpState& state) {
                api_ops::mapper::mapper_op_state_init(state, mapper);
            },
    });
    if (shared.extension_factory) {
        for (Extension& extension : shared.extension_factory())
            extensions.push_back(std::move(extension));
    }
    return {.extensions = std::move(extensions),
            .callbacks = std::move(callbacks),
            .instance = instance};
}

} // namespace tarvex_engine
