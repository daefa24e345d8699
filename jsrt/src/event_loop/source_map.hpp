#pragma once

#include "error/error.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_jsrt::event_loop {

/// A decoded source map (version 3): leads a position in generated code back to the source it
/// came from. Immutable once parsed.
class SourceMap {
public:
    /// Parses the map's JSON text; fails on a malformed document or mappings.
    [[nodiscard]] static tarvex_platform::Result<SourceMap> parse(std::string_view json);

    struct Position {
        std::string source; ///< as the map names it (after `sourceRoot`)
        int line;           ///< 1-based
        int column;         ///< 1-based
    };
    /// The original position of a generated one (both 1-based): the nearest mapping at or
    /// before the column on that line; none when the line has no mapping there.
    [[nodiscard]] std::optional<Position> original(int line, int column) const;

private:
    struct Segment {
        int generated_column;
        int source;
        int original_line;
        int original_column;
    };
    std::vector<std::string> sources_;
    std::vector<std::vector<Segment>> lines_;
};

} // namespace tarvex_jsrt::event_loop
