#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace tarvex_core::session::runtime {

/// Emptied vectors kept for reuse, so that a stream of batches made and dropped on one thread
/// stops allocating once the batches have reached their usual length. A batch of tens of
/// kilobytes allocated and freed for every received chunk also makes the allocator merge its
/// free lists each time. Any thread may give and take, but room that another core wrote last
/// is slower to fill than fresh room.
template <typename T> class SpareStorage {
public:
    /// Keeps at most `kept` vectors, none with room for more than `largest` items.
    SpareStorage(std::size_t kept, std::size_t largest) : kept_(kept), largest_(largest) {}

    /// An empty vector, with the room of one given back earlier when there is one.
    [[nodiscard]] std::vector<T> take() {
        std::lock_guard lock(mutex_);
        if (spare_.empty()) return {};
        std::vector<T> taken = std::move(spare_.back());
        spare_.pop_back();
        return taken;
    }

    /// Empties `items`, dropping what it holds, and keeps its room unless enough is kept.
    void give(std::vector<T> items) {
        items.clear();
        if (items.capacity() == 0 || items.capacity() > largest_) return;
        std::lock_guard lock(mutex_);
        if (spare_.size() < kept_) spare_.push_back(std::move(items));
    }

private:
    std::size_t kept_;
    std::size_t largest_;
    std::mutex mutex_;
    std::vector<std::vector<T>> spare_;
};

} // namespace tarvex_core::session::runtime
