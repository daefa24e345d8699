/*
 * Stores an optional text as a single owning pointer, null when there is none, and converts from
 * and to the standard optional. The text behind the pointer is const: assignment replaces it as a
 * whole and nothing edits it in place. A move only hands over the pointer and leaves the source
 * empty.
 */
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace tarvex_cloud::mapper {

/// An optional text behind one pointer: the texts most records leave out cost 8 bytes each
/// instead of an optional string's 40. Reads like `std::optional<std::string>` and turns into
/// one; a copy copies the text.
class OptionalText {
public:
    OptionalText() = default;
    OptionalText(std::nullopt_t) {}
    // An empty string is a value of its own here, not none.
    OptionalText(std::string text) : text_(std::make_unique<const std::string>(std::move(text))) {}
    OptionalText(const char* text) : OptionalText(std::string(text)) {}
    OptionalText(std::optional<std::string> text) {
        if (text) text_ = std::make_unique<const std::string>(std::move(*text));
    }
    OptionalText(const OptionalText& other)
        : text_(other.text_ ? std::make_unique<const std::string>(*other.text_) : nullptr) {}
    OptionalText(OptionalText&&) noexcept = default;
    OptionalText& operator=(const OptionalText& other) {
        // The copy is made first and then moved in, so a failed allocation leaves the old text in
        // place.
        if (this != &other) *this = OptionalText(other);
        return *this;
    }
    OptionalText& operator=(OptionalText&&) noexcept = default;
    ~OptionalText() = default;

    [[nodiscard]] bool has_value() const { return text_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    // Needs a text: unlike in `value()`, nothing is checked here.
    const std::string& operator*() const { return *text_; }
    const std::string* operator->() const { return text_.get(); }
    [[nodiscard]] const std::string& value() const {
        if (!text_) throw std::bad_optional_access();
        return *text_;
    }
    [[nodiscard]] std::string value_or(std::string fallback) const {
        return text_ ? *text_ : std::move(fallback);
    }
    void reset() { text_.reset(); }

    operator std::optional<std::string>() const {
        if (!text_) return std::nullopt;
        return *text_;
    }

    friend bool operator==(const OptionalText& a, const OptionalText& b) {
        // Two absent texts are equal; an absent one differs from an empty string.
        if (!a.text_ || !b.text_) return !a.text_ && !b.text_;
        return *a.text_ == *b.text_;
    }

private:
    std::unique_ptr<const std::string> text_;
};

} // namespace tarvex_cloud::mapper
