#pragma once

#include "element/node.hpp"

#include <optional>

class QFont;

namespace tarvex_toolkit::controls {

/// The height `node` takes as a child of a column `width` wide once made into widgets under the
/// inherited `font`, as the toolkit's layouts would give it, worked out without making them:
/// what a lazy column measures its rows not yet made by. None for an element whose size only its widget knows
/// (a flow, an input, a canvas...). Rows, columns, containers, buttons, stacks, mouse areas,
/// texts, rich texts, spaces, rules and scrollables are measured.
[[nodiscard]] std::optional<float> measured_height(const element::Node& node, float width,
                                                   const QFont& font);

} // namespace tarvex_toolkit::controls
