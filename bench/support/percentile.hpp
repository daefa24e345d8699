#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tarvex_bench {

/// The value below which `fraction` of `values` lie (nearest rank); 0 for none.
[[nodiscard]] inline double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::ranges::sort(values);
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

} // namespace tarvex_bench
