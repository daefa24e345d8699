#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace tarvex_maps::model {

/// The hash the snapshot's text searches use: 32 bits, so a room's three fit in 12 bytes.
[[nodiscard]] std::uint32_t text_hash(std::string_view text);

/// A room's texts as the searches read them: title, CR LF, description in one run, after the
/// hash of each of the three texts.
struct RoomTextBlock {
    mutable std::atomic<std::uint32_t> refs{1};
    std::uint32_t title_size = 0;
    std::uint32_t description_size = 0;
    std::uint32_t title_hash = 0;
    std::uint32_t description_hash = 0;
    std::uint32_t search_text_hash = 0;

    [[nodiscard]] const char* text() const { return reinterpret_cast<const char*>(this + 1); }
    [[nodiscard]] std::string_view title() const { return {text(), title_size}; }
    [[nodiscard]] std::string_view description() const {
        return {text() + title_size + 2, description_size};
    }
    [[nodiscard]] std::string_view search_text() const {
        return {text(), std::size_t{title_size} + 2 + description_size};
    }
};

/// A room's title and description in one block that never changes once made. A text lookup
/// reads that one block, not the room and two strings apart, and copies of a room an edit
/// leaves the texts of share them. Blocks come from the node arena's huge pages where they fit
/// (so a lookup through millions of rooms misses the TLB little), else from the heap.
class RoomTexts {
public:
    /// An empty title and description.
    RoomTexts() noexcept : block_(empty_block()) {}
    RoomTexts(std::string_view title, std::string_view description);
    RoomTexts(const RoomTexts& other) noexcept : block_(other.block_) { retain(); }
    RoomTexts(RoomTexts&& other) noexcept : block_(std::exchange(other.block_, empty_block())) {}
    RoomTexts& operator=(const RoomTexts& other) noexcept {
        RoomTexts kept(other);
        std::swap(block_, kept.block_);
        return *this;
    }
    RoomTexts& operator=(RoomTexts&& other) noexcept {
        std::swap(block_, other.block_);
        return *this;
    }
    ~RoomTexts() { release(); }

    [[nodiscard]] std::string_view title() const { return block_->title(); }
    [[nodiscard]] std::string_view description() const { return block_->description(); }
    /// `title`, CR LF, `description`: the key of the text searches.
    [[nodiscard]] std::string_view search_text() const { return block_->search_text(); }
    /// What the text searches key on; it lives as long as a copy of these texts.
    [[nodiscard]] const RoomTextBlock& block() const { return *block_; }
    /// The bytes the block takes (none for the empty texts every room starts with).
    [[nodiscard]] std::size_t held_bytes() const;

    friend bool operator==(const RoomTexts& a, const RoomTexts& b) {
        return a.block_ == b.block_ ||
               (a.title() == b.title() && a.description() == b.description());
    }

private:
    static const RoomTextBlock* empty_block() noexcept;
    void retain() const noexcept;
    void release() noexcept;

    const RoomTextBlock* block_;
};

} // namespace tarvex_maps::model
