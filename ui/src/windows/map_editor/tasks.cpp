#include "windows/map_editor/tasks.hpp"

#include <type_traits>
#include <utility>

namespace tarvex_ui::windows::map_editor {
namespace {

namespace task = tarvex_toolkit::task;

// A label or a shape, made on a worker; the item of the id it gets joins the selection later.
template <typename Record>
task::Task<Message> creation(SharedMapperHandle mapper, AreaId area, Record record) {
    constexpr bool kShape = std::is_same_v<Record, tarvex_cloud::map::NewShape>;
    auto work = [mapper = std::move(mapper), area, record = std::move(record)] {
        if constexpr (kShape) {
            return std::pair{area, mapper->create_shape(area, record)};
        } else {
            return std::pair{area, mapper->create_label(area, record)};
        }
    };
    return task::perform(kShape ? "map editor: create shape" : "map editor: create label",
                         std::move(work),
                         [](const std::pair<AreaId, std::optional<MapObjectId>>& made) {
                             return Message(ItemCreated{made.first, made.second, kShape});
                         });
}

} // namespace

task::Task<Message> create_exits(SharedMapperHandle mapper, ExitsToCreate exits) {
    auto work = [mapper = std::move(mapper), exits = std::move(exits)]() {
        (void)mapper->create_exit(exits.area, exits.source, exits.forward);
        if (exits.back) (void)mapper->create_exit(exits.area, exits.target, *exits.back);
        return exits.area;
    };
    return task::perform("map editor: create exits", std::move(work), [](AreaId made_in) {
        return Message(ItemCreated{made_in, std::nullopt, false});
    });
}

task::Task<Message> create_label(SharedMapperHandle mapper, AreaId area,
                                 tarvex_cloud::map::NewLabel label) {
    return creation(std::move(mapper), area, std::move(label));
}

task::Task<Message> create_shape(SharedMapperHandle mapper, AreaId area,
                                 tarvex_cloud::map::NewShape shape) {
    return creation(std::move(mapper), area, std::move(shape));
}

} // namespace tarvex_ui::windows::map_editor
