#pragma once

#include "components/connect_dialog/profile/message.hpp"
#include "components/connect_dialog/records.hpp"
#include "components/connect_dialog/server/message.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarvex_ui::components::connect_dialog {

/// The servers as the home folder lists them (unsorted), read off the GUI thread when the
/// dialog opened, and the profiles of the first one as its folder lists them; no profiles
/// when the listing failed or found no server.
struct ServersLoaded {
    Result<std::vector<ServerEntry>> servers;
    std::optional<Result<std::vector<ProfileEntry>>> first_profiles;
};
struct ProfilesLoaded {
    std::string server;
    Result<std::vector<ProfileEntry>> profiles;
};
struct SelectServer {
    std::string server;
};
struct Close {
    bool operator==(const Close&) const = default;
};
struct Connect {
    std::string server;
    std::string profile;
    bool operator==(const Connect&) const = default;
};
struct OpenOffline {
    std::string server;
    std::string profile;
    bool operator==(const OpenOffline&) const = default;
};

/// Everything the dialog reacts to: its lists arriving, the choice of a server and of what to
/// open, and the messages of its two forms, each half's own.
using Message = std::variant<ServersLoaded, ProfilesLoaded, SelectServer, Close, Connect,
                             OpenOffline, server::Message, profile::Message>;

/// What the dialog asks of its owner: drop it, or open a session connected or offline.
using Request = std::variant<Close, Connect, OpenOffline>;

} // namespace tarvex_ui::components::connect_dialog
