#pragma once

#include <cstddef>

namespace tarvex_platform::semver {

/// Longest version text accepted; longer texts come from no real package and are refused
/// before any parsing.
constexpr std::size_t kMaxVersionTextBytes = 256;
/// Longest range or requirement text accepted.
constexpr std::size_t kMaxRangeTextBytes = 2048;

} // namespace tarvex_platform::semver
