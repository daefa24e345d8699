#pragma once

#include "account/client/cloud_api_client.hpp"
#include "account/client/http_service.hpp"
#include "account/records/records.hpp"
#include "testing/http_server.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tarvex_ui::windows::settings {

/// A scripted cloud service on 127.0.0.1 and account handles that talk to it.
class SettingsWindowCloudTest : public ::testing::Test {
protected:
    /// Signed in with `email` when given, else signed out.
    tarvex_cloud::account::client::CloudAccountHandle
    handle_with_account(std::optional<std::string> email) {
        tarvex_cloud::account::client::CredentialSlot slot(
            tarvex_cloud::account::client::CloudCredential{"token"});
        auto client = std::make_shared<const tarvex_cloud::account::client::CloudApiClient>(
            server_.url(""), slot,
            tarvex_cloud::account::client::http_cloud_service(server_.url("")));
        tarvex_cloud::account::records::CloudAccountSnapshot snapshot;
        if (email) {
            snapshot.signed_in = true;
            snapshot.email_verified = true;
            snapshot.account =
                tarvex_cloud::account::records::UserProfile{.user_id = std::nullopt,
                                                            .email = std::move(*email),
                                                            .nickname = std::nullopt,
                                                            .email_verified = true,
                                                            .needs_nickname = false};
        }
        return {.client = std::move(client),
                .account = tarvex_cloud::account::records::AccountCell(snapshot)};
    }
    tarvex_testing::HttpServer server_;
};

} // namespace tarvex_ui::windows::settings
