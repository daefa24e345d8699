#pragma once

#include "map/area.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace tarvex_cloud::mapper {

struct IndexedRoom;

/// A room with its area, as the room searches list it. The room belongs to the snapshot
/// that lists it and lives as long as that snapshot: keep the snapshot to hold it longer.
struct AreaRoom {
    map::AreaId area_id;
    const IndexedRoom* room = nullptr;
};

/// The rooms one search text names, in a list the size of one entry: most texts name one
/// room, held in place; more go to the heap. Reads like a vector of `AreaRoom`; every entry
/// names a room.
class RoomList {
public:
    using value_type = AreaRoom;
    using iterator = AreaRoom*;
    using const_iterator = const AreaRoom*;
    using size_type = std::size_t;

    RoomList() { set_one(AreaRoom{}); }
    RoomList(const RoomList& other) {
        if (!other.many()) {
            set_one(*other.one());
            return;
        }
        const Many held = other.heap();
        auto* data = new AreaRoom[held.capacity];
        std::copy_n(held.data, held.size, data);
        set_heap({data, held.size, held.capacity, kManyTag});
    }
    RoomList(RoomList&& other) noexcept {
        std::memcpy(bytes_, other.bytes_, sizeof(bytes_));
        other.set_one(AreaRoom{});
    }
    RoomList& operator=(RoomList other) noexcept {
        std::byte swapped[sizeof(bytes_)];
        std::memcpy(swapped, bytes_, sizeof(bytes_));
        std::memcpy(bytes_, other.bytes_, sizeof(bytes_));
        std::memcpy(other.bytes_, swapped, sizeof(bytes_));
        return *this;
    }
    ~RoomList() {
        if (many()) delete[] heap().data;
    }

    [[nodiscard]] size_type size() const {
        if (many()) return heap().size;
        return one()->room != nullptr ? 1 : 0;
    }
    [[nodiscard]] bool empty() const { return size() == 0; }
    [[nodiscard]] iterator begin() { return many() ? heap().data : one(); }
    [[nodiscard]] iterator end() { return begin() + size(); }
    [[nodiscard]] const_iterator begin() const { return many() ? heap().data : one(); }
    [[nodiscard]] const_iterator end() const { return begin() + size(); }
    [[nodiscard]] const AreaRoom& front() const { return *begin(); }
    [[nodiscard]] const AreaRoom& operator[](size_type i) const { return begin()[i]; }

    void push_back(const AreaRoom& entry) { insert(end(), entry); }

    iterator insert(const_iterator position, const AreaRoom& entry) {
        const auto at = static_cast<std::size_t>(position - begin());
        const std::size_t count = size();
        if (count == 0) {
            set_one(entry);
            return one();
        }
        if (!many() || heap().size == heap().capacity) {
            const std::size_t capacity = std::max<std::size_t>(4, count * 2);
            auto* data = new AreaRoom[capacity];
            std::copy_n(begin(), count, data);
            if (many()) delete[] heap().data;
            set_heap({data, static_cast<std::uint32_t>(count), static_cast<std::uint32_t>(capacity),
                      kManyTag});
        }
        Many held = heap();
        std::copy_backward(held.data + at, held.data + held.size, held.data + held.size + 1);
        held.data[at] = entry;
        ++held.size;
        set_heap(held);
        return held.data + at;
    }

    iterator erase(const_iterator position) {
        const auto at = static_cast<std::size_t>(position - begin());
        if (!many()) {
            set_one(AreaRoom{});
            return one();
        }
        Many held = heap();
        std::copy(held.data + at + 1, held.data + held.size, held.data + at);
        --held.size;
        if (held.size == 1) {
            // Back in place: one room costs no heap block.
            const AreaRoom last = held.data[0];
            delete[] held.data;
            set_one(last);
            return one() + at;
        }
        set_heap(held);
        return held.data + at;
    }

private:
    // In place, the bytes hold one `AreaRoom`, whose room pointer is never `kManyTag`; on the
    // heap they hold a `Many` whose last word is.
    struct Many {
        AreaRoom* data;
        std::uint32_t size;
        std::uint32_t capacity;
        std::uintptr_t tag;
    };
    static constexpr std::uintptr_t kManyTag = 1;
    static_assert(sizeof(AreaRoom) == sizeof(Many));
    static_assert(offsetof(AreaRoom, room) == offsetof(Many, tag));

    [[nodiscard]] bool many() const {
        std::uintptr_t tag = 0;
        std::memcpy(&tag, bytes_ + offsetof(Many, tag), sizeof(tag));
        return tag == kManyTag;
    }
    [[nodiscard]] AreaRoom* one() { return std::launder(reinterpret_cast<AreaRoom*>(bytes_)); }
    [[nodiscard]] const AreaRoom* one() const {
        return std::launder(reinterpret_cast<const AreaRoom*>(bytes_));
    }
    [[nodiscard]] Many heap() const {
        Many held{};
        std::memcpy(&held, bytes_, sizeof(held));
        return held;
    }
    void set_one(const AreaRoom& entry) { ::new (bytes_) AreaRoom(entry); }
    void set_heap(const Many& held) { std::memcpy(bytes_, &held, sizeof(held)); }

    alignas(AreaRoom) alignas(Many) std::byte bytes_[sizeof(AreaRoom)];
};

} // namespace tarvex_cloud::mapper
