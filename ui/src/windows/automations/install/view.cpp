/*
 * Draws the consent for an install from the preview and the page state, changing neither. The body
 * explains what the package may do, what it needs and brings along, and why it can't be installed
 * if the plan is blocked; the actions show the error or progress above the buttons. Button presses
 * leave as install messages wrapped for the whole page, and the update code acts on them. Body and
 * actions are built apart, so they can be stacked in one view or the actions can sit in a page
 * footer. Both the buttons and the update code ask `install_blocked`, which keeps them in
 * agreement.
 */
#include "windows/automations/install/view.hpp"

#include "script_packages/package_params.hpp"
#include "variant/overloaded.hpp"
#include "windows/automations/install/permission_lines.hpp"
#include "windows/automations/install/update.hpp"
#include "windows/automations/manifest/view.hpp"

#include <fmt/format.h>

namespace tarvex_ui::windows::automations::install {
namespace {

using M = automations::Message;
namespace plan = tarvex_cloud::packages::client;
constexpr double kTitleSize = 16;
constexpr double kHeadingSize = 13;
constexpr double kSmallSize = 12;
// Stands in for the list when a package's permissions yield no capability lines, both in the
// summary and on the cards of required packages.
constexpr std::string_view kSandboxed =
    "Runs fully sandboxed \u2014 no access to your files, network, or system.";

// The elements here carry the page's message type, so an install message has to be wrapped in
// `Install` before a button can send it.
M sent(install::Message message) { return M(Install{std::move(message)}); }

// The risky grants first, in a box of their own with why they matter, then the plain ones.
Element granted_lines(const State& state, const std::vector<PermissionLine>& lines) {
    const blocks::BlockLook& look = state.look->blocks;
    auto risky =
        element::column<M>({body_text("Reaches beyond the game \u2014 allow only if you trust the "
                                      "publisher:",
                                      manifest::kHintAmber, kSmallSize)})
            .spacing(4);
    auto plain = element::column<M>().spacing(4);
    // The risky column holds its heading from the start, so its contents can't tell whether it is
    // needed; these flags can. Two plain lines and one risky line give a box with one bullet and
    // two bullets below it, each group in its incoming order. With no lines the result is an empty
    // column.
    bool any_risky = false;
    bool any_plain = false;
    for (const PermissionLine& line : lines) {
        const bool is_risky = line.risk == PermissionRisk::Risky;
        (is_risky ? risky : plain).push(permission_bullet_view(state.look->blocks, line));
        (is_risky ? any_risky : any_plain) = true;
    }
    auto column = element::column<M>().spacing(8);
    if (any_risky) {
        column.push(element::container<M>(risky)
                        .id("automations-install-risky")
                        .width(element::fill)
                        .padding(10)
                        .style(look.tinted_card));
    }
    if (any_plain) column.push(plain);
    return column;
}

// One line for something the package can't do, in fainter colours than a granted one so the grants
// stand out.
Element refused(const State& state, const std::string& text) {
    const blocks::BlockLook& look = state.look->blocks;
    return element::row<M>(
               {body_text("\u2715", look.faint, 11), body_text(text, look.muted, kHeadingSize)})
        .spacing(8);
}

Element permission_summary(const State& state, const InstallPreview& preview) {
    const blocks::BlockLook& look = state.look->blocks;
    const std::vector<PermissionLine> lines = capability_descriptions(preview.permissions);
    auto column = element::column<M>().spacing(12);
    // The sandbox sentence already covers files, network and system, so this list adds only the
    // denied `tarvex` capabilities and two fixed refusals.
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
        element::column<M>({body_text("This package will be able to:", look.text, kHeadingSize),
                            granted_lines(state, lines)})
            .spacing(4);
    auto cannot =
        element::column<M>({body_text("It will NOT be able to:", look.text, kHeadingSize)})
            .spacing(4);
    // Takes the whole permission set, where the sandboxed case above passes only its `tarvex`
    // part: here some grant exists, so what is still denied has to be worked out across all of
    // them.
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
        // Shown as one muted line without permissions, because the install skips such a package
        // and asks no new consent for it.
        if (planned.already_installed) {
            column.push(element::row<M>({body_text("\u2022", look.muted, kHeadingSize),
                                         body_text(fmt::format("{} v{} \u2014 already installed",
                                                               planned.name, planned.version),
                                                   look.muted, kSmallSize)})
                            .spacing(8));
            continue;
        }
        // An upgrade reads like "name → v1.4.0 (upgrade)" and a new package like "name v1.4.0".
        auto card =
            element::column<M>(
                {body_text(planned.upgrade ? fmt::format("{} \u2192 v{} (upgrade)", planned.name,
                                                         planned.version)
                                           : fmt::format("{} v{}", planned.name, planned.version),
                           accent_light(look), kHeadingSize)})
                .spacing(4);
        const std::vector<PermissionLine> lines = capability_descriptions(planned.permissions);
        // The explicit `Element` gives both arms of the conditional the same type.
        card.push(lines.empty()
                      ? Element(body_text(std::string(kSandboxed), look.muted, kSmallSize))
                      : granted_lines(state, lines));
        column.push(
            element::container<M>(card).width(element::fill).padding(10).style(look.tinted_card));
    }
    return column;
}

// The required parameters of each package the install writes: the settings form asks for
// them after the install, before the package loads.
std::optional<Element> asked_settings(const State& state, const InstallPreview& preview) {
    const blocks::BlockLook& look = state.look->blocks;
    auto column =
        element::column<M>({body_text("Before it loads, it needs:", look.text, kHeadingSize)})
            .spacing(4)
            .id("automations-install-asked");
    // The column has its heading before any parameter is looked at, so this flag decides whether
    // the section is shown at all.
    bool any = false;
    const auto add =
        [&](const std::string& package,
            const std::vector<tarvex_records::script_packages::PackageParameter>& params) {
            for (const auto& param : params) {
                // Optional parameters are left out, as the package can load without them.
                if (!param.required) continue;
                any = true;
                // A missing or empty label falls back to the key: a parameter with key "api_key"
                // and label "" is listed as "api_key". Both arms are existing strings, so the
                // reference stays valid through the loop step.
                const std::string& name =
                    param.label && !param.label->empty() ? *param.label : param.key;
                // A secret is worded differently so the user learns, before agreeing, where its
                // value will be kept.
                const bool secret = tarvex_records::script_packages::package_param_is_secret(param);
                column.push(permission_bullet_view(
                    look, {secret ? fmt::format("{} \u2014 a secret for {}, kept in your "
                                                "system's keychain",
                                                name, package)
                                  : fmt::format("{} \u2014 a setting for {}", name, package)}));
            }
        };
    add(preview.name, preview.params);
    for (const auto& planned : preview.also_installs) {
        // The same filter the update code uses when it lists the packages to ask settings for, so
        // what is announced here matches what is asked later. Change the two together.
        if (!planned.already_installed) add(planned.name, planned.params);
    }
    column.push(body_text("You'll be asked for them after installing.", look.muted, kSmallSize));
    // Everything built above is thrown away when no parameter is required, and the caller then
    // shows no section.
    if (!any) return std::nullopt;
    return column;
}

// The common layout for each reason that blocks an install: a warning mark and heading, with the
// details below.
Element blocking_card(const State& state, std::string heading, std::string text) {
    const blocks::BlockLook& look = state.look->blocks;
    return element::container<M>(
               element::column<M>({element::row<M>({body_text("\u26a0", manifest::kHintAmber, 14),
                                                    body_text(std::move(heading), look.text, 14)})
                                       .spacing(8),
                                   body_text(std::move(text), look.text, kSmallSize)})
                   .spacing(6))
        .width(element::fill)
        .padding(12)
        .style(look.tinted_card);
}

// Returns the button itself and not an `Element`, so the caller can still attach a press message.
// Until it does, the button sends nothing.
element::Button<M> dialog_button(std::string label, std::string id,
                                 element::Shared<element::ButtonStyle> style) {
    return element::button<M>(element::text(std::move(label)).size(kSmallSize))
        .id(std::move(id))
        .padding(element::Padding::axes(5, 10))
        .style(std::move(style));
}

// Empty for a plan that can go ahead, a card for each other outcome. The visitor has no catch-all,
// so a new outcome needs its own case here before this compiles. Each lambda spells out its return
// type because `std::visit` needs them all to be the same.
std::optional<Element> blocking_view(const State& state, const plan::PlanOutcome& outcome) {
    return std::visit(
        tarvex_platform::variant::Overloaded{
            [](const plan::Planned&) -> std::optional<Element> { return std::nullopt; },
            [&](const plan::VersionConflict& conflict) -> std::optional<Element> {
                return blocking_card(
                    state, "Can't install \u2014 required-package version conflict", conflict.text);
            },
            [&](const plan::MinClientVersion& too_new) -> std::optional<Element> {
                // A full stop is added to this text; the other two outcomes show theirs as it
                // comes.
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

// A risky grant carries a warning mark instead of the plain bullet, wherever it is listed.
Element permission_bullet_view(const blocks::BlockLook& look, const PermissionLine& line) {
    // Mark and colour both depend on the risk, so a risky line can be told apart without relying
    // on colour alone.
    const bool risky = line.risk == PermissionRisk::Risky;
    auto row =
        element::row<M>({body_text(risky ? "\u26a0" : "\u2022",
                                   risky ? manifest::kHintAmber : accent_light(look), kHeadingSize),
                         body_text(line.title, look.text, kHeadingSize)})
            .spacing(8)
            .align_y(element::Alignment::Center);
    // The detail is optional. It is set in the monospace font to keep it apart from the title it
    // follows.
    if (line.detail) {
        row.push(body_text(*line.detail, look.muted, kSmallSize)
                     .font(element::Font::with_family(
                         std::string(tarvex_theme::look::kMonoFontFamily))));
    }
    return row;
}

Element
capability_lines_view(const State& state,
                      const tarvex_records::script_packages::PackagePermissions& permissions,
                      std::string lead) {
    const blocks::BlockLook& look = state.look->blocks;
    const std::vector<PermissionLine> lines = capability_descriptions(permissions);
    // `lead` introduces a list, so it is dropped when there is nothing to list.
    if (lines.empty()) {
        return body_text("Runs fully sandboxed \u2014 no access to your files, network, or "
                         "system.",
                         look.muted, 12);
    }
    auto bullets = element::column<M>().spacing(4);
    for (const PermissionLine& line : lines)
        bullets.push(permission_bullet_view(look, line));
    return element::column<M>({body_text(std::move(lead), look.muted, 12), bullets}).spacing(6);
}

Element install_consent_body(const State& state, const InstallPreview& preview) {
    const blocks::BlockLook& look = state.look->blocks;
    auto column =
        element::column<M>(
            {element::text(fmt::format("Install {} v{}", preview.name, preview.version))
                 .size(kTitleSize)
                 .id("automations-install-title"),
             body_text(fmt::format("Publisher: {}", preview.publisher), look.muted, kSmallSize),
             permission_summary(state, preview)})
            .spacing(12);
    // This section and the next two are added only when they have something to say, so a simple
    // package shows just its title, publisher and permissions.
    if (auto asked = asked_settings(state, preview)) column.push(std::move(*asked));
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
    // Comes last in the body, so the reason for a block is the closest thing to the buttons it
    // turns off. The permissions above it are shown even for a blocked plan.
    if (auto blocked = blocking_view(state, preview.outcome)) column.push(std::move(*blocked));
    return element::container<M>(column).width(element::fill).padding(16).style(look.card);
}

Element install_consent_actions(const State& state, const InstallPreview& preview) {
    const blocks::BlockLook& look = state.look->blocks;
    auto column = element::column<M>().spacing(8);
    // Set when a write fails. The consent stays open then, so the error appears above buttons that
    // can be pressed again, and the next attempt clears it.
    if (state.install.consent_error) {
        column.push(body_text(*state.install.consent_error, manifest::kHintAmber, kSmallSize)
                        .id("automations-install-error"));
    }
    // Shown for the whole write, which includes the required packages and the lock change as well
    // as this package's download.
    if (state.install.writing) {
        column.push(body_text(fmt::format("Fetching {} from the registry\u2026", preview.name),
                              look.muted, kSmallSize)
                        .id("automations-install-progress"));
    }
    // False for a blocked plan and during a write, the same two conditions on which the update
    // code ignores a confirmation.
    const bool can_install = !install_blocked(preview) && !state.install.writing;
    auto disabled = dialog_button("Install, don't enable", "automations-install-disabled",
                                  look.styles.secondary);
    auto enabled =
        dialog_button("Install & enable", "automations-install-enabled", look.styles.primary);
    // The buttons are in the row either way and only their press message depends on this, so the
    // layout does not jump when a write starts. The messages must be attached before the row below
    // takes the buttons.
    if (can_install) {
        // The flag is the user's choice of whether to enable. It goes with the write and ends up
        // on the lock entries of the package and of each requirement the install writes.
        disabled.on_press(sent(InstallWithConsent{false}));
        enabled.on_press(sent(InstallWithConsent{true}));
    }
    auto cancel = dialog_button("Cancel", "automations-install-cancel", look.styles.secondary);
    // Depends only on `writing`, so a blocked plan can still be dismissed. During a write the
    // update code would ignore the message anyway.
    if (!state.install.writing) cancel.on_press(sent(CancelInstall{}));
    // The leading space takes up the free width and pushes the buttons to the right edge.
    column.push(
        element::row<M>({element::horizontal_space(), cancel, disabled, enabled}).spacing(8));
    return column;
}

// Body and actions stacked in one column, for a place that shows the whole consent together.
Element install_consent_view(const State& state, const InstallPreview& preview) {
    return element::column<M>(
               {install_consent_body(state, preview), install_consent_actions(state, preview)})
        .spacing(12);
}

std::optional<Element> install_consent_footer(const State& state) {
    // `start_install` leaves these same pages open and moves to Discover from others. A page added
    // to one list belongs in the other too, or an install started there would have no buttons to
    // answer it.
    const bool on_its_page = std::holds_alternative<DiscoverPage>(state.page) ||
                             std::holds_alternative<PrivateSharedPage>(state.page);
    // Checked before the consent is dereferenced below; with no consent waiting, the page gets no
    // footer.
    if (!state.install.consent || !on_its_page) return std::nullopt;
    const blocks::BlockLook& look = state.look->blocks;
    return element::container<M>(install_consent_actions(state, *state.install.consent))
        .id("automations-install-footer")
        .width(element::fill)
        .padding(element::Padding::axes(10, 30))
        .style(look.card);
}

} // namespace tarvex_ui::windows::automations::install
