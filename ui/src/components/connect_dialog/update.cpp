#include "components/connect_dialog/update.hpp"

#include "components/connect_dialog/profile/password.hpp"
#include "components/connect_dialog/profile/tasks.hpp"
#include "components/connect_dialog/profile/update.hpp"
#include "components/connect_dialog/server/tasks.hpp"
#include "components/connect_dialog/services.hpp"
#include "logging/log.hpp"
#include "models/secret_fallback.hpp"
#include "url/port.hpp"
#include "variant/overloaded.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>

namespace tarvex_ui::components::connect_dialog {
namespace {

namespace logging = tarvex_platform::logging;
namespace task = tarvex_toolkit::task;
namespace config = tarvex_core::session::config;

constexpr logging::Target kLog{"tarvex_ui::components::modal::connect"};
constexpr logging::Target kServerLog{"tarvex_ui::components::modal::connect::server"};

constexpr std::string_view kInvalidPort = "Invalid port number. Must be between 1 and 65535.";

Update just(Task task = {}) { return {.task = std::move(task), .request = {}}; }

/// One line per failing field: "<field>: <message>, <message>".
std::string validation_report(const config::ServerConfig& server_config) {
    std::map<std::string_view, std::vector<std::string_view>> by_field;
    for (const config::FieldViolation& violation :
         config::server_config_violations(server_config)) {
        by_field[violation.field].push_back(violation.message);
    }
    std::vector<std::string> lines;
    for (const auto& [field, messages] : by_field) {
        lines.push_back(fmt::format("{}: {}", field, fmt::join(messages, ", ")));
    }
    return fmt::format("{}", fmt::join(lines, "\n"));
}

/// The configuration the form describes, or the error text to show.
std::expected<config::ServerConfig, std::string> form_config(const State& modal,
                                                             config::ServerConfig base) {
    auto port = tarvex_platform::url::parse_port(
        tarvex_core::models::trim_white_space(modal.server_form.port));
    if (!port) return std::unexpected(std::string(kInvalidPort));
    base.host = std::string(tarvex_core::models::trim_white_space(modal.server_form.host));
    base.port = *port;
    if (!config::server_config_violations(base).empty()) {
        return std::unexpected("Configuration error: " + validation_report(base));
    }
    return base;
}

const ServerEntry* find_server(const State& modal, std::string_view name) {
    auto found = std::ranges::find(modal.servers, name, &ServerEntry::name);
    return found == modal.servers.end() ? nullptr : &*found;
}

void close_server_form(State& modal) {
    modal.server_action.reset();
    modal.server_form = {};
}

Task load_profiles(State& modal, const std::string& server) {
    modal.loading_profiles_for = server;
    return profile::task_load_server_profiles(modal.services, server);
}

Task submit_server_form(State& modal) {
    if (!modal.server_action) {
        logging::warn(kServerLog, "Error: SubmitServerForm called without a ServerCrudAction set.");
        modal.server_error = "Unexpected error: No action in progress.";
        return {};
    }
    if (std::holds_alternative<CrudConfirmDelete>(*modal.server_action)) {
        logging::warn(kServerLog, "Error: SubmitServerForm called during ConfirmDelete state.");
        modal.server_error = "Unexpected error: Cannot submit while confirming delete.";
        return {};
    }
    if (const auto* edit = std::get_if<CrudEdit>(&*modal.server_action)) {
        const ServerEntry* existing = find_server(modal, edit->name);
        auto server_config =
            form_config(modal, existing ? existing->config : config::ServerConfig{});
        if (!server_config) {
            modal.server_error = server_config.error();
            return {};
        }
        return server::task_update_server(modal.services, edit->name, std::move(*server_config));
    }
    auto server_config = form_config(modal, config::ServerConfig{});
    if (!server_config) {
        modal.server_error = server_config.error();
        return {};
    }
    const std::string name(tarvex_core::models::trim_white_space(modal.server_form.name));
    if (name.empty()) {
        modal.server_error = "Server name cannot be empty.";
        return {};
    }
    return server::task_save_server(modal.services, name, std::move(*server_config));
}

void on_servers_loaded(State& modal, ServersLoaded loaded) {
    modal.loading_servers = false;
    if (!loaded.servers) {
        logging::warn(kLog, "Failed to load servers for the connect modal: {}",
                      loaded.servers.error());
        return;
    }
    modal.servers = std::move(*loaded.servers);
    if (modal.servers.empty()) return;
    const std::string first = modal.servers.front().name;
    std::vector<ProfileEntry> profiles;
    if (loaded.first_profiles && *loaded.first_profiles) {
        profiles = std::move(**loaded.first_profiles);
    } else if (loaded.first_profiles) {
        logging::warn(kLog, "Failed to load profiles for '{}': {}", first,
                      loaded.first_profiles->error());
    }
    sort_by_name(profiles);
    modal.profiles[first] = std::move(profiles);
    // A server the user picked, or a form opened, while the list was on its way stays.
    if (!modal.selected_server && !modal.server_action) modal.selected_server = first;
}

Task on_profiles_loaded(State& modal, ProfilesLoaded loaded) {
    if (modal.loading_profiles_for == loaded.server) modal.loading_profiles_for.reset();
    if (!loaded.profiles) {
        const std::string text = fmt::format("Error loading profiles for '{}': {}", loaded.server,
                                             loaded.profiles.error());
        logging::warn(kLog, "{}", text);
        modal.profile_error = text;
        return {};
    }
    sort_by_name(*loaded.profiles);
    modal.profiles[loaded.server] = std::move(*loaded.profiles);
    return {};
}

Task on_select_server(State& modal, SelectServer select) {
    if (modal.selected_server == select.server) return {};
    modal.selected_server = select.server;
    if (modal.profiles.contains(select.server)) return {};
    return load_profiles(modal, select.server);
}

Task on_edit_server(State& modal, const EditServer& edit) {
    const ServerEntry* entry = find_server(modal, edit.server);
    if (!entry) {
        logging::warn(kLog, "Error: Requested to edit non-existent server '{}'", edit.server);
        return {};
    }
    modal.server_action = CrudEdit{entry->name};
    modal.server_form = {.name = entry->name,
                         .host = entry->config.host,
                         .port = std::to_string(entry->config.port)};
    modal.selected_server = entry->name;
    modal.loading_profiles_for.reset();
    return task::focus("connect-server-host");
}

Task on_server_created(State& modal, ServerCreated created) {
    if (!created.server) {
        modal.server_error = "Failed to create server: " + created.server.error();
        return {};
    }
    close_server_form(modal);
    modal.server_error.reset();
    const std::string name = created.server->name;
    modal.servers.push_back(std::move(*created.server));
    sort_by_name(modal.servers);
    modal.selected_server = name;
    profile::open_create_form(modal);
    Task tasks = load_profiles(modal, name);
    tasks.append(task::focus("connect-profile-name"));
    return tasks;
}

Task on_server_updated(State& modal, ServerUpdated updated) {
    if (!updated.server) {
        modal.server_error = "Failed to update server: " + updated.server.error();
        return {};
    }
    close_server_form(modal);
    modal.server_error.reset();
    const std::string name = updated.server->name;
    auto found = std::ranges::find(modal.servers, name, &ServerEntry::name);
    if (found == modal.servers.end()) {
        logging::warn(kLog, "Error: Updated server '{}' not found in list after update.", name);
    } else {
        *found = std::move(*updated.server);
    }
    modal.selected_server = name;
    return {};
}

Task on_server_deleted(State& modal, ServerDeleted deleted) {
    if (!deleted.server) {
        modal.server_error = "Failed to delete server: " + deleted.server.error();
        logging::warn(kLog, "{}", *modal.server_error);
        if (modal.server_action &&
            std::holds_alternative<CrudConfirmDelete>(*modal.server_action)) {
            modal.server_action.reset();
        }
        return {};
    }
    const std::string& name = *deleted.server;
    modal.server_action.reset();
    modal.server_error.reset();
    std::erase_if(modal.servers, [&](const ServerEntry& entry) { return entry.name == name; });
    modal.profiles.erase(name);
    if (modal.selected_server != name) return {};
    if (modal.servers.empty()) {
        modal.selected_server.reset();
        modal.loading_profiles_for.reset();
        return {};
    }
    modal.selected_server = modal.servers.front().name;
    return load_profiles(modal, modal.servers.front().name);
}

bool keeps_server_error(const Message& message) {
    return std::holds_alternative<ServerCreated>(message) ||
           std::holds_alternative<ServerUpdated>(message) ||
           std::holds_alternative<ServerDeleted>(message);
}

} // namespace

void sort_by_name(std::vector<ServerEntry>& servers) {
    std::ranges::stable_sort(servers, {}, &ServerEntry::name);
}

void sort_by_name(std::vector<ProfileEntry>& profiles) {
    std::ranges::stable_sort(profiles, {}, &ProfileEntry::name);
}

Opening connect_dialog_open(ConnectServices services) {
    State modal;
    modal.services = std::move(services);
    modal.loading_servers = true;
    Task tasks = server::task_load_servers(modal.services);
    tasks.append(profile::task_probe_credential_store(modal.services));
    return {.state = std::move(modal), .task = std::move(tasks)};
}

Update connect_dialog_update(State& modal, Message message) {
    if (!keeps_server_error(message)) modal.server_error.reset();
    return std::visit(
        tarvex_platform::variant::Overloaded{
            [&](ServersLoaded& loaded) {
        on_servers_loaded(modal, std::move(loaded));
        return just();
            },
            [&](ProfilesLoaded& loaded) {
        return just(on_profiles_loaded(modal, std::move(loaded))); },
            [&](SelectServer& select) {
        return just(on_select_server(modal, std::move(select))); },
            [&](Close& close) {
        return Update{.task = {}, .request = close}; },
            [&](Connect& connect) {
        close_server_form(modal);
        return Update{.task = {}, .request = std::move(connect)};
            },
            [&](OpenOffline& offline) {
        close_server_form(modal);
        return Update{.task = {}, .request = std::move(offline)};
            },
            [&](AddServer&) {
        modal.server_action = CrudCreate{};
        modal.server_form = {};
        modal.selected_server.reset();
        modal.loading_profiles_for.reset();
        modal.profile_action.reset();
        return just(task::focus("connect-server-name"));
            },
            [&](EditServer& edit) {
        return just(on_edit_server(modal, edit)); },
            [&](DeleteServer& remove) {
        modal.server_action = CrudConfirmDelete{std::move(remove.server)};
        modal.profile_action.reset();
        return just();
            },
            [&](ConfirmDeleteServer& confirm) {
        return just(server::task_delete_server(modal.services, std::move(confirm.server)));
            },
            [&](ServerFieldChanged& changed) {
        if (!modal.server_action ||
            std::holds_alternative<CrudConfirmDelete>(*modal.server_action)) {
            return just();
        }
        switch (changed.field) {
        case ServerField::Name:
            modal.server_form.name = std::move(changed.text);
            break;
        case ServerField::Host:
            modal.server_form.host = std::move(changed.text);
            break;
        case ServerField::Port:
            modal.server_form.port = std::move(changed.text);
            break;
        }
        return just();
            },
            [&](SubmitServerForm&) {
        return just(submit_server_form(modal)); },
            [&](CancelServerForm&) {
        close_server_form(modal);
        return just();
            },
            [&](ServerCreated& created) {
        return just(on_server_created(modal, std::move(created))); },
            [&](ServerUpdated& updated) {
        return just(on_server_updated(modal, std::move(updated))); },
            [&](ServerDeleted& deleted) {
        return just(on_server_deleted(modal, std::move(deleted))); },
            [&]<typename T>(T& other) requires profile::kIsProfileMessage<T> {
                return just(profile::profile_form_update(modal, std::move(other)));
}
,
} // namespace tarvex_ui::components::connect_dialog
,
        message);
}

} // namespace tarvex_ui::components::connect_dialog
