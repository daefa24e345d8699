#pragma once

namespace tarvex_platform::variant {

/// The call operators of several lambdas as one overload set, for `std::visit`.
template <typename... Arms> struct Overloaded : Arms... { using Arms::operator()...; };

} // namespace tarvex_platform::variant
