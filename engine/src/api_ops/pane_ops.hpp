#pragma once

#include "api_ops/op_frame.hpp"
#include "runtime/extension.hpp"

#include <expected>
#include <optional>
#include <string_view>
#include <vector>

namespace tarvex_engine::api_ops {

using tarvex_core::session::runtime::PaneEntry;
using tarvex_core::session::runtime::PaneId;
using tarvex_core::session::runtime::PaneOwner;
using tarvex_core::session::runtime::SessionId;

/// The terminal pane `name` of `owner` in the calling session, or none for another session,
/// which checks the name itself when it takes the request. Refuses an unknown pane and one
/// without a terminal.
[[nodiscard]] std::expected<std::optional<PaneEntry>, PaneOpError>
check_terminal_pane(OpState& state, SessionId session, const PaneOwner& owner,
                    std::string_view name);

/// The pane the calling isolate routes the current line to: by name id when `name_id` is 0 or
/// more, else by name; only the main pane and the caller's own terminal panes qualify.
[[nodiscard]] std::expected<PaneId, PaneOpError>
routing_target(OpState& state, std::int32_t name_id, std::string_view name);

/// Binds the pane operations (resolve, list, clear, close, split) and the pane echoes in place
/// of their stubs.
void bind_pane_ops(std::vector<tarvex_jsrt::runtime::OpDecl>& decls);

} // namespace tarvex_engine::api_ops
