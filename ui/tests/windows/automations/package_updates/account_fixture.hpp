/*
 * Lets tests write and read the lock of one server on disk, and adds a signed-in account to the
 * package window fixture. The constructor fetches a token from the account service, builds the
 * cloud handle with it and then saves the nickname through that handle, so its steps can't be
 * swapped. The lock functions need no account and also serve fixtures that are not signed in.
 */
#pragma once

#include "account/client/account_handle.hpp"
#include "account_service/account_service.hpp"
#include "cloud_api/account_client.hpp"
#include "script_packages/package_lock.hpp"
#include "windows/automations/package_settings/package_window_fixture.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace tarvex_ui::windows::automations::testing {

/// Replaces the lock of the server "ice" below `home`.
inline void write_lock(const std::filesystem::path& home,
                       std::vector<tarvex_records::script_packages::LockedPackage> entries) {
    // A failed ASSERT leaves just this function; the calling test runs on with the old lock.
    ASSERT_TRUE(tarvex_records::script_packages::package_lock_save(home, "ice", entries));
}

/// The lock's entries of the server "ice"; none when it does not read.
inline std::vector<tarvex_records::script_packages::LockedPackage>
read_lock(const std::filesystem::path& home) {
    auto loaded = tarvex_records::script_packages::package_lock_load(home, "ice");
    return loaded ? loaded->packages
                  : std::vector<tarvex_records::script_packages::LockedPackage>{};
}

/// `PackageWindowTest` signed in as "ann", with a live session of the account stand-in.
class SignedInWindowTest : public PackageWindowTest {
protected:
    SignedInWindowTest() {
        namespace cloud_account = tarvex_cloud::account::client;
        namespace records = tarvex_cloud::account::records;
        const std::string token = accounts_.sign_in_elsewhere("ann@example.org");
        // The handle is given its account data ready made. The nickname is saved to the service
        // below, so that both sides know the same one.
        records::CloudAccountSnapshot snapshot{.signed_in = true};
        snapshot.account = tarvex_records::settings::AccountInfo{.user_id = std::nullopt,
                                                                 .email = "ann@example.org",
                                                                 .nickname = "ann",
                                                                 .email_verified = true,
                                                                 .needs_nickname = false};
        cloud_ = cloud_account::cloud_account_handle(
            server_.url(""), cloud_account::CredentialSlot(cloud_account::CloudCredential{token}),
            records::AccountCell(snapshot));
        // EXPECT is used because a fatal ASSERT does not compile in a constructor.
        EXPECT_TRUE(cloud_account::run_cloud_call(
            tarvex_cloud::cloud_api::me_save_nickname(*cloud_.client, "ann")));
    }

    // Built from the base class's server before the constructor body runs, which signs in through
    // it.
    tarvex_testing::services::AccountService accounts_{server_};
};

} // namespace tarvex_ui::windows::automations::testing
