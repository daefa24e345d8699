#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace tarvex_cloud::mapper {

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
    const T& operator[](size_type place) const {
        return (*chunks_[place / kChunk])[place % kChunk];
    }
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
        if (chunks_.back()->empty()) chunks_.pop_back();
        --size_;
    }

private:
    // The chunk, copied first when another sequence shares it (with room to grow).
    std::vector<T>* owned(size_type chunk) {
        std::shared_ptr<std::vector<T>>& held = chunks_[chunk];
        if (held.use_count() > 1) {
            auto copy = std::make_shared<std::vector<T>>();
            copy->reserve(kChunk);
            copy->insert(copy->end(), held->begin(), held->end());
            held = std::move(copy);
        }
        return &owned_copy(held);
    }

    // A chunk shared with another sequence is never changed: `owned` copies it first.
    std::vector<std::shared_ptr<std::vector<T>>> chunks_;
    size_type size_ = 0;
};

} // namespace tarvex_cloud::mapper
