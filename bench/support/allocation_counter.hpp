#pragma once

#include <cstdint>

namespace tarvex_bench {

/// Heap allocations made so far by every thread of the benchmark process: the binary replaces
/// the global `operator new`, so each call, of any form, is counted once.
[[nodiscard]] std::uint64_t allocations_so_far();

} // namespace tarvex_bench
