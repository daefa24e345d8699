/*
 * Holds two JavaScript entry modules as string constants and hands them out as an EntryModules
 * value. The first defines hidden globals for package code, the second the map globals. All of
 * them are non-enumerable and non-writable, so scripts cannot replace them by plain assignment.
 */
#include "session/runtime/script_engine/interim_entry.hpp"

namespace tarvex_core::session::runtime::script_engine {

namespace {

// createApi spreads the creator into a new frozen object, so later changes to the caller's object
// do not show. The parameter hook turns a null from the operation into undefined.
constexpr std::string_view kOpsEntry = R"js(import { op_tarvex_param_get } from "ext:core/ops";
const hidden = (name, value) =>
  Object.defineProperty(globalThis, name, { value, enumerable: false, writable: false });
const createApi = (creator) => Object.freeze({ creator: Object.freeze({ ...creator }) });
hidden("__tarvex_create_api", createApi);
hidden("__tarvex_user_api", createApi({ kind: "user" }));
hidden("__tarvex_param_get", (specifier, key) => op_tarvex_param_get(specifier, key) ?? undefined);
hidden("__tarvex_store", Object.freeze({}));
hidden("__tarvex_interop_consumer", (producer) => Object.freeze({
  state: (name) => Object.freeze({ producer, name }),
  event: (name) => Object.freeze({ producer, name }),
  procedure: (name) => Object.freeze({ producer, name }),
}));
)js";

// `areas` is a getter, so each read calls the operation again instead of keeping the first list.
constexpr std::string_view kMapperEntry =
    R"js(import { op_tarvex_mapper_list_area_ids } from "ext:core/ops";
class Area {}
Object.defineProperty(globalThis, "Area", { value: Area, enumerable: false, writable: false });
Object.defineProperty(globalThis, "mapper", {
  value: Object.freeze({ get areas() { return op_tarvex_mapper_list_area_ids(); } }),
  enumerable: false,
  writable: false,
});
)js";

} // namespace

EntryModules interim_entry_modules() {
    return {.ops_source = std::string(kOpsEntry), .mapper_source = std::string(kMapperEntry)};
}

} // namespace tarvex_core::session::runtime::script_engine
