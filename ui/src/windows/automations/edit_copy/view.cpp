#include "windows/automations/edit_copy/view.hpp"

namespace tarvex_ui::windows::automations::edit_copy {

Element edit_copy_view(const State& state, std::string_view specifier) {
    using M = automations::Message;
    const blocks::BlockLook& look = state.look->blocks;
    const auto& updates = state.updates;
    // The copy is made of the version record, so the button waits for it.
    const bool ready = !state.edit_copy.copying && updates.info && updates.info_for == specifier;
    auto button = element::button<M>(element::text("Edit a copy").size(12))
                      .id("automations-package-edit-copy")
                      .padding(element::Padding::axes(5, 10))
                      .style(look.styles.secondary);
    if (ready) button.on_press(M(EditCopies{EditCopy{}}));
    auto column = element::column<M>(
                      {body_text("Edit a copy", look.text, 13),
                       body_text("Make an editable local copy of this package.", look.muted, 11),
                       element::row<M>({element::horizontal_space(), button})})
                      .spacing(6);
    if (state.edit_copy.status) {
        column.push(body_text(*state.edit_copy.status, look.muted, 12)
                        .id("automations-package-copy-status"));
    }
    return Element(std::move(column));
}

} // namespace tarvex_ui::windows::automations::edit_copy
