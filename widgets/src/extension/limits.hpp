#pragma once

#include <cstddef>

namespace tarvex_widgets::extension {

/// Deeper element trees are refused when they are built: every render walks the whole tree
/// recursively on the GUI thread.
inline constexpr std::size_t kMaxElementDepth = 256;

/// The largest length, spacing, padding or size a prop may ask for, in logical pixels.
inline constexpr double kMaxPropPixels = 100'000;

} // namespace tarvex_widgets::extension
