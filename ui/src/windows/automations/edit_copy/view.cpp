#include "windows/automations/edit_copy/view.hpp"

#include "windows/automations/package_index/requirement_index.hpp"

namespace tarvex_ui::windows::automations::edit_copy {

std::optional<Element> edit_copy_view(const State& state, std::string_view specifier) {
    using M = automations::Message;
    if (package_index::package_is_requirement_only(state.packages.requirement_index, specifier) ||
        std::holds_alternative<selection::PackageDependency>(state.selection)) {
        return std::nullopt;
    }
    const blocks::BlockLook& look = state.look->blocks;
    const bool copying = state.edit_copy.copying.has_value();
    auto button = element::button<M>(element::text("Edit a copy").size(12))
                      .id("automations-package-edit-copy")
                      .padding(element::Padding::axes(5, 10))
                      .style(look.styles.secondary);
    if (!copying) button.on_press(M(EditCopies{EditCopy{}}));
    auto column =
        element::column<M>({element::row<M>({element::horizontal_space(), button})}).spacing(6);
    if (state.edit_copy.status) {
        column.push(body_text(*state.edit_copy.status, look.muted, 12)
                        .id("automations-package-copy-status"));
    }
    return Element(std::move(column));
}

} // namespace tarvex_ui::windows::automations::edit_copy
