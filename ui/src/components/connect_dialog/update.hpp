#pragma once

#include "components/connect_dialog/message.hpp"
#include "components/connect_dialog/state.hpp"
#include "components/connect_dialog/tasks.hpp"

#include <optional>
#include <vector>

namespace tarvex_ui::components::connect_dialog {

/// What one update asks of the dialog's owner: tasks to run, and what to do with the dialog.
struct Update {
    Task task;
    std::optional<Request> request;
};

/// The dialog as its owner opens it, reading no file: its tasks list the servers (answering
/// `ServersLoaded`, which selects the first server with its profiles sorted by name; a failed
/// listing is logged and shows as an empty list) and ask whether the credential store works,
/// so the dialog can say where a password will go.
struct Opening {
    State state;
    Task task;
};
[[nodiscard]] Opening connect_dialog_open(ConnectServices services);

/// Handles one message. Pure apart from `state`: file and credential store work is returned
/// as tasks whose results come back as messages.
[[nodiscard]] Update connect_dialog_update(State& state, Message message);

/// Sorts by name, byte by byte, keeping the order of equal names.
void sort_by_name(std::vector<ServerEntry>& servers);
void sort_by_name(std::vector<ProfileEntry>& profiles);

} // namespace tarvex_ui::components::connect_dialog
