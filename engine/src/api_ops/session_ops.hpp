#pragma once

#include "runtime/extension.hpp"

#include <vector>

namespace tarvex_engine::api_ops {

/// Binds the session operations (send, raw send, echo, styled echo, reload) and the session
/// queries (current session, live sessions, a session's character) in place of their stubs.
void bind_session_ops(std::vector<tarvex_jsrt::runtime::OpDecl>& decls);

} // namespace tarvex_engine::api_ops
