/*
 * Finds servers and loaded profiles by exact name in the dialog's state and returns pointers into
 * its containers, so a result must not be kept once `modal.servers` or the map entry is replaced.
 */
#include "components/connect_dialog/state.hpp"

#include <algorithm>
#include <utility>

namespace tarvex_ui::components::connect_dialog {

const ServerEntry* server_named(const State& modal, std::string_view name) {
    auto found = std::ranges::find(modal.servers, name, &ServerEntry::name);
    return found == modal.servers.end() ? nullptr : &*found;
}

ServerEntry* server_named(State& modal, std::string_view name) {
    // `std::as_const` picks the const overload; without it this function would call itself without
    // end.
    return const_cast<ServerEntry*>(server_named(std::as_const(modal), name));
}

const std::vector<ProfileEntry>* profiles_of(const State& modal, const std::string& server) {
    auto found = modal.profiles.find(server);
    return found == modal.profiles.end() ? nullptr : &found->second;
}

std::vector<ProfileEntry>* profiles_of(State& modal, const std::string& server) {
    return const_cast<std::vector<ProfileEntry>*>(profiles_of(std::as_const(modal), server));
}

} // namespace tarvex_ui::components::connect_dialog
