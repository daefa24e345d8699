#include "windows/map_editor/session_mapper_handle.hpp"

#include "logging/log.hpp"
#include "mapper/mapper.hpp"
#include "mapper/mapper_pool.hpp"
#include "sessions/session_maps.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <memory>
#include <utility>

namespace tarvex_ui::windows::map_editor {
namespace {

namespace maps = tarvex_maps;
namespace logging = tarvex_platform::logging;

const logging::Target kLog{"tarvex_ui::windows::map_editor"};

/// Runs a creation of the mapper on a strand of the mappers' pool and waits for its id.
template <typename Record>
std::optional<MapObjectId>
created_id(boost::asio::awaitable<maps::mapper::CloudResult<Record>> create,
           std::string_view what) {
    auto future = boost::asio::co_spawn(maps::mapper::mapper_strand(), std::move(create),
                                        boost::asio::use_future);
    try {
        const maps::mapper::CloudResult<Record> created = future.get();
        if (created) return created->id;
        logging::warn(kLog, "map editor: failed to create {}: {}", what,
                      tarvex_cloud::cloud_api::cloud_error_text(created.error()));
    } catch (const std::exception& failure) {
        logging::warn(kLog, "map editor: failed to create {}: {}", what, failure.what());
    }
    return std::nullopt;
}

class SessionMapperHandle final : public MapperHandle {
public:
    explicit SessionMapperHandle(tarvex_core::session::runtime::SharedMapper mapper)
        : mapper_(std::move(mapper)) {}

    void set_disabled_areas(std::set<AreaId> areas) override {
        sessions::set_session_disabled_areas(*mapper_, areas);
    }
    void set_hidden_maps(std::set<AreaId> areas, std::set<AtlasId> atlases) override {
        maps::mapper::mapper_set_map_scopes(*mapper_, {atlases.begin(), atlases.end()},
                                            {areas.begin(), areas.end()});
    }
    // The session's maps already follow the account (they are woken on sign-in and out).

    std::shared_ptr<maps::mapper::Mapper> maps() const override { return mapper_; }

    void
    update_rooms(const AreaId& area,
                 std::vector<std::pair<RoomNumber, tarvex_cloud::map::RoomUpdate>> rooms) override {
        (void)maps::mapper::mapper_update_rooms(*mapper_, area, std::move(rooms));
    }
    std::optional<RoomNumber> create_room(const AreaId& area,
                                          tarvex_cloud::map::RoomUpdate room) override {
        const auto created = maps::mapper::mapper_create_room(*mapper_, area, std::move(room));
        if (!created) {
            logging::warn(kLog, "map editor: failed to create a room: {}",
                          tarvex_cloud::cloud_api::cloud_error_text(created.error()));
            return std::nullopt;
        }
        if (created->write == maps::mapper::RoomWrite::DroppedByCap) return std::nullopt;
        return created->room_number;
    }
    void update_label(const AreaId& area, const MapObjectId& label,
                      tarvex_cloud::map::LabelUpdate patch) override {
        maps::mapper::mapper_set_label(*mapper_, area, label, std::move(patch));
    }
    void update_shape(const AreaId& area, const MapObjectId& shape,
                      tarvex_cloud::map::ShapeUpdate patch) override {
        maps::mapper::mapper_set_shape(*mapper_, area, shape, std::move(patch));
    }

    std::optional<MapObjectId> create_exit(const AreaId& area, RoomNumber room,
                                           tarvex_cloud::map::NewExit exit) override {
        return created_id(maps::mapper::mapper_create_exit(
                              mapper_, {.area_id = area, .room_number = room}, std::move(exit)),
                          "an exit");
    }
    std::optional<MapObjectId> create_label(const AreaId& area,
                                            tarvex_cloud::map::NewLabel label) override {
        return created_id(maps::mapper::mapper_create_label(mapper_, area, std::move(label)),
                          "a label");
    }
    std::optional<MapObjectId> create_shape(const AreaId& area,
                                            tarvex_cloud::map::NewShape shape) override {
        return created_id(maps::mapper::mapper_create_shape(mapper_, area, std::move(shape)),
                          "a shape");
    }

private:
    tarvex_core::session::runtime::SharedMapper mapper_;
};

} // namespace

SharedMapperHandle session_mapper_handle(tarvex_core::session::runtime::SharedMapper mapper) {
    if (!mapper) return nullptr;
    return std::make_shared<SessionMapperHandle>(std::move(mapper));
}

} // namespace tarvex_ui::windows::map_editor
