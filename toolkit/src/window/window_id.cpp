/*
 * Hands out window ids from one atomic counter that starts at 1, so a default id of 0 is not among
 * the first ones given.
 */
#include "window/window_id.hpp"

#include <atomic>

namespace tarvex_toolkit::window {

WindowId WindowId::unique() {
    static std::atomic<std::uint64_t> next{1};
    return WindowId{next.fetch_add(1, std::memory_order_relaxed)};
}

} // namespace tarvex_toolkit::window
