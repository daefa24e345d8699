/*
 * Changes whole areas: makes, deletes, renames and moves them, and sets which are switched off or
 * out of scope. Each change is a function from the current snapshot to a new one, handed to
 * `publish_change`; a null result means there is nothing to publish. Deleting, renaming and moving
 * then queue the same change for storage, whereas creation calls the backend first, and switches
 * and scopes change the snapshot alone. The function may run again when writers race, so it starts
 * from the snapshot it is given and leaves what it captured fit for another run.
 */
#include "mapper/mapper.hpp"
#include "mapper/publish.hpp"

namespace tarvex_maps::mapper {

namespace map = tarvex_cloud::map;
using tarvex_cloud::cloud_api::CloudResult;
namespace {

// Publishes the change `edit` makes to a copy of the loaded area, its `rev` raised by one; an
// area not loaded changes nothing.
template <typename Edit> void edit_area(Mapper& mapper, const map::AreaId& area, Edit edit) {
    publish_change(mapper, [&](const model::MapperSnapshot& current) -> model::SharedSnapshot {
        const model::AreaIndex* index = find_area(current, area);
        if (index == nullptr) return nullptr;
        // Readers may hold the published index, so the edit works on a clone, made anew for each
        // attempt.
        model::AreaIndex changed = model::clone_area_index(*index);
        edit(changed);
        ++changed.rev;
        return commit(current, area, std::move(changed));
    });
}

model::SharedSnapshot with_sets(const model::MapperSnapshot& current, model::SharedAreaSet disabled,
                                model::SharedAreaSet scoped_out_atlases,
                                model::SharedAreaSet scoped_out_areas) {
    return std::make_shared<const model::MapperSnapshot>(model::snapshot_with_sets(
        current, std::move(disabled), std::move(scoped_out_atlases), std::move(scoped_out_areas)));
}

} // namespace

boost::asio::awaitable<CloudResult<map::AreaId>>
mapper_create_area(std::shared_ptr<Mapper> mapper, tarvex_cloud::map::NewArea request) {
    // Storage goes first because it gives the id; if it fails, the snapshot is left untouched.
    auto created = co_await mapper->backend()->create_area(std::move(request));
    if (!created) co_return std::unexpected(std::move(created.error()));
    const map::AreaId id = created->id;
    // An id the snapshot holds already is a loaded map: an empty one must not take its place
    // (and, at the next sync, its content's in storage). A sync that listed the new map while
    // it was being made loads that very record: then the map is made and shows already.
    bool loaded = false;
    bool loaded_is_new = false;
    publish_change(*mapper, [&](const model::MapperSnapshot& current) -> model::SharedSnapshot {
        const model::AreaIndex* held = find_area(current, id);
        // The flags are set inside the function and read after the publish, so they tell what the
        // last attempt saw.
        loaded = held != nullptr;
        if (loaded) {
            // Name, atlas and revision together tell the new record from an older map: a held area
            // at revision 7 is not the one just created at revision 1.
            loaded_is_new = held->name == created->name && held->atlas_id == created->atlas_id &&
                            held->rev == created->rev;
            return nullptr;
        }
        return commit(current, id, model::area_index_build(map::AreaWithDetails{.area = *created}));
    });
    if (loaded && !loaded_is_new) {
        co_return std::unexpected(
            tarvex_cloud::cloud_api::CloudError{tarvex_cloud::cloud_api::CloudError::Internal{
                "the new map's id is a loaded map's; nothing was replaced"}});
    }
    co_return id;
}

void mapper_delete_area(Mapper& mapper, const map::AreaId& area) {
    publish_change(mapper, [&](const model::MapperSnapshot& current) -> model::SharedSnapshot {
        // An area not loaded leaves the snapshot alone, but the deletion below is queued all the
        // same.
        if (!current.areas.contains(area)) return nullptr;
        return std::make_shared<const model::MapperSnapshot>(
            model::snapshot_without_area(current, area));
    });
    mapper.send_sync_op(sync_op::DeleteArea{area});
}

void mapper_rename_area(Mapper& mapper, const map::AreaId& area, std::string name) {
    // The name is copied here and moved only into the operation, as a second attempt needs it
    // intact.
    edit_area(mapper, area, [&name](model::AreaIndex& index) { index.name = name; });
    mapper.send_sync_op(sync_op::RenameArea{std::move(name), area});
}

void mapper_move_area_to_atlas(Mapper& mapper, const map::AreaId& area,
                               std::optional<map::AtlasId> atlas) {
    edit_area(mapper, area, [&atlas](model::AreaIndex& index) { index.atlas_id = atlas; });
    mapper.send_sync_op(sync_op::MoveAreaToAtlas{atlas, area});
}

bool mapper_is_area_ephemeral(const Mapper& mapper, const map::AreaId& area) {
    return mapper.backend()->session_area_ids().contains(area);
}

void mapper_set_area_active(Mapper& mapper, const map::AreaId& area, bool active) {
    publish_change(mapper, [&](const model::MapperSnapshot& current) -> model::SharedSnapshot {
        // Being in the set means switched off, so there is work only when `contains` equals
        // `active`. Switching on an area that isn't in the set gives false != true and publishes
        // nothing.
        if (current.disabled_areas->contains(area) != active) return nullptr;
        model::AreaSet disabled = *current.disabled_areas;
        if (active) {
            disabled.erase(area);
        } else {
            disabled.insert(area);
        }
        return std::make_shared<const model::MapperSnapshot>(model::snapshot_with_disabled(
            current, std::make_shared<const model::AreaSet>(std::move(disabled))));
    });
}

void mapper_set_disabled_areas(Mapper& mapper, model::AreaSet disabled) {
    const auto shared = std::make_shared<const model::AreaSet>(std::move(disabled));
    publish_change(mapper, [&](const model::MapperSnapshot& current) {
        // The scopes come from this attempt's snapshot, so a scope change that won the race isn't
        // undone.
        return with_sets(current, shared, current.scoped_out_atlases, current.scoped_out_areas);
    });
}

void mapper_set_map_scopes(Mapper& mapper, model::AreaSet scoped_out_atlases,
                           model::AreaSet scoped_out_areas) {
    const auto atlases = std::make_shared<const model::AreaSet>(std::move(scoped_out_atlases));
    const auto areas = std::make_shared<const model::AreaSet>(std::move(scoped_out_areas));
    publish_change(mapper, [&](const model::MapperSnapshot& current) {
        return with_sets(current, current.disabled_areas, atlases, areas);
    });
}

} // namespace tarvex_maps::mapper
