/*
 * Defines SessionEvent's copy, move and destruction as defaulted bodies that act on the variant it
 * inherits, which holds all of its state.
 */
#include "session/runtime/session_event.hpp"

namespace tarvex_core::session::runtime {

SessionEvent::SessionEvent(const SessionEvent& other) = default;
SessionEvent::SessionEvent(SessionEvent&& other) noexcept = default;
SessionEvent& SessionEvent::operator=(const SessionEvent& other) = default;
SessionEvent& SessionEvent::operator=(SessionEvent&& other) noexcept = default;
SessionEvent::~SessionEvent() = default;

} // namespace tarvex_core::session::runtime
