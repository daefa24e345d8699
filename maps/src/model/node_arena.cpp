#include "model/node_arena.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own calls; their headers do not ship with every compiler.
extern "C" void __asan_poison_memory_region(const volatile void* address, std::size_t size);
extern "C" void __asan_unpoison_memory_region(const volatile void* address, std::size_t size);
extern "C" void __lsan_register_root_region(const void* address, std::size_t size);
#endif

namespace tarvex_maps::model {
namespace {

constexpr std::size_t kMebibyte = std::size_t{1} << 20;
constexpr std::size_t kHugePage = 2 * kMebibyte;
constexpr std::size_t kRegionBytes = 64 * kMebibyte;
// What a thread carves its blocks from without the lock.
constexpr std::size_t kRunBytes = 256 * 1024;
// What moves between a thread's cache and the pool at once.
constexpr std::size_t kBatchBytes = 16 * 1024;

constexpr std::size_t kClassStep = kNodeBlockAlign;
constexpr std::size_t kClasses = kLargestNodeBlock / kClassStep + 1;
// A free block holds its links: the next block, the next batch and the batch's count.
constexpr std::size_t kLinkWords = 3;
constexpr std::size_t kSmallestClass = (kLinkWords * sizeof(void*) + kClassStep - 1) / kClassStep;

// How many freed bytes a thread keeps poisoned in a sanitizer build before it reuses the oldest.
constexpr std::size_t kQuarantineBytes = 8 * kMebibyte;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
// Poisoned past each block, so running over its end shows as it would on the heap.
constexpr std::size_t kRedzone = 16;
void poison(const void* address, std::size_t size) { __asan_poison_memory_region(address, size); }
void unpoison(const void* address, std::size_t size) {
    __asan_unpoison_memory_region(address, size);
}
#else
constexpr bool kSanitized = false;
constexpr std::size_t kRedzone = 0;
void poison(const void*, std::size_t) {}
void unpoison(const void*, std::size_t) {}
#endif

static_assert(kRegionBytes % kRunBytes == 0 && kRegionBytes % kHugePage == 0);

std::size_t class_of(std::size_t bytes) {
    return std::max(kSmallestClass, (bytes + kClassStep - 1) / kClassStep);
}
std::size_t class_bytes(std::size_t size_class) { return size_class * kClassStep + kRedzone; }
std::uint32_t batch_blocks(std::size_t size_class) {
    return static_cast<std::uint32_t>(
        std::max<std::size_t>(8, kBatchBytes / class_bytes(size_class)));
}

enum LinkWord : std::size_t { kNext, kNextBatch, kBatchCount, kRunEnd = kNextBatch };

// A free block's links, read and written through copies: in a sanitizer build the block is
// poisoned all the time it is free, but for these moments.
std::uintptr_t link(void* block, LinkWord word) {
    std::uintptr_t value = 0;
    auto* at = static_cast<std::byte*>(block) + word * sizeof(value);
    unpoison(at, sizeof(value));
    std::memcpy(&value, at, sizeof(value));
    poison(at, sizeof(value));
    return value;
}
void set_link(void* block, LinkWord word, std::uintptr_t value) {
    auto* at = static_cast<std::byte*>(block) + word * sizeof(value);
    unpoison(at, sizeof(value));
    std::memcpy(at, &value, sizeof(value));
    poison(at, sizeof(value));
}
void* next_of(void* block) { return reinterpret_cast<void*>(link(block, kNext)); }
void set_next(void* block, void* next) {
    set_link(block, kNext, reinterpret_cast<std::uintptr_t>(next));
}

struct Quarantined {
    void* block;
    std::size_t size_class;
};

// One thread's blocks. Only its thread touches it, but for the registry's links and the
// count others read.
struct Cache {
    void* heads[kClasses] = {};
    std::uint32_t counts[kClasses] = {};
    std::byte* run_next = nullptr;
    std::byte* run_end = nullptr;
    // Written by its thread alone, read by `node_arena_use` on any.
    std::atomic<std::int64_t> in_use{0};
    Cache* previous = nullptr;
    Cache* next = nullptr;
    std::deque<Quarantined> quarantine;
    std::size_t quarantine_bytes = 0;

    void count(std::int64_t bytes) {
        in_use.store(in_use.load(std::memory_order_relaxed) + bytes, std::memory_order_relaxed);
    }
};

struct Pool {
    std::mutex lock;
    // Per class, a stack of batches: each batch a list of free blocks, its first block holding
    // the next batch and the batch's count.
    void* batches[kClasses] = {};
    // Read without the lock, so a thread with nothing to take passes by it.
    std::atomic<std::uint32_t> batch_counts[kClasses] = {};
    std::byte* region_next = nullptr;
    std::byte* region_end = nullptr;
    std::uint64_t carved = 0;
    // Ends of runs too short for any block.
    std::uint64_t wasted = 0;
    // The unused ends of ended threads' runs, each holding the next and its own end.
    std::byte* spare_runs = nullptr;
    // What the caches of ended threads held.
    std::int64_t retired_in_use = 0;
    Cache* caches = nullptr;
    // For a thread whose own cache has already ended (a map freed by a later thread-local
    // destructor), used under the lock.
    Cache orphan;
};

// Never destroyed: maps in statics free their nodes after every static destructor could run.
Pool& node_pool() {
    static Pool* const shared = new Pool;
    return *shared;
}

std::byte* map_region() {
    const std::size_t span = kRegionBytes + kHugePage;
    void* mapped = ::mmap(nullptr, span, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start) ::munmap(mapped, aligned - start);
    const std::uintptr_t tail = aligned + kRegionBytes;
    if (start + span > tail) ::munmap(reinterpret_cast<void*>(tail), start + span - tail);
    auto* region = reinterpret_cast<std::byte*>(aligned);
    // Where the system has no huge pages for us the region stays on ordinary ones.
    (void)::madvise(region, kRegionBytes, MADV_HUGEPAGE);
#if defined(__SANITIZE_ADDRESS__)
    poison(region, kRegionBytes);
    // Nodes hold the only pointers to heap blocks (texts, shared rooms): the leak check
    // must look through the region as it does through the heap.
    __lsan_register_root_region(region, kRegionBytes);
#endif
    return region;
}

void keep_free(Pool& shared, Cache& cache, std::size_t size_class, void* block, bool locked);

// The class of a free piece `bytes` long, or 0 where it is too short for any.
std::size_t class_fitting(std::size_t bytes) {
    if (bytes < class_bytes(kSmallestClass)) return 0;
    return std::min(kClasses - 1, (bytes - kRedzone) / kClassStep);
}

// Gives `cache` a fresh run, an ended thread's unused end of one first. The end of its last
// run, too short for the block asked, becomes a free block of the class it fits. Under the
// pool's lock.
void take_run(Pool& shared, Cache& cache) {
    const auto unused = static_cast<std::size_t>(cache.run_end - cache.run_next);
    if (const std::size_t size_class = class_fitting(unused)) {
        keep_free(shared, cache, size_class, cache.run_next, true);
    } else {
        shared.wasted += unused;
    }
    if (std::byte* spare = shared.spare_runs) {
        shared.spare_runs = reinterpret_cast<std::byte*>(link(spare, kNext));
        cache.run_next = spare;
        cache.run_end = reinterpret_cast<std::byte*>(link(spare, kRunEnd));
        return;
    }
    if (shared.region_next == shared.region_end) {
        shared.region_next = map_region();
        shared.region_end = shared.region_next + kRegionBytes;
    }
    cache.run_next = shared.region_next;
    cache.run_end = shared.region_next + kRunBytes;
    shared.region_next += kRunBytes;
    shared.carved += kRunBytes;
}

// Moves one batch of `size_class` from the pool into the empty list of `cache`; false when the
// pool has none. Under the pool's lock.
bool take_batch(Pool& shared, Cache& cache, std::size_t size_class) {
    void* batch = shared.batches[size_class];
    if (batch == nullptr) return false;
    shared.batches[size_class] = reinterpret_cast<void*>(link(batch, kNextBatch));
    shared.batch_counts[size_class].fetch_sub(1, std::memory_order_relaxed);
    cache.heads[size_class] = batch;
    cache.counts[size_class] = static_cast<std::uint32_t>(link(batch, kBatchCount));
    return true;
}

// Under the pool's lock.
void give_batch(Pool& shared, std::size_t size_class, void* batch, std::uint32_t count) {
    set_link(batch, kBatchCount, count);
    set_link(batch, kNextBatch, reinterpret_cast<std::uintptr_t>(shared.batches[size_class]));
    shared.batches[size_class] = batch;
    shared.batch_counts[size_class].fetch_add(1, std::memory_order_relaxed);
}

void* take(Pool& shared, Cache& cache, std::size_t size_class, bool locked) {
    void* block = cache.heads[size_class];
    if (block == nullptr && shared.batch_counts[size_class].load(std::memory_order_relaxed) > 0) {
        std::unique_lock hold(shared.lock, std::defer_lock);
        if (!locked) hold.lock();
        take_batch(shared, cache, size_class);
        block = cache.heads[size_class];
    }
    const std::size_t size = class_bytes(size_class);
    if (block != nullptr) {
        cache.heads[size_class] = next_of(block);
        --cache.counts[size_class];
    } else {
        if (static_cast<std::size_t>(cache.run_end - cache.run_next) < size) {
            std::unique_lock hold(shared.lock, std::defer_lock);
            if (!locked) hold.lock();
            take_run(shared, cache);
        }
        block = cache.run_next;
        cache.run_next += size;
    }
    cache.count(static_cast<std::int64_t>(size));
    return block;
}

// Puts a free block on `cache`'s list, sending a batch to the pool when the list is long.
void keep_free(Pool& shared, Cache& cache, std::size_t size_class, void* block, bool locked) {
    set_next(block, cache.heads[size_class]);
    cache.heads[size_class] = block;
    const std::uint32_t batch = batch_blocks(size_class);
    if (++cache.counts[size_class] < 2 * batch) return;
    void* last = block;
    for (std::uint32_t i = 1; i < batch; ++i)
        last = next_of(last);
    cache.heads[size_class] = next_of(last);
    cache.counts[size_class] -= batch;
    set_next(last, nullptr);
    std::unique_lock hold(shared.lock, std::defer_lock);
    if (!locked) hold.lock();
    give_batch(shared, size_class, block, batch);
}

void release(Pool& shared, Cache& cache, std::size_t size_class, void* block, bool locked) {
    const std::size_t size = class_bytes(size_class);
    cache.count(-static_cast<std::int64_t>(size));
    if constexpr (kSanitized) {
        poison(block, size);
        cache.quarantine.push_back({block, size_class});
        cache.quarantine_bytes += size;
        if (cache.quarantine_bytes <= kQuarantineBytes) return;
        const Quarantined oldest = cache.quarantine.front();
        cache.quarantine.pop_front();
        cache.quarantine_bytes -= class_bytes(oldest.size_class);
        keep_free(shared, cache, oldest.size_class, oldest.block, locked);
        return;
    }
    keep_free(shared, cache, size_class, block, locked);
}

// A thread's end: its free blocks go to the pool, its count to the ended threads'.
void retire(Cache* cache) {
    Pool& shared = node_pool();
    std::lock_guard hold(shared.lock);
    for (const Quarantined& waiting : cache->quarantine) {
        keep_free(shared, *cache, waiting.size_class, waiting.block, true);
    }
    for (std::size_t size_class = 0; size_class < kClasses; ++size_class) {
        if (cache->heads[size_class] != nullptr) {
            give_batch(shared, size_class, cache->heads[size_class], cache->counts[size_class]);
        }
    }
    const auto unused = static_cast<std::size_t>(cache->run_end - cache->run_next);
    if (unused >= class_bytes(kClasses - 1)) {
        set_link(cache->run_next, kNext, reinterpret_cast<std::uintptr_t>(shared.spare_runs));
        set_link(cache->run_next, kRunEnd, reinterpret_cast<std::uintptr_t>(cache->run_end));
        shared.spare_runs = cache->run_next;
    } else if (const std::size_t size_class = class_fitting(unused)) {
        give_batch(shared, size_class, cache->run_next, 1);
    } else {
        shared.wasted += unused;
    }
    shared.retired_in_use += cache->in_use.load(std::memory_order_relaxed);
    (cache->previous != nullptr ? cache->previous->next : shared.caches) = cache->next;
    if (cache->next != nullptr) cache->next->previous = cache->previous;
    delete cache;
}

thread_local Cache* this_thread = nullptr;
thread_local bool this_thread_ended = false;

struct CacheOwner {
    Cache* cache;
    explicit CacheOwner(Cache* made) : cache(made) {}
    CacheOwner(const CacheOwner&) = delete;
    CacheOwner& operator=(const CacheOwner&) = delete;
    ~CacheOwner() {
        if (cache != nullptr) retire(cache);
        this_thread = nullptr;
        this_thread_ended = true;
    }
};

Cache* registered_cache() {
    auto* cache = new (std::nothrow) Cache;
    if (cache == nullptr) return nullptr;
    Pool& shared = node_pool();
    std::lock_guard hold(shared.lock);
    cache->next = shared.caches;
    if (shared.caches != nullptr) shared.caches->previous = cache;
    shared.caches = cache;
    return cache;
}

// This thread's cache, or null once it has ended (or could not be made).
Cache* thread_cache() {
    if (this_thread != nullptr) [[likely]]
        return this_thread;
    if (this_thread_ended) return nullptr;
    thread_local CacheOwner owner{registered_cache()};
    this_thread = owner.cache;
    return this_thread;
}

} // namespace

void* node_block_allocate(std::size_t bytes) {
    assert(bytes <= kLargestNodeBlock);
    const std::size_t size_class = class_of(bytes);
    Pool& shared = node_pool();
    void* block = nullptr;
    if (Cache* cache = thread_cache()) {
        block = take(shared, *cache, size_class, false);
    } else {
        std::lock_guard hold(shared.lock);
        block = take(shared, shared.orphan, size_class, true);
    }
    unpoison(block, bytes);
    return block;
}

void node_block_free(void* block, std::size_t bytes) noexcept {
    const std::size_t size_class = class_of(bytes);
    Pool& shared = node_pool();
    if (Cache* cache = thread_cache()) {
        release(shared, *cache, size_class, block, false);
        return;
    }
    std::lock_guard hold(shared.lock);
    release(shared, shared.orphan, size_class, block, true);
}

std::size_t node_block_held(std::size_t bytes) { return class_bytes(class_of(bytes)); }

NodeArenaUse node_arena_use() {
    Pool& shared = node_pool();
    std::lock_guard hold(shared.lock);
    std::int64_t in_use =
        shared.retired_in_use + shared.orphan.in_use.load(std::memory_order_relaxed);
    for (const Cache* cache = shared.caches; cache != nullptr; cache = cache->next) {
        in_use += cache->in_use.load(std::memory_order_relaxed);
    }
    return {static_cast<std::uint64_t>(std::max<std::int64_t>(in_use, 0)), shared.wasted,
            shared.carved};
}

} // namespace tarvex_maps::model
