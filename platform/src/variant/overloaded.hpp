#pragma once

namespace tarvex_platform::variant {

/// One visitor made of several lambdas, for `std::visit`:
/// `std::visit(Overloaded{[](const A&) {...}, [](const B&) {...}}, value)`. Name every
/// alternative; a catch-all lambda would swallow alternatives added later.
template <typename... Lambdas> struct Overloaded : Lambdas... { using Lambdas::operator()...; };

} // namespace tarvex_platform::variant
