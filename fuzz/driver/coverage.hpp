#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Edge coverage and comparison operands gathered from code compiled with
// -fsanitize-coverage=trace-pc,trace-cmp: GCC calls the hooks in coverage.cpp at every basic
// block and comparison. Everything here belongs to the driver's one fuzzing thread; the hooks
// run on whatever thread the target uses, which only blurs the picture a little.
namespace tarvex_fuzz::driver {

/// Slots of the edge map: a basic block pair hashes to one, as AFL does it.
constexpr std::size_t kEdgeMapSize = std::size_t{1} << 16;

/// Starts a run: the block before the first one is none.
void coverage_begin_run();

/// Merges the run's hits into the total seen; true when the run reached a slot, or reached it
/// a number of times in a band (1, 2, 3, 4-7, ... 128+), that no earlier run did.
[[nodiscard]] bool coverage_end_run();

/// Slots any run has reached: the edges reached, give or take hash collisions.
[[nodiscard]] std::size_t coverage_edges_reached();

/// A constant or memory block some comparison met lately, as bytes to splice into an input;
/// empty while none was seen. `choice` picks among them.
[[nodiscard]] std::string coverage_compare_operand(std::uint64_t choice);

} // namespace tarvex_fuzz::driver
