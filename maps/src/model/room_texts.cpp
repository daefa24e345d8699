/*
 * Packs a room's title and description into one reference-counted allocation: a header, then the
 * text. The constructor writes sizes, text and hashes before the object points at the block, after
 * which only the count changes. Copies, assignment and destruction keep that count through retain
 * and release. Objects made without texts, and moved-from ones, point at one static block, which
 * both functions recognise by its address and leave uncounted.
 */
#include "model/room_texts.hpp"

#include "model/node_arena.hpp"

#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>

namespace tarvex_maps::model {

namespace {

static_assert(alignof(RoomTextBlock) >= 4, "the text keys keep a field in two low bits");

// Allocating, measuring and freeing all size a block here, so they agree. Sizes 4 and 10 give the
// header plus 16 bytes, with no terminator.
std::size_t block_bytes(std::size_t title, std::size_t description) {
    return sizeof(RoomTextBlock) + title + 2 + description;
}

constexpr std::align_val_t kBlockAlign{alignof(RoomTextBlock)};

// Shared by every room made without texts; never counted or freed.
struct EmptyTexts {
    // The text must directly follow the block, because text() reads from this + 1.
    RoomTextBlock block;
    char text[2] = {'\r', '\n'};

    EmptyTexts() {
        block.title_hash = text_hash({});
        block.description_hash = text_hash({});
        block.search_text_hash = text_hash("\r\n");
    }
};

} // namespace

std::uint32_t text_hash(std::string_view text) {
    const std::size_t hash = std::hash<std::string_view>{}(text);
    // Folds the upper half into the lower: 0x0000000500000003 becomes 5 ^ 3 = 6.
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

const RoomTextBlock* RoomTexts::empty_block() noexcept {
    static const EmptyTexts empty;
    return &empty.block;
}

RoomTexts::RoomTexts(std::string_view title, std::string_view description) {
    constexpr std::size_t kLongest = std::numeric_limits<std::uint32_t>::max();
    // Checked before allocating, so the casts below cannot truncate and a throw leaves nothing to
    // free.
    if (title.size() > kLongest || description.size() > kLongest) {
        throw std::length_error("room text too long");
    }
    const std::size_t bytes = block_bytes(title.size(), description.size());
    void* memory = arena_or_heap_allocate(bytes, kBlockAlign);
    auto* block = ::new (memory) RoomTextBlock;
    block->title_size = static_cast<std::uint32_t>(title.size());
    block->description_size = static_cast<std::uint32_t>(description.size());
    char* text = reinterpret_cast<char*>(block + 1);
    std::memcpy(text, title.data(), title.size());
    std::memcpy(text + title.size(), "\r\n", 2);
    std::memcpy(text + title.size() + 2, description.data(), description.size());
    // The views read the sizes and bytes, so both must be in place first.
    block->title_hash = text_hash(block->title());
    block->description_hash = text_hash(block->description());
    block->search_text_hash = text_hash(block->search_text());
    block_ = block;
}

std::size_t RoomTexts::held_bytes() const {
    // Two empty strings passed explicitly get their own block and are counted.
    if (block_ == empty_block()) return 0;
    const std::size_t bytes = block_bytes(block_->title_size, block_->description_size);
    return arena_or_heap_held(bytes, kBlockAlign);
}

void RoomTexts::retain() const noexcept {
    if (block_ != empty_block()) block_->refs.fetch_add(1, std::memory_order_relaxed);
}

void RoomTexts::release() noexcept {
    // fetch_sub returns the count before it: 1 means this was the last holder.
    if (block_ == empty_block() || block_->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) {
        return;
    }
    // The sizes live in the block, so they are read before it is destroyed.
    const std::size_t bytes = block_bytes(block_->title_size, block_->description_size);
    block_->~RoomTextBlock();
    arena_or_heap_free(const_cast<RoomTextBlock*>(block_), bytes, kBlockAlign);
}

} // namespace tarvex_maps::model
