#include "map/client/cloud_backend.hpp"

#include "cloud_api/answer_reading.hpp"
#include "cloud_api/path_segment.hpp"
#include "logging/log.hpp"
#include "map/client/cloud_bodies.hpp"
#include "uuid/uuid.hpp"

#include <fmt/format.h>

#include <utility>

// Arguments of awaited calls are named objects moved in: g++ 12 may destroy a temporary of a
// co_await operand twice.

namespace tarvex_cloud::map::client {

using tarvex_cloud::cloud_api::CloudError;
using tarvex_cloud::cloud_api::CloudResult;
namespace {

namespace http = tarvex_platform::http;
namespace logging = tarvex_platform::logging;
using http::Method;

constexpr logging::Target kLog{"tarvex_cloud::map::client::cloud"};
constexpr std::string_view kMissingData = "Missing data field in response";
constexpr std::string_view kEmptyObject = "{}";

std::string id_text(const tarvex_platform::uuid::Uuid& id) {
    return tarvex_platform::uuid::format_uuid(id);
}

std::string area_path(const AreaId& area) { return "/areas/" + id_text(area); }

std::string room_path(const RoomKey& room) {
    return fmt::format("{}/rooms/{}", area_path(room.area_id), room.room_number);
}

// A tag or property name as one path segment; the names that cannot be one are refused.
CloudResult<std::string> name_segment(std::string_view name) {
    return cloud_api::text_segment(name, "a tag or property of a cloud map");
}

std::string status_text(std::uint16_t status) {
    const auto reason = http::reason_phrase(status);
    return reason ? fmt::format("{} {}", status, *reason)
                  : fmt::format("{} <unknown status code>", status);
}

} // namespace

std::shared_ptr<CloudBackend> CloudBackend::create(CloudBackendOptions options) {
    cloud_api::CloudApiClient api =
        cloud_api::cloud_api_client_new(options.api_base_url, std::move(options.credential));
    api.http = cloud_api::build_http_client(options.transport);
    if (options.upgrade_notice) api.upgrade_notice = std::move(*options.upgrade_notice);
    return std::shared_ptr<CloudBackend>(new CloudBackend(std::move(api)));
}

CloudBackend::Task<http::Response> CloudBackend::send(Method method, std::string path,
                                                      std::optional<std::string> body) const {
    const std::string url = api_.base_url + path;
    const std::string_view verb = http::method_name(method);
    if (method == Method::Get) {
        logging::info(kLog, "GET {} - (initiating)", url);
    } else {
        logging::info(kLog, "{} {}", verb, url);
    }
    cloud_api::CloudRequest request{.method = method,
                                    .path = std::move(path),
                                    .body = std::move(body),
                                    .authorisation = cloud_api::Authorisation::Required,
                                    .content_type = cloud_api::JsonContentType::AllButDelete};
    auto answer = co_await cloud_api::cloud_send_checked(api_, std::move(request));
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    logging::info(kLog, "{} {} - {}", verb, url, status_text(answer->status));
    co_return std::move(*answer);
}

template <typename T>
CloudBackend::Task<T> CloudBackend::read(Method method, std::string path,
                                         std::optional<std::string> body) const {
    auto answer = co_await send(method, std::move(path), std::move(body));
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return cloud_api::cloud_read_data<T>(*answer, kMissingData);
}

CloudBackend::Task<void> CloudBackend::call(Method method, std::string path,
                                            std::optional<std::string> body) const {
    auto answer = co_await send(method, std::move(path), std::move(body));
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return cloud_api::cloud_check_status(*answer);
}

CloudBackend::Task<std::vector<map::Area>> CloudBackend::list_areas() const {
    std::string target = "/areas";
    std::optional<std::string> payload = std::nullopt;
    co_return co_await read<std::vector<map::Area>>(Method::Get, std::move(target),
                                                    std::move(payload));
}

CloudBackend::Task<std::vector<map::SyncRow>> CloudBackend::sync_rows() const {
    std::string target = "/sync";
    std::optional<std::string> payload = std::nullopt;
    co_return co_await read<std::vector<map::SyncRow>>(Method::Get, std::move(target),
                                                       std::move(payload));
}

CloudBackend::Task<map::Area> CloudBackend::create_area(std::string name,
                                                        std::optional<AtlasId> atlas) const {
    std::string target = "/areas";
    std::optional<std::string> payload = new_area_body(name, atlas);
    co_return co_await read<map::Area>(Method::Post, std::move(target), std::move(payload));
}

CloudBackend::Task<map::AreaWithDetails> CloudBackend::get_area(AreaId area) const {
    std::string target = area_path(area);
    std::optional<std::string> payload = std::nullopt;
    co_return co_await read<map::AreaWithDetails>(Method::Get, std::move(target),
                                                  std::move(payload));
}

CloudBackend::Task<void> CloudBackend::update_area(AreaId area, std::optional<std::string> name,
                                                   AtlasChange atlas) const {
    std::string target = area_path(area);
    std::optional<std::string> payload = area_update_body(name, atlas);
    co_return co_await call(Method::Put, std::move(target), std::move(payload));
}

CloudBackend::Task<void> CloudBackend::delete_area(AreaId area) const {
    std::string target = area_path(area);
    std::optional<std::string> payload = std::nullopt;
    co_return co_await call(Method::Delete, std::move(target), std::move(payload));
}

CloudBackend::Task<map::Me> CloudBackend::me() const {
    std::string target = "/me";
    std::optional<std::string> payload = std::nullopt;
    co_return co_await read<map::Me>(Method::Get, std::move(target), std::move(payload));
}

CloudBackend::Task<map::Room> CloudBackend::upsert_room(RoomKey room, RoomUpdate update) const {
    auto body = room_update_body(update);
    if (!body) co_return std::unexpected(std::move(body.error()));
    std::string target = fmt::format("{}/{}", area_path(room.area_id), room.room_number);
    std::optional<std::string> payload = std::move(*body);
    co_return co_await read<map::Room>(Method::Put, std::move(target), std::move(payload));
}

CloudBackend::Task<void> CloudBackend::delete_room(RoomKey room) const {
    std::string target = room_path(room);
    std::optional<std::string> payload = std::nullopt;
    co_return co_await call(Method::Delete, std::move(target), std::move(payload));
}

CloudBackend::Task<void> CloudBackend::add_room_tag(RoomKey room, std::string tag) const {
    auto segment = name_segment(tag);
    if (!segment) co_return std::unexpected(std::move(segment.error()));
    std::string target = room_path(room) + "/tags/" + *segment;
    std::optional<std::string> payload = std::string(kEmptyObject);
    co_return co_await call(Method::Put, std::move(target), std::move(payload));
}

CloudBackend::Task<void> CloudBackend::remove_room_tag(RoomKey room, std::string tag) const {
    auto segment = name_segment(tag);
    if (!segment) co_return std::unexpected(std::move(segment.error()));
    std::string target = room_path(room) + "/tags/" + *segment;
    std::optional<std::string> payload = std::nullopt;
    co_return co_await call(Method::Delete, std::move(target), std::move(payload));
}

CloudBackend::Task<void> CloudBackend::set_room_property(RoomKey room, std::string name,
                                                         std::string value) const {
    auto segment = name_segment(name);
    if (!segment) co_return std::unexpected(std::move(segment.error()));
    std::string target = room_path(room) + "/properties/" + *segment;
    std::optional<std::string> payload = property_body(value);
    co_return co_await call(Method::Put, std::move(target), std::move(payload));
}

CloudBackend::Task<void> CloudBackend::delete_room_property(RoomKey room, std::string name) const {
    auto segment = name_segment(name);
    if (!segment) co_return std::unexpected(std::move(segment.error()));
    std::string target = room_path(room) + "/properties/" + *segment;
    std::optional<std::string> payload = std::nullopt;
    co_return co_await call(Method::Delete, std::move(target), std::move(payload));
}

CloudBackend::Task<void> CloudBackend::set_area_property(AreaId area, std::string name,
                                                         std::string value) const {
    auto segment = name_segment(name);
    if (!segment) co_return std::unexpected(std::move(segment.error()));
    std::string target = area_path(area) + "/properties/" + *segment;
    std::optional<std::string> payload = property_body(value);
    co_return co_await call(Method::Put, std::move(target), std::move(payload));
}

CloudBackend::Task<void> CloudBackend::delete_area_property(AreaId area, std::string name) const {
    auto segment = name_segment(name);
    if (!segment) co_return std::unexpected(std::move(segment.error()));
    std::string target = area_path(area) + "/properties/" + *segment;
    std::optional<std::string> payload = std::nullopt;
    co_return co_await call(Method::Delete, std::move(target), std::move(payload));
}

CloudBackend::Task<map::Exit> CloudBackend::create_exit(RoomKey from, NewExit exit) const {
    auto body = new_exit_body(exit);
    if (!body) co_return std::unexpected(std::move(body.error()));
    std::string target = room_path(from) + "/exits";
    std::optional<std::string> payload = std::move(*body);
    co_return co_await read<map::Exit>(Method::Post, std::move(target), std::move(payload));
}

CloudBackend::Task<void> CloudBackend::update_exit(AreaId area, ExitId exit,
                                                   ExitChanges changes) const {
    auto body = exit_changes_body(changes);
    if (!body) co_return std::unexpected(std::move(body.error()));
    std::string target = area_path(area) + "/exits/" + id_text(exit);
    std::optional<std::string> payload = std::move(*body);
    co_return co_await call(Method::Put, std::move(target), std::move(payload));
}

CloudBackend::Task<void> CloudBackend::delete_exit(AreaId area, ExitId exit) const {
    std::string target = area_path(area) + "/exits/" + id_text(exit);
    std::optional<std::string> payload = std::nullopt;
    co_return co_await call(Method::Delete, std::move(target), std::move(payload));
}

CloudBackend::Task<std::vector<map::AtlasListItem>> CloudBackend::list_atlases() const {
    std::string target = "/atlases";
    std::optional<std::string> payload = std::nullopt;
    co_return co_await read<std::vector<map::AtlasListItem>>(Method::Get, std::move(target),
                                                             std::move(payload));
}

CloudBackend::Task<map::Atlas> CloudBackend::create_atlas(std::string name) const {
    std::string target = "/atlases";
    std::optional<std::string> payload = name_body(name);
    co_return co_await read<map::Atlas>(Method::Post, std::move(target), std::move(payload));
}

CloudBackend::Task<map::Atlas> CloudBackend::rename_atlas(AtlasId atlas, std::string name) const {
    std::string target = "/atlases/" + id_text(atlas);
    std::optional<std::string> payload = name_body(name);
    co_return co_await read<map::Atlas>(Method::Patch, std::move(target), std::move(payload));
}

CloudBackend::Task<void> CloudBackend::delete_atlas(AtlasId atlas) const {
    std::string target = "/atlases/" + id_text(atlas);
    std::optional<std::string> payload = std::nullopt;
    co_return co_await call(Method::Delete, std::move(target), std::move(payload));
}

CloudBackend::Task<map::Label> CloudBackend::create_label(AreaId area, NewLabel label) const {
    auto body = new_label_body(label);
    if (!body) co_return std::unexpected(std::move(body.error()));
    std::string target = area_path(area) + "/labels";
    std::optional<std::string> payload = std::move(*body);
    co_return co_await read<map::Label>(Method::Post, std::move(target), std::move(payload));
}

CloudBackend::Task<void> CloudBackend::update_label(AreaId area, LabelId label,
                                                    LabelUpdate update) const {
    auto body = label_update_body(update);
    if (!body) co_return std::unexpected(std::move(body.error()));
    std::string target = area_path(area) + "/labels/" + id_text(label);
    std::optional<std::string> payload = std::move(*body);
    co_return co_await call(Method::Put, std::move(target), std::move(payload));
}

CloudBackend::Task<void> CloudBackend::delete_label(AreaId area, LabelId label) const {
    std::string target = area_path(area) + "/labels/" + id_text(label);
    std::optional<std::string> payload = std::nullopt;
    co_return co_await call(Method::Delete, std::move(target), std::move(payload));
}

CloudBackend::Task<map::Shape> CloudBackend::create_shape(AreaId area, NewShape shape) const {
    auto body = new_shape_body(shape);
    if (!body) co_return std::unexpected(std::move(body.error()));
    std::string target = area_path(area) + "/shapes";
    std::optional<std::string> payload = std::move(*body);
    co_return co_await read<map::Shape>(Method::Post, std::move(target), std::move(payload));
}

CloudBackend::Task<void> CloudBackend::update_shape(AreaId area, ShapeId shape,
                                                    ShapeUpdate update) const {
    auto body = shape_update_body(update);
    if (!body) co_return std::unexpected(std::move(body.error()));
    std::string target = area_path(area) + "/shapes/" + id_text(shape);
    std::optional<std::string> payload = std::move(*body);
    co_return co_await call(Method::Put, std::move(target), std::move(payload));
}

CloudBackend::Task<void> CloudBackend::delete_shape(AreaId area, ShapeId shape) const {
    std::string target = area_path(area) + "/shapes/" + id_text(shape);
    std::optional<std::string> payload = std::nullopt;
    co_return co_await call(Method::Delete, std::move(target), std::move(payload));
}

} // namespace tarvex_cloud::map::client
