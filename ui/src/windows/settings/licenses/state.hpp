#pragma once

#include "markdown/document.hpp"

#include <memory>

/// The Licenses section: the notices of what the program is built with.
namespace tarvex_ui::windows::settings::licenses {

struct State {
    /// Parsed the first time the section opens.
    std::shared_ptr<const tarvex_toolkit::markdown::Document> notices;
};

} // namespace tarvex_ui::windows::settings::licenses
