/*
 * Drives the dialog's state from messages and hands back tasks and requests for the owner to carry
 * out. Opening marks the server list as loading and starts the first tasks; their results return
 * through `connect_dialog_update` like the user's clicks. Each message first decides whether the
 * server form's error stays, then goes to one handler by its type. The form messages are passed on
 * to the server and profile parts, which work on the same `State`.
 */
#include "components/connect_dialog/update.hpp"

#include "components/connect_dialog/profile/tasks.hpp"
#include "components/connect_dialog/profile/update.hpp"
#include "components/connect_dialog/server/update.hpp"
#include "logging/log.hpp"
#include "variant/overloaded.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace tarvex_ui::components::connect_dialog {
namespace {

namespace logging = tarvex_platform::logging;

constexpr logging::Target kLog{"tarvex_ui::components::connect_dialog"};

Update just(Task task = {}) { return {.task = std::move(task), .request = {}}; }

void on_servers_loaded(State& modal, ServersLoaded loaded) {
    // Dropped on failure too, or the view would keep its blank waiting pane; a failed listing
    // leaves `modal.servers` as it was.
    modal.loading_servers = false;
    if (!loaded.servers) {
        logging::warn(kLog, "Failed to load servers for the connect modal: {}",
                      loaded.servers.error().full_text());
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
                      loaded.first_profiles->error().full_text());
    }
    sort_by_name(profiles);
    modal.profiles[first] = std::move(profiles);
    // A server the user picked, or a form opened, while the list was on its way stays.
    if (!modal.selected_server && !modal.server.action) modal.selected_server = first;
}

Task on_profiles_loaded(State& modal, ProfilesLoaded loaded) {
    // Only the awaited server's answer ends the wait: when this names B and the profiles of A
    // arrive, it stays set, while A's list is still stored below for a later visit.
    if (modal.loading_profiles_for == loaded.server) modal.loading_profiles_for.reset();
    if (!loaded.profiles) {
        const std::string text = fmt::format("Error loading profiles for '{}': {}", loaded.server,
                                             loaded.profiles.error().short_text());
        logging::warn(kLog, "{}", text);
        modal.profile.error = text;
        return {};
    }
    sort_by_name(*loaded.profiles);
    modal.profiles[loaded.server] = std::move(*loaded.profiles);
    return {};
}

Task on_select_server(State& modal, SelectServer select) {
    if (modal.selected_server == select.server) return {};
    modal.selected_server = select.server;
    // An entry counts as loaded even when its list is empty, so a server without profiles is not
    // read again.
    if (modal.profiles.contains(select.server)) return {};
    return profile::load_profiles(modal, select.server);
}

// A message of another kind gives a null `form`, so it never keeps the error.
bool keeps_server_error(const Message& message) {
    const auto* form = std::get_if<server::Message>(&message);
    return form && server::keeps_server_error(*form);
}

} // namespace

void sort_by_name(std::vector<ServerEntry>& servers) {
    // Capitals sort before small letters: "Zeta" comes before "alpha".
    std::ranges::stable_sort(servers, {}, &ServerEntry::name);
}

void sort_by_name(std::vector<ProfileEntry>& profiles) {
    std::ranges::stable_sort(profiles, {}, &ProfileEntry::name);
}

Opening connect_dialog_open(ConnectServices services) {
    State modal;
    modal.services = std::move(services);
    modal.loading_servers = true;
    // Both tasks take the services from `modal`, as the parameter has been moved from, and must be
    // made before `modal` itself is moved into the result.
    Task tasks = task_load_servers(modal.services);
    tasks.append(profile::task_probe_credential_store(modal.services));
    return {.state = std::move(modal), .task = std::move(tasks)};
}

Update connect_dialog_update(State& modal, Message message) {
    // Done before the dispatch because the handlers move out of `message`, and so that an error
    // set by a handler in this update is not wiped at once.
    if (!keeps_server_error(message)) modal.server.error.reset();
    return std::visit(
        tarvex_platform::variant::Overloaded{
            [&](ServersLoaded& loaded) {
                on_servers_loaded(modal, std::move(loaded));
                return just();
            },
            [&](ProfilesLoaded& loaded) {
                return just(on_profiles_loaded(modal, std::move(loaded)));
            },
            [&](SelectServer& select) { return just(on_select_server(modal, std::move(select))); },
            [&](Close& close) { return Update{.task = {}, .request = close}; },
            [&](Connect& connect) {
                // Only the form in `modal` is closed here; the request passes to the owner with
                // the names it came with.
                server::close_server_form(modal);
                return Update{.task = {}, .request = std::move(connect)};
            },
            [&](OpenOffline& offline) {
                server::close_server_form(modal);
                return Update{.task = {}, .request = std::move(offline)};
            },
            [&](server::Message& form) {
                return just(server::server_form_update(modal, std::move(form)));
            },
            [&](profile::Message& form) {
                return just(profile::profile_form_update(modal, std::move(form)));
            },
        },
        message);
}

} // namespace tarvex_ui::components::connect_dialog
