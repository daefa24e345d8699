#pragma once

#include "cloud_api/cloud_api_client.hpp"
#include "cloud_api/cloud_error.hpp"
#include "cloud_api/credential_slot.hpp"
#include "http/client.hpp"
#include "map/area.hpp"
#include "map/area_with_details.hpp"
#include "map/atlas.hpp"
#include "map/label.hpp"
#include "map/map_changes.hpp"
#include "map/room.hpp"
#include "map/shape.hpp"
#include "map/sync_row.hpp"

#include <boost/asio/awaitable.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvex_cloud::map::client {

using tarvex_cloud::cloud_api::CloudResult;

struct CloudBackendOptions {
    /// The service's address; trailing "/" are dropped and each path is appended directly.
    std::string api_base_url;
    cloud_api::CredentialSlot credential;
    /// Where the version an answer announces through `x-tarvex-upgrade-available` goes; a
    /// cell of the client's own when none is given.
    std::optional<cloud_api::UpgradeNoticeCell> upgrade_notice{};
    /// The cloud transport's waits; with the defaults the client shares the program's
    /// connections.
    cloud_api::TransportOptions transport{};
};

/// The REST client of the cloud service's map resources: each operation is one request,
/// carrying the bearer credential read afresh from the slot, and answers the record the
/// service sent or a `CloudError` (a failed answer by the service's status rule). Nothing is
/// cached or retried. Without a credential nothing is sent (`CloudError::NotSignedIn`). Paths
/// write ids in their 36-character form and names as one percent-encoded segment.
///
/// Shared between the tasks that call it; every operation may run concurrently with others.
/// Each request logs one info line before it is sent and one when its answer arrived.
class CloudBackend {
public:
    template <typename T> using Task = boost::asio::awaitable<CloudResult<T>>;

    /// Sends nothing yet.
    [[nodiscard]] static std::shared_ptr<CloudBackend> create(CloudBackendOptions options);

    [[nodiscard]] const std::string& base_url() const { return api_.base_url; }
    [[nodiscard]] const cloud_api::CredentialSlot& credential() const { return api_.credentials; }

    Task<std::vector<map::Area>> list_areas() const;
    Task<std::vector<map::SyncRow>> sync_rows() const;
    Task<map::Area> create_area(std::string name, std::optional<AtlasId> atlas) const;
    Task<map::AreaWithDetails> get_area(AreaId area) const;
    Task<void> update_area(AreaId area, std::optional<std::string> name, AtlasChange atlas) const;
    Task<void> delete_area(AreaId area) const;
    Task<map::Me> me() const;

    Task<map::Room> upsert_room(RoomKey room, RoomUpdate update) const;
    Task<void> delete_room(RoomKey room) const;
    Task<void> add_room_tag(RoomKey room, std::string tag) const;
    Task<void> remove_room_tag(RoomKey room, std::string tag) const;
    Task<void> set_room_property(RoomKey room, std::string name, std::string value) const;
    Task<void> delete_room_property(RoomKey room, std::string name) const;
    Task<void> set_area_property(AreaId area, std::string name, std::string value) const;
    Task<void> delete_area_property(AreaId area, std::string name) const;
    Task<map::Exit> create_exit(RoomKey from, NewExit exit) const;
    Task<void> update_exit(AreaId area, ExitId exit, ExitChanges changes) const;
    Task<void> delete_exit(AreaId area, ExitId exit) const;

    Task<std::vector<map::AtlasListItem>> list_atlases() const;
    Task<map::Atlas> create_atlas(std::string name) const;
    Task<map::Atlas> rename_atlas(AtlasId atlas, std::string name) const;
    Task<void> delete_atlas(AtlasId atlas) const;

    Task<map::Label> create_label(AreaId area, NewLabel label) const;
    Task<void> update_label(AreaId area, LabelId label, LabelUpdate update) const;
    Task<void> delete_label(AreaId area, LabelId label) const;
    Task<map::Shape> create_shape(AreaId area, NewShape shape) const;
    Task<void> update_shape(AreaId area, ShapeId shape, ShapeUpdate update) const;
    Task<void> delete_shape(AreaId area, ShapeId shape) const;

private:
    explicit CloudBackend(cloud_api::CloudApiClient api) : api_(std::move(api)) {}

    // One request; every answer whatever its status, or the failure that kept it from coming.
    Task<tarvex_platform::http::Response> send(tarvex_platform::http::Method method,
                                               std::string path,
                                               std::optional<std::string> body) const;
    // The record in the "data" member of a success answer.
    template <typename T>
    Task<T> read(tarvex_platform::http::Method method, std::string path,
                 std::optional<std::string> body) const;
    // A request whose success answer is not read.
    Task<void> call(tarvex_platform::http::Method method, std::string path,
                    std::optional<std::string> body) const;

    cloud_api::CloudApiClient api_;
};

} // namespace tarvex_cloud::map::client
