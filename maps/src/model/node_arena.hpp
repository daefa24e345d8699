#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace tarvex_maps::model {

/// Small blocks for the nodes of the persistent maps and for rooms' texts, carved from 2 MiB-
/// aligned regions the system is asked to back with huge pages (where it does not, they are
/// ordinary pages): a lookup through a big map then misses the TLB far less than on the
/// heap's 4 KiB pages.
///
/// Blocks come in size classes of 16 bytes; freed blocks are kept per class in the freeing
/// thread's cache and move in batches through a shared pool, so a block freed on one thread
/// is reused on another and the memory stays bounded however many writes come. Any thread may
/// free any block. Regions are never given back to the system. In a sanitizer build a freed
/// block stays poisoned and waits in a queue before it is reused, so a use after free shows
/// as it would with the heap.
inline constexpr std::size_t kLargestNodeBlock = 2048;
inline constexpr std::size_t kNodeBlockAlign = 16;

/// A block of at least `bytes` (at most `kLargestNodeBlock`), aligned to `kNodeBlockAlign`.
/// Throws `std::bad_alloc` when the system gives no more memory.
[[nodiscard]] void* node_block_allocate(std::size_t bytes);

/// Frees a block `node_block_allocate(bytes)` gave, on any thread.
void node_block_free(void* block, std::size_t bytes) noexcept;

/// What a block of `bytes` counts in `NodeArenaUse::in_use`: its size class.
[[nodiscard]] std::size_t node_block_held(std::size_t bytes);

/// Whether a block of `bytes` aligned to `align` comes from the arena. Longer or more aligned
/// ones (a long list of keys of one hash, a room's long description) come from the heap.
[[nodiscard]] constexpr bool node_block_fits(std::size_t bytes, std::align_val_t align) {
    return bytes <= kLargestNodeBlock && static_cast<std::size_t>(align) <= kNodeBlockAlign;
}

/// A block of `bytes` aligned to `align`, from the arena where it fits, else from the heap.
[[nodiscard]] inline void* arena_or_heap_allocate(std::size_t bytes, std::align_val_t align) {
    return node_block_fits(bytes, align) ? node_block_allocate(bytes)
                                         : ::operator new(bytes, align);
}

/// Frees a block `arena_or_heap_allocate(bytes, align)` gave.
inline void arena_or_heap_free(void* block, std::size_t bytes, std::align_val_t align) noexcept {
    if (node_block_fits(bytes, align)) {
        node_block_free(block, bytes);
    } else {
        ::operator delete(block, bytes, align);
    }
}

/// What such a block takes: its size class in the arena, its bytes on the heap.
[[nodiscard]] inline std::size_t arena_or_heap_held(std::size_t bytes, std::align_val_t align) {
    return node_block_fits(bytes, align) ? node_block_held(bytes) : bytes;
}

/// What the blocks take, over all threads.
struct NodeArenaUse {
    /// The blocks handed out and not yet freed, each by its size class: what the maps hold,
    /// as a heap counts its chunks.
    std::uint64_t in_use = 0;
    /// Ends of carved runs too short for any block, lost for good.
    std::uint64_t wasted = 0;
    /// All taken from the regions for blocks: in use, wasted, free in caches and pools,
    /// waiting to be reused, or not yet carved from a thread's run. It grows only when no
    /// freed block fits.
    std::uint64_t carved = 0;
};
[[nodiscard]] NodeArenaUse node_arena_use();

} // namespace tarvex_maps::model
