/*
 * Turns each message of the loading state into an update: a task to run, a list of steps, or both.
 * Reads go out as tasks from the task functions, come back as messages, and the `handle` overloads
 * pass their data on as window steps. Changes to the files run one at a time: `start_change` and
 * the `FilesChanged` handler share the in-flight flag and the queue in `LoadingState`. The other
 * handlers leave that state alone.
 */
#include "windows/automations/loading/update.hpp"

#include <fmt/format.h>

namespace tarvex_ui::windows::automations::loading {
namespace {

namespace task = tarvex_toolkit::task;

LoadingUpdate with_step(WindowStep step) { return {.task = {}, .steps = {std::move(step)}}; }

// Shared by the first load and `reload_all`, so both read the same things. The two reads answer
// separately, with a message each.
Task opening_batch(const AutomationsContext& context) {
    return task::batch<Message>({
        load_automations(context.home, context.server_name),
        list_modules(context.home, context.server_name),
    });
}

LoadingUpdate handle(LoadingState&, LoadAutomations, const AutomationsContext& context) {
    return {.task = opening_batch(context), .steps = {}};
}

LoadingUpdate handle(LoadingState&, AutomationsLoaded loaded, const AutomationsContext&) {
    // A plain load passes `ErrorsPage::Show`; the reload that follows a file change passes `Keep`
    // instead.
    return with_step(window_step::TakeLoaded{std::move(loaded.loaded), ErrorsPage::Show});
}

LoadingUpdate handle(LoadingState&, ReloadModules, const AutomationsContext& context) {
    return {.task = list_modules(context.home, context.server_name), .steps = {}};
}

LoadingUpdate handle(LoadingState&, ModulesLoaded loaded, const AutomationsContext&) {
    return with_step(window_step::SetModules{std::move(loaded.modules)});
}

// The package lists are the package pages' to fill.
LoadingUpdate handle(LoadingState&, ReloadLocalPackages, const AutomationsContext&) {
    return with_step(window_step::ReloadLocalPackages{});
}
LoadingUpdate handle(LoadingState&, ReloadInstalledPackages, const AutomationsContext&) {
    return with_step(window_step::ReloadInstalledPackages{});
}
LoadingUpdate handle(LoadingState&, LoadSuggestions, const AutomationsContext&) {
    return with_step(window_step::StartSuggestions{});
}

LoadingUpdate handle(LoadingState&, SettingsRead read, const AutomationsContext&) {
    return with_step(window_step::SetAdvancedScripting{read.advanced_scripting_features});
}

// The page that asked for the change takes its outcome; the next change waits until then, as
// that page may ask for one of its own first.
LoadingUpdate handle(LoadingState& state, FilesChanged changed, const AutomationsContext&) {
    // Cleared before any step is returned, since a `start_change` that still found it set would
    // only queue its change.
    state.change_in_flight = false;
    LoadingUpdate update;
    // The reloaded files come first in the steps, so they are listed ahead of the outcome that
    // goes with them.
    if (changed.outcome.reloaded) {
        update.steps.emplace_back(
            window_step::TakeLoaded{std::move(*changed.outcome.reloaded), ErrorsPage::Keep});
    }
    // The reloaded data was moved into the step above, so it must not be read from this outcome.
    update.steps.emplace_back(
        window_step::ChangeMade{std::move(changed.change), std::move(changed.outcome)});
    // One change leaves the queue per answer. With A running and B and C queued, A's answer hands
    // out B and leaves C for B's answer.
    if (!state.queued_changes.empty()) {
        update.steps.emplace_back(
            window_step::StartChange{std::move(state.queued_changes.front())});
        state.queued_changes.pop_front();
    }
    return update;
}

} // namespace

// `message` is held by value here, so the visitor can move the chosen alternative into its
// handler.
LoadingUpdate loading_update(LoadingState& state, Message message,
                             const AutomationsContext& context) {
    // Every alternative has its `handle` overload: a new message without one does not compile.
    return std::visit(
        [&](auto& alternative) { return handle(state, std::move(alternative), context); }, message);
}

LoadingUpdate reload_all(const AutomationsContext& context) {
    // The settings answer with their own `SettingsRead`, apart from the two answers of the opening
    // batch.
    Task all = task::batch<Message>({read_settings(context.home), opening_batch(context)});
    return {.task = std::move(all),
            .steps = {window_step::ShowStatus{
                          .text = fmt::format("Reloaded scripts for {}.", context.server_name),
                          .tone = StatusTone::Done},
                      window_step::StartSuggestions{}, window_step::ReloadSessions{}}};
}

Task start_change(LoadingState& state, files::FileChange change,
                  const AutomationsContext& context) {
    // A change made while another runs is kept in order at the queue's end, and the caller gets an
    // empty task.
    if (state.change_in_flight) {
        state.queued_changes.push_back(std::move(change));
        return {};
    }
    // Set before the task is handed out, so a second call queues even if the first has not begun.
    // Only the `FilesChanged` handler clears it, so every change must end in that message or the
    // queue stops.
    state.change_in_flight = true;
    return change_files(context.home, context.server_name, std::move(change));
}

} // namespace tarvex_ui::windows::automations::loading
