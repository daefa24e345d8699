#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tarvex_platform::threads {

/// Builds text in storage the caller owns, without allocating, so it can be used inside a
/// signal handler. Text beyond the storage is dropped and `truncated` says so.
class SignalSafeText {
public:
    explicit SignalSafeText(std::span<char> storage) noexcept : storage_(storage) {}

    void append(std::string_view text) noexcept;
    void append(char c) noexcept { append(std::string_view(&c, 1)); }
    void append_decimal(std::uint64_t value) noexcept;
    /// "0x" and at least `min_digits` lower-case hex digits.
    void append_hex(std::uint64_t value, int min_digits = 1) noexcept;

    [[nodiscard]] std::string_view view() const noexcept { return {storage_.data(), length_}; }
    [[nodiscard]] bool truncated() const noexcept { return truncated_; }

private:
    std::span<char> storage_;
    std::size_t length_ = 0;
    bool truncated_ = false;
};

/// Decimal digits of `value` in a small buffer of their own.
class DecimalText {
public:
    explicit DecimalText(std::uint64_t value) noexcept;
    [[nodiscard]] std::string_view view() const noexcept {
        return {digits_ + sizeof(digits_) - length_, length_};
    }

private:
    char digits_[20];
    std::size_t length_ = 0;
};

/// Appends `value` to any sink with `append(std::string_view)`, zero-padded to `width` digits.
template <typename Sink>
void append_decimal(Sink& sink, std::uint64_t value, std::size_t width = 0) {
    const DecimalText digits(value);
    for (std::size_t i = digits.view().size(); i < width; ++i)
        sink.append(std::string_view("0"));
    sink.append(digits.view());
}

} // namespace tarvex_platform::threads
