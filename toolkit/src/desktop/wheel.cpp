#include "desktop/wheel.hpp"

#include <QApplication>

#include <algorithm>

namespace tarvex_toolkit::desktop {

int wheel_scroll_lines() {
    constexpr int kDefaultLines = 3;
    // The setting comes from the platform plugin, which only a running application has.
    if (QCoreApplication::instance() == nullptr) return kDefaultLines;
    return std::max(1, QApplication::wheelScrollLines());
}

} // namespace tarvex_toolkit::desktop
