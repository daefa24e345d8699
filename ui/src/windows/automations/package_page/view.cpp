// An installed package's page: header, numbers, requirements, sandbox card, permissions, the
// README and the source viewer.
#include "windows/automations/package_page/view.hpp"

#include "blocks/enabled_switch.hpp"
#include "blocks/page_heading.hpp"
#include "blocks/page_parts.hpp"
#include "blocks/reading_style.hpp"
#include "blocks/small_text.hpp"
#include "lists/lazy_column.hpp"
#include "markdown/view.hpp"
#include "windows/automations/discover/view.hpp"
#include "windows/automations/install/permission_lines.hpp"
#include "windows/automations/install/view.hpp"
#include "windows/automations/package_index/requirement_index.hpp"
#include "windows/automations/package_page/parts.hpp"
#include "windows/automations/package_page/running.hpp"
#include "windows/automations/package_page/tasks.hpp"
#include "windows/automations/package_settings/view.hpp"
#include "windows/automations/package_updates/view.hpp"
#include "windows/automations/sidebar/rows.hpp"
#include "windows/automations/uninstall/view.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace tarvex_ui::windows::automations::package_page {
namespace {

namespace script_packages = tarvex_records::script_packages;
namespace lists = tarvex_toolkit::lists;
namespace markdown = tarvex_toolkit::markdown;
namespace metrics = tarvex_theme::look;
using package_index::last_path_segment;
using M = automations::Message;

// Builds the element tree for one package from a const `State`; nothing is changed here, and a
// press only yields a message for the update code. `package_detail_view` finds the lock entry,
// takes the loaded registry info if it is for the same package, and stacks sections made by the
// helpers above it. Two inputs shape those sections: whether the package was opened under a host,
// and `info`, which is null until the load has arrived, so helpers that take it as a pointer must
// cope with null. Long lists are lazy, so their row builders own copies of what they show.
const element::Color kAmber = element::Color::from_hex(0xE08A1E);
constexpr double kReadmeTextSize = 13;
// The module list, the source pane beside it and the text inside that pane all use this height;
// changing it in one place only would leave the two sides of the source tab uneven.
constexpr double kPaneHeight = 320;
constexpr double kModuleListWidth = 220;
constexpr float kRequirementSpacing = 4;
// A one-line row's height before it is measured.
constexpr float kRowGuess = 28;

// Wraps a message of this page in the window's own message type. Elements here are typed by `M`,
// so a page message has to pass through this before a button can carry it.
M sent(package_page::Message message) { return M(PackagePage{std::move(message)}); }

// Joins the short names for use in a sentence, in the order given. The names are views into
// `specifiers`, which therefore has to stay alive until the join has made its own string.
std::string display_names(const std::vector<std::string>& specifiers) {
    std::vector<std::string_view> names;
    names.reserve(specifiers.size());
    // Bound by reference on purpose: a copy would die at the end of each pass and leave the
    // collected view pointing at freed text.
    for (const std::string& specifier : specifiers)
        names.push_back(last_path_segment(specifier));
    return fmt::format("{}", fmt::join(names, ", "));
}

// Fills the width, so cards stacked on the page share their edges however short their text is.
Element card(const blocks::BlockLook& look, Element content, double padding = 12) {
    return element::container<M>(std::move(content))
        .width(element::fill)
        .padding(padding)
        .style(look.tinted_card);
}

// The caller gives the id, so the different texts of one pane can share a single id, as
// `source_pane_content` does.
Element placeholder(const blocks::BlockLook& look, std::string text, std::string id) {
    return element::container<M>(body_text(std::move(text), look.muted, 13))
        .id(std::move(id))
        .padding(10);
}

// `press` is fixed when the view is built, so a button that depends on state has to be rebuilt
// with the new message after that state changes.
element::Button<M> small_button(const blocks::BlockLook& look, std::string label, std::string id,
                                bool primary, M press) {
    return element::button<M>(element::text(std::move(label)).size(12))
        .id(std::move(id))
        .padding(element::Padding::axes(5, 10))
        .style(primary ? look.styles.primary : look.styles.secondary)
        .on_press(std::move(press));
}

// Searches the installed packages for an exact specifier and gives null when there is none. The
// result points into the index's own list, so use it within one view build and do not keep it: a
// change to that list can leave it dangling.
const script_packages::LockedPackage* lock_entry(const State& state, std::string_view specifier) {
    const auto entry = std::ranges::find(state.packages.index.installed(), specifier,
                                         &script_packages::LockedPackage::specifier);
    return entry == state.packages.index.installed().end() ? nullptr : &*entry;
}

// The package the open one was opened under in the package tree.
std::optional<std::string> host_of(const State& state) {
    // Only a selection of the dependency kind names a host. With any other selection the result is
    // empty and the page treats the package as one standing on its own, even if other packages
    // require it.
    if (const auto* under = std::get_if<selection::PackageDependency>(&state.selection)) {
        return under->package;
    }
    return std::nullopt;
}

// The page's load is for the open package and has arrived.
const InstalledVersionInfo* loaded_info(const State& state, std::string_view specifier) {
    // Both checks matter. Without the specifier comparison, a load kept from another package would
    // put that package's author, rating and versions on this page. The pointer leads into `state`
    // and lives no longer than it.
    const PackagePageState& page = state.package_page;
    return page.specifier == specifier && page.info ? &*page.info : nullptr;
}

// Under a host the switch is left out altogether, rather than shown locked. The status is worked
// out from the sidebar's marks, so the heading and the sidebar follow the same rule.
Element header(const State& state, const script_packages::LockedPackage& entry, bool host) {
    const auto& packages = state.packages;
    const auto& index = packages.index.requirements();
    const std::string& specifier = entry.specifier;
    // The switch shows whether the package is needed, not whether the player turned it on: one
    // that a needed package requires reads as on.
    const bool needed = package_index::package_is_needed(index, specifier);
    std::optional<Element> trailing;
    if (!host) {
        // Required by a needed package, it runs anyway: the switch only shows that.
        const bool locked = !package_index::package_has_no_needed_dependents(index, specifier);
        std::optional<M> toggle;
        // No message is attached while `setting_enabled` is set either, so a second toggle cannot
        // be sent in that time. The lock shown depends on `locked` alone, so the switch still
        // looks unlocked then.
        if (!locked && !state.package_settings.setting_enabled) {
            toggle = M(PackageSettings{TogglePackageEnabled{specifier}});
        }
        trailing = blocks::enabled_switch<M>(state.look->blocks, needed,
                                             locked ? blocks::SwitchLock::Locked
                                                    : blocks::SwitchLock::Unlocked,
                                             toggle, "automations-package-enabled");
    }
    return blocks::page_heading<M>(
        state.look->blocks,
        {.status = sidebar::package_status(
             *sidebar::package_marks(state.sidebar, state.packages.index), specifier, specifier),
         .title = std::string(last_path_segment(specifier)),
         .caption = specifier,
         .trailing = std::move(trailing),
         .action = std::nullopt});
}

// Picks at most one explanation of the on/off state; the order of the tests decides which. A
// package that is on with no needed dependents matches none of them and gets no caption card.
std::optional<std::string> caption_text(const State& state, std::string_view specifier) {
    const auto& index = state.packages.index.requirements();
    // Has to come first: a package present only as a requirement can have needed dependents too,
    // and the next test would then tell the player they installed it directly.
    if (package_index::package_is_requirement_only(index, specifier)) {
        return "Installed automatically as a dependency \u2014 its on/off state follows the "
               "packages that need it, so it can't be toggled here.";
    }
    const std::vector<std::string> needing =
        package_index::package_needed_dependents(index, specifier);
    // For a package installed directly and required by one needed package called tools, the text
    // reads "You installed this directly, and tools also depends on it." Dependents that are not
    // needed themselves are not named, as they keep nothing enabled.
    if (!needing.empty()) {
        return fmt::format("You installed this directly, and {} also depends on it. It stays "
                           "enabled until nothing needs it.",
                           display_names(needing));
    }
    if (package_index::package_has_no_needed_dependents(index, specifier) &&
        !package_index::package_is_needed(index, specifier)) {
        // The lock cannot tell a package installed off from one the player switched off, and
        // both are off by the player's choice: the text fits either.
        return "Switched off: it doesn't run in your sessions. Review the README and source "
               "below, then switch it on when you trust it.";
    }
    return std::nullopt;
}

// The session's last build left the package out: the page says so, and why, where it opens.
Element not_running_card(const State& state, const std::string& reason) {
    const blocks::BlockLook& look = state.look->blocks;
    return card(look, element::column<M>(
                          {body_text("Not running", look.theme.danger, 14),
                           body_text(reason, look.text, 13).id("automations-package-not-running")})
                          .spacing(4));
}

// Prints the number in full, without grouping or rounding: 12500 reads "12500".
std::string install_count(std::int64_t count) { return fmt::format("{}", count); }

// The version and the update mode come from local state and show at once. The author waits for
// `info`, and the rating and installs wait for its `detail`, so the row grows when the load
// arrives.
Element numbers_row(const State& state, const script_packages::LockedPackage& entry,
                    const InstalledVersionInfo* info, bool host) {
    const blocks::BlockLook& look = state.look->blocks;
    auto row = element::row<M>().spacing(20).align_y(element::Alignment::End);
    if (info) {
        row.push(title_with_caption(look, info->resolved.owner_nickname, "Author"));
    }
    // Every installed package's page names its version, and says whether the session runs it.
    if (const auto version = installed_version(state, entry.specifier)) {
        row.push(title_with_caption(look, "v" + version->version,
                                    version->source == VersionSource::Running ? "Running"
                                                                              : "Installed"));
    } else {
        // A dash holds the place when no version is known, so the row keeps its version column.
        row.push(title_with_caption(look, "\u2014", "Version"));
    }
    // Under a host the package runs as the host's requirement: its own updates are not shown.
    if (const auto& held = state.updates.held_back;
        !host && held && held->specifier == entry.specifier) {
        // `held_back` is one value for the whole state, not one for each package; the specifier
        // comparison keeps another package's blocked version off this page.
        row.push(title_with_caption(look, "v" + held->held_version, "Latest (blocked)"));
    }
    // Anything in `mode` other than `AutoUpdate` reads as "Pinned", and so would an alternative
    // added later.
    row.push(title_with_caption(
        look, std::holds_alternative<script_packages::AutoUpdate>(entry.mode) ? "Auto" : "Pinned",
        "Update"));
    // `detail` is optional within `info`: a load can have arrived without it, and then the author
    // shows but the rating and installs do not.
    if (info && info->detail) {
        const auto& detail = *info->detail;
        // The stars are rich text spans rather than one string, so this value and its caption are
        // stacked by hand instead of through `title_with_caption`.
        row.push(element::column<M>(
                     {element::rich_text<M>(
                          discover::rating_spans(detail.avg_rating,
                                                 static_cast<std::uint64_t>(detail.rating_count),
                                                 state.look->rating_star))
                          .size(20),
                      body_text("RATING", look.faint, 10)})
                     .spacing(2));
        row.push(title_with_caption(look, install_count(detail.install_count), "Installs"));
    }
    return row;
}

// The same flag is worded by the side it describes: a dependent is a package that is enabled or
// not, while a dependency is a link that is active or not. The views point at literals, so they
// never expire.
std::string_view chip_word(RowKind kind, bool needed) {
    if (kind == RowKind::Dependent) return needed ? "enabled" : "disabled";
    return needed ? "active" : "inactive";
}

// One row of a requirement list, as it reads when it comes into view.
struct RequirementLine {
    // Owned rather than viewed, because the row is built after the function that filled this line
    // has returned.
    std::string specifier;
    // For a dependent, whether that package is needed. For a dependency, whether the open package
    // and the requirement are both needed.
    bool needed = false;
    // The word "needs" for a dependent, or the text of `requirement_detail` for a dependency,
    // which may be empty.
    std::string detail;
};

// A package can be required by thousands: the rows are made only while in view.
Element requirement_rows(const State& state, std::vector<RequirementLine> lines, RowKind kind) {
    // Read before `lines` is moved into the row builder. Taken inside the call, the size could be
    // that of an emptied vector, and the list would show no rows.
    const std::size_t count = lines.size();
    auto rows = lists::rows_of<M>(
        count,
        [look = state.look, lines = std::move(lines), kind](std::size_t index) {
            // The builder holds `look`, the lines and the kind by value and does not capture
            // `state`, since it runs later, when rows come into view. `index` stays below the
            // count passed alongside it.
            const RequirementLine& line = lines[index];
            return package_requirement_row(look->blocks, line.specifier, line.needed, line.detail,
                                           kind);
        },
        kRowGuess);
    return lists::lazy_column<M>(std::move(rows), kRequirementSpacing);
}

// Has no text for an empty list; `package_detail_view` calls it only when there is at least one
// dependent.
Element required_by_block(const State& state, std::string_view specifier) {
    const auto& index = state.packages.index.requirements();
    std::vector<RequirementLine> lines;
    for (std::string& dependent : package_index::package_dependents(index, specifier)) {
        // Asked before the next line moves `dependent` away; after that its text can no longer be
        // relied on.
        const bool needed = package_index::package_is_needed(index, dependent);
        lines.push_back({std::move(dependent), needed, "needs"});
    }
    return element::column<M>({blocks::small_text(state.look->blocks, "Required by"),
                               requirement_rows(state, std::move(lines), RowKind::Dependent)})
        .spacing(kRequirementSpacing);
}

// The version a requirement runs: its own lock entry's, else what the open package's resolve
// gave for it.
std::optional<std::string> resolved_version_of(const State& state, const InstalledVersionInfo* info,
                                               std::string_view requirement) {
    // An entry alone is not enough: one without a resolved version falls through to the open
    // package's resolve instead of ending the search.
    if (const auto* entry = lock_entry(state, requirement); entry && entry->last_resolved_version) {
        return entry->last_resolved_version;
    }
    // Before the load has arrived there is nothing more to ask, and the row shows its range with
    // an unknown version.
    if (info == nullptr) return std::nullopt;
    for (const script_packages::ResolvedDependency& dependency : info->resolved.dependencies) {
        // The resolve names a dependency by owner and name, while `requirement` is a specifier, so
        // the specifier is put together first and the two are compared in the same form.
        if (script_packages::package_specifier(dependency.owner_nickname, dependency.name) ==
            requirement) {
            return dependency.resolved_version;
        }
    }
    return std::nullopt;
}

// With range "^1.2" and version "1.4.0" this gives "^1.2 → v1.4.0"; without the version, "^1.2 →
// v?". With an empty range it gives "→ v1.4.0", and with neither an empty string.
std::string requirement_detail(std::string_view range, const std::optional<std::string>& version) {
    if (!range.empty()) return fmt::format("{} \u2192 v{}", range, version.value_or("?"));
    if (version) return fmt::format("\u2192 v{}", *version);
    return {};
}

std::optional<Element> dependencies_block(const State& state, std::string_view specifier,
                                          const InstalledVersionInfo* info) {
    const auto& index = state.packages.index.requirements();
    const auto listed = index.requirements.find(specifier);
    // A package missing from the map and one with an empty list are treated alike: the whole
    // section is left out, heading included.
    if (listed == index.requirements.end() || listed->second.empty()) return std::nullopt;
    const blocks::BlockLook& look = state.look->blocks;
    // Becomes true as soon as one requirement is not needed by anything, and stays so; it decides
    // whether the note below the list is worth showing.
    bool one_off = false;
    std::vector<std::string> names;
    std::vector<RequirementLine> lines;
    for (const package_index::PackageRequirement& requirement : listed->second) {
        // Two different questions. The row is about this pair, so a requirement that runs only for
        // some other package reads "inactive" here. `one_off` looks at the requirement alone, so
        // that same package does not set it.
        const bool needed = package_index::packages_both_needed(index, specifier, requirement.key);
        one_off = one_off || !package_index::package_is_needed(index, requirement.key);
        names.push_back(requirement.key);
        lines.push_back({requirement.key, needed,
                         requirement_detail(requirement.range,
                                            resolved_version_of(state, info, requirement.key))});
    }
    auto column =
        element::column<M>({blocks::small_text(look, "Dependencies"),
                            requirement_rows(state, std::move(lines), RowKind::Dependency)})
            .spacing(kRequirementSpacing);
    // The note appears only while this package is off, no needed package requires it, and at least
    // one requirement is off as well. If all the requirements already ran, switching this one on
    // would enable nothing further.
    if (one_off && package_index::package_has_no_needed_dependents(index, specifier) &&
        !package_index::package_is_needed(index, specifier)) {
        column.push(body_text(fmt::format("Enabling {} will also enable {}.",
                                          last_path_segment(specifier), display_names(names)),
                              look.muted, 12)
                        .id("automations-package-enabling-note"));
    }
    return column;
}

// Shown whatever `advanced_scripting` says, so the sandbox can be restored after that setting is
// turned off. Restoring takes a single press, unlike removal, because it only narrows what the
// package may do.
Element sandbox_removed(const State& state) {
    const blocks::BlockLook& look = state.look->blocks;
    return element::column<M>(
               {card(look, element::column<M>(
                               {element::row<M>({body_text("\u26a0", kAmber, 14),
                                                 body_text("Full access \u2014 sandbox removed",
                                                           look.text, 14)})
                                    .spacing(8),
                                body_text("Runs on your main isolate with full access to your "
                                          "computer, as if you wrote it \u2014 sharing state with "
                                          "your own scripts.",
                                          look.muted, 12)})
                               .spacing(6)),
                element::row<M>(
                    {element::horizontal_space(),
                     small_button(look, "Restore sandbox", "automations-package-restore-sandbox",
                                  false, sent(SetPackageSandboxRemoved{false}))})})
        .spacing(8);
}

// Removal takes two steps. The first button only sends `RequestRemoveSandbox`; once
// `sandbox_confirmation` is set, the warning card replaces the row, and its confirming button is
// the one place here that sends `SetPackageSandboxRemoved{true}`. Keep that message off the first
// button, or the warning is skipped.
Element sandbox_offer(const State& state) {
    const blocks::BlockLook& look = state.look->blocks;
    if (!state.package_page.sandbox_confirmation) {
        return element::row<M>(
                   {element::column<M>(
                        {body_text("Remove sandbox (advanced)", look.text, 13),
                         body_text("Run it on your main isolate with full access to your "
                                   "computer. This allows the package to be debugged with the "
                                   "inspector.",
                                   look.muted, 11)})
                        .spacing(2)
                        .width(element::fill),
                    small_button(look, "Remove sandbox\u2026", "automations-package-remove-sandbox",
                                 false, sent(RequestRemoveSandbox{}))})
            .spacing(10)
            .align_y(element::Alignment::Center);
    }
    return card(
        look,
        element::column<M>(
            {element::row<M>({body_text("\u26a0", kAmber, 14),
                              body_text("Remove this package's sandbox?", look.text, 14)})
                 .spacing(8),
             body_text("Without its sandbox, this package runs with FULL access to your computer, "
                       "on your main isolate, sharing state with your own scripts. It can do "
                       "anything you can. Only remove the sandbox for packages you would have "
                       "written yourself.",
                       look.text, 12),
             element::row<M>(
                 {element::horizontal_space(),
                  small_button(look, "Cancel", "automations-package-sandbox-cancel", false,
                               sent(CancelRemoveSandbox{})),
                  small_button(look, "Remove sandbox", "automations-package-sandbox-confirm", true,
                               sent(SetPackageSandboxRemoved{true}))})
                 .spacing(8)})
            .spacing(10));
}

Element sandboxed(const State& state, const script_packages::LockedPackage& entry) {
    const blocks::BlockLook& look = state.look->blocks;
    auto inside =
        element::column<M>(
            {body_text("Runs in sandbox", look.text, 14),
             install::capability_lines_view(
                 state, entry.consented_permissions.value_or(script_packages::PackagePermissions{}),
                 "It can only:")})
            .spacing(6);
    // Missing consent is listed above as a default set of permissions, much like consent to very
    // little. This line tells the player which of the two it is and how to give consent.
    if (!entry.consented_permissions) {
        inside.push(body_text("Not yet consented \u2014 denied all access until you confirm its "
                              "permissions (reinstall from Discover).",
                              look.faint, 11));
    }
    auto column = element::column<M>({card(look, std::move(inside))}).spacing(8);
    // The offer to remove the sandbox is for players with advanced scripting on; others see the
    // permissions alone.
    if (state.advanced_scripting) column.push(sandbox_offer(state));
    return column;
}

// The reading style with the page's link colour.
const markdown::Style& readme_style() {
    // Made once, on the first call, and shared from then on, so the returned reference stays valid
    // for the rest of the program.
    static const markdown::Style style = [] {
        markdown::Style made = blocks::reading_markdown_style();
        made.link_color = element::Color::from_hex(0x5865F2);
        return made;
    }();
    return style;
}

Element readme_tab(const State& state, const InstalledVersionInfo* info) {
    const blocks::BlockLook& look = state.look->blocks;
    if (info == nullptr || !info->readme) {
        return placeholder(look, "No README.", "automations-package-readme-none");
    }
    return element::container<M>(readme_document_view(info->readme))
        .id("automations-package-readme")
        .width(element::fill);
}

// Sets no height: the caller picks one on the returned scrollable, since the module list is fixed
// while the source text sometimes fills what a warning leaves over.
element::Scrollable<M> pane_scroll(Element content) {
    return element::scrollable<M>(std::move(content))
        .vertical_scrollbar(element::Scrollbar{.width = 10, .scroller_width = 10, .margin = 0});
}

// Keeps the pane at `kPaneHeight` in both cases. Without a warning the scrolling text takes the
// full 320. With one, the column is fixed at 320, and the text fills what remains under the card,
// so the text cannot push past the pane.
Element source_view(const State& state, const SourceText& text) {
    const blocks::BlockLook& look = state.look->blocks;
    Element body =
        pane_scroll(element::container<M>(
                        body_text(text.text, look.text, 12)
                            .font(element::Font::with_family(std::string(metrics::kMonoFontFamily)))
                            .id("automations-package-source-text"))
                        .width(element::fill)
                        .padding(10))
            .height(text.has_hidden_chars ? element::fill : element::fixed(kPaneHeight));
    if (!text.has_hidden_chars) return body;
    return element::column<M>(
               {card(look,
                     body_text("Heads up: this file contains bidirectional or invisible control "
                               "characters, so the text shown may not match what actually runs.",
                               look.muted, 11)
                         .id("automations-package-source-warning"),
                     8),
                body})
        .height(element::fixed(kPaneHeight));
}

// Goes through what can be absent in turn: a selection, the selected file in this resolve, its
// cached source. Only then does it look at what the fetch gave. The placeholders share one id, so
// the pane's message can be found by it in any of these states.
Element source_pane_content(const State& state, const InstalledVersionInfo& info) {
    const blocks::BlockLook& look = state.look->blocks;
    const PackagePageState& page = state.package_page;
    constexpr std::string_view kId = "automations-package-source-state";
    if (!page.selected_module) {
        return placeholder(look, "Select a file to view its source.", std::string(kId));
    }
    // The selection is kept as a path and looked up again at each build, because a newly loaded
    // version of the package may have dropped or moved that file.
    const auto module = std::ranges::find(info.resolved.modules, *page.selected_module,
                                          &script_packages::ResolvedModuleWire::subpath);
    if (module == info.resolved.modules.end()) {
        return placeholder(look, "This file is no longer part of the package.", std::string(kId));
    }
    // Sources are cached by content hash, not by path. Two files with the same content share one
    // entry, and a file that changed under the same path misses the cache instead of showing its
    // old text. A missing entry reads as still loading; building the view starts no fetch.
    const auto cached = page.sources.find(module->content_hash);
    if (cached == page.sources.end() || std::holds_alternative<SourceLoading>(cached->second)) {
        return placeholder(look, "Fetching source\u2026", std::string(kId));
    }
    // `std::visit` needs a result for each alternative, so `SourceLoading` has a branch here
    // although the test above has already handled it. An alternative added later without its own
    // branch would land there too and read as loading.
    return std::visit(
        [&](const auto& source) -> Element {
            using S = std::decay_t<decltype(source)>;
            if constexpr (std::is_same_v<S, SourceText>) {
                return source_view(state, source);
            } else if constexpr (std::is_same_v<S, SourceBinary>) {
                return placeholder(look,
                                   fmt::format("Binary file ({}) \u2014 not shown.",
                                               install::format_byte_size(source.byte_size)),
                                   std::string(kId));
            } else if constexpr (std::is_same_v<S, SourceTooLarge>) {
                // The limit in the text comes from `kSourceLimit`, so the message follows when
                // that constant changes.
                return placeholder(look,
                                   fmt::format("File is {} \u2014 too large to preview (limit {}).",
                                               install::format_byte_size(source.byte_size),
                                               install::format_byte_size(kSourceLimit)),
                                   std::string(kId));
            } else if constexpr (std::is_same_v<S, SourceFailed>) {
                return placeholder(
                    look,
                    fmt::format("Couldn't load source: {}\nRe-select the file to try again.",
                                source.text),
                    std::string(kId));
            } else {
                return placeholder(look, "Fetching source\u2026", std::string(kId));
            }
        },
        cached->second);
}

// Tells a load that has not arrived from a package that has no modules. Past these two returns
// `info` is not null, which the dereference for the source pane relies on.
Element source_tab(const State& state, const InstalledVersionInfo* info) {
    const blocks::BlockLook& look = state.look->blocks;
    if (info == nullptr)
        return placeholder(look, "Loading\u2026", "automations-package-source-none");
    const auto& modules = info->resolved.modules;
    if (modules.empty()) {
        return placeholder(look, "This package ships no source files.",
                           "automations-package-source-none");
    }
    std::vector<std::string> subpaths;
    subpaths.reserve(modules.size());
    // The paths are copied because the row builder outlives this call, and `info` may have been
    // replaced by the time a row scrolls into view.
    for (const script_packages::ResolvedModuleWire& module : modules) {
        subpaths.push_back(module.subpath);
    }
    // A package may ship thousands of files: only those in the pane's view are made.
    constexpr float kModuleSpacing = 2;
    // Taken before `subpaths` is moved into the row builder, as in `requirement_rows`.
    const std::size_t count = subpaths.size();
    auto rows = lists::rows_of<M>(
        count,
        [look = state.look, subpaths = std::move(subpaths),
         selected = state.package_page.selected_module](std::size_t index) {
            const std::string& subpath = subpaths[index];
            // With nothing selected, the empty optional equals no path and no row is marked. The
            // id uses the position rather than the path, so it names another file if the order of
            // the modules changes.
            return icon_tab_button(look->blocks, subpath, selected == subpath,
                                   sent(SelectSourceModule{subpath}),
                                   fmt::format("automations-package-module-{}", index));
        },
        kRowGuess);
    Element list = lists::lazy_column<M>(std::move(rows), kModuleSpacing);
    return element::row<M>(
               {element::container<M>(pane_scroll(list).height(element::fixed(kPaneHeight)))
                    .width(element::fixed(kModuleListWidth)),
                element::container<M>(source_pane_content(state, *info))
                    .width(element::fill)
                    .height(element::fixed(kPaneHeight))
                    .style(look.card)})
        .spacing(12);
}

} // namespace

// A pressed link is not opened here: it becomes an `OpenLink` message of the window, so the update
// code decides what to do with the address.
Element readme_document_view(const std::shared_ptr<const markdown::Document>& readme) {
    return markdown::lazy_view<M>(readme, markdown::Settings::with_text_size(kReadmeTextSize),
                                  readme_style(),
                                  [](std::string url) { return M(OpenLink{std::move(url)}); });
}

// One row serves both lists, and pressing it opens the named package's page. The dot and the word
// at the end come from the same `needed` flag and so agree. The id includes the kind, which keeps
// the two rows apart when a package is both a dependent and a dependency of the open one.
Element package_requirement_row(const blocks::BlockLook& look, std::string_view specifier,
                                bool needed, std::string detail, RowKind kind) {
    return element::button<M>(
               element::row<M>({blocks::status_dot<M>(look, needed ? blocks::StatusKind::Ok
                                                                   : blocks::StatusKind::Inactive),
                                body_text(std::string(last_path_segment(specifier)), look.text, 13),
                                body_text(std::move(detail), look.muted, 12),
                                element::horizontal_space(),
                                body_text(std::string(chip_word(kind, needed)), look.faint, 11),
                                body_text("\u203a", look.muted, 14)})
                   .spacing(8)
                   .align_y(element::Alignment::Center))
        .id(fmt::format("automations-package-{}-{}",
                        kind == RowKind::Dependent ? "dependent" : "dependency", specifier))
        .width(element::fill)
        .padding(element::Padding::axes(5, 10))
        .style(look.styles.list_row)
        .on_press(M(Navigate{OpenInstalledPackage{std::string(specifier)}}));
}

Element permissions_section(const State& state, const script_packages::LockedPackage& entry) {
    const blocks::BlockLook& look = state.look->blocks;
    auto column = element::column<M>({blocks::small_text(look, "Permissions")}).spacing(8);
    // Under a host the function returns before it looks at `trusted` or the consented permissions:
    // the host's sandbox applies, so neither the permission list nor the sandbox buttons are
    // offered. The player is sent to the host's page instead.
    if (const std::optional<std::string> host = host_of(state)) {
        // A view into `host`, which lives to the end of this block; the formatted strings hold
        // their own copies.
        const std::string_view name = last_path_segment(*host);
        column.push(card(
            look, element::column<M>(
                      {body_text(fmt::format("Runs inside {}", name), look.text, 14),
                       body_text(fmt::format("This is a building block of {0}. It runs in "
                                             "{0}\u2019s sandbox and can only do what {0} is "
                                             "allowed to do \u2014 it has no permissions of its "
                                             "own. To review or change its access, open {0}.",
                                             name),
                                 look.muted, 12)})
                      .spacing(6)));
        return column;
    }
    column.push(entry.trusted ? sandbox_removed(state) : sandboxed(state, entry));
    return column;
}

Element readme_and_source(const State& state) {
    const blocks::BlockLook& look = state.look->blocks;
    const PackagePageState& page = state.package_page;
    const InstalledVersionInfo* info = page.info ? &*page.info : nullptr;
    auto tabs =
        element::row<M>(
            {detail_tab_button(look, "README", !page.show_source, sent(ShowPackageSource{false}),
                               "automations-package-tab-readme"),
             detail_tab_button(look, "Source", page.show_source, sent(ShowPackageSource{true}),
                               "automations-package-tab-source")})
            .spacing(4);
    // Only the chosen tab's content is built, so the module list and source pane cost nothing
    // while the README is open.
    return element::column<M>(
               {tabs, page.show_source ? source_tab(state, info) : readme_tab(state, info)})
        .spacing(12);
}

Element package_detail_view(const State& state, std::string_view specifier) {
    const blocks::BlockLook& look = state.look->blocks;
    const script_packages::LockedPackage* entry = lock_entry(state, specifier);
    // The selection can name a package that is not in the lock, for instance after it was
    // uninstalled. Stopping here lets the sections below take the entry by reference.
    if (entry == nullptr) {
        return blocks::page_container(element::column<M>(
            {body_text("No package selected.", look.text, 13).id("automations-package-none")}));
    }
    // Worked out once and used for the switch, the held-back version and card, and the settings,
    // none of which appear under a host. `permissions_section` asks `host_of` itself, because it
    // also needs the host's name.
    const bool host = host_of(state).has_value();
    const InstalledVersionInfo* info = loaded_info(state, specifier);
    auto column = element::column<M>({header(state, *entry, host)}).spacing(16);
    if (const std::optional<std::string> caption = caption_text(state, specifier)) {
        column.push(
            card(look, body_text(*caption, look.text, 13).id("automations-package-caption")));
    }
    if (const std::optional<std::string> reason = not_running_reason(state, specifier)) {
        column.push(not_running_card(state, *reason));
    }
    if (!host) {
        if (auto held = package_updates::held_back_card(state, specifier))
            column.push(std::move(*held));
    }
    column.push(numbers_row(state, *entry, info, host));
    // Rating needs a signed-in account as well as the registry's detail; without either one the
    // stars can still be read in the numbers row but not set.
    if (info && info->detail && state.account->signed_in) {
        column.push(rating_stars_input(state, "automations-package-star", [](std::int16_t stars) {
            return sent(RateInstalledPackage{stars});
        }));
    }
    // The status belongs to the package the page state was opened for. The comparison keeps a
    // message about one package from appearing on another's page.
    if (state.package_page.specifier == specifier && state.package_page.status) {
        column.push(
            body_text(*state.package_page.status, look.muted, 12).id("automations-package-status"));
    }
    if (state.packages.page_notice) {
        column.push(body_text(*state.packages.page_notice, look.theme.danger, 12)
                        .id("automations-package-notice"));
    }
    column.push(permissions_section(state, *entry));
    const auto& index = state.packages.index.requirements();
    if (!package_index::package_dependents(index, specifier).empty()) {
        column.push(required_by_block(state, specifier));
    }
    if (!host) {
        if (auto settings = package_settings::package_settings_view(state, specifier)) {
            column.push(std::move(*settings));
        }
    }
    if (auto mode = package_updates::update_mode_block(state, specifier))
        column.push(std::move(*mode));
    // Shown even while `info` is null: the list comes from the local index, and the load only
    // helps to fill in versions that the lock does not have.
    if (auto dependencies = dependencies_block(state, specifier, info)) {
        column.push(std::move(*dependencies));
    }
    column.push(readme_and_source(state));
    column.push(uninstall::package_actions_view(state, specifier));
    return blocks::page_container(column);
}

} // namespace tarvex_ui::windows::automations::package_page
