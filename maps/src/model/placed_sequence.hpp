#pragma once

#include "model/chunked_vector.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tarvex_maps::model {

/// A sequence whose items each keep the place they were added at, held in chunks of places
/// that copies share: taking an item out leaves a hole and adding one takes the next place,
/// so a change copies one chunk and the chunk list, and a copy of the sequence costs one count
/// per chunk. Reads like a list of the items in the order they were added; the holes never
/// show. `T` is a pointer-like type whose empty value marks a hole.
template <typename T, std::size_t kChunk = 32> class PlacedSequence {
    struct Chunk {
        std::array<T, kChunk> items{};
        std::uint32_t count = 0;
    };

public:
    using value_type = T;
    using size_type = std::size_t;
    using Place = std::uint32_t;

    class const_iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        reference operator*() const { return items_->at_place(place_); }
        pointer operator->() const { return &**this; }
        const_iterator& operator++() {
            place_ = items_->next_from(place_ + 1);
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        const_iterator& operator--() {
            place_ = items_->previous_before(place_);
            return *this;
        }
        const_iterator operator--(int) {
            const_iterator before = *this;
            --*this;
            return before;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.place_ == b.place_;
        }
        /// The place of the item it points at.
        [[nodiscard]] Place place() const { return place_; }

    private:
        friend class PlacedSequence;
        const_iterator(const PlacedSequence* items, Place place) : items_(items), place_(place) {}

        const PlacedSequence* items_ = nullptr;
        Place place_ = 0;
    };
    using iterator = const_iterator;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    PlacedSequence() = default;
    /// `items` at places 0, 1, ... in order, each chunk made once at its final size.
    explicit PlacedSequence(std::vector<T> items) {
        chunks_.reserve((items.size() + kChunk - 1) / kChunk);
        for (std::size_t start = 0; start < items.size(); start += kChunk) {
            auto chunk = std::make_shared<Chunk>();
            const std::size_t end = std::min(items.size(), start + kChunk);
            for (std::size_t i = start; i < end; ++i) {
                chunk->count += items[i] ? 1U : 0U;
                chunk->items[i - start] = std::move(items[i]);
            }
            size_ += chunk->count;
            chunks_.push_back(std::move(chunk));
        }
        end_ = static_cast<Place>(items.size());
    }

    [[nodiscard]] size_type size() const { return size_; }
    [[nodiscard]] bool empty() const { return size_ == 0; }
    /// One past the last place taken: the place the next item gets.
    [[nodiscard]] Place end_place() const { return end_; }

    [[nodiscard]] const_iterator begin() const { return {this, next_from(0)}; }
    [[nodiscard]] const_iterator end() const { return {this, end_}; }
    [[nodiscard]] const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    [[nodiscard]] const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    [[nodiscard]] const T& front() const { return *begin(); }
    [[nodiscard]] const T& back() const { return *--end(); }

    /// The item at `place`, empty for a hole.
    [[nodiscard]] const T& at_place(Place place) const {
        return chunks_[place / kChunk].items[place % kChunk];
    }

    /// The `position`-th item, counting past holes chunk by chunk: for tests and tools, not
    /// for loops over the sequence.
    const T& operator[](size_type position) const {
        for (std::size_t c = 0; c < chunks_.size(); ++c) {
            const Chunk& chunk = chunks_[c];
            if (position >= chunk.count) {
                position -= chunk.count;
                continue;
            }
            for (const T& item : chunk.items) {
                if (item && position-- == 0) return item;
            }
        }
        throw std::out_of_range("PlacedSequence: no such position");
    }

    /// Adds `item` at the next place and answers that place.
    Place push_back(T item) {
        if (end_ % kChunk == 0) chunks_.push_back(std::make_shared<Chunk>());
        const Place place = end_++;
        Chunk& chunk = owned(place / kChunk);
        chunk.items[place % kChunk] = std::move(item);
        ++chunk.count;
        ++size_;
        return place;
    }

    /// Takes out the item at `place`, leaving a hole; a hole already is left as it is.
    void erase(Place place) {
        if (!at_place(place)) return;
        Chunk& chunk = owned(place / kChunk);
        chunk.items[place % kChunk] = T{};
        --chunk.count;
        --size_;
    }

    /// Whether holes have come to outnumber the items, so a packed copy is due.
    [[nodiscard]] bool sparse() const { return end_ > 2 * size_ + kChunk; }

private:
    // The first place at or after `place` with an item, or `end_`.
    [[nodiscard]] Place next_from(Place place) const {
        while (place < end_) {
            const Chunk& chunk = chunks_[place / kChunk];
            if (chunk.count == 0) {
                place = (place / kChunk + 1) * kChunk;
                continue;
            }
            if (chunk.items[place % kChunk]) return place;
            ++place;
        }
        return end_;
    }

    // The last place before `place` with an item (the caller knows there is one).
    [[nodiscard]] Place previous_before(Place place) const {
        while (place > 0) {
            --place;
            if (chunks_[place / kChunk].items[place % kChunk]) return place;
        }
        return 0;
    }

    Chunk& owned(std::size_t chunk) { return owned_copy(chunks_.slot(chunk)); }

    // A chunk shared with another sequence is never changed: `owned` copies it first.
    ChunkTable<Chunk> chunks_;
    size_type size_ = 0;
    Place end_ = 0;
};

} // namespace tarvex_maps::model
