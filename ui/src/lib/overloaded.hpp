#pragma once

namespace tarvex_ui::lib {

/// One visitor from several lambdas, for `std::visit` over message variants.
template <class... F> struct Overloaded : F... { using F::operator()...; };

} // namespace tarvex_ui::lib
