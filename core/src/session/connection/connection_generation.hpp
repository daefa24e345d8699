#pragma once

#include <compare>
#include <cstdint>

namespace tarvex_core::session::connection {

/// Which connection of a session an event comes from. Every `connection_spawn` starts a new
/// generation, so the runtime can drop what a replaced connection still reports.
struct ConnectionGeneration {
    std::uint64_t value = 0;
    auto operator<=>(const ConnectionGeneration&) const = default;
};

} // namespace tarvex_core::session::connection
