/*
 * Applies the server form's messages to the dialog state and starts the tasks that write to disk.
 * The open action decides what a submit means: create, edit, or nothing while a deletion awaits
 * confirmation. A submit that passes the checks only starts a task and leaves the form open; the
 * task's result message later closes the form and changes the server list, or sets the error text.
 * The list therefore changes only after the disk operation has reported success. Selection,
 * profile loading and input focus are adjusted along with these steps.
 */
#include "components/connect_dialog/server/update.hpp"

#include "components/connect_dialog/profile/update.hpp"
#include "components/connect_dialog/server/tasks.hpp"
#include "components/connect_dialog/update.hpp"
#include "logging/log.hpp"
#include "record_files/secret_fallback.hpp"
#include "url/port.hpp"
#include "variant/overloaded.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>

namespace tarvex_ui::components::connect_dialog::server {
namespace {

namespace logging = tarvex_platform::logging;
namespace task = tarvex_toolkit::task;
namespace config = tarvex_records::server_config;

constexpr logging::Target kLog{"tarvex_ui::components::connect_dialog"};
constexpr logging::Target kServerLog{"tarvex_ui::components::connect_dialog::server"};

constexpr std::string_view kInvalidPort = "Invalid port number. Must be between 1 and 65535.";

/// One line per failing field: "<field>: <message>, <message>".
std::string validation_report(const config::ServerConfig& server_config) {
    // The map groups messages by field and sorts the fields by name. Violations port: A, host: B,
    // port: C give "host: B" and then "port: A, C", each on its own line.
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
std::expected<config::ServerConfig, std::string> form_config(const connect_dialog::State& modal,
                                                             config::ServerConfig base) {
    // The port comes first, so a bad port hides any problem with the host until it is corrected.
    // Surrounding white space is ignored: " 4000 " is read as "4000".
    auto port = tarvex_platform::url::parse_port(
        tarvex_platform::text::trim_white_space(modal.server.form.port));
    if (!port) return std::unexpected(std::string(kInvalidPort));
    // Only host and port are overwritten. Whatever else `base` holds is carried through, which is
    // how an edit keeps the settings this form has no input for.
    base.host = std::string(tarvex_platform::text::trim_white_space(modal.server.form.host));
    base.port = *port;
    if (!config::server_config_violations(base).empty()) {
        return std::unexpected("Configuration error: " + validation_report(base));
    }
    return base;
}

// Checks the form and starts the matching task. Each early return leaves the form open with its
// text and puts the reason in `modal.server.error`.
Task submit_server_form(connect_dialog::State& modal) {
    if (!modal.server.action) {
        logging::warn(kServerLog, "Error: SubmitServerForm called without a ServerCrudAction set.");
        modal.server.error = "Unexpected error: No action in progress.";
        return {};
    }
    if (std::holds_alternative<CrudConfirmDelete>(*modal.server.action)) {
        logging::warn(kServerLog, "Error: SubmitServerForm called during ConfirmDelete state.");
        modal.server.error = "Unexpected error: Cannot submit while confirming delete.";
        return {};
    }
    if (const auto* edit = std::get_if<CrudEdit>(&*modal.server.action)) {
        // An edit starts from the listed configuration and takes the name from the action, not
        // from `form.name`, so it can't rename the server.
        const ServerEntry* existing = server_named(modal, edit->name);
        auto server_config =
            form_config(modal, existing ? existing->config : config::ServerConfig{});
        if (!server_config) {
            modal.server.error = server_config.error();
            return {};
        }
        return task_update_server(modal.services, edit->name, std::move(*server_config));
    }
    // A new server starts from the default configuration. Host and port are checked before the
    // name: with an empty name and port "abc", the user first sees the port error.
    auto server_config = form_config(modal, config::ServerConfig{});
    if (!server_config) {
        modal.server.error = server_config.error();
        return {};
    }
    // The trimmed name is the one used for the folder: " Frostvale " becomes "Frostvale", and a
    // name of spaces counts as empty. Its characters are checked later, in `create_server`.
    const std::string name(tarvex_platform::text::trim_white_space(modal.server.form.name));
    if (name.empty()) {
        modal.server.error = "Server name cannot be empty.";
        return {};
    }
    return task_save_server(modal.services, name, std::move(*server_config));
}

// Fills the form from the listed record and selects that server. An unknown name changes nothing,
// so a form that is already open stays as it is.
Task on_edit_server(connect_dialog::State& modal, const EditServer& edit) {
    const ServerEntry* entry = server_named(modal, edit.server);
    if (!entry) {
        logging::warn(kLog, "Error: Requested to edit non-existent server '{}'", edit.server);
        return {};
    }
    modal.server.action = CrudEdit{entry->name};
    modal.server.form = {.name = entry->name,
                         .host = entry->config.host,
                         .port = std::to_string(entry->config.port)};
    modal.selected_server = entry->name;
    modal.loading_profiles_for.reset();
    return task::focus("connect-server-host");
}

// On failure the form and its text stay, so the user can correct and submit again. On success the
// new server is selected and the profile form opens.
Task on_server_created(connect_dialog::State& modal, ServerCreated created) {
    if (!created.server) {
        modal.server.error = "Failed to create server: " + created.server.error().short_text();
        return {};
    }
    close_server_form(modal);
    modal.server.error.reset();
    // Copied because the record is moved into the list next, and sorting then moves the entries
    // around.
    const std::string name = created.server->name;
    modal.servers.push_back(std::move(*created.server));
    sort_by_name(modal.servers);
    modal.selected_server = name;
    profile::open_create_form(modal);
    Task tasks = profile::load_profiles(modal, name);
    // Appended to the profile loading so that both run: the new form's name input gets the focus.
    tasks.append(task::focus("connect-profile-name"));
    return tasks;
}

Task on_server_updated(connect_dialog::State& modal, ServerUpdated updated) {
    if (!updated.server) {
        modal.server.error = "Failed to update server: " + updated.server.error().short_text();
        return {};
    }
    close_server_form(modal);
    modal.server.error.reset();
    const std::string name = updated.server->name;
    // Replaced in place. An edit keeps the name, so the list stays sorted without another
    // `sort_by_name`.
    if (ServerEntry* found = server_named(modal, name)) {
        *found = std::move(*updated.server);
    } else {
        logging::warn(kLog, "Error: Updated server '{}' not found in list after update.", name);
    }
    modal.selected_server = name;
    return {};
}

Task on_server_deleted(connect_dialog::State& modal, ServerDeleted deleted) {
    if (!deleted.server) {
        modal.server.error = "Failed to delete server: " + deleted.server.error().short_text();
        logging::warn(kLog, "{}", *modal.server.error);
        // Leaves only the confirmation. If another form was opened while the task ran, its action
        // is kept. The server stays listed, and the error text stays set.
        if (modal.server.action &&
            std::holds_alternative<CrudConfirmDelete>(*modal.server.action)) {
            modal.server.action.reset();
        }
        return {};
    }
    const std::string& name = *deleted.server;
    modal.server.action.reset();
    modal.server.error.reset();
    std::erase_if(modal.servers, [&](const ServerEntry& entry) { return entry.name == name; });
    modal.profiles.erase(name);
    // With A, B and C listed and B selected, deleting C ends here and B stays selected. Deleting B
    // goes on to select A and load its profiles. Without any selection this also returns, since an
    // empty optional differs from every name.
    if (modal.selected_server != name) return {};
    // With no server left there is nothing to select, and `front()` below needs a list that isn't
    // empty.
    if (modal.servers.empty()) {
        modal.selected_server.reset();
        modal.loading_profiles_for.reset();
        return {};
    }
    modal.selected_server = modal.servers.front().name;
    return profile::load_profiles(modal, modal.servers.front().name);
}

// Input is dropped while no form with inputs is open, so a late change can't put text into a
// closed form.
Task on_field_changed(connect_dialog::State& modal, ServerFieldChanged changed) {
    if (!modal.server.action || std::holds_alternative<CrudConfirmDelete>(*modal.server.action)) {
        return {};
    }
    switch (changed.field) {
    case ServerField::Name:
        modal.server.form.name = std::move(changed.text);
        break;
    case ServerField::Host:
        modal.server.form.host = std::move(changed.text);
        break;
    case ServerField::Port:
        modal.server.form.port = std::move(changed.text);
        break;
    }
    return {};
}

} // namespace

// Leaves `modal.server.error` alone; the handlers for a created or updated server clear it
// themselves.
void close_server_form(connect_dialog::State& modal) {
    modal.server.action.reset();
    modal.server.form = {};
}

// The message is visited as a modifiable value, so handlers can move strings and records out of
// it. `std::visit` needs the same return type from each handler, hence the explicit `Task` on
// those that return `{}`.
Task server_form_update(connect_dialog::State& modal, Message message) {
    return std::visit(
        tarvex_platform::variant::Overloaded{
            [&](AddServer&) -> Task {
                // A new server has no record to select yet, so the selection is cleared, and the
                // profile form is closed to make way for this one.
                modal.server.action = CrudCreate{};
                modal.server.form = {};
                modal.selected_server.reset();
                modal.loading_profiles_for.reset();
                modal.profile.action.reset();
                return task::focus("connect-server-name");
            },
            [&](EditServer& edit) { return on_edit_server(modal, edit); },
            [&](DeleteServer& remove) -> Task {
                // Only asks for confirmation; the folder is removed after `ConfirmDeleteServer`.
                modal.server.action = CrudConfirmDelete{std::move(remove.server)};
                modal.profile.action.reset();
                return {};
            },
            [&](ConfirmDeleteServer& confirm) {
                // The action isn't reset here: the confirmation stays open until `ServerDeleted`
                // arrives.
                return task_delete_server(modal.services, std::move(confirm.server));
            },
            [&](ServerFieldChanged& changed) {
                return on_field_changed(modal, std::move(changed));
            },
            [&](SubmitServerForm&) { return submit_server_form(modal); },
            [&](CancelServerForm&) -> Task {
                close_server_form(modal);
                return {};
            },
            [&](ServerCreated& created) { return on_server_created(modal, std::move(created)); },
            [&](ServerUpdated& updated) { return on_server_updated(modal, std::move(updated)); },
            [&](ServerDeleted& deleted) { return on_server_deleted(modal, std::move(deleted)); },
        },
        message);
}

// True for the three task results, whether they succeeded or failed, and false for messages that
// come from buttons and inputs.
bool keeps_server_error(const Message& message) {
    return std::holds_alternative<ServerCreated>(message) ||
           std::holds_alternative<ServerUpdated>(message) ||
           std::holds_alternative<ServerDeleted>(message);
}

} // namespace tarvex_ui::components::connect_dialog::server
