#pragma once

namespace tarvex_platform::variant {

namespace detail {
template <typename R, typename T> struct IgnoredOne {
    R operator()(const T&) const { return R(); }
};
} // namespace detail

/// An arm of `Overloaded` for the alternatives a visit has nothing to do for, each named:
/// `Ignored<Task, A, B>{}` answers `Task()` for `A` and `B`, so a kind added later still has
/// no arm and does not compile, as it would with a catch-all lambda.
template <typename R, typename... Ts> struct Ignored : detail::IgnoredOne<R, Ts>... {
    using detail::IgnoredOne<R, Ts>::operator()...;
};

} // namespace tarvex_platform::variant
