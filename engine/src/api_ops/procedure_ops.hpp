#pragma once

#include "api_ops/op_frame.hpp"
#include "runtime/extension.hpp"
#include "session/runtime/origin.hpp"

#include <string_view>
#include <vector>

namespace tarvex_engine::api_ops {

using tarvex_core::session::runtime::IsolateId;
using tarvex_core::session::runtime::Origin;

struct RootEntry;

enum class GateAnswer { Passed, NotPassed };

/// Whether the caller may act as `root`'s producer (`verb` names the act, e.g. "state
/// write"): an error for a previous-generation view or a consumer root; not passed, after the
/// non-home report, for a copy of a package that is not its installed instance.
[[nodiscard]] StoreResult<GateAnswer> home_gate(OpState& state, const RootEntry& root,
                                                std::string_view verb);

/// Tells that `isolate`, not the home instance of `producer`, tried to `verb`: a warning on
/// every call (throttled), and once per producer and isolate in each build of the scripts an
/// "[interop] " line in the session's output. Never fails.
void report_non_home(OpState& state, std::string_view verb, const Origin& producer,
                     const IsolateId& isolate);

/// "user" for the main isolate, "tarvex://owner/name" (A-Z lower-cased) for a package's.
[[nodiscard]] std::string sender_text(const IsolateId& isolate);

/// Binds `op_tarvex_procedure_on` and `op_tarvex_procedure_post` in place of their stubs.
void bind_procedure_ops(std::vector<tarvex_jsrt::runtime::OpDecl>& decls);

} // namespace tarvex_engine::api_ops
