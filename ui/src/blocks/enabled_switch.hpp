#pragma once

#include "blocks/block_look.hpp"
#include "element/element.hpp"
#include "look/metrics.hpp"

#include <optional>
#include <string>

namespace tarvex_ui::blocks {

/// Whether a switch answers the pointer: a locked one only shows its state.
enum class SwitchLock { Unlocked, Locked };

/// An on/off switch with "Enabled" or "Disabled" beside it. It draws the state it is given;
/// pressing an unlocked switch sends `toggle`, and the owner flips the state. A locked one,
/// or one without a message, does not react.
template <typename M>
[[nodiscard]] tarvex_toolkit::element::Element<M>
enabled_switch(const BlockLook& look, bool enabled, SwitchLock lock, std::optional<M> toggle,
               std::string id = {}) {
    namespace element = tarvex_toolkit::element;
    constexpr double kKnob = 16;
    constexpr double kTrackWidth = 40;
    constexpr double kTrackHeight = 22;
    constexpr double kTrackPadding = 3;
    constexpr double kLabelSpacing = 8;
    element::Element<M> knob = element::container<M>(element::text(""))
                                   .width(element::Length::fixed(kKnob))
                                   .height(element::Length::fixed(kKnob))
                                   .style(look.switch_knob);
    auto inner = enabled ? element::row<M>({element::horizontal_space(), knob})
                         : element::row<M>({knob, element::horizontal_space()});
    const bool locked = lock == SwitchLock::Locked;
    auto track =
        element::container<M>(inner.align_y(element::Alignment::Center))
            .width(element::Length::fixed(kTrackWidth))
            .height(element::Length::fixed(kTrackHeight))
            .padding(kTrackPadding)
            .style(!enabled ? look.switch_off : (locked ? look.switch_on_locked : look.switch_on));
    auto row = element::row<M>({track, element::text(enabled ? "Enabled" : "Disabled")
                                           .size(tarvex_theme::look::kBodyTextSize)
                                           .color(look.muted)})
                   .spacing(kLabelSpacing)
                   .align_y(element::Alignment::Center);
    if (locked || !toggle) return row;
    auto area = element::mouse_area<M>(row).on_press(std::move(*toggle));
    if (!id.empty()) area.id(std::move(id));
    return area;
}

} // namespace tarvex_ui::blocks
