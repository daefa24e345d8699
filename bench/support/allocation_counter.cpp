/*
 * Counts heap allocations by replacing the global `new` and `delete` of the whole binary. Every
 * form of `new` goes through one of two allocate helpers, which add one to the calling thread's
 * slot and then ask the C allocator; the throwing forms turn a null result into bad_alloc. The
 * count is read by summing the slots, so the cost of a stretch of code is the difference between
 * two readings.
 */
#include "support/allocation_counter.hpp"

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>

namespace tarvex_bench {
namespace {

// Each thread counts in a slot of its own, so counting costs no cache-line traffic between
// the threads of a session; slots are shared only beyond this many threads.
constexpr std::size_t kSlots = 64;
constexpr std::size_t kCacheLineBytes = 64;

// The alignment also pads the size to a full cache line, so neighbouring slots in the array never
// share one.
struct alignas(kCacheLineBytes) Slot {
    std::atomic<std::uint64_t> count{0};
};

// Constant-initialised, so allocations made by other static initialisers before main are counted
// correctly too.
std::array<Slot, kSlots> slots;
std::atomic<std::size_t> next_slot{0};

void count_one() {
    // Constant-initialised, so reaching it costs no guard check after the first time.
    constexpr std::size_t kUnassigned = kSlots;
    thread_local std::size_t slot = kUnassigned;
    // The unassigned value equals kSlots, which the modulo can never yield. The 65th thread draws
    // 64 and gets slot 0 again, which is why the counts are atomic.
    if (slot == kUnassigned) slot = next_slot.fetch_add(1, std::memory_order_relaxed) % kSlots;
    // Relaxed order is enough: no other data is published through the counter.
    slots[slot].count.fetch_add(1, std::memory_order_relaxed);
}

// Nothing on this path may use `new`, or it would call itself without end. A request that then
// fails has already been counted.
void* allocate(std::size_t size) {
    count_one();
    // malloc(0) may return null, which the throwing forms would take for exhausted memory, so an
    // empty request asks for one byte.
    return std::malloc(size == 0 ? 1 : size);
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment) {
    count_one();
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a multiple of the alignment.
    const std::size_t rounded = (size + align - 1) / align * align;
    // Size 100 at alignment 64 becomes 163 / 64 * 64 = 128. Size 0 stays 0 after rounding and is
    // raised to one full alignment, so null still means failure.
    return std::aligned_alloc(align, rounded == 0 ? align : rounded);
}

void* allocate_or_throw(std::size_t size) {
    void* memory = allocate(size);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
}

void* allocate_aligned_or_throw(std::size_t size, std::align_val_t alignment) {
    void* memory = allocate_aligned(size, alignment);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
}

} // namespace

// The slots are read one after another, so the total is exact only while no other thread
// allocates. Frees are not subtracted, so it never goes down through them.
std::uint64_t allocations_so_far() {
    std::uint64_t total = 0;
    for (const Slot& slot : slots)
        total += slot.count.load(std::memory_order_relaxed);
    return total;
}

} // namespace tarvex_bench

// The replacements: every form of `new` counts, every form of `delete` frees what it made.
void* operator new(std::size_t size) { return tarvex_bench::allocate_or_throw(size); }
void* operator new[](std::size_t size) { return tarvex_bench::allocate_or_throw(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return tarvex_bench::allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return tarvex_bench::allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return tarvex_bench::allocate_aligned_or_throw(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return tarvex_bench::allocate_aligned_or_throw(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return tarvex_bench::allocate_aligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return tarvex_bench::allocate_aligned(size, alignment);
}
// One free serves all the forms below, because malloc and aligned_alloc memory are both released
// by it; the size and alignment arguments are not needed. Deleting null does nothing.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(memory);
}
