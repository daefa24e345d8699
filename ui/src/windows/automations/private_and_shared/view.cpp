#include "windows/automations/private_and_shared/view.hpp"

#include "account/records/account_snapshot.hpp"
#include "blocks/page_heading.hpp"
#include "blocks/page_parts.hpp"
#include "blocks/small_text.hpp"
#include "text/ascii.hpp"
#include "windows/automations/install/view.hpp"
#include "windows/automations/package_index/requirement_index.hpp"
#include "windows/automations/package_settings/view.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace tarvex_ui::windows::automations::private_and_shared {
namespace {

using M = automations::Message;
using tarvex_cloud::packages::records::PackageDetail;

std::string version_text(const PackageDetail& package) {
    return package.latest_version.value_or("\u2014");
}

// No owner, nothing to install: the button shows but does nothing.
Element install_button(const State& state, const std::string& owner, const PackageDetail& package,
                       std::string id) {
    auto button =
        element::button<M>(element::text("Install").size(12).color(state.look->blocks.text))
            .id(std::move(id))
            .padding(element::Padding::axes(5, 10))
            .style(state.look->blocks.styles.primary);
    if (!owner.empty()) {
        button.on_press(
            M(PrivateSharedPackages{InstallPrivateSharedPackage{owner, package.package.name}}));
    }
    return button;
}

Element package_card(const State& state, Element info, Element trailing) {
    return element::container<M>(
               element::row<M>({std::move(info), element::horizontal_space(), std::move(trailing)})
                   .spacing(10)
                   .align_y(element::Alignment::Center))
        .width(element::fill)
        .padding(12)
        .style(state.look->blocks.menu);
}

Element own_row(const State& state, const std::string& owner, const PackageDetail& package,
                std::size_t index) {
    const blocks::BlockLook& look = state.look->blocks;
    const std::string& name = package.package.name;
    const bool local =
        std::ranges::any_of(state.packages.index.local(), [&](const std::string& folder) {
            return tarvex_platform::text::equals_ignoring_ascii_case(folder, name);
        });
    Element trailing =
        local ? blocks::caption_text<M>(look, "Local")
        : package_index::is_package_installed(state.packages.index.installed(), owner, name)
            ? blocks::caption_text<M>(look, "Installed")
            : install_button(state, owner, package,
                             fmt::format("automations-mine-install-{}", index));
    auto title = element::row<M>({body_text(name, look.text, 15)})
                     .spacing(8)
                     .align_y(element::Alignment::Center);
    if (!package.package.is_public) title.push(blocks::caption_text<M>(look, "Private"));
    return package_card(
        state,
        element::column<M>({title, body_text(package.package.description, look.muted, 12),
                            body_text("v" + version_text(package), look.faint, 11)})
            .spacing(3),
        std::move(trailing));
}

Element shared_row(const State& state, const PackageDetail& package, std::size_t index) {
    const blocks::BlockLook& look = state.look->blocks;
    const std::string owner = package.package.owner_nickname.value_or("");
    Element trailing = package_index::is_package_installed(state.packages.index.installed(), owner,
                                                           package.package.name)
                           ? blocks::caption_text<M>(look, "Installed")
                           : install_button(state, owner, package,
                                            fmt::format("automations-shared-install-{}", index));
    return package_card(
        state,
        element::column<M>(
            {body_text(package.package.name, look.text, 15),
             body_text(package.package.description, look.muted, 12),
             body_text(fmt::format("{} \u00b7 v{}", owner, version_text(package)), look.faint, 11)})
            .spacing(3),
        std::move(trailing));
}

} // namespace

Element private_shared_view(const State& state) {
    const blocks::BlockLook& look = state.look->blocks;
    auto column =
        element::column<M>(
            {blocks::page_heading<M>(
                look, {.status = std::nullopt,
                       .title = "Private & Shared",
                       .caption = "Private packages you own and packages friends have shared "
                                  "with you.",
                       .trailing = std::nullopt,
                       .action = std::nullopt})})
            .spacing(16);
    const auto& snapshot = state.account;
    if (!snapshot->signed_in) {
        column.push(element::container<M>(
                        body_text("Sign in from the main window's Settings \u2192 Account to see "
                                  "the packages you own and ones friends have shared.",
                                  look.text, 13))
                        .width(element::fill)
                        .padding(element::Padding::axes(10, 14))
                        .style(look.tinted_card));
        return blocks::page_container(std::move(column));
    }
    const PrivateSharedState& page = state.private_shared;
    for (const auto* error : {&page.error, &state.install.error}) {
        if (*error) {
            column.push(body_text(**error, look.theme.danger, 13).id("automations-private-error"));
        }
    }
    if (state.install.consent) {
        column.push(install::install_consent_body(state, *state.install.consent));
        return blocks::page_container(std::move(column));
    }
    if (state.package_settings.shown_required) {
        column.push(package_settings::required_settings_view(
            state, *state.package_settings.shown_required));
        return blocks::page_container(std::move(column));
    }
    if (state.install.planning) column.push(body_text("Working\u2026", look.muted, 13));
    const std::string owner =
        tarvex_cloud::account::records::cloud_account_nickname(*snapshot).value_or("");
    column.push(blocks::small_text(look, "Your packages"));
    if (!page.mine) {
        column.push(body_text("Loading\u2026", look.muted, 13));
    } else if (page.mine->empty()) {
        column.push(body_text("You don't own any cloud packages yet.", look.muted, 13));
    } else {
        for (std::size_t i = 0; i < page.mine->size(); ++i)
            column.push(own_row(state, owner, (*page.mine)[i], i));
    }
    column.push(blocks::small_text(look, "Shared with you"));
    if (!page.shared) {
        column.push(body_text("Loading\u2026", look.muted, 13));
    } else if (page.shared->empty()) {
        column.push(body_text("No packages have been shared with you yet.", look.muted, 13));
    } else {
        for (std::size_t i = 0; i < page.shared->size(); ++i)
            column.push(shared_row(state, (*page.shared)[i], i));
    }
    return blocks::page_container(std::move(column));
}

} // namespace tarvex_ui::windows::automations::private_and_shared
