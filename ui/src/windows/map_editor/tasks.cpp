#include "windows/map_editor/tasks.hpp"

#include <utility>

namespace tarvex_ui::windows::map_editor {
namespace {

namespace task = tarvex_toolkit::task;

enum class ItemKind { Label, Shape };

/// Runs `create` on a worker; the item of the id it gives joins the selection later.
template <typename Create>
task::Task<Message> creation(std::string name, const AreaId& area, Create create, ItemKind kind) {
    auto work = [area, create = std::move(create)]() mutable { return std::pair{area, create()}; };
    return task::perform(std::move(name), std::move(work),
                         [shape = kind == ItemKind::Shape](
                             const std::pair<AreaId, std::optional<MapObjectId>>& made) {
                             return Message(ItemCreated{made.first, made.second, shape});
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

task::Task<Message> create_label(SharedMapperHandle mapper, AreaId area, backends::NewLabel label) {
    return creation(
        "map editor: create label", area,
        [mapper = std::move(mapper), area, label = std::move(label)] {
            return mapper->create_label(area, label);
        },
        ItemKind::Label);
}

task::Task<Message> create_shape(SharedMapperHandle mapper, AreaId area, backends::NewShape shape) {
    return creation(
        "map editor: create shape", area,
        [mapper = std::move(mapper), area, shape = std::move(shape)] {
            return mapper->create_shape(area, shape);
        },
        ItemKind::Shape);
}

} // namespace tarvex_ui::windows::map_editor
