#include "session/connection/line_pool.hpp"

#include <array>
#include <cstdint>
#include <utility>

namespace tarvex_core::session::connection {
namespace {

// Room for the shared pointer's control block with the deleter and allocator below.
constexpr std::size_t kControlBlockBytes = 64;
// Storage a record keeps for the next line; a record that held a longer line gives it back.
// A line kept in the scrollback holds all its record's storage, so this stays small.
constexpr std::size_t kKeptTextBytes = 512;
constexpr std::size_t kKeptSpans = 16;
// Set in `Returns::head` once the pool is gone: records given back then are freed.
constexpr std::uintptr_t kPoolGone = 1;

} // namespace

struct LinePool::Returns {
    // The records given back, a stack pushed from any thread and emptied whole by the pool.
    std::atomic<std::uintptr_t> head{0};
};

struct LinePool::Slot {
    alignas(std::max_align_t) std::array<std::byte, kControlBlockBytes> control{};
    StyledLine line;
    Slot* next = nullptr;
    std::shared_ptr<Returns> returns;
};

namespace {

using Slot = LinePool::Slot;

void line_pool_free_list(Slot* slot) {
    while (slot != nullptr)
        delete std::exchange(slot, slot->next);
}

// Pushes a record no one holds any more; once the pool is gone, frees it instead.
void line_pool_give_back(Slot* slot) {
    std::atomic<std::uintptr_t>& head = slot->returns->head;
    std::uintptr_t top = head.load(std::memory_order_relaxed);
    do {
        if (top == kPoolGone) {
            delete slot;
            return;
        }
        slot->next = reinterpret_cast<Slot*>(top);
    } while (!head.compare_exchange_weak(top, reinterpret_cast<std::uintptr_t>(slot),
                                         std::memory_order_release, std::memory_order_relaxed));
}

// What a line holds of other objects goes when its last holder lets go; its own storage
// stays for the next line.
struct LinePoolRelease {
    void operator()(StyledLine* line) const {
        line->links.clear();
        line->raw.reset();
    }
};

// Places the control block inside the record's slot and hands the slot back with it.
template <typename T> struct LinePoolAllocator {
    using value_type = T;

    explicit LinePoolAllocator(Slot* owner) : slot(owner) {}
    template <typename U> LinePoolAllocator(const LinePoolAllocator<U>& other) : slot(other.slot) {}

    T* allocate(std::size_t count) {
        static_assert(sizeof(T) <= kControlBlockBytes && alignof(T) <= alignof(std::max_align_t));
        (void)count; // always one control block
        return reinterpret_cast<T*>(slot->control.data());
    }
    void deallocate(T* /*block*/, std::size_t /*count*/) { line_pool_give_back(slot); }

    template <typename U> bool operator==(const LinePoolAllocator<U>& other) const {
        return slot == other.slot;
    }

    Slot* slot;
};

template <typename Storage> void line_pool_trim(Storage& storage, std::size_t keep) {
    if (storage.capacity() > keep) {
        Storage().swap(storage);
    } else {
        storage.clear();
    }
}

} // namespace

LinePool::LinePool() : returns_(std::make_shared<Returns>()) {}

LinePool::~LinePool() {
    line_pool_free_list(free_);
    delete current_;
    // Records still held are freed as they come back.
    const std::uintptr_t given_back = returns_->head.exchange(kPoolGone, std::memory_order_acquire);
    line_pool_free_list(reinterpret_cast<Slot*>(given_back));
}

StyledLine& LinePool::start() {
    if (current_ == nullptr && unpooled_ == nullptr) {
        current_ = take_slot();
        if (current_ == nullptr) {
            unpooled_ = std::make_shared<StyledLine>();
            return *unpooled_;
        }
    }
    StyledLine& line = current_ != nullptr ? current_->line : *unpooled_;
    line_pool_trim(line.text, kKeptTextBytes);
    line_pool_trim(line.spans, kKeptSpans);
    line_pool_trim(line.links, kKeptSpans);
    line.raw.reset();
    return line;
}

SharedLine LinePool::share() {
    if (unpooled_ != nullptr) return std::move(unpooled_);
    Slot* slot = std::exchange(current_, nullptr);
    return SharedLine(&slot->line, LinePoolRelease{}, LinePoolAllocator<StyledLine>(slot));
}

LinePool::Slot* LinePool::take_slot() {
    if (free_ == nullptr) {
        free_ = reinterpret_cast<Slot*>(returns_->head.exchange(0, std::memory_order_acquire));
    }
    if (free_ != nullptr) return std::exchange(free_, free_->next);
    if (slots_made_ == kPooledLines) return nullptr;
    ++slots_made_;
    auto* slot = new Slot;
    slot->returns = returns_;
    return slot;
}

} // namespace tarvex_core::session::connection
