#pragma once

#include "account/client/account_handle.hpp"
#include "account/records/account_snapshot.hpp"
#include "cloud_api/account_records.hpp"
#include "element/node.hpp"
#include "lists/row_list.hpp"
#include "windows/settings/social/rows.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

/// The Friends section: friends, friend requests both ways, blocks and ownership offers, as the
/// cloud service lists them, and what the user does about each.
namespace tarvex_ui::windows::settings::social {

namespace cloud = tarvex_cloud::account::client;
namespace cloud_api = tarvex_cloud::cloud_api;

/// The lists a load fills; requests come as one answer for both ways, transfers as one for
/// both directions.
enum class List : std::uint8_t { Friends, Requests, Transfers, Blocks };
inline constexpr std::size_t kListCount = 4;

/// Where the loads of one list stand.
struct ListLoads {
    /// The sequence number of the answer last stored; an older one arriving later is stale.
    std::uint64_t applied = 0;
    /// Loads started and not answered yet.
    std::uint32_t running = 0;
};

inline constexpr std::string_view kSendingRequest = "Sending request…";
inline constexpr std::string_view kBlocking = "Blocking…";

/// What the scrolled part's lines are worked out from.
struct RowsKey {
    std::uint64_t lists = 0;
    std::optional<cloud_api::Uuid> confirm_unfriend;
    bool confirm_block = false;
    std::array<bool, kListCount> loading{};
    /// The lines each confirmation's warning takes at the list's width.
    std::size_t unfriend_lines = 0;
    std::size_t block_lines = 0;
    bool operator==(const RowsKey&) const = default;
};

/// What the scrolled part's element was built from.
struct ListKey {
    std::shared_ptr<const PanelRows> rows;
    tarvex_toolkit::lists::ListScroll scroll;
    std::string block_nickname_input;
    bool operator==(const ListKey&) const = default;
};

/// The panel's element as last built, and the revision it was built at. A copy of a panel
/// starts without one: it builds its own.
struct BuiltView {
    BuiltView() = default;
    BuiltView(const BuiltView&) {}
    BuiltView& operator=(const BuiltView&) {
        *this = BuiltView();
        return *this;
    }
    BuiltView(BuiltView&&) = default;
    BuiltView& operator=(BuiltView&&) = default;
    ~BuiltView() = default;

    /// Which look the elements were drawn with (one of its styles' addresses).
    const void* look = nullptr;
    std::uint64_t revision = 0;
    tarvex_toolkit::element::NodePtr node;
    std::optional<RowsKey> rows_key;
    std::shared_ptr<const PanelRows> rows;
    std::optional<ListKey> list_key;
    tarvex_toolkit::element::NodePtr list;
};

struct SocialPanel {
    cloud::CloudAccountHandle cloud;
    /// The account as the application last told the window of it; the update and the view
    /// never read `cloud`'s cell.
    std::shared_ptr<const tarvex_cloud::account::records::CloudAccountSnapshot> account;
    std::string nickname_input;
    std::string block_nickname_input;
    /// Absent until loaded; a failed load keeps what was there.
    std::optional<std::vector<cloud_api::FriendView>> friends;
    std::optional<std::vector<cloud_api::FriendRequestView>> incoming_requests;
    std::optional<std::vector<cloud_api::FriendRequestView>> outgoing_requests;
    std::optional<std::vector<cloud_api::BlockView>> blocks;
    std::optional<std::vector<cloud_api::TransferView>> transfers_received;
    std::optional<std::vector<cloud_api::TransferView>> transfers_offered;
    std::optional<std::string> error;
    std::optional<std::string> notice;
    /// The two-step action under way, `kSendingRequest` or `kBlocking`.
    std::optional<std::string_view> busy;
    std::optional<cloud_api::Uuid> confirm_unfriend;
    bool confirm_block = false;
    /// The service refused a call for the account's unverified e-mail.
    bool email_unverified = false;

    /// Raised by every reset: answers to tasks of an earlier panel are dropped unread.
    std::uint64_t generation = 0;
    /// The last sequence number handed to a load.
    std::uint64_t load_sequence = 0;
    std::array<ListLoads, kListCount> loads{};
    /// Offers whose acceptance is on its way.
    std::set<cloud_api::Uuid> accepting;
    /// The senders of the friend requests whose acceptance is on its way.
    std::set<cloud_api::Uuid> accepting_requests;
    /// Raised by every change through the update and the reloads: the view builds anew only
    /// for a new revision, and hands back its last element otherwise.
    std::uint64_t revision = 1;
    /// Raised by every list stored.
    std::uint64_t lists_revision = 1;
    /// Where the lists are scrolled to, and the width they were last laid out at (0 before).
    tarvex_toolkit::lists::ListScroll scroll;
    float list_width = 0;
    mutable BuiltView built;
};

using State = SocialPanel;

/// An empty panel on `cloud` for the account it holds now: nothing loaded, nothing refused.
[[nodiscard]] SocialPanel make_state(cloud::CloudAccountHandle cloud);

/// The panel after a sign-in or sign-out: empty again on the same handles, under a new
/// generation so that answers meant for `before` are dropped.
[[nodiscard]] SocialPanel reset_panel(const SocialPanel& before);

} // namespace tarvex_ui::windows::settings::social
