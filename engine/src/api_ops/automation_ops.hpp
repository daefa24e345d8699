#pragma once

#include "api_ops/op_frame.hpp"
#include "automations/creator.hpp"
#include "runtime/extension.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace v8 {
class Array;
}

// The frame every runtime alias, trigger and hotkey operation shares: the creator id becomes
// the caller's owner, patterns are read and compiled before anything is claimed, and the
// change is queued for the session's dispatcher.

namespace tarvex_engine::api_ops {

/// The creator that `creator_id` names in the calling isolate's identity table, or its
/// "names an event", "unknown interop root id" or "not a creator-seated root" message.
[[nodiscard]] std::expected<tarvex_records::automations::Creator, AutomationOpError>
resolve_creator_id(OpState& state, std::uint32_t creator_id);

/// Each element of `list` in its script string form; none when one cannot be read (its
/// exception is swallowed, as the caller only reports false).
[[nodiscard]] std::optional<std::vector<std::string>> read_pattern_list(OpCall& call,
                                                                        v8::Local<v8::Array> list);

/// Binds the runtime alias and trigger operations (create in both forms, query, remove and
/// switch) in place of their stubs.
void bind_automation_ops(std::vector<tarvex_jsrt::runtime::OpDecl>& decls);

} // namespace tarvex_engine::api_ops
