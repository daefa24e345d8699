#pragma once

// The copies of a window's wrapped section messages, included only by the source that
// instantiates them (`template struct Wrapped<...>;`).

#include "windows/wrapped.hpp"

namespace tarvex_ui::windows {

template <typename SectionMessage>
Wrapped<SectionMessage>::Wrapped(const Wrapped& other) = default;
template <typename SectionMessage>
Wrapped<SectionMessage>::Wrapped(Wrapped&& other) noexcept = default;
template <typename SectionMessage>
Wrapped<SectionMessage>& Wrapped<SectionMessage>::operator=(const Wrapped& other) = default;
template <typename SectionMessage>
Wrapped<SectionMessage>& Wrapped<SectionMessage>::operator=(Wrapped&& other) noexcept = default;
template <typename SectionMessage> Wrapped<SectionMessage>::~Wrapped() = default;

} // namespace tarvex_ui::windows
