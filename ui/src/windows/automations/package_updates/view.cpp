/*
 * Builds two optional blocks for the page of one installed package: the card of a held-back update
 * and the row that sets the update mode. Both read the window's State and change nothing; a press
 * or a pick travels on as a package_updates message, which sent wraps in the window's own message
 * type. The held-back update and the loaded version list each describe one package at a time, so
 * both blocks compare its specifier with the one asked for before drawing from it.
 */
#include "windows/automations/package_updates/view.hpp"

#include "blocks/small_text.hpp"
#include "blocks/status_dot.hpp"
#include "windows/automations/install/permission_lines.hpp"
#include "windows/automations/install/view.hpp"
#include "windows/automations/package_index/requirement_index.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace tarvex_ui::windows::automations::package_updates {
namespace {

using M = automations::Message;
namespace script_packages = tarvex_records::script_packages;

// The elements here are typed on the window's message, so a message of this page has to be wrapped
// in Updates before a button, radio or list can carry it.
M sent(package_updates::Message message) { return M(Updates{std::move(message)}); }

element::Button<M> card_button(std::string label, std::string id,
                               element::Shared<element::ButtonStyle> style,
                               std::optional<M> press) {
    auto button = element::button<M>(element::text(std::move(label)).size(12))
                      .id(std::move(id))
                      .padding(element::Padding::axes(5, 10))
                      .style(std::move(style));
    // Without a press the button gets no on_press: it is drawn but sends nothing. The grant button
    // relies on this while its consent is being written.
    if (press) button.on_press(std::move(*press));
    return button;
}

} // namespace

std::optional<Element> held_back_card(const State& state, std::string_view specifier) {
    const auto& held = state.updates.held_back;
    if (!held || held->specifier != specifier) return std::nullopt;
    const blocks::BlockLook& look = state.look->blocks;
    const auto title_row = [&](std::string title) {
        return element::row<M>(
                   {blocks::status_dot<M>(look, blocks::StatusKind::Warning),
                    body_text(std::move(title), look.text, 14).id("automations-held-back-title")})
            .spacing(8)
            .align_y(element::Alignment::Center);
    };
    auto column = element::column<M>().spacing(8);
    // This case comes first because a grant cannot help when the program itself is too old. The
    // card then offers a dismissal and lists no permissions.
    if (held->min_version_message) {
        column.push(
            title_row(fmt::format("Update held back \u2014 {} needs a newer tarvex", held->name)));
        column.push(body_text(fmt::format("v{} is held back \u2014 {}.", held->held_version,
                                          *held->min_version_message),
                              look.muted, 12));
        column.push(
            element::row<M>({element::horizontal_space(),
                             card_button("OK", "automations-held-back-ok", look.styles.secondary,
                                         sent(DismissHeldBackUpdate{}))}));
    } else {
        column.push(
            title_row(fmt::format("Update blocked \u2014 {} needs more permissions", held->name)));
        // With 1.2.0 running and 1.3.0 held back, the text names both versions; without a
        // current_version it speaks of loading 1.3.0 rather than updating to it.
        column.push(body_text(
            held->current_version
                ? fmt::format("You're running v{} (it fits your grant). v{} is held back \u2014 "
                              "to update, it additionally needs to:",
                              *held->current_version, held->held_version)
                : fmt::format("v{} is held back \u2014 to load it, it additionally needs to:",
                              held->held_version),
            look.muted, 12));
        auto bullets = element::column<M>().spacing(4);
        for (const install::PermissionLine& line : install::capability_descriptions(held->added))
            bullets.push(install::permission_bullet_view(look, line));
        column.push(std::move(bullets));
        // While the consent is being written the grant button reads "Granting…" and carries no
        // message, so a second press cannot start another write. The button that keeps the current
        // version stays active.
        const bool writing = state.updates.writing;
        column.push(
            element::row<M>(
                {element::horizontal_space(),
                 card_button("Keep current version", "automations-held-back-keep",
                             look.styles.secondary, sent(DismissHeldBackUpdate{})),
                 card_button(writing ? "Granting\u2026" : "Grant & update",
                             "automations-held-back-grant", look.styles.primary,
                             writing ? std::nullopt : std::optional<M>(sent(GrantAndUpdate{})))})
                .spacing(8));
    }
    return element::container<M>(column).width(element::fill).padding(14).style(look.card);
}

std::optional<Element> update_mode_block(const State& state, std::string_view specifier) {
    const auto entry = std::ranges::find(state.packages.index.installed(), specifier,
                                         &script_packages::LockedPackage::specifier);
    // The end check has to come first: entry is dereferenced below for its mode.
    if (entry == state.packages.index.installed().end() ||
        !package_index::package_has_no_needed_dependents(state.packages.index.requirements(),
                                                         specifier)) {
        return std::nullopt;
    }
    const blocks::BlockLook& look = state.look->blocks;
    const auto* pinned = std::get_if<script_packages::PinnedVersion>(&entry->mode);
    // The radio stands for the value true, so an optional of true marks it and nullopt leaves it
    // unmarked, as for a pinned package.
    const std::optional<bool> selected = pinned ? std::nullopt : std::optional<bool>(true);
    auto row = element::row<M>({blocks::small_text(look, "Update mode"),
                                element::radio<M>("Auto \u2014 track latest", true, selected,
                                                  [](bool) { return sent(SetPackageUpdateMode{}); })
                                    .size(16)
                                    .spacing(8)
                                    .id("automations-update-mode-auto")})
                   .spacing(16)
                   .align_y(element::Alignment::Center);
    const auto& info = state.updates.info;
    // Until the versions of this very package have loaded, the picker is left out, and a pinned
    // package shows just the unmarked Auto radio.
    if (info && state.updates.info_for == specifier && !info->versions.empty()) {
        std::optional<std::string> chosen;
        // A pin to 1.0.0 while the list offers 1.2.0 and 1.1.0 leaves chosen empty, so the
        // placeholder shows instead of a version the list does not have.
        if (pinned && std::ranges::find(info->versions, pinned->version) != info->versions.end()) {
            chosen = pinned->version;
        }
        row.push(element::pick_list<M>(info->versions, std::move(chosen))
                     .placeholder("Pinned \u2014 pick a version\u2026")
                     .padding(element::Padding::axes(5, 10))
                     .on_select([](std::string version) {
                         // Picking the newest version still sends that version; the Auto radio's
                         // message carries none.
                         return sent(SetPackageUpdateMode{std::move(version)});
                     })
                     .id("automations-update-mode-pin"));
    }
    return row;
}

} // namespace tarvex_ui::windows::automations::package_updates
