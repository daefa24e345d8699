#pragma once

#include "account/client/account_handle.hpp"
#include "account/records/account_snapshot.hpp"
#include "cloud_api/account_records.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

/// The Account section: signing in with an e-mailed code, the nickname and signing out.
namespace tarvex_ui::windows::settings::account {

namespace cloud = tarvex_cloud::account::client;
namespace cloud_records = tarvex_cloud::account::records;
namespace cloud_api = tarvex_cloud::cloud_api;

/// The account as the application last told the window of it.
using SharedAccount = std::shared_ptr<const cloud_records::CloudAccountSnapshot>;

struct State {
    cloud::CloudAccountHandle cloud;
    /// What the update and the view know of the account: neither reads `cloud`'s cell.
    SharedAccount account;
    std::string email;
    std::string code;
    std::string nickname;
    /// The address a sign-in code was sent to; the form then asks for the code.
    std::optional<std::string> pending_address;
    /// The address this window last had a sign-in code sent to: the code step says "We
    /// emailed a code to" only for it.
    std::optional<std::string> code_sent_to;
    std::optional<std::string> error;
    std::optional<std::string> info;
    /// The running account request; a second one is refused while it is set.
    std::optional<std::string_view> busy;
    bool editing_nickname = false;
    bool sign_out_everywhere = false;
};

/// The section on `cloud` for `account`, with the account's nickname, nothing typed yet.
[[nodiscard]] State make_state(cloud::CloudAccountHandle cloud, SharedAccount account);
/// The same for the account `cloud` holds now, for a window being opened.
[[nodiscard]] State make_state(cloud::CloudAccountHandle cloud);

} // namespace tarvex_ui::windows::settings::account
