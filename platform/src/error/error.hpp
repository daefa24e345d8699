#pragma once

#include <concepts>
#include <expected>
#include <memory>
#include <string>
#include <system_error>
#include <type_traits>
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

/// A value or the error why there is none, `E`. It is `std::expected` in all but one thing:
/// dropping one unread fails the build, so a failure is either handled or cast to `void` with a
/// reason. Every component's result type is one of these.
template <typename T, typename E> class [[nodiscard]] Checked : public std::expected<T, E> {
    using Base = std::expected<T, E>;

public:
    using Base::Base;
    Checked() = default;
    // Implicit, so a plain `std::expected` built elsewhere still returns as a checked one.
    Checked(Base other) : Base(std::move(other)) {}

    // An exact match for `result == value` and `value == result`: libstdc++ 12's own overload
    // recurses without end on the second when the result is a type derived from its own. The
    // result's type is deduced, not converted to, so other types' comparisons never reach here.
    template <typename R, typename U>
    requires std::same_as<R, Checked> &&
        (!std::is_base_of_v<Base, U>)&&requires(const T& held, const U& value) {
        bool(held == value);
    }
    friend constexpr bool operator==(const R& result, const U& value) {
        return result.has_value() && bool(*result == value);
    }
};

/// The house's result: a value or an `Error`.
template <typename T> using Result = Checked<T, Error>;

/// An operating-system error as text, in the form "<description> (os error <code>)".
[[nodiscard]] Error os_error(std::error_code code);

/// Passes a value through, or wraps the failure as the cause of `message`.
template <typename T> [[nodiscard]] Result<T> with_context(Result<T> result, std::string message) {
    if (result) return result;
    return std::unexpected(std::move(result.error()).context(std::move(message)));
}

} // namespace tarvex_platform
