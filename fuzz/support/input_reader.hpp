#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarvex_fuzz {

/// Takes a fuzz input apart from the front: numbers for choices and sizes, then texts. Short
/// inputs read as zeros and empty texts, so every input means something.
class InputReader {
public:
    InputReader(const std::uint8_t* data, std::size_t size)
        : rest_(reinterpret_cast<const char*>(data), size) {}

    /// One byte, or zero at the end.
    [[nodiscard]] std::uint8_t byte() {
        if (rest_.empty()) return 0;
        const auto value = static_cast<std::uint8_t>(rest_.front());
        rest_.remove_prefix(1);
        return value;
    }

    /// Two bytes, low byte first.
    [[nodiscard]] std::uint16_t u16() {
        const std::uint16_t low = byte();
        return static_cast<std::uint16_t>(low | (std::uint16_t{byte()} << 8));
    }

    /// The next `length` bytes, or what is left.
    [[nodiscard]] std::string_view text(std::size_t length) {
        const std::string_view taken = rest_.substr(0, std::min(length, rest_.size()));
        rest_.remove_prefix(taken.size());
        return taken;
    }

    /// Up to the next `separator` (which is consumed), or everything left.
    [[nodiscard]] std::string_view text_until(char separator) {
        const std::size_t end = rest_.find(separator);
        const std::string_view taken = rest_.substr(0, end);
        rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
        return taken;
    }

    /// Everything left.
    [[nodiscard]] std::string_view rest() {
        const std::string_view taken = rest_;
        rest_ = {};
        return taken;
    }

    [[nodiscard]] bool empty() const { return rest_.empty(); }

private:
    std::string_view rest_;
};

} // namespace tarvex_fuzz
