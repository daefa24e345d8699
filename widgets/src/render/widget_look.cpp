#include "render/widget_look.hpp"

#include "look/theme.hpp"

#include <atomic>

namespace tarvex_widgets::render {
namespace {

std::atomic<std::shared_ptr<const tarvex_theme::styles::StyleSet>>& look_cell() {
    static std::atomic<std::shared_ptr<const tarvex_theme::styles::StyleSet>> styles(
        std::make_shared<const tarvex_theme::styles::StyleSet>(
            tarvex_theme::styles::make_style_set(tarvex_theme::look::theme_default())));
    return styles;
}

} // namespace

std::shared_ptr<const tarvex_theme::styles::StyleSet> current_widget_styles() {
    return look_cell().load();
}

void publish_widget_styles(tarvex_theme::styles::StyleSet styles) {
    look_cell().store(std::make_shared<const tarvex_theme::styles::StyleSet>(std::move(styles)));
}

} // namespace tarvex_widgets::render
