/*
 * Builds the closing block of a package's page from the requirement index, the sidebar selection
 * and the uninstall state. Packages present just as a requirement, or opened beneath another
 * package, get a note instead of actions. Otherwise the block offers the uninstall, which gives
 * way to a confirmation once one is open for this package. The view changes nothing itself: its
 * buttons carry messages that the uninstall update handles.
 */
#include "windows/automations/uninstall/view.hpp"

#include "blocks/small_text.hpp"
#include "windows/automations/edit_copy/view.hpp"
#include "windows/automations/package_index/requirement_index.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace tarvex_ui::windows::automations::uninstall {
namespace {

using M = automations::Message;

const element::Color kAmber = element::Color::from_hex(0xE08A1E);

// Joins the last path segments with commas: `x/a` and `x/b` become "a, b", and an empty list
// becomes an empty string. The views point into `specifiers`, which outlives them here.
std::string display_names(const std::vector<std::string>& specifiers) {
    std::vector<std::string_view> names;
    names.reserve(specifiers.size());
    for (const std::string& specifier : specifiers) {
        names.push_back(package_index::last_path_segment(specifier));
    }
    return fmt::format("{}", fmt::join(names, ", "));
}

Element note_card(const blocks::BlockLook& look, std::string text, element::Color color,
                  double padding) {
    return element::container<M>(body_text(std::move(text), color, 12))
        .width(element::fill)
        .padding(padding)
        .style(look.card);
}

// Without a `press` the button gets no press handler, so it can be drawn while its action is
// unavailable.
element::Button<M> secondary(const blocks::BlockLook& look, std::string label, std::string id,
                             std::optional<M> press) {
    auto button = element::button<M>(element::text(std::move(label)).size(12))
                      .id(std::move(id))
                      .padding(element::Padding::axes(5, 10))
                      .style(look.styles.secondary);
    if (press) button.on_press(std::move(*press));
    return button;
}

// `needed_elsewhere` says that other packages require this one, so that removing it means giving
// up its standalone install. `title` is the short name used in the sentences.
Element confirmation_view(const State& state, const UninstallConfirmation& confirmation,
                          std::string_view title, bool needed_elsewhere) {
    const blocks::BlockLook& look = state.look->blocks;
    auto column = element::column<M>().spacing(10);
    const auto& required_by = confirmation.required_by;
    const auto& also_remove = confirmation.also_remove;
    // Both lists are empty until the impact arrives, so no card is shown up to then.
    if (!required_by.empty()) {
        column.push(
            note_card(look,
                      fmt::format("{} {} {} and will be removed too.", display_names(required_by),
                                  required_by.size() == 1 ? "requires" : "require", title),
                      kAmber, 8));
    }
    if (!also_remove.empty()) {
        column.push(note_card(look,
                              fmt::format("Also remove {}? Nothing else requires {} afterward.",
                                          display_names(also_remove),
                                          also_remove.size() == 1 ? "it" : "them"),
                              look.muted, 8));
    }
    // Starts with the wording for a lone package and changes it by case. With `b` in `also_remove`
    // and nothing needing the package, the button reads "Remove all"; after "Keep them" empties
    // that list it falls back to "Uninstall", unless a dependent still goes along.
    std::string question = "Uninstall (clears params + secrets)?";
    std::string label = "Uninstall";
    if (!required_by.empty() || (!needed_elsewhere && !also_remove.empty())) {
        question = "Remove these together?";
        label = "Remove all";
    } else if (needed_elsewhere) {
        question = "Remove the standalone install?";
        label = "Remove";
    }
    // Set for a removal of any package, not just this one, matching the update's rule of one
    // removal at a time.
    const bool removing = state.uninstall.removing.has_value();
    auto row = element::row<M>(
                   {body_text(std::move(question), look.text, 12), element::horizontal_space()})
                   .spacing(8)
                   .align_y(element::Alignment::Center);
    row.push(
        secondary(look, "Cancel", "automations-uninstall-cancel", M(Uninstall{CancelUninstall{}})));
    // Offered while there are orphans to spare; pressing it empties the list, which takes away
    // both this button and the card above.
    if (!needed_elsewhere && !also_remove.empty()) {
        row.push(secondary(look, "Keep them", "automations-uninstall-keep",
                           M(Uninstall{KeepUnneededPackages{}})));
    }
    // Until the lists are known, confirming would act on less than the card is about to show.
    std::optional<M> confirm;
    if (confirmation.loaded && !removing) confirm = M(Uninstall{ConfirmUninstall{}});
    // While a removal runs the label is replaced and `confirm` stays empty, so a second press
    // sends nothing.
    row.push(secondary(look, removing ? "Removing\u2026" : std::move(label),
                       "automations-uninstall-confirm", std::move(confirm)));
    column.push(std::move(row));
    return column;
}

} // namespace

Element package_actions_view(const State& state, std::string_view specifier) {
    const blocks::BlockLook& look = state.look->blocks;
    const auto& index = state.packages.index.requirements();
    // Checked first: a package that is here solely because others require it has no standalone
    // install to remove, whichever way its page was opened.
    if (package_index::package_is_requirement_only(index, specifier)) {
        return note_card(
            look, "This dependency is removed automatically once no installed package requires it.",
            look.muted, 10);
    }
    // The selection decides here, not the package: the same specifier opened from its own sidebar
    // entry goes on to the actions below.
    if (std::holds_alternative<selection::PackageDependency>(state.selection)) {
        return element::column<M>(
                   {note_card(look,
                              "This package is also installed on its own. Manage or uninstall it "
                              "from its own entry in the sidebar.",
                              look.muted, 10),
                    element::row<M>(
                        {element::horizontal_space(),
                         secondary(look, "Open its own pane", "automations-package-own-pane",
                                   M(Navigate{OpenInstalledPackage{std::string(specifier)}}))})})
            .spacing(8);
    }
    const std::string title(package_index::last_path_segment(specifier));
    // Decides the wording of the whole block: empty means a full uninstall, otherwise the package
    // lives on as a dependency of those listed.
    const std::vector<std::string> needing =
        package_index::package_needed_dependents(index, specifier);
    auto column = element::column<M>({blocks::small_text(look, "Actions"),
                                      edit_copy::edit_copy_view(state, specifier)})
                      .spacing(10);
    if (!needing.empty()) {
        column.push(element::column<M>(
                        {body_text("Remove standalone install", look.text, 13),
                         body_text(fmt::format("Removes the on-its-own copy. {} stays installed as "
                                               "a dependency of {}.",
                                               title, display_names(needing)),
                                   look.muted, 11)})
                        .spacing(6));
    }
    const auto& confirmation = state.uninstall.confirmation;
    // A confirmation belongs to one specifier. One left open for another package does not show
    // here, and this page keeps its plain button.
    if (confirmation && confirmation->specifier == specifier) {
        column.push(confirmation_view(state, *confirmation, title, !needing.empty()));
    } else {
        // The message names no package; its handler takes the one from the package page on show.
        column.push(element::row<M>(
            {element::horizontal_space(),
             secondary(look,
                       needing.empty() ? fmt::format("Uninstall {}\u2026", title)
                                       : std::string("Remove standalone install\u2026"),
                       "automations-package-uninstall", M(Uninstall{RequestUninstall{}}))}));
    }
    return column;
}

} // namespace tarvex_ui::windows::automations::uninstall
