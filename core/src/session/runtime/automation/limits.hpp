#pragma once

#include <cstdint>

namespace tarvex_core::session::runtime::automation {

/// Deepest nesting of automation output (a template's command running through the aliases,
/// whose template runs more commands...). Stops an alias that matches its own output.
constexpr std::uint32_t kMaxAutomationDepth = 100;

} // namespace tarvex_core::session::runtime::automation
