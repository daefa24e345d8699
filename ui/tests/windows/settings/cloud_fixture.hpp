#pragma once

#include "account/client/account_handle.hpp"
#include "account_service/account_service.hpp"
#include "testing/http_server.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tarvex_ui::windows::settings {

/// The account API's stand-in on 127.0.0.1 and account handles that talk to it; routes set
/// on the server answer before the stand-in.
class SettingsWindowCloudTest : public ::testing::Test {
protected:
    /// Signed in with `email` when given (verified, the token one the stand-in does not
    /// know), else signed out with a token all the same.
    tarvex_cloud::account::client::CloudAccountHandle
    handle_with_account(std::optional<std::string> email) {
        tarvex_cloud::account::records::CloudAccountSnapshot snapshot;
        if (email) {
            snapshot.signed_in = true;
            snapshot.email_verified = true;
            snapshot.account = tarvex_records::settings::AccountInfo{.user_id = std::nullopt,
                                                                     .email = std::move(*email),
                                                                     .nickname = std::nullopt,
                                                                     .email_verified = true,
                                                                     .needs_nickname = false};
        }
        return tarvex_cloud::account::client::cloud_account_handle(
            server_.url(""),
            tarvex_cloud::account::client::CredentialSlot(
                tarvex_cloud::account::client::CloudCredential{"token"}),
            tarvex_cloud::account::records::AccountCell(snapshot));
    }

    /// Signed in as `email` with a live session of the stand-in's.
    tarvex_cloud::account::client::CloudAccountHandle
    signed_in_at_service(const std::string& email) {
        auto handle = handle_with_account(email);
        handle.slot().publish(
            tarvex_cloud::account::client::CloudCredential{service_.sign_in_elsewhere(email)});
        return handle;
    }

    /// Each request read so far as "METHOD target", then " bearer" when it carried the
    /// authorization header, then " " and its body when it had one.
    std::vector<std::string> request_lines() const {
        std::vector<std::string> lines;
        for (const auto& request : server_.requests()) {
            std::string line = request.method + " " + request.target;
            if (request.header("authorization")) line += " bearer";
            if (!request.body.empty()) line += " " + request.body;
            lines.push_back(std::move(line));
        }
        return lines;
    }

    tarvex_testing::HttpServer server_;
    tarvex_testing::services::AccountService service_{server_};
};

} // namespace tarvex_ui::windows::settings
