/*
 * Sets up what a package settings window test needs and gives it two ways to look at the result.
 * The constructor makes the server directory and points the cloud handle at the local HTTP server,
 * then `open_window()` builds a state from that home, handle and credential store. After driving
 * the state, a test reads plain values back through `values()` and secrets through `secret()`. The
 * name "ice" has to match in all of them.
 */
#pragma once

#include "account_service/account_service.hpp"
#include "package_registry/package_registry.hpp"
#include "record_files/credential_entries.hpp"
#include "script_packages/package_params.hpp"
#include "testing/fake_credential_store.hpp"
#include "testing/temp_dir.hpp"
#include "windows/automations/state.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex_ui::windows::automations::testing {

/// A window on the server "ice" of a fresh home, with the registry stand-in behind its cloud
/// client and a credential store that keeps what it is given.
class PackageWindowTest : public ::testing::Test {
protected:
    PackageWindowTest() {
        std::filesystem::create_directories(home_.path() / "ice");
        cloud_ = tarvex_cloud::account::client::cloud_account_handle(
            server_.url(""), tarvex_cloud::account::client::CredentialSlot{std::nullopt});
    }

    State open_window() const {
        return make_state({.id = {},
                           .server_name = "ice",
                           .session = 1,
                           .home = home_.path(),
                           .cloud = cloud_,
                           .server_host = std::nullopt,
                           .advanced_scripting = false,
                           .credentials = store_});
    }
    // Loads from the home directory on each call, so a test sees what has been stored by then, not
    // what the window holds.
    tarvex_records::script_packages::PackageParamValues values() const {
        return tarvex_records::script_packages::package_params_load(home_.path() / "ice").value();
    }
    std::optional<std::string> secret(std::string_view specifier, std::string_view key) const {
        return store_->stored(
            tarvex_records::record_files::package_secret_entry("ice", specifier, key));
    }

    tarvex_testing::TempDir home_;
    // Must stay declared before `registry_`, which is constructed from it.
    tarvex_testing::HttpServer server_;
    tarvex_testing::services::PackageRegistry registry_{server_};
    tarvex_cloud::account::client::CloudAccountHandle cloud_;
    std::shared_ptr<tarvex_testing::FakeCredentialStore> store_ =
        std::make_shared<tarvex_testing::FakeCredentialStore>();
};

} // namespace tarvex_ui::windows::automations::testing
