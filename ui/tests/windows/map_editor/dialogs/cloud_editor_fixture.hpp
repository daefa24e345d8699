#pragma once

#include "testing/http_server.hpp"
#include "uuid/uuid.hpp"
#include "windows/map_editor/editor_fixture.hpp"

#include <string>
#include <utility>
#include <vector>

// An editor signed in at a cloud stand-in on 127.0.0.1: the dialogs' calls are real requests.
namespace tarvex_ui::windows::map_editor::testing {

inline std::string id_text(const tarvex_platform::uuid::Uuid& uuid) {
    return tarvex_platform::uuid::format_uuid(uuid);
}

/// The service's envelope around `json`.
inline std::string data(const std::string& json) { return "{\"data\":" + json + "}"; }

struct CloudEditorFixture : EditorFixture {
    explicit CloudEditorFixture(std::vector<map::AreaWithDetails> stored = {},
                                std::optional<CloudTier> maps = std::nullopt)
        : EditorFixture(std::move(stored), std::move(maps)) {
        tarvex_cloud::account::records::CloudAccountSnapshot signed_in;
        signed_in.signed_in = true;
        state.cloud = tarvex_cloud::account::client::cloud_account_handle(
            server.url(""),
            tarvex_cloud::account::client::CredentialSlot(
                tarvex_cloud::account::client::CloudCredential{"token"}),
            tarvex_cloud::account::records::AccountCell(signed_in));
    }

    // Runs the update's work here and hands every answer back to the window.
    Update run(const Update& update) {
        Update last;
        update.task.run_now([&](Message message) { last = send(std::move(message)); });
        return last;
    }

    std::vector<std::string> bodies(const std::string& path) const {
        std::vector<std::string> found;
        for (const auto& request : server.requests()) {
            if (request.path == path) found.push_back(request.body);
        }
        return found;
    }

    tarvex_testing::HttpServer server;
};

} // namespace tarvex_ui::windows::map_editor::testing
