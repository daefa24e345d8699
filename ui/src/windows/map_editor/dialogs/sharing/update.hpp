#pragma once

#include "cloud_api/cloud_error.hpp"
#include "components/share_picker/share_picker.hpp"
#include "server_config/server_config.hpp"
#include "shares/records/share_grant.hpp"
#include "windows/map_editor/dialogs/sharing/state.hpp"

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// What the dialogs that hand maps to friends share: the share of one map, the share of a
// whole folder and the offer of a map's or folder's ownership.
namespace tarvex_ui::windows::map_editor::dialogs {

using components::share_picker::friend_label;
using components::share_picker::friend_matches_filter;

/// The hosts of the servers in `scope` (trimmed, ASCII lower-cased, each once), all
/// disclosed; a scoped server that is no longer listed gives none.
[[nodiscard]] std::vector<ServerDisclosure>
build_server_disclosures(const std::set<std::string>& scope,
                         const std::vector<tarvex_records::server_config::ServerEntry>& servers);
/// The disclosed hosts in order, or none at all (not an empty list) when none is.
[[nodiscard]] std::optional<std::vector<std::string>>
disclosed_hosts(const std::vector<ServerDisclosure>& servers);

/// One grant to make and the name of its recipient in the results.
struct LabelledGrant {
    std::string label;
    tarvex_cloud::shares::records::ShareGrantRequest request;
};
/// One request per friend, in the friends' order, whose id is in `selected`.
[[nodiscard]] std::vector<LabelledGrant>
build_share_grant_requests(const std::vector<FriendView>& friends, const std::set<UserId>& selected,
                           const tarvex_cloud::shares::records::ShareScope& scope,
                           const ShareFlags& flags,
                           const std::optional<std::vector<std::string>>& host_hints);

/// How long a share dialog whose every grant was made stays to be read.
inline constexpr std::chrono::milliseconds kShareCloseDelay{1400};

/// Whether every one of a non-empty submission was shared.
[[nodiscard]] bool all_shared(const std::vector<ShareResult>& results);

/// `not_found` for a refusal saying the thing is gone or not the user's, else the error's text.
[[nodiscard]] std::string share_error_text(const tarvex_cloud::cloud_api::CloudError& error,
                                           std::string_view not_found);
/// Giving secrets and making admins: only the owner of what is shared may.
[[nodiscard]] bool owner_only(ShareFlag flag);
void set_share_flag(ShareFlags& flags, ShareFlag flag, bool ticked);
/// The first entry naming `host` exactly takes `disclosed`; none: nothing changes.
void toggle_server_disclosure(std::vector<ServerDisclosure>& servers, std::string_view host,
                              bool disclosed);

/// The loaded grants replace the list; a failure fails a list still loading, else only
/// sets `notice` and the rows stay.
template <typename T>
void grants_loaded(LoadState<T>& grants, std::optional<std::string>& notice,
                   tarvex_cloud::cloud_api::CloudResult<std::vector<T>> loaded) {
    if (loaded) {
        grants = std::move(*loaded);
        notice.reset();
        return;
    }
    std::string text = tarvex_cloud::cloud_api::cloud_error_text(loaded.error());
    if (std::holds_alternative<Loading<T>>(grants)) {
        grants = LoadFailed{std::move(text)};
    } else {
        notice = std::move(text);
    }
}

} // namespace tarvex_ui::windows::map_editor::dialogs
