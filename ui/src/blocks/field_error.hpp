#pragma once

#include "blocks/block_look.hpp"
#include "element/element.hpp"

#include <optional>
#include <string>

namespace tarvex_ui::blocks {

/// Why a form's field or its submission was refused, in the danger colour, found by `id`.
/// Without an error it is a line of no height, not nothing, so the form keeps its order and
/// its spacing whether or not the error shows.
template <typename M>
[[nodiscard]] tarvex_toolkit::element::Element<M>
field_error(const BlockLook& look, const std::optional<std::string>& error, std::string id) {
    namespace element = tarvex_toolkit::element;
    if (!error) return element::horizontal_space();
    return element::text(*error).color(look.theme.danger).id(std::move(id));
}

} // namespace tarvex_ui::blocks
