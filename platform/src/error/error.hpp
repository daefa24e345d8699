#pragma once

#include <expected>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

namespace tarvex_platform {

/// A failure: one line saying what failed and on what, optionally with the failure underneath.
/// Immutable once built; the cause chain is shared, so copies are cheap.
class Error {
public:
    explicit Error(std::string message) : message_(std::move(message)) {}
    Error(std::string message, Error cause)
        : message_(std::move(message)), cause_(std::make_shared<const Error>(std::move(cause))) {}

    const std::string& message() const { return message_; }
    /// The failure underneath, or null.
    const Error* cause() const { return cause_.get(); }

    /// The line alone, for people.
    const std::string& short_text() const { return message_; }
    /// The line followed by ": " and each cause in turn, for logs.
    std::string full_text() const;

    /// This error as the cause of a new one whose line is `message`.
    [[nodiscard]] Error context(std::string message) && {
        return Error(std::move(message), std::move(*this));
    }
    [[nodiscard]] Error context(std::string message) const& {
        return Error(std::move(message), *this);
    }

private:
    std::string message_;
    std::shared_ptr<const Error> cause_;
};

template <typename T> using Result = std::expected<T, Error>;

/// An operating-system error as text, in the form "<description> (os error <code>)".
[[nodiscard]] Error os_error(std::error_code code);

/// Passes a value through, or wraps the failure as the cause of `message`.
template <typename T> [[nodiscard]] Result<T> with_context(Result<T> result, std::string message) {
    if (result) return result;
    return std::unexpected(std::move(result.error()).context(std::move(message)));
}

} // namespace tarvex_platform
