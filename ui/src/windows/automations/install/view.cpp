#include "windows/automations/install/view.hpp"

#include "variant/overloaded.hpp"
#include "windows/automations/install/permission_lines.hpp"
#include "windows/automations/install/update.hpp"

#include <fmt/format.h>

namespace tarvex_ui::windows::automations::install {
namespace {

using M = automations::Message;
namespace plan = tarvex_cloud::packages::client;
constexpr double kTitleSize = 16;
constexpr double kHeadingSize = 13;
constexpr double kSmallSize = 12;
constexpr std::string_view kSandboxed =
    "Runs fully sandboxed \u2014 no access to your files, network, or system.";

M sent(install::Message message) { return M(Install{std::move(message)}); }

element::Color accent_light(const blocks::BlockLook& look) {
    element::Color color = look.theme.accent;
    constexpr float kToWhite = 0.45F;
    color.r += (1 - color.r) * kToWhite;
    color.g += (1 - color.g) * kToWhite;
    color.b += (1 - color.b) * kToWhite;
    return color;
}

Element bullet(const State& state, const PermissionLine& line) {
    const blocks::BlockLook& look = state.look->blocks;
    auto text = element::column<M>({body_text(line.title, look.text, kHeadingSize)});
    if (line.detail) text.push(body_text(*line.detail, look.muted, kSmallSize));
    return element::row<M>({body_text("\u2022", accent_light(look), kHeadingSize), text})
        .spacing(8);
}

Element refused(const State& state, const std::string& text) {
    const blocks::BlockLook& look = state.look->blocks;
    return element::row<M>(
               {body_text("\u2715", look.muted, 11), body_text(text, look.muted, kHeadingSize)})
        .spacing(8);
}

Element permission_summary(const State& state, const InstallPreview& preview) {
    const blocks::BlockLook& look = state.look->blocks;
    const std::vector<PermissionLine> lines = capability_descriptions(preview.permissions);
    auto column = element::column<M>().spacing(12);
    if (lines.empty()) {
        column.push(body_text(std::string(kSandboxed), look.text, kHeadingSize));
        auto cannot =
            element::column<M>({body_text("It also can't:", look.text, kHeadingSize)}).spacing(4);
        for (const std::string& text : denied_capability_texts(preview.permissions.tarvex))
            cannot.push(refused(state, text));
        cannot.push(refused(state, "load native code / run other programs"));
        cannot.push(refused(state, "read or change the data of your other packages or scripts"));
        column.push(cannot);
        return column;
    }
    auto can =
        element::column<M>({body_text("This package will be able to:", look.text, kHeadingSize)})
            .spacing(4);
    for (const PermissionLine& line : lines)
        can.push(bullet(state, line));
    auto cannot =
        element::column<M>({body_text("It will NOT be able to:", look.text, kHeadingSize)})
            .spacing(4);
    for (const std::string& text : denied_texts(preview.permissions))
        cannot.push(refused(state, text));
    column.push(can);
    column.push(cannot);
    return column;
}

Element also_installs(const State& state, const InstallPreview& preview) {
    const blocks::BlockLook& look = state.look->blocks;
    auto column =
        element::column<M>({body_text("This also installs:", look.text, kHeadingSize)}).spacing(8);
    for (const auto& planned : preview.also_installs) {
        if (planned.already_installed) {
            column.push(element::row<M>({body_text("\u2022", look.muted, kHeadingSize),
                                         body_text(fmt::format("{} v{} \u2014 already installed",
                                                               planned.name, planned.version),
                                                   look.muted, kSmallSize)})
                            .spacing(8));
            continue;
        }
        auto card =
            element::column<M>(
                {body_text(planned.upgrade ? fmt::format("{} \u2192 v{} (upgrade)", planned.name,
                                                         planned.version)
                                           : fmt::format("{} v{}", planned.name, planned.version),
                           accent_light(look), kHeadingSize)})
                .spacing(4);
        const std::vector<PermissionLine> lines = capability_descriptions(planned.permissions);
        if (lines.empty()) card.push(body_text(std::string(kSandboxed), look.muted, kSmallSize));
        for (const PermissionLine& line : lines)
            card.push(bullet(state, line));
        column.push(
            element::container<M>(card).width(element::fill).padding(10).style(look.tinted_card));
    }
    return column;
}

Element blocking_card(const State& state, std::string heading, std::string text) {
    const blocks::BlockLook& look = state.look->blocks;
    return element::container<M>(
               element::column<M>({element::row<M>({body_text("\u26a0", look.theme.danger, 14),
                                                    body_text(std::move(heading), look.text, 14)})
                                       .spacing(8),
                                   body_text(std::move(text), look.text, kSmallSize)})
                   .spacing(6))
        .width(element::fill)
        .padding(12)
        .style(look.tinted_card);
}

element::Button<M> dialog_button(std::string label, std::string id,
                                 element::Shared<element::ButtonStyle> style) {
    return element::button<M>(element::text(std::move(label)).size(kSmallSize))
        .id(std::move(id))
        .padding(element::Padding::axes(5, 10))
        .style(std::move(style));
}

std::optional<Element> blocking_view(const State& state, const plan::PlanOutcome& outcome) {
    return std::visit(
        tarvex_platform::variant::Overloaded{
            [](const plan::Planned&) -> std::optional<Element> { return std::nullopt; },
            [&](const plan::VersionConflict& conflict) -> std::optional<Element> {
                return blocking_card(
                    state, "Can't install \u2014 required-package version conflict", conflict.text);
            },
            [&](const plan::MinClientVersion& too_new) -> std::optional<Element> {
                return blocking_card(state, "Can't install \u2014 needs a newer tarvex",
                                     too_new.text + ".");
            },
            [&](const plan::PermissionRefused& refused) -> std::optional<Element> {
                return blocking_card(
                    state, "Can't install \u2014 a permission no sandbox can check", refused.text);
            }},
        outcome);
}

} // namespace

Element
capability_lines_view(const State& state,
                      const tarvex_records::script_packages::PackagePermissions& permissions,
                      std::string lead) {
    const blocks::BlockLook& look = state.look->blocks;
    const std::vector<PermissionLine> lines = capability_descriptions(permissions);
    if (lines.empty()) {
        return body_text("Runs fully sandboxed \u2014 no access to your files, network, or "
                         "system.",
                         look.muted, 12);
    }
    auto bullets = element::column<M>().spacing(4);
    for (const PermissionLine& line : lines)
        bullets.push(bullet(state, line));
    return element::column<M>({body_text(std::move(lead), look.muted, 12), bullets}).spacing(6);
}

Element install_consent_view(const State& state, const InstallPreview& preview) {
    const blocks::BlockLook& look = state.look->blocks;
    auto column =
        element::column<M>(
            {element::text(fmt::format("Install {} v{}", preview.name, preview.version))
                 .size(kTitleSize)
                 .id("automations-install-title"),
             body_text(fmt::format("Publisher: {}", preview.publisher), look.muted, kSmallSize),
             permission_summary(state, preview)})
            .spacing(12);
    if (!preview.also_installs.empty()) column.push(also_installs(state, preview));
    if (!preview.notes.empty()) {
        auto notes = element::column<M>({body_text("Note:", look.muted, kHeadingSize)}).spacing(4);
        for (const std::string& note : preview.notes) {
            notes.push(element::row<M>({body_text("\u26a0", look.muted, kSmallSize),
                                        body_text(note, look.muted, kSmallSize)})
                           .spacing(8));
        }
        column.push(notes);
    }
    if (auto blocked = blocking_view(state, preview.outcome)) column.push(std::move(*blocked));
    if (state.install.consent_error) {
        column.push(body_text(*state.install.consent_error, look.theme.danger, kSmallSize)
                        .id("automations-install-error"));
    }
    if (state.install.writing) {
        column.push(body_text(fmt::format("Fetching {} from the registry\u2026", preview.name),
                              look.muted, kSmallSize)
                        .id("automations-install-progress"));
    }
    const bool can_install = !install_blocked(preview) && !state.install.writing;
    auto disabled = dialog_button("Install, don't enable", "automations-install-disabled",
                                  look.styles.secondary);
    auto enabled =
        dialog_button("Install & enable", "automations-install-enabled", look.styles.primary);
    if (can_install) {
        disabled.on_press(sent(InstallWithConsent{false}));
        enabled.on_press(sent(InstallWithConsent{true}));
    }
    column.push(element::row<M>(
                    {element::horizontal_space(),
                     dialog_button("Cancel", "automations-install-cancel", look.styles.secondary)
                         .on_press(sent(CancelInstall{})),
                     disabled, enabled})
                    .spacing(8));
    return element::container<M>(column).width(element::fill).padding(16).style(look.card);
}

} // namespace tarvex_ui::windows::automations::install
