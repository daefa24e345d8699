#pragma once

#include "session/runtime/session_runtime_state.hpp"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <string>

namespace tarvex_core::session::runtime {

/// The line that reports a finished load of `areas` areas, `shared` of them someone else's.
[[nodiscard]] std::string maps_loaded_text(std::size_t areas, std::size_t shared,
                                           std::chrono::milliseconds took);

/// Loads the session's maps into its mapper, saying so in the main pane: "Loading maps..."
/// and then what came of it. Nothing at all for a session without a mapper. Flushes nothing:
/// the lines go out with the run's first batch.
boost::asio::awaitable<void> load_session_maps(SessionRuntimeState& state);

} // namespace tarvex_core::session::runtime
