#include "windows/map_editor/dialogs/sharing/update.hpp"

#include "text/ascii.hpp"
#include "text/utf8.hpp"

#include <algorithm>
#include <utility>

namespace tarvex_ui::windows::map_editor::dialogs {
namespace {

namespace shares = tarvex_cloud::shares;
namespace cloud_api = tarvex_cloud::cloud_api;
using cloud_api::CloudError;

} // namespace

bool all_shared(const std::vector<ShareResult>& results) {
    return !results.empty() &&
           std::ranges::all_of(results, [](const ShareResult& result) { return !result.error; });
}

std::string share_error_text(const CloudError& error, std::string_view not_found) {
    if (error.is<CloudError::NotFoundOrNoAccess>()) return std::string(not_found);
    return cloud_api::cloud_error_text(error);
}

bool owner_only(ShareFlag flag) {
    return flag == ShareFlag::IncludeSecrets || flag == ShareFlag::MakeAdmin;
}

void set_share_flag(ShareFlags& flags, ShareFlag flag, bool ticked) {
    switch (flag) {
    case ShareFlag::CanEdit:
        flags.can_edit = ticked;
        return;
    case ShareFlag::CanReshare:
        flags.can_reshare = ticked;
        return;
    case ShareFlag::CanCopy:
        flags.can_copy = ticked;
        return;
    case ShareFlag::IncludeSecrets:
        flags.include_secrets = ticked;
        return;
    case ShareFlag::MakeAdmin:
        flags.make_admin = ticked;
        return;
    }
}

void toggle_server_disclosure(std::vector<ServerDisclosure>& servers, std::string_view host,
                              bool disclosed) {
    const auto found = std::ranges::find(servers, host, &ServerDisclosure::name);
    if (found != servers.end()) found->disclosed = disclosed;
}

std::vector<ServerDisclosure>
build_server_disclosures(const std::set<std::string>& scope,
                         const std::vector<tarvex_records::server_config::ServerEntry>& servers) {
    std::vector<ServerDisclosure> hosts;
    for (const std::string& name : scope) {
        const auto listed =
            std::ranges::find(servers, name, &tarvex_records::server_config::ServerEntry::name);
        if (listed == servers.end()) continue;
        std::string host = tarvex_platform::text::to_ascii_lowercase(
            tarvex_platform::text::trim_white_space(listed->config.host));
        if (std::ranges::find(hosts, host, &ServerDisclosure::name) != hosts.end()) continue;
        hosts.push_back({.name = std::move(host), .disclosed = true});
    }
    return hosts;
}

std::optional<std::vector<std::string>>
disclosed_hosts(const std::vector<ServerDisclosure>& servers) {
    std::vector<std::string> hosts;
    for (const ServerDisclosure& server : servers) {
        if (server.disclosed) hosts.push_back(server.name);
    }
    if (hosts.empty()) return std::nullopt;
    return hosts;
}

std::vector<LabelledGrant>
build_share_grant_requests(const std::vector<FriendView>& friends, const std::set<UserId>& selected,
                           const shares::records::ShareScope& scope, const ShareFlags& flags,
                           const std::optional<std::vector<std::string>>& host_hints) {
    std::vector<LabelledGrant> grants;
    for (const FriendView& friend_view : friends) {
        if (!selected.contains(friend_view.user_id)) continue;
        grants.push_back({.label = friend_label(friend_view),
                          .request = {.grantee_id = friend_view.user_id,
                                      .scope = scope,
                                      .can_edit = flags.can_edit,
                                      .can_reshare = flags.can_reshare,
                                      .can_copy = flags.can_copy,
                                      .include_secrets = flags.include_secrets,
                                      .can_admin = flags.make_admin,
                                      .host_hints = host_hints}});
    }
    return grants;
}

} // namespace tarvex_ui::windows::map_editor::dialogs
