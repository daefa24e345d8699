#include "windows/automations/overview/view.hpp"

#include "blocks/page_parts.hpp"
#include "blocks/small_text.hpp"
#include "blocks/status_dot.hpp"
#include "text/unicode_case.hpp"
#include "windows/automations/discover/view.hpp"
#include "windows/automations/sidebar/rows.hpp"
#include "windows/automations/view_parts.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace tarvex_ui::windows::automations::overview {
namespace {

namespace icons = tarvex_theme::icons;
namespace metrics = tarvex_theme::look;
using blocks::StatusKind;

constexpr double kCountSize = 34;
constexpr double kStatLabelSize = 10;

element::Font light_title_font() {
    return element::Font{.family = std::string(metrics::kTitleFontFamily),
                         .weight = element::FontWeight::Light};
}

Element head(const State& state, SessionLink link) {
    const blocks::BlockLook& look = state.look->blocks;
    const bool connected = link == SessionLink::Connected;
    auto title = element::row<Message>().spacing(10).align_y(element::Alignment::Center);
    if (connected) title.push(blocks::status_dot<Message>(look, StatusKind::Ok));
    title.push(
        element::text("Automations").size(metrics::kPageTitleTextSize).font(light_title_font()));
    title.push(element::horizontal_space());
    if (connected) {
        title.push(element::row<Message>({blocks::status_dot<Message>(look, StatusKind::Ok),
                                          body_text("Connected", look.muted)})
                       .spacing(6)
                       .align_y(element::Alignment::Center));
    }
    return element::column<Message>(
               {title,
                body_text(fmt::format("Profile \u00b7 {} ({})", state.server_name,
                                      state.server_host.value_or("\u2014")),
                          look.muted),
                element::horizontal_rule(1).style(look.styles.rule)})
        .spacing(10);
}

Element stat_tile(const State& state, std::string label, std::uint64_t count, StatusKind kind,
                  Message press, std::string id) {
    const blocks::BlockLook& look = state.look->blocks;
    return element::button<Message>(
               element::column<Message>(
                   {element::row<Message>(
                        {blocks::status_dot<Message>(look, kind),
                         body_text(tarvex_platform::text::to_unicode_uppercase(label), look.faint,
                                   kStatLabelSize)})
                        .spacing(6)
                        .align_y(element::Alignment::Center),
                    element::text(std::to_string(count)).size(kCountSize).font(light_title_font())})
                   .spacing(8))
        .id(std::move(id))
        .width(element::fill)
        .padding(16)
        .style(state.look->stat_tile)
        .on_press(std::move(press));
}

// The aliases and triggers the session's modules and packages made run beside the user's own
// items, so the tiles count them too.
struct RuntimeCounts {
    std::uint64_t enabled = 0;
    std::uint64_t disabled = 0;
};

RuntimeCounts runtime_counts(const components::runtime_automations::RuntimeAutomations& mirror) {
    RuntimeCounts counts;
    for (const auto& [creator, made] : mirror.creators) {
        for (const auto* kind : {&made.aliases, &made.triggers}) {
            for (const auto& [name, entry] : *kind)
                ++(entry.enabled ? counts.enabled : counts.disabled);
        }
    }
    return counts;
}

Element stat_tiles(const State& state) {
    const folder_tree::TreeSummary& summary = state.summary;
    const RuntimeCounts running = runtime_counts(state.from_session.item_map);
    // The items come first, as the tile opens the first failure.
    const AutomationsContext context = context_of(state);
    std::vector<Message> failed_packages = sidebar::failed_package_pages(state.sidebar, context);
    const std::uint64_t errors = sidebar::error_count(state.sidebar, context);
    Message errors_press = Navigate{GoHome{}};
    if (summary.first_failing) {
        errors_press =
            Navigate{SelectItem{summary.first_failing->name, summary.first_failing->folder}};
    } else if (!failed_packages.empty()) {
        errors_press = std::move(failed_packages.front());
    }
    return element::row<Message>(
               {stat_tile(state, "Active", summary.active + running.enabled, StatusKind::Ok,
                          Navigate{GoHome{}}, "automations-overview-active"),
                stat_tile(state, "Errors", errors,
                          errors > 0 ? StatusKind::Error : StatusKind::Inactive,
                          std::move(errors_press), "automations-overview-errors"),
                stat_tile(state, "Disabled", summary.disabled + running.disabled,
                          StatusKind::Inactive, Navigate{GoHome{}},
                          "automations-overview-disabled"),
                stat_tile(
                    state, "Packages",
                    state.packages.index.local().size() + state.packages.index.installed().size(),
                    StatusKind::Ok,
                    Sidebar{
                        SelectSidebarSection{static_cast<std::uint8_t>(SidebarFilter::Packages)}},
                    "automations-overview-packages")})
        .spacing(12);
}

Element create_tile(const State& state, char32_t glyph, std::string label, Message press,
                    element::Shared<element::ButtonStyle> style) {
    const std::string id = "automations-overview-create-" + label;
    return element::button<Message>(
               element::column<Message>({icon(glyph, 18).color(state.look->blocks.muted),
                                         element::text(std::move(label)).size(12)})
                   .spacing(8)
                   .width(element::fill)
                   .align_x(element::Alignment::Center))
        .id(id)
        .width(element::fixed(92))
        .padding(element::Padding::axes(14, 8))
        .style(std::move(style))
        .on_press(std::move(press));
}

Element create_block(const State& state) {
    const AutomationsLook& look = *state.look;
    return element::column<Message>(
               {blocks::small_text(look.blocks, "Create"),
                element::flow<Message>({create_tile(state, kAliasGlyph, "Alias",
                                                    Navigate{NewAlias{}}, look.create_tile),
                                        create_tile(state, kTriggerGlyph, "Trigger",
                                                    Navigate{NewTrigger{}}, look.create_tile),
                                        create_tile(state, kHotkeyGlyph, "Hotkey",
                                                    Navigate{NewHotkey{}}, look.create_tile),
                                        create_tile(state, kFolderGlyph, "Folder",
                                                    Navigate{NewFolder{}}, look.create_tile),
                                        create_tile(state, kModuleGlyph, "Module",
                                                    Navigate{NewModule{}}, look.create_tile),
                                        create_tile(state, kPackageGlyph, "Package",
                                                    Navigate{NewPackage{}}, look.create_tile),
                                        create_tile(state, icons::kSearch, "Ctrl+P", OpenPalette{},
                                                    look.create_tile_quiet)})
                    .spacing(10)
                    .line_spacing(10)})
        .spacing(8);
}

Element discover_block(const State& state) {
    constexpr std::size_t kCards = 3;
    const blocks::BlockLook& look = state.look->blocks;
    auto block = element::column<Message>({blocks::small_text(look, "Discover")}).spacing(8);
    // The last Discover search's first results; the overview searches nothing itself.
    const auto& results = state.discover.results;
    if (results.empty()) {
        block.push(body_text("Browse the tarvex cloud for packages to install.", look.muted));
    }
    for (std::size_t i = 0; i < std::min(results.size(), kCards); ++i) {
        block.push(discover::package_card(state, results[i]));
    }
    block.push(
        element::row<Message>({element::horizontal_space(),
                               action_button("See more \u2192", "automations-overview-see-more",
                                             Navigate{OpenDiscover{}}, look.styles.secondary)})
            .align_y(element::Alignment::Center));
    return block;
}

} // namespace

Element overview_view(const State& state, SessionLink link) {
    return blocks::page_container(
        element::column<Message>(
            {head(state, link), stat_tiles(state), create_block(state), discover_block(state)})
            .spacing(24));
}

} // namespace tarvex_ui::windows::automations::overview
