#include "mapper/mapper.hpp"
#include "mapper/publish.hpp"

namespace tarvex_cloud::mapper {
namespace {

// Publishes the change `edit` makes to a copy of the loaded area, its `rev` raised by one; an
// area not loaded changes nothing.
template <typename Edit> void edit_area(Mapper& mapper, const map::AreaId& area, Edit edit) {
    publish_change(mapper, [&](const MapperSnapshot& current) -> SharedSnapshot {
        const AreaIndex* index = find_area(current, area);
        if (index == nullptr) return nullptr;
        AreaIndex changed = clone_area_index(*index);
        edit(changed);
        ++changed.rev;
        return commit(current, area, std::move(changed));
    });
}

SharedSnapshot with_sets(const MapperSnapshot& current, SharedAreaSet disabled,
                         SharedAreaSet scoped_out_atlases, SharedAreaSet scoped_out_areas) {
    return std::make_shared<const MapperSnapshot>(snapshot_with_sets(
        current, std::move(disabled), std::move(scoped_out_atlases), std::move(scoped_out_areas)));
}

} // namespace

boost::asio::awaitable<CloudResult<map::AreaId>> mapper_create_area(std::shared_ptr<Mapper> mapper,
                                                                    backends::NewArea request) {
    auto created = co_await mapper->backend()->create_area(std::move(request));
    if (!created) co_return std::unexpected(std::move(created.error()));
    const map::AreaId id = created->id;
    publish_change(*mapper, [&](const MapperSnapshot& current) {
        return commit(current, id, area_index_build(map::AreaWithDetails{.area = *created}));
    });
    co_return id;
}

void mapper_delete_area(Mapper& mapper, const map::AreaId& area) {
    publish_change(mapper, [&](const MapperSnapshot& current) -> SharedSnapshot {
        if (!current.areas.contains(area)) return nullptr;
        return std::make_shared<const MapperSnapshot>(snapshot_without_area(current, area));
    });
    mapper.send_sync_op(sync_op::DeleteArea{area});
}

void mapper_rename_area(Mapper& mapper, const map::AreaId& area, std::string name) {
    edit_area(mapper, area, [&name](AreaIndex& index) { index.name = name; });
    mapper.send_sync_op(sync_op::RenameArea{std::move(name), area});
}

void mapper_move_area_to_atlas(Mapper& mapper, const map::AreaId& area,
                               std::optional<AtlasId> atlas) {
    edit_area(mapper, area, [&atlas](AreaIndex& index) { index.atlas_id = atlas; });
    mapper.send_sync_op(sync_op::MoveAreaToAtlas{atlas, area});
}

bool mapper_is_area_ephemeral(const Mapper& mapper, const map::AreaId& area) {
    return mapper.backend()->session_area_ids().contains(area);
}

void mapper_set_area_active(Mapper& mapper, const map::AreaId& area, bool active) {
    publish_change(mapper, [&](const MapperSnapshot& current) -> SharedSnapshot {
        if (current.disabled_areas->contains(area) != active) return nullptr;
        AreaSet disabled = *current.disabled_areas;
        if (active) {
            disabled.erase(area);
        } else {
            disabled.insert(area);
        }
        return std::make_shared<const MapperSnapshot>(
            snapshot_with_disabled(current, std::make_shared<const AreaSet>(std::move(disabled))));
    });
}

void mapper_set_disabled_areas(Mapper& mapper, AreaSet disabled) {
    const auto shared = std::make_shared<const AreaSet>(std::move(disabled));
    publish_change(mapper, [&](const MapperSnapshot& current) {
        return with_sets(current, shared, current.scoped_out_atlases, current.scoped_out_areas);
    });
}

void mapper_set_map_scopes(Mapper& mapper, AreaSet scoped_out_atlases, AreaSet scoped_out_areas) {
    const auto atlases = std::make_shared<const AreaSet>(std::move(scoped_out_atlases));
    const auto areas = std::make_shared<const AreaSet>(std::move(scoped_out_areas));
    publish_change(mapper, [&](const MapperSnapshot& current) {
        return with_sets(current, current.disabled_areas, atlases, areas);
    });
}

} // namespace tarvex_cloud::mapper
