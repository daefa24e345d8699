#pragma once

#include "session/runtime/runtime_action.hpp"
#include "session/styled_line.hpp"

#include <memory>
#include <string>
#include <vector>

namespace tarvex_core::session::runtime::testing_support {

// A received line of plain text.
inline SharedLine line(std::string text) {
    return std::make_shared<const StyledLine>(StyledLine{.text = std::move(text)});
}

inline SharedTexts texts(std::vector<std::string> items) {
    return std::make_shared<const std::vector<std::string>>(std::move(items));
}

} // namespace tarvex_core::session::runtime::testing_support
