#pragma once

#include "element/element.hpp"

#include <optional>
#include <string>

namespace tarvex_ui::blocks {

/// A form's one line of feedback, an error or a confirmation, found by `id`; nothing at all
/// when there is no `text`, so the form does not keep an empty line for it.
template <typename M>
[[nodiscard]] tarvex_toolkit::element::Element<M>
status_line(const std::optional<std::string>& text, std::string id) {
    if (!text) return {};
    return tarvex_toolkit::element::text(*text).id(std::move(id));
}

} // namespace tarvex_ui::blocks
