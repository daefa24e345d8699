#pragma once

#include <chrono>

// Leaks per run, as libFuzzer finds them: allocations and frees are counted, and a run that
// leaves more allocations than frees gets a full leak check. Caches the code under test fills
// once make the counts differ without a leak, so checks are limited to a share of the time.
namespace tarvex_fuzz::driver {

/// Starts counting allocations and frees. Call once, before the first run.
void install_leak_counting();

/// Marks the start of a run's allocations.
void leak_check_begin_run();

enum class LeakCheckPolicy {
    /// Every run whose counts differ is checked: for the seeds and for replayed inputs.
    Always,
    /// Checks are skipped while they have taken more than a tenth of the time so far.
    WithinShareOfTime,
};

/// After a run: true when its allocations outnumbered its frees, a leak check ran and found
/// memory nothing refers to (the sanitizer has then printed where it was allocated).
[[nodiscard]] bool leak_check_end_run(LeakCheckPolicy policy, std::chrono::nanoseconds elapsed);

} // namespace tarvex_fuzz::driver
