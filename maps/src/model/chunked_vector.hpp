#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace tarvex_maps::model {

/// What `held` points at, for a change: copied first when another owner shares it, so what
/// copies share is never changed.
template <typename T> T& owned_copy(std::shared_ptr<T>& held) {
    if (held.use_count() > 1) {
        held = std::make_shared<T>(*held);
    } else {
        // Whoever held it last let go: see all it did before changing it.
        std::atomic_thread_fence(std::memory_order_acquire);
    }
    return *held;
}

/// The chunk pointers of a chunked sequence, themselves in shared groups of `kGroup` once
/// there are more than that: copying the table costs one count per group, so a big
/// sequence's copy does not grow with its length, and a change copies one group. A small
/// table is one plain list.
template <typename Chunk, std::size_t kGroup = 64> class ChunkTable {
public:
    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] bool empty() const { return size_ == 0; }

    const Chunk& operator[](std::size_t chunk) const { return *held(chunk); }

    [[nodiscard]] const std::shared_ptr<Chunk>& held(std::size_t chunk) const {
        if (groups_.empty()) return small_[chunk];
        return (*groups_[chunk / kGroup])[chunk % kGroup];
    }

    /// The pointer to the chunk, for a change: its group copied first when shared.
    std::shared_ptr<Chunk>& slot(std::size_t chunk) {
        if (groups_.empty()) return small_[chunk];
        return owned_copy(groups_[chunk / kGroup])[chunk % kGroup];
    }

    void reserve(std::size_t chunks) {
        if (groups_.empty() && chunks <= kGroup) small_.reserve(chunks);
    }

    void push_back(std::shared_ptr<Chunk> chunk) {
        if (groups_.empty() && size_ < kGroup) {
            small_.push_back(std::move(chunk));
            ++size_;
            return;
        }
        if (groups_.empty()) {
            groups_.push_back(std::make_shared<Group>(std::move(small_)));
            small_ = Group();
        }
        if (size_ % kGroup == 0) {
            auto group = std::make_shared<Group>();
            group->reserve(kGroup);
            groups_.push_back(std::move(group));
        }
        owned_copy(groups_.back()).push_back(std::move(chunk));
        ++size_;
    }

    void pop_back() {
        --size_;
        if (groups_.empty()) {
            small_.pop_back();
            return;
        }
        owned_copy(groups_.back()).pop_back();
        if (groups_.back()->empty()) groups_.pop_back();
    }

private:
    using Group = std::vector<std::shared_ptr<Chunk>>;
    // Either `small_` holds every chunk or `groups_` does.
    Group small_;
    std::vector<std::shared_ptr<Group>> groups_;
    std::size_t size_ = 0;
};

/// A sequence held in fixed-size chunks that copies share: copying it copies one pointer per
/// chunk, and a change copies only the chunk it falls in when another copy holds that chunk.
/// Reads like a vector; changes are by place at the back or in place.
template <typename T, std::size_t kChunk = 32> class ChunkedVector {
public:
    using value_type = T;
    using size_type = std::size_t;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        reference operator*() const { return (*items_)[place_]; }
        pointer operator->() const { return &**this; }
        reference operator[](difference_type offset) const { return (*items_)[place_ + offset]; }
        const_iterator& operator++() {
            ++place_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++place_;
            return before;
        }
        const_iterator& operator--() {
            --place_;
            return *this;
        }
        const_iterator operator--(int) {
            const_iterator before = *this;
            --place_;
            return before;
        }
        const_iterator& operator+=(difference_type offset) {
            place_ += static_cast<size_type>(offset);
            return *this;
        }
        const_iterator& operator-=(difference_type offset) {
            place_ -= static_cast<size_type>(offset);
            return *this;
        }
        friend const_iterator operator+(const_iterator it, difference_type offset) {
            return it += offset;
        }
        friend const_iterator operator+(difference_type offset, const_iterator it) {
            return it += offset;
        }
        friend const_iterator operator-(const_iterator it, difference_type offset) {
            return it -= offset;
        }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return static_cast<difference_type>(a.place_) - static_cast<difference_type>(b.place_);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.place_ == b.place_;
        }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) {
            return a.place_ <=> b.place_;
        }

    private:
        friend class ChunkedVector;
        const_iterator(const ChunkedVector* items, size_type place)
            : items_(items), place_(place) {}

        const ChunkedVector* items_ = nullptr;
        size_type place_ = 0;
    };
    using iterator = const_iterator;

    ChunkedVector() = default;
    explicit ChunkedVector(std::vector<T> items) {
        chunks_.reserve((items.size() + kChunk - 1) / kChunk);
        for (size_type start = 0; start < items.size(); start += kChunk) {
            auto chunk = std::make_shared<std::vector<T>>();
            const size_type end = std::min(items.size(), start + kChunk);
            chunk->reserve(end - start);
            for (size_type i = start; i < end; ++i) {
                chunk->push_back(std::move(items[i]));
            }
            chunks_.push_back(std::move(chunk));
        }
        size_ = items.size();
    }

    [[nodiscard]] size_type size() const { return size_; }
    [[nodiscard]] bool empty() const { return size_ == 0; }
    const T& operator[](size_type place) const { return chunks_[place / kChunk][place % kChunk]; }
    [[nodiscard]] const T& back() const { return (*this)[size_ - 1]; }
    [[nodiscard]] const_iterator begin() const { return {this, 0}; }
    [[nodiscard]] const_iterator end() const { return {this, size_}; }

    void set(size_type place, T item) {
        (*owned(place / kChunk))[place % kChunk] = std::move(item);
    }

    void push_back(T item) {
        if (size_ % kChunk == 0) {
            auto chunk = std::make_shared<std::vector<T>>();
            chunk->reserve(kChunk);
            chunks_.push_back(std::move(chunk));
        }
        owned(chunks_.size() - 1)->push_back(std::move(item));
        ++size_;
    }

    void pop_back() {
        owned(chunks_.size() - 1)->pop_back();
        if (chunks_[chunks_.size() - 1].empty()) chunks_.pop_back();
        --size_;
    }

private:
    // The chunk, copied first when another sequence shares it (with room to grow).
    std::vector<T>* owned(size_type chunk) {
        std::shared_ptr<std::vector<T>>& held = chunks_.slot(chunk);
        if (held.use_count() > 1) {
            auto copy = std::make_shared<std::vector<T>>();
            copy->reserve(kChunk);
            copy->insert(copy->end(), held->begin(), held->end());
            held = std::move(copy);
        }
        return &owned_copy(held);
    }

    // A chunk shared with another sequence is never changed: `owned` copies it first.
    ChunkTable<std::vector<T>> chunks_;
    size_type size_ = 0;
};

} // namespace tarvex_maps::model
