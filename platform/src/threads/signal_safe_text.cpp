#include "threads/signal_safe_text.hpp"

#include <algorithm>
#include <cstring>

namespace tarvex_platform::threads {

void SignalSafeText::append(std::string_view text) noexcept {
    if (text.empty()) return;
    const std::size_t room = storage_.size() - length_;
    const std::size_t taken = std::min(room, text.size());
    std::memcpy(storage_.data() + length_, text.data(), taken);
    length_ += taken;
    if (taken < text.size()) truncated_ = true;
}

void SignalSafeText::append_decimal(std::uint64_t value) noexcept {
    append(DecimalText(value).view());
}

void SignalSafeText::append_hex(std::uint64_t value, int min_digits) noexcept {
    constexpr std::string_view kDigits = "0123456789abcdef";
    constexpr int kNibbles = 16;
    char digits[kNibbles];
    int count = 0;
    do {
        digits[kNibbles - 1 - count] = kDigits[value & 0xf];
        value >>= 4;
        ++count;
    } while (value != 0 || count < std::min(min_digits, kNibbles));
    append("0x");
    append(std::string_view(digits + kNibbles - count, static_cast<std::size_t>(count)));
}

DecimalText::DecimalText(std::uint64_t value) noexcept {
    do {
        digits_[sizeof(digits_) - 1 - length_] = static_cast<char>('0' + value % 10);
        value /= 10;
        ++length_;
    } while (value != 0);
}

} // namespace tarvex_platform::threads
