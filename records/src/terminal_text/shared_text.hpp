#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace tarvex_records::terminal_text {

/// An immutable string shared by reference count, so that copying a link target, an
/// action or an event copies no text. Never null; compares by content.
class SharedText {
public:
    SharedText() : text_(empty_text()) {}
    explicit SharedText(std::string text)
        : text_(std::make_shared<const std::string>(std::move(text))) {}
    explicit SharedText(std::string_view text) : SharedText(std::string(text)) {}
    explicit SharedText(const char* text) : SharedText(std::string(text)) {}

    [[nodiscard]] const std::string& str() const { return *text_; }
    [[nodiscard]] std::string_view view() const { return *text_; }
    [[nodiscard]] bool empty() const { return text_->empty(); }

    friend bool operator==(const SharedText& a, const SharedText& b) {
        return a.text_ == b.text_ || *a.text_ == *b.text_;
    }
    friend bool operator==(const SharedText& a, std::string_view b) { return a.view() == b; }

private:
    static const std::shared_ptr<const std::string>& empty_text() {
        static const auto kEmpty = std::make_shared<const std::string>();
        return kEmpty;
    }

    std::shared_ptr<const std::string> text_;
};

} // namespace tarvex_records::terminal_text
