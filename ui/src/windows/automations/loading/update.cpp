#include "windows/automations/loading/update.hpp"

#include "variant/overloaded.hpp"
#include "windows/automations/context.hpp"
#include "windows/automations/discover/update.hpp"
#include "windows/automations/folder_page/update.hpp"
#include "windows/automations/item_editor/update.hpp"
#include "windows/automations/module_page/update.hpp"
#include "windows/automations/package_settings/update.hpp"
#include "windows/automations/tasks.hpp"

#include <fmt/format.h>

namespace tarvex_ui::windows::automations::loading {
namespace {

namespace task = tarvex_toolkit::task;
using tarvex_platform::variant::Overloaded;

Update opening_batch(State& state) {
    return {.task = task::batch<automations::Message>({
                tasks::load_automations(state.home, state.server_name),
                tasks::list_modules(state.home, state.server_name),
            }),
            .request = std::nullopt};
}

Update handle(State& state, LoadAutomations) { return opening_batch(state); }

Update handle(State& state, AutomationsLoaded loaded) {
    take_loaded(state, std::move(loaded.loaded), ErrorsPage::Show);
    return {};
}

Update handle(State& state, ReloadModules) {
    return {.task = tasks::list_modules(state.home, state.server_name), .request = std::nullopt};
}

Update handle(State& state, ModulesLoaded loaded) {
    state.modules = std::move(loaded.modules);
    return {};
}

// The package lists are the package pages' to fill.
Update handle(State& state, ReloadLocalPackages) {
    return package_settings::reload_local_packages(state);
}
Update handle(State& state, ReloadInstalledPackages) {
    return package_settings::reload_installed_packages(state);
}
Update handle(State& state, LoadSuggestions) {
    return {.task = discover::start_suggestions(state.discover, context_of(state)),
            .request = std::nullopt};
}

Update handle(State& state, SettingsRead read) {
    state.advanced_scripting = read.advanced_scripting_features;
    return {};
}

Update outcome_of(State& state, const files::FileChange& change,
                  const files::ChangeOutcome& outcome) {
    return std::visit(Overloaded{
                          [&](const files::change::SaveItem& save) {
                              return item_editor::item_saved(state, save, outcome);
                          },
                          [&](const files::change::SetItemFolder& move) {
                              return item_editor::item_moved(state, move, outcome);
                          },
                          [&](const files::change::SetItemEnabled& toggle) {
                              return item_editor::item_switched(state, toggle, outcome);
                          },
                          [&](const files::change::DeleteItems& removal) {
                              return item_editor::items_deleted(state, removal, outcome);
                          },
                          [&](const files::change::CreateFolder& create) {
                              return folder_page::folder_created(state, create, outcome);
                          },
                          [&](const files::change::RenameFolder& rename) {
                              return folder_page::folder_renamed(state, rename, outcome);
                          },
                          [&](const files::change::DeleteFolder& removal) {
                              return folder_page::folder_deleted(state, removal, outcome);
                          },
                          [&](const files::change::SetFolderEnabled& toggle) {
                              return folder_page::folder_switched(state, toggle, outcome);
                          },
                          [&](const files::change::CreateModule& create) {
                              return module_page::module_created(state, create, outcome);
                          },
                          [&](const files::change::SaveModule& save) {
                              return module_page::module_saved(state, save, outcome);
                          },
                      },
                      change);
}

Update handle(State& state, FilesChanged changed) {
    state.change_in_flight = false;
    if (changed.outcome.reloaded) {
        take_loaded(state, std::move(*changed.outcome.reloaded), ErrorsPage::Keep);
    }
    Update update = outcome_of(state, changed.change, changed.outcome);
    if (!state.queued_changes.empty()) {
        files::FileChange next = std::move(state.queued_changes.front());
        state.queued_changes.pop_front();
        update.task.append(start_change(state, std::move(next)));
    }
    return update;
}

} // namespace

Update loading_update(State& state, Message message) {
    // Every alternative has its `handle` overload: a new message without one does not compile.
    return std::visit([&state](auto& alternative) { return handle(state, std::move(alternative)); },
                      message);
}

Update reload_all(State& state) {
    Task status = show_status(state, fmt::format("Reloaded scripts for {}.", state.server_name));
    Task all = task::batch<automations::Message>(
        {std::move(status), tasks::read_settings(state.home), opening_batch(state).task,
         discover::start_suggestions(state.discover, context_of(state))});
    return reloading_sessions(state, std::move(all));
}

} // namespace tarvex_ui::windows::automations::loading
