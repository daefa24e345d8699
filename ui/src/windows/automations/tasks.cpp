#include "windows/automations/tasks.hpp"

#include "components/inspector_launch/inspector_launch.hpp"
#include "files/read_file.hpp"
#include "record_files/home_dir.hpp"
#include "session/registry/session_registry.hpp"
#include "settings/settings.hpp"

#include <fmt/format.h>

namespace tarvex_ui::windows::automations::tasks {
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
            return Message(Loading{AutomationsLoaded{std::move(loaded)}});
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
            return Message(Loading{ModulesLoaded{std::move(modules)}});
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
        [](bool advanced) { return Message(Loading{SettingsRead{advanced}}); },
        task::Pool::Blocking);
}

Task launch_inspector(sessions::SessionId session) {
    return task::perform(
        "launch_inspector",
        [session] {
            const auto address = tarvex_core::session::registry::inspector_registry_lookup(session);
            if (!address) return false;
            components::launch_inspector(*address);
            return true;
        },
        [](bool launched) { return Message(Session{InspectorLookedUp{launched}}); },
        task::Pool::Blocking);
}

Task change_files(Home home, std::string server, files::FileChange change) {
    return task::perform(
        "change_files",
        [home = std::move(home), server = std::move(server), change = std::move(change)] {
            files::ChangeOutcome outcome = files::apply_file_change(home, server, change);
            return FilesChanged{change, std::move(outcome)};
        },
        wrapped_in<Loading>(), task::Pool::Blocking);
}

Task read_module(std::string name, std::filesystem::path file) {
    return task::perform(
        "read_module",
        [name = std::move(name), file = std::move(file)] {
            ModuleRead read{
                .name = name, .file = file, .text = std::nullopt, .error = std::nullopt};
            auto text = tarvex_platform::files::read_text_file(file);
            if (text) {
                read.text = std::move(*text);
            } else {
                read.error =
                    fmt::format("Failed to read '{}': {}", name, text.error().short_text());
            }
            return read;
        },
        wrapped_in<Modules>(), task::Pool::Blocking);
}

} // namespace tarvex_ui::windows::automations::tasks
