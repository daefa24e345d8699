#pragma once

#include "error/error.hpp"

#include <cstddef>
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

    /// How many sources the map names.
    [[nodiscard]] std::size_t source_count() const { return sources_.size(); }
    /// The text the map carries for a source (`sourcesContent`); none when it carries none.
    [[nodiscard]] const std::optional<std::string>& source_content(std::size_t source) const;
    /// True when every mapping leads to the line it is on: the generated code and its source
    /// can be read side by side, line for line.
    [[nodiscard]] bool keeps_lines() const { return keeps_lines_; }

private:
    struct Segment {
        int generated_column;
        int source;
        int original_line;
        int original_column;
    };
    std::vector<std::string> sources_;
    std::vector<std::optional<std::string>> contents_;
    std::vector<std::vector<Segment>> lines_;
    bool keeps_lines_ = true;
};

} // namespace tarvex_jsrt::event_loop
