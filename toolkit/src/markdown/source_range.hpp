#pragma once

#include <cstddef>

namespace tarvex_toolkit::markdown {

/// Bytes `begin` to `end` (exclusive) of a parsed source text.
struct ByteRange {
    std::size_t begin = 0;
    std::size_t end = 0;

    [[nodiscard]] std::size_t size() const { return end - begin; }
    bool operator==(const ByteRange&) const = default;
};

} // namespace tarvex_toolkit::markdown
