#include "windows/automations/palette/view.hpp"

#include "blocks/small_text.hpp"
#include "blocks/status_dot.hpp"
#include "windows/automations/view_parts.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace tarvex_ui::windows::automations::palette {
namespace {

namespace icons = tarvex_theme::icons;
namespace metrics = tarvex_theme::look;

constexpr double kCardWidth = 560;
constexpr double kListHeight = 360;
constexpr double kCardTop = 80;

Element entry_row(const State& state, const PaletteEntry& entry, std::size_t index) {
    const blocks::BlockLook& look = state.look->blocks;
    auto row = element::row<Message>().spacing(8).align_y(element::Alignment::Center);
    if (entry.status) row.push(blocks::status_dot<Message>(look, *entry.status));
    row.push(element::text(entry.title).size(metrics::kBodyTextSize));
    row.push(element::horizontal_space());
    if (entry.badge)
        row.push(body_text(std::string(*entry.badge), look.faint, metrics::kSmallTextSize));
    return element::button<Message>(row)
        .id("automations-palette-entry-" + std::to_string(index))
        .width(element::fill)
        .padding(element::Padding::axes(6, 8))
        .style(index == state.palette_selected ? look.styles.list_row_selected
                                               : look.styles.list_row)
        .on_press(PaletteActivate{index, entry.command});
}

Element entry_list(const State& state, const std::vector<PaletteEntry>& entries) {
    const blocks::BlockLook& look = state.look->blocks;
    auto column = element::column<Message>().spacing(1);
    const std::size_t first = first_drawn_entry(entries.size(), state.palette_selected);
    const std::size_t last = std::min(entries.size(), first + kDrawnEntries);
    std::string_view group;
    for (std::size_t i = first; i < last; ++i) {
        const PaletteEntry& entry = entries[i];
        if (entry.group != group || i == first) {
            group = entry.group;
            if (!group.empty()) {
                column.push(element::container<Message>(blocks::small_text(look, group))
                                .padding(element::Padding::sides(8, 6, 2, 6)));
            }
        }
        column.push(entry_row(state, entry, i));
    }
    if (last < entries.size()) {
        column.push(element::container<Message>(
                        body_text(fmt::format("\u2026 {} more \u2014 type to narrow",
                                              entries.size() - last),
                                  look.faint, metrics::kSmallTextSize))
                        .padding(element::Padding::axes(6, 8)));
    }
    return element::scrollable<Message>(column).height(element::fixed(kListHeight));
}

} // namespace

std::size_t first_drawn_entry(std::size_t count, std::size_t selected) {
    if (count <= kDrawnEntries || selected < kDrawnEntries / 2) return 0;
    return std::min(selected - kDrawnEntries / 2, count - kDrawnEntries);
}

Element palette_overlay(const State& state) {
    const blocks::BlockLook& look = state.look->blocks;
    const std::vector<PaletteEntry> entries = automations_palette_view(state);
    auto input_row =
        element::row<Message>(
            {icon(icons::kCursor, metrics::kBodyTextSize).color(look.faint),
             element::text_input<Message>("Type a command or search\u2026", state.palette_query)
                 .id("automations-palette-input")
                 .size(15)
                 .style(look.styles.text_input)
                 .on_input(
                     [](std::string text) { return Message(PaletteQueryChanged{std::move(text)}); })
                 .on_submit(PaletteSubmit{}),
             body_text("Esc", look.faint, metrics::kSmallTextSize)})
            .spacing(8)
            .align_y(element::Alignment::Center);
    auto card = element::container<Message>(
                    element::column<Message>({input_row,
                                              element::horizontal_rule(1).style(look.styles.rule),
                                              entry_list(state, entries)})
                        .spacing(10))
                    .id("automations-palette-card")
                    .width(element::fixed(kCardWidth))
                    .padding(14)
                    .style(look.styles.floating_panel);
    // Opaque, so the wheel over the backdrop does not scroll the page behind it.
    auto backdrop = element::opaque<Message>(
        element::mouse_area<Message>(element::container<Message>(element::text(""))
                                         .width(element::fill)
                                         .height(element::fill)
                                         .style(look.styles.backdrop))
            .id("automations-palette-backdrop")
            .on_press(ClosePalette{}));
    auto placed = element::container<Message>(element::opaque<Message>(card))
                      .width(element::fill)
                      .height(element::fill)
                      .padding(element::Padding::sides(kCardTop, 0, 0, 0))
                      .align_x(element::Alignment::Center)
                      .align_y(element::Alignment::Start);
    return element::stack<Message>({backdrop, placed});
}

} // namespace tarvex_ui::windows::automations::palette
