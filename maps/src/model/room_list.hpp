#pragma once

#include "map/area.hpp"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

namespace tarvex_maps::model {

namespace map = tarvex_cloud::map;

struct IndexedRoom;

/// A room with its area, as the room searches list it. The room belongs to the snapshot
/// that lists it and lives as long as that snapshot: keep the snapshot to hold it longer.
struct AreaRoom {
    map::AreaId area_id;
    const IndexedRoom* room = nullptr;
};

/// The rooms one search text names, in a list the size of one entry: most texts name one
/// room, held in place; more go to a heap block that copies share (a copy costs one count,
/// so copying a search map's node does not copy its lists) and that a change copies first
/// while another list holds it. Reads like a vector of `AreaRoom`; every entry names a room.
class RoomList {
public:
    using value_type = AreaRoom;
    using iterator = const AreaRoom*;
    using const_iterator = const AreaRoom*;
    using size_type = std::size_t;

    RoomList() { set_one(AreaRoom{}); }
    RoomList(const RoomList& other) {
        std::memcpy(bytes_, other.bytes_, sizeof(bytes_));
        if (many()) header(heap().data)->refs.fetch_add(1, std::memory_order_relaxed);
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
        if (many()) release(heap().data);
    }

    [[nodiscard]] size_type size() const {
        if (many()) return heap().size;
        return one()->room != nullptr ? 1 : 0;
    }
    [[nodiscard]] bool empty() const { return size() == 0; }
    [[nodiscard]] const_iterator begin() const { return many() ? heap().data : one(); }
    [[nodiscard]] const_iterator end() const { return begin() + size(); }
    [[nodiscard]] const AreaRoom& front() const { return *begin(); }
    [[nodiscard]] const AreaRoom& operator[](size_type i) const { return begin()[i]; }

    void push_back(const AreaRoom& entry) { insert(end(), entry); }

    const_iterator insert(const_iterator position, const AreaRoom& entry) {
        const auto at = static_cast<std::size_t>(position - begin());
        const std::size_t count = size();
        if (count == 0) {
            set_one(entry);
            return one();
        }
        if (!many() || heap().size == heap().capacity || !unique(heap().data)) {
            const std::size_t capacity = many() && heap().size < heap().capacity
                                             ? heap().capacity
                                             : std::max<std::size_t>(4, count * 2);
            AreaRoom* data = allocate(capacity);
            std::copy_n(begin(), count, data);
            if (many()) release(heap().data);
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

    const_iterator erase(const_iterator position) {
        const auto at = static_cast<std::size_t>(position - begin());
        if (!many()) {
            set_one(AreaRoom{});
            return one();
        }
        Many held = heap();
        if (held.size == 2) {
            // Back in place: one room costs no heap block.
            const AreaRoom last = held.data[at == 0 ? 1 : 0];
            release(held.data);
            set_one(last);
            return one() + at;
        }
        if (!unique(held.data)) {
            AreaRoom* data = allocate(held.capacity);
            std::copy_n(held.data, held.size, data);
            release(held.data);
            held.data = data;
        }
        std::copy(held.data + at + 1, held.data + held.size, held.data + at);
        --held.size;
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
    static_assert(std::is_trivially_copyable_v<AreaRoom>);

    // Ahead of a heap block's entries: how many lists hold the block.
    struct Header {
        std::atomic<std::uint32_t> refs{1};
    };
    static constexpr std::size_t kHeaderBytes =
        (sizeof(Header) + alignof(AreaRoom) - 1) / alignof(AreaRoom) * alignof(AreaRoom);

    static Header* header(AreaRoom* data) {
        return std::launder(
            reinterpret_cast<Header*>(reinterpret_cast<std::byte*>(data) - kHeaderBytes));
    }
    static AreaRoom* allocate(std::size_t capacity) {
        auto* block =
            static_cast<std::byte*>(::operator new(kHeaderBytes + capacity * sizeof(AreaRoom)));
        ::new (block) Header;
        auto* data = reinterpret_cast<AreaRoom*>(block + kHeaderBytes);
        std::uninitialized_default_construct_n(data, capacity);
        return std::launder(data);
    }
    static void release(AreaRoom* data) {
        Header* held = header(data);
        if (held->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
        held->~Header();
        ::operator delete(static_cast<void*>(held));
    }
    // Whether this list alone holds the block, so it may change it in place.
    static bool unique(AreaRoom* data) {
        return header(data)->refs.load(std::memory_order_acquire) == 1;
    }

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

} // namespace tarvex_maps::model
