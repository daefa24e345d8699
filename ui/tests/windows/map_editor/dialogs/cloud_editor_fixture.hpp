#pragma once

#include "map_service/map_service.hpp"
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
        state.account = state.cloud.account.load();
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

/// A cloud map of one room, "Hall", at revision 1.
inline map::AreaWithDetails cloud_area(const AreaId& id, std::string name, map::AreaAccess access) {
    map::AreaWithDetails area = area_record(id, std::move(name), {room_at(1, 0, 0, "Hall")});
    area.area.rev = 1;
    area.area.access = access;
    return area;
}

/// The map service holds `areas` before the editor's mapper first lists it.
struct ServiceMaps {
    explicit ServiceMaps(std::vector<map::AreaWithDetails> areas) {
        for (map::AreaWithDetails& area : areas)
            service.put(std::move(area));
    }
    tarvex_testing::HttpServer http;
    tarvex_testing::services::MapService service{http, "maps-token"};
};

/// An editor whose mapper syncs with the map service stand-in (its maps are cloud maps, and
/// `local` are kept on this device), signed in at `server` for the window's own calls.
struct CloudMapsFixture : ServiceMaps, CloudEditorFixture {
    explicit CloudMapsFixture(std::vector<map::AreaWithDetails> areas,
                              std::vector<map::AreaWithDetails> local = {})
        : ServiceMaps(std::move(areas)),
          CloudEditorFixture(
              std::move(local),
              CloudTier{.url = http.url("/"),
                        .credential = tarvex_cloud::cloud_api::CredentialSlot(
                            tarvex_cloud::cloud_api::CloudCredential{"maps-token"})}) {}
};

} // namespace tarvex_ui::windows::map_editor::testing
