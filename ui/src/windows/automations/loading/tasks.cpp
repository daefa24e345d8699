#include "windows/automations/loading/tasks.hpp"

#include "record_files/home_dir.hpp"
#include "settings/settings.hpp"

namespace tarvex_ui::windows::automations::loading {
namespace {

namespace task = tarvex_toolkit::task;

// What a read or write finds when the program has no home folder.
folder_tree::AutomationFiles without_home(const tarvex_platform::Error& error) {
    const auto refused = [&]<typename T>(T) -> tarvex_platform::Result<T> {
        return std::unexpected(error);
    };
    return {.aliases = refused(tarvex_records::automations::Aliases{}),
            .hotkeys = refused(tarvex_records::automations::Hotkeys{}),
            .triggers = refused(tarvex_records::automations::Triggers{}),
            .switches = refused(folder_tree::PackageTree{})};
}

} // namespace

Task load_automations(Home home, std::string server) {
    return task::perform(
        "load_automations",
        [home = std::move(home), server = std::move(server)] {
            auto held = tarvex_records::record_files::held_home(home);
            if (!held) return folder_tree::build_loaded_automations(without_home(held.error()));
            return folder_tree::build_loaded_automations(
                folder_tree::read_automation_files(*held, server));
        },
        [](folder_tree::LoadedAutomations loaded) {
            return Message(AutomationsLoaded{std::move(loaded)});
        },
        task::Pool::Blocking);
}

Task list_modules(Home home, std::string server) {
    return task::perform(
        "list_modules",
        [home = std::move(home), server = std::move(server)] {
            auto held = tarvex_records::record_files::held_home(home);
            if (!held) return std::vector<tarvex_records::automations::ServerModuleFile>{};
            auto listed = tarvex_records::automations::list_server_modules(*held, server);
            if (!listed) return std::vector<tarvex_records::automations::ServerModuleFile>{};
            return std::move(*listed);
        },
        [](std::vector<tarvex_records::automations::ServerModuleFile> modules) {
            return Message(ModulesLoaded{std::move(modules)});
        },
        task::Pool::Blocking);
}

Task read_settings(Home home) {
    return task::perform(
        "read_settings",
        [home = std::move(home)] {
            auto held = tarvex_records::record_files::held_home(home);
            if (!held) return false;
            return tarvex_records::settings::settings_load(*held).advanced_scripting_features;
        },
        [](bool advanced) { return Message(SettingsRead{advanced}); }, task::Pool::Blocking);
}

Task change_files(Home home, std::string server, files::FileChange change) {
    return task::perform(
        "change_files",
        [home = std::move(home), server = std::move(server), change = std::move(change)] {
            files::ChangeOutcome outcome = files::apply_file_change(home, server, change);
            return FilesChanged{change, std::move(outcome)};
        },
        [](FilesChanged changed) { return Message(std::move(changed)); }, task::Pool::Blocking);
}

} // namespace tarvex_ui::windows::automations::loading
