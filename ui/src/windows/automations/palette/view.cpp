#include "windows/automations/palette/view.hpp"

#include "blocks/small_text.hpp"
#include "blocks/status_dot.hpp"
#include "lists/row_list.hpp"
#include "windows/automations/view_parts.hpp"

#include <algorithm>
#include <cmath>

namespace tarvex_ui::windows::automations::palette {
namespace {

namespace icons = tarvex_theme::icons;
namespace metrics = tarvex_theme::look;

constexpr double kCardWidth = 560;
constexpr float kListHeight = 360;
constexpr double kCardTop = 80;

Element entry_row(const State& state, const PaletteEntry& entry, std::size_t index) {
    const blocks::BlockLook& look = state.look->blocks;
    auto row = element::row<automations::Message>().spacing(8).align_y(element::Alignment::Center);
    if (entry.status) row.push(blocks::status_dot<automations::Message>(look, *entry.status));
    row.push(
        element::text(entry.title).size(metrics::kBodyTextSize).wrapping(element::Wrapping::None));
    row.push(element::horizontal_space());
    if (entry.badge)
        row.push(body_text(std::string(*entry.badge), look.faint, metrics::kSmallTextSize));
    return element::button<automations::Message>(row)
        .id("automations-palette-entry-" + std::to_string(index))
        .width(element::fill)
        .padding(element::Padding::axes(6, 8))
        .style(index == state.palette.selected ? look.styles.list_row_selected
                                               : look.styles.list_row)
        .on_press(Palette{PaletteActivate{index, entry.command}});
}

// The highlighted entry stands in the middle of the list, unless the list starts or ends
// nearer: the list follows the highlight, which the arrows and the wheel move.
tarvex_toolkit::lists::ListScroll list_scroll(const PaletteEntries& entries, std::size_t selected) {
    const tarvex_toolkit::lists::RowLayout& layout = *entries.layout;
    tarvex_toolkit::lists::ListScroll scroll{.offset = 0, .room = kListHeight};
    if (entries.size() == 0) return scroll;
    const std::size_t line = entries.entry_lines[std::min(selected, entries.size() - 1)];
    const float middle = layout.top(line) + layout.height(line) / 2;
    scroll.offset = std::max(0.0f, middle - kListHeight / 2);
    return tarvex_toolkit::lists::clamped(scroll, layout);
}

// The wheel moves the highlight by its lines, stopping at either end.
std::int32_t wheel_steps(const element::ScrollDelta& delta, std::size_t selected,
                         std::size_t count) {
    const float lines =
        delta.unit == element::ScrollDelta::Unit::Lines ? delta.y : delta.y / kEntryHeight;
    if (lines == 0 || count == 0) return 0;
    auto steps = static_cast<std::int64_t>(std::lround(-lines));
    if (steps == 0) steps = lines > 0 ? -1 : 1;
    const auto at = static_cast<std::int64_t>(selected);
    return static_cast<std::int32_t>(
        std::clamp(steps, -at, static_cast<std::int64_t>(count) - 1 - at));
}

Element entry_list(const State& state, const PaletteEntries& entries) {
    const blocks::BlockLook& look = state.look->blocks;
    const std::size_t selected = state.palette.selected;
    const std::size_t count = entries.size();
    auto list = tarvex_toolkit::lists::row_list<automations::Message>(
        entries.layout, list_scroll(entries, selected),
        [&](std::size_t index) -> Element {
            const PaletteLine& line = entries.lines[index];
            if (line.heading) {
                return element::container<automations::Message>(
                           blocks::small_text(look, entries[line.entry].group))
                    .padding(element::Padding::sides(8, 6, 2, 6));
            }
            return entry_row(state, entries[line.entry], line.entry);
        },
        [selected, count](tarvex_toolkit::lists::ListEvent event) {
            const auto* wheel = std::get_if<tarvex_toolkit::lists::list_event::Wheel>(&event);
            return PaletteMove{wheel ? wheel_steps(wheel->delta, selected, count) : 0};
        },
        state.look->rows);
    return element::container<automations::Message>(list).height(element::fixed(kListHeight));
}

} // namespace

Element palette_overlay(const State& state) {
    const blocks::BlockLook& look = state.look->blocks;
    const std::shared_ptr<const PaletteEntries> entries = palette_entries(state);
    auto input_row =
        element::row<automations::Message>(
            {icon(icons::kCursor, metrics::kBodyTextSize).color(look.faint),
             element::text_input<automations::Message>("Type a command or search\u2026",
                                                       state.palette.query)
                 .id("automations-palette-input")
                 .size(15)
                 .style(look.styles.text_input)
                 .on_input([](std::string text) {
                     return automations::Message(Palette{PaletteQueryChanged{std::move(text)}});
                 })
                 .on_submit(PaletteSubmit{}),
             body_text("Esc", look.faint, metrics::kSmallTextSize)})
            .spacing(8)
            .align_y(element::Alignment::Center);
    auto card = element::container<automations::Message>(
                    element::column<automations::Message>(
                        {input_row, element::horizontal_rule(1).style(look.styles.rule),
                         entry_list(state, *entries)})
                        .spacing(10))
                    .id("automations-palette-card")
                    .width(element::fixed(kCardWidth))
                    .padding(14)
                    .style(look.styles.floating_panel);
    // Opaque, so the wheel over the backdrop does not scroll the page behind it.
    auto closer = element::opaque<automations::Message>(
        element::mouse_area<automations::Message>(
            element::container<automations::Message>(element::text(""))
                .width(element::fill)
                .height(element::fill))
            .id("automations-palette-backdrop")
            .on_press(ClosePalette{}));
    auto placed =
        element::container<automations::Message>(element::opaque<automations::Message>(card))
            .width(element::fill)
            .height(element::fill)
            .padding(element::Padding::sides(kCardTop, 0, 0, 0))
            .align_x(element::Alignment::Center)
            .align_y(element::Alignment::Start);
    // The window is dimmed once as the palette opens: its keystrokes repaint the card over a
    // copy, not the whole window under a translucent layer.
    element::ContainerStyle dimming = *look.styles.backdrop;
    dimming.frozen = true;
    return element::container<automations::Message>(
               element::stack<automations::Message>({closer, placed}))
        .width(element::fill)
        .height(element::fill)
        .style(std::move(dimming));
}

} // namespace tarvex_ui::windows::automations::palette
