/*
 * Builds the Discover page from a const State: nothing here changes that state, and user actions
 * leave as messages. Discover's own actions go through press, while installs leave as Install
 * messages and Manage as a Navigate message. discover_view lays out the page and shows the opened
 * package if there is one, else the result cards, else at most a hint. opened_view and
 * package_card share small_button, facts_line and newest_known_version, so a package reads alike
 * in the list and when opened. Whether a package is installed is looked up in the package index by
 * its exact reference.
 */
#include "windows/automations/discover/view.hpp"

#include "blocks/page_heading.hpp"
#include "blocks/page_parts.hpp"
#include "blocks/reading_style.hpp"
#include "blocks/small_text.hpp"
#include "lists/lazy_column.hpp"
#include "markdown/view.hpp"
#include "semver/version.hpp"
#include "windows/automations/install/view.hpp"
#include "windows/automations/package_page/parts.hpp"
#include "windows/automations/package_page/running.hpp"
#include "windows/automations/package_settings/view.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace tarvex_ui::windows::automations::discover {
namespace {

namespace markdown = tarvex_toolkit::markdown;
using package_records::PackageSearchResult;

constexpr double kLabelSize = 12;
constexpr double kTitleSize = 15;
constexpr double kFactsSize = 11;
constexpr double kDetailTitleSize = 20;
constexpr double kReadmeTextSize = 13;

// Wraps twice: the message goes into Discover, and that into the automations::Message which the
// elements here carry. Installs bypass this helper because they are not discover messages.
automations::Message press(discover::Message message) {
    return automations::Message(Discover{std::move(message)});
}

// The button comes back without a press handler. Callers add on_press only when the action is
// allowed, so Install on an installed package and Post during posting send nothing.
element::Button<automations::Message> small_button(std::string label, std::string id,
                                                   element::Shared<element::ButtonStyle> style) {
    constexpr double kPadY = 5;
    constexpr double kPadX = 10;
    return element::button<automations::Message>(element::text(std::move(label)).size(kLabelSize))
        .id(std::move(id))
        .padding(element::Padding::axes(kPadY, kPadX))
        .style(std::move(style));
}

// Owner "ann" with no version, 12 installs and no average gives "ann · v— · 12 installs ·
// unrated". Size and tone are parameters because the cards show these facts smaller and fainter
// than the opened package does.
element::RichText<automations::Message>
facts_line(const State& state, const std::string& owner, const std::optional<std::string>& version,
           std::uint64_t installs, std::optional<double> average, std::uint64_t ratings,
           double size, element::Color tone) {
    std::vector<element::Span> spans{element::span(fmt::format(
        "{} \u00b7 v{} \u00b7 {} installs \u00b7 ", owner, version.value_or("\u2014"), installs))};
    for (element::Span& part : rating_spans(average, ratings, state.look->rating_star))
        spans.push_back(std::move(part));
    // A span that already has a color keeps it, so the star stays in the rating color while the
    // rest takes `tone`. This has to run after the rating spans are appended, or their text would
    // miss the tone.
    for (element::Span& part : spans) {
        if (!part.color) part.color = tone;
    }
    return element::rich_text<automations::Message>(std::move(spans)).size(size);
}

// A search answered before an update may name an older version than the one installed since.
std::optional<std::string> newest_known_version(const State& state, const std::string& owner,
                                                const std::string& name,
                                                const std::optional<std::string>& listed) {
    const auto installed =
        package_page::installed_version(state, fmt::format("tarvex://{}/{}", owner, name));
    // With only one version known, that one is the answer. With neither, the result is empty and
    // facts_line prints a dash.
    if (!installed) return listed;
    if (!listed) return installed->version;
    // Compared as semantic versions, not as text, so an installed 1.10.0 beats a listed 1.9.0. The
    // installed version wins only when strictly newer; if either one fails to parse, the listed
    // one stands.
    const auto newer = tarvex_platform::semver::parse(installed->version);
    const auto older = tarvex_platform::semver::parse(*listed);
    return newer && older && *newer > *older ? installed->version : *listed;
}

// All the choices are built against the same `chosen` value from the state. Picking one only sends
// DiscoverScopeChanged; the mark moves once the row is built again from a state with the new
// scope.
Element scope_row(const State& state) {
    const blocks::BlockLook& look = state.look->blocks;
    const std::optional<DiscoverScope> chosen = state.discover.scope;
    const auto choice = [&](std::string label, DiscoverScope scope, std::string id) {
        return element::radio<automations::Message>(
                   std::move(label), scope, chosen,
                   [](DiscoverScope picked) { return press(DiscoverScopeChanged{picked}); })
            .id(std::move(id))
            .size(16)
            .spacing(8)
            .style(look.styles.radio);
    };
    auto row = element::row<automations::Message>({body_text("Scope", look.muted)})
                   .spacing(16)
                   .align_y(element::Alignment::Center);
    row.push(choice("Relevant", DiscoverScope::Relevant, "automations-discover-scope-relevant"));
    // This label needs the host's name, so the choice is left out while no server host is known.
    if (state.server_host) {
        row.push(choice(fmt::format("For {} only", *state.server_host), DiscoverScope::HostOnly,
                        "automations-discover-scope-host"));
    }
    row.push(choice("Universal packages only", DiscoverScope::UniversalOnly,
                    "automations-discover-scope-universal"));
    row.push(choice("All packages", DiscoverScope::All, "automations-discover-scope-all"));
    return row;
}

// The field's text is state.discover.query, so an edit lasts only if the handler of
// DiscoverQueryChanged stores it there. Submitting the field and pressing the button send the same
// RunDiscoverSearch, which carries no text of its own.
Element search_row(const State& state) {
    const blocks::BlockLook& look = state.look->blocks;
    return element::row<automations::Message>(
               {element::text_input<automations::Message>("Search packages\u2026",
                                                          state.discover.query)
                    .id("automations-discover-search")
                    .padding(5)
                    .style(look.styles.text_input)
                    .width(element::fill)
                    .on_input([](std::string text) {
                        return press(DiscoverQueryChanged{std::move(text)});
                    })
                    .on_submit(press(RunDiscoverSearch{})),
                action_button("Search", "automations-discover-run", press(RunDiscoverSearch{}),
                              look.styles.primary)})
        .spacing(8)
        .align_y(element::Alignment::Center);
}

// Everyone sees the comments, but only a signed-in viewer gets the field to write one. The draft
// comes from state.discover, while the posting flag and the comments come from `opened`.
Element comments_block(const State& state, const OpenedPackage& opened, bool signed_in) {
    const blocks::BlockLook& look = state.look->blocks;
    auto column =
        element::column<automations::Message>({blocks::small_text(look, "Comments")}).spacing(8);
    if (signed_in) {
        auto post = small_button(opened.posting ? "Posting\u2026" : "Post",
                                 "automations-discover-post", look.styles.secondary);
        // While a comment is being posted, neither the button nor submitting the field has a
        // handler, so the draft can't be sent a second time from here. The input handler stays, so
        // the text can still be edited meanwhile.
        if (!opened.posting) post.on_press(press(PostComment{}));
        auto input = element::text_input<automations::Message>("Add a comment\u2026",
                                                               state.discover.comment_input)
                         .id("automations-discover-comment")
                         .padding(5)
                         .style(look.styles.text_input)
                         .width(element::fill)
                         .on_input([](std::string text) {
                             return press(CommentInputChanged{std::move(text)});
                         });
        if (!opened.posting) input.on_submit(press(PostComment{}));
        column.push(element::row<automations::Message>({input, post})
                        .spacing(8)
                        .align_y(element::Alignment::Center));
    }
    // Returning here means the lazy list below is set up for at least one row.
    if (opened.comments.empty()) {
        column.push(body_text("No comments yet.", look.muted, kLabelSize));
        return column;
    }
    // A popular package's comments run to thousands: only those in view are made.
    struct Said {
        std::string nickname;
        std::string body;
    };
    std::vector<Said> said;
    said.reserve(opened.comments.size());
    for (const package_records::CommentView& comment : opened.comments) {
        said.push_back({comment.user_nickname.value_or("someone"), comment.body});
    }
    constexpr float kCommentSpacing = 8;
    constexpr float kCommentGuess = 36;
    // Taken before `said` is moved into the lambda. Function arguments are evaluated in no fixed
    // order, so asking for said.size() inside the call could read a vector that was already
    // emptied.
    const std::size_t count = said.size();
    auto rows = tarvex_toolkit::lists::rows_of<automations::Message>(
        count,
        [window_look = state.look, said = std::move(said)](std::size_t index) {
            // Reached through the captured state.look and not the outer `look`, a reference that
            // the row builder could outlive.
            const blocks::BlockLook& look = window_look->blocks;
            return element::column<automations::Message>(
                       {body_text(said[index].nickname, accent_light(look), kLabelSize),
                        body_text(said[index].body, look.text)})
                .spacing(2);
        },
        kCommentGuess);
    column.push(
        tarvex_toolkit::lists::lazy_column<automations::Message>(std::move(rows), kCommentSpacing));
    return column;
}

// Two optionals tell the stages apart. Without `detail` the view is the back button plus the
// error, or "Loading…" when there is no error. Once `detail` is set it takes precedence, and
// detail_error is no longer looked at.
Element opened_view(const State& state, const OpenedPackage& opened) {
    const blocks::BlockLook& look = state.look->blocks;
    auto back = small_button("\u2039 Back", "automations-discover-back", look.styles.secondary)
                    .on_press(press(CloseDiscoverDetail{}));
    auto column = element::column<automations::Message>().spacing(8);
    if (!opened.detail) {
        column.push(element::row<automations::Message>({back}));
        column.push(opened.detail_error ? body_text(*opened.detail_error, look.theme.danger)
                                              .id("automations-discover-detail-error")
                                        : body_text("Loading\u2026", look.muted));
        return column;
    }
    const package_records::PackageDetail& detail = *opened.detail;
    const std::string& name = detail.package.name;
    // The card's owner decides the install; the detail names none for the viewer's own.
    const bool installed = is_package_installed(state, opened.owner, name);
    auto install = small_button(installed ? "Installed" : "Install", "automations-discover-install",
                                installed ? look.styles.secondary : look.styles.primary);
    // An empty owner can't form a full package reference, so the button still reads "Install" but
    // gets no handler. InstallDiscoverPackage carries no owner or name, unlike the
    // InstallCloudPackage sent from a card.
    if (!installed && !opened.owner.empty()) {
        install.on_press(automations::Message(Install{InstallDiscoverPackage{}}));
    }
    column.push(element::row<automations::Message>({back, element::horizontal_space(), install})
                    .align_y(element::Alignment::Center));
    column.push(element::text(name).size(kDetailTitleSize));
    // The "you" fallback is for display only and must not reach a lookup, which would then search
    // for an owner of that name.
    column.push(facts_line(state, detail.package.owner_nickname.value_or("you"),
                           newest_known_version(state, opened.owner, name, detail.latest_version),
                           static_cast<std::uint64_t>(detail.install_count), detail.avg_rating,
                           static_cast<std::uint64_t>(detail.rating_count), kLabelSize,
                           look.muted));
    if (!detail.package.description.empty()) {
        column.push(body_text(detail.package.description, look.text));
    }
    // Links in the README are not opened here: the clicked address leaves in OpenReadmeLink for
    // the message handler to deal with.
    if (opened.readme) {
        column.push(element::container<automations::Message>(
                        markdown::lazy_view<automations::Message>(
                            opened.readme, markdown::Settings::with_text_size(kReadmeTextSize),
                            blocks::reading_markdown_style(),
                            [](std::string url) { return press(OpenReadmeLink{std::move(url)}); }))
                        .width(element::fill)
                        .padding(10)
                        .style(look.card));
    }
    // Read once for both the rating stars and the comment field, so a signed-out viewer sees
    // neither but can still read the comments.
    const bool signed_in = state.account->signed_in;
    if (signed_in) {
        column.push(package_page::rating_stars_input(
            state, "automations-discover-star",
            [](std::int16_t stars) { return press(RateDiscoverPackage{stars}); }));
    }
    column.push(comments_block(state, opened, signed_in));
    return column;
}

} // namespace

// A linear scan of the installed packages, run once per card each time the results are drawn, so
// the cost grows with results times installed packages. A difference in letter case alone makes
// the answer false.
bool is_package_installed(const State& state, std::string_view owner, std::string_view name) {
    const std::string reference = fmt::format("tarvex://{}/{}", owner, name);
    return std::ranges::any_of(state.packages.index.installed(),
                               [&](const auto& entry) { return entry.specifier == reference; });
}

// Only the star gets a color; the other spans are left without one for the caller to tone, as
// facts_line does. An average of 4.26 over 8 ratings gives the star and " 4.3 (8)". Without an
// average the count is ignored.
std::vector<element::Span> rating_spans(std::optional<double> average, std::uint64_t count,
                                        element::Color star) {
    if (!average) return {element::span("unrated")};
    element::Span lit = element::span("\u2605");
    lit.color = star;
    return {lit, element::span(fmt::format(" {:.1f} ({})", *average, count))};
}

// One lookup decides both the "Installed" caption and which buttons appear, so the two can't
// disagree. The card's id is also the prefix of its button ids, so changing its form changes those
// as well.
Element package_card(const State& state, const PackageSearchResult& result) {
    const blocks::BlockLook& look = state.look->blocks;
    const bool installed = is_package_installed(state, result.owner_nickname, result.name);
    const std::string id = "automations-package-card-" + result.owner_nickname + "-" + result.name;
    auto title = element::row<automations::Message>({element::text(result.name).size(kTitleSize)})
                     .spacing(8)
                     .align_y(element::Alignment::Center);
    if (installed) title.push(blocks::caption_text<automations::Message>(look, "Installed"));
    // Declared as Element because the branches assign different types, a single button or a row of
    // two. The empty row is only a starting value that both branches replace.
    Element buttons = element::row<automations::Message>();
    if (installed) {
        buttons = small_button("Manage", id + "-manage", look.styles.secondary)
                      .on_press(Navigate{OpenInstalledPackage{
                          fmt::format("tarvex://{}/{}", result.owner_nickname, result.name)}});
    } else {
        // View names the package by owner and its id as text, while Install names it by owner and
        // name, the pair that makes up the installed reference.
        buttons = element::row<automations::Message>(
                      {small_button("View", id + "-view", look.styles.secondary)
                           .on_press(press(ViewCloudPackage{
                               result.owner_nickname,
                               tarvex_platform::uuid::format_uuid(result.package_id)})),
                       small_button("Install", id + "-install", look.styles.primary)
                           .on_press(automations::Message(
                               Install{InstallCloudPackage{result.owner_nickname, result.name}}))})
                      .spacing(8)
                      .align_y(element::Alignment::Center);
    }
    auto text = element::column<automations::Message>(
                    {title, body_text(result.description, look.muted, kLabelSize),
                     facts_line(state, result.owner_nickname,
                                newest_known_version(state, result.owner_nickname, result.name,
                                                     result.latest_version),
                                result.install_count, result.avg_rating, result.rating_count,
                                kFactsSize, look.faint)})
                    .spacing(3);
    return element::container<automations::Message>(
               element::row<automations::Message>({text, element::horizontal_space(), buttons})
                   .spacing(10)
                   .align_y(element::Alignment::Center))
        .id(id)
        .width(element::fill)
        .padding(12)
        .style(look.card);
}

// Parts are pushed from top to bottom, so the order of the blocks below is the order on screen.
Element discover_view(const State& state) {
    const blocks::BlockLook& look = state.look->blocks;
    const DiscoverState& page = state.discover;
    auto column = element::column<automations::Message>(
                      {blocks::page_heading<automations::Message>(
                          look, {.status = std::nullopt,
                                 .title = "Discover packages",
                                 .caption = std::string("Browse and install public packages"),
                                 .trailing = std::nullopt,
                                 .action = std::nullopt})})
                      .spacing(16);
    // A pending consent takes over everything under the heading. The search, errors and results
    // are not drawn until the state no longer holds it, so no other install can be started from
    // this page meanwhile.
    if (state.install.consent) {
        column.push(install::install_consent_body(state, *state.install.consent));
        return blocks::page_container(column);
    }
    column.push(search_row(state));
    column.push(scope_row(state));
    // One line stands for both a running search and an install being planned, so it shows once
    // even when both are under way.
    if (page.busy || state.install.planning) column.push(body_text("Working\u2026", look.muted));
    // Search and install errors are separate in the state; when both are set, both are shown, the
    // search's first. The braces copy the two optionals into a list that lives as long as the
    // loop.
    for (const std::optional<std::string>& error : {page.error, state.install.error}) {
        if (error)
            column.push(body_text(*error, look.theme.danger).id("automations-discover-error"));
    }
    // The settings an install still asks for stand above the page they were started from.
    if (state.package_settings.shown_required) {
        column.push(package_settings::required_settings_view(
            state, *state.package_settings.shown_required));
    }
    // An opened package hides the results without clearing them, so the list can come back as soon
    // as `opened` is reset.
    if (page.opened) {
        column.push(opened_view(state, *page.opened));
    } else if (page.results.empty()) {
        // While a search runs or after one failed, the working or error line above already
        // explains the empty page, so the hint is held back.
        if (!page.busy && !page.error) {
            column.push(
                body_text("No results yet \u2014 enter a search and press Search.", look.muted));
        }
    } else {
        for (const PackageSearchResult& result : page.results)
            column.push(package_card(state, result));
    }
    return blocks::page_container(column);
}

} // namespace tarvex_ui::windows::automations::discover
