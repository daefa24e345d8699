#pragma once

#include "account/client/cloud_api_client.hpp"
#include "element/element.hpp"
#include "task/task.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

/// The Friends section: the account's friends as the cloud service lists them.
namespace tarvex_ui::windows::settings_window::social {

namespace cloud = tarvex_cloud::account::client;
namespace cloud_records = tarvex_cloud::account::records;

struct State {
    cloud::CloudAccountHandle cloud;
    /// None until the first answer.
    std::optional<std::vector<cloud_records::FriendInfo>> friends;
    std::optional<std::string> error;
    /// The service refused because the account's e-mail is not verified; the section then
    /// asks for that instead of showing the panel.
    bool email_verification_needed = false;
    bool loading = false;
};

struct Reload {};
struct FriendsLoaded {
    cloud::CloudResult<std::vector<cloud_records::FriendInfo>> result;
};

using Message = std::variant<Reload, FriendsLoaded>;

/// An empty panel on `cloud`: nothing loaded, nothing refused.
[[nodiscard]] State make_state(cloud::CloudAccountHandle cloud);

/// Starts loading the panel's lists with the panel's own copy of the cloud client.
[[nodiscard]] tarvex_toolkit::task::Task<Message> social_panel_reload(State& state);

[[nodiscard]] tarvex_toolkit::task::Task<Message> social_panel_update(State& state,
                                                                      Message message);

[[nodiscard]] tarvex_toolkit::element::Element<Message> social_panel_view(const State& state);

} // namespace tarvex_ui::windows::settings_window::social
