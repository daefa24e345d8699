#include "driver/leak_check.hpp"

#include <sanitizer/lsan_interface.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

// The sanitizer runtime has this hook; GCC's sanitizer headers do not declare it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*on_allocation)(const volatile void*,
                                                                               std::size_t),
                                                         void (*on_free)(const volatile void*));

namespace tarvex_fuzz::driver {
namespace {

// Leak checks may take a tenth of the fuzzing time at most.
constexpr std::int64_t kLeakCheckShareDivisor = 10;

std::atomic<std::uint64_t> allocations{0};
std::atomic<std::uint64_t> frees{0};
std::uint64_t allocations_at_start = 0;
std::uint64_t frees_at_start = 0;
std::chrono::nanoseconds time_in_checks{0};

extern "C" void count_allocation(const volatile void*, std::size_t) {
    allocations.fetch_add(1, std::memory_order_relaxed);
}
extern "C" void count_free(const volatile void*) { frees.fetch_add(1, std::memory_order_relaxed); }

} // namespace

void install_leak_counting() {
    __sanitizer_install_malloc_and_free_hooks(count_allocation, count_free);
}

void leak_check_begin_run() {
    allocations_at_start = allocations.load(std::memory_order_relaxed);
    frees_at_start = frees.load(std::memory_order_relaxed);
}

bool leak_check_end_run(LeakCheckPolicy policy, std::chrono::nanoseconds elapsed) {
    const std::uint64_t allocated =
        allocations.load(std::memory_order_relaxed) - allocations_at_start;
    const std::uint64_t freed = frees.load(std::memory_order_relaxed) - frees_at_start;
    if (allocated <= freed) return false;
    if (policy == LeakCheckPolicy::WithinShareOfTime &&
        time_in_checks * kLeakCheckShareDivisor > elapsed) {
        return false;
    }
    const auto started = std::chrono::steady_clock::now();
    const bool leaked = __lsan_do_recoverable_leak_check() != 0;
    time_in_checks += std::chrono::steady_clock::now() - started;
    return leaked;
}

} // namespace tarvex_fuzz::driver
