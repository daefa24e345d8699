/*
 * Turns a list of area documents into new areas, and puts stored areas into the live snapshot. The
 * first half works on the documents alone: it draws new area ids, then rewrites the documents with
 * the finished id table. The second half indexes documents and commits them to the mapper in one
 * publish; it queues nothing for storage.
 */
#include "mapper/area_import.hpp"

#include "mapper/publish.hpp"
#include "uuid/uuid.hpp"
#include "uuid/uuid_hash.hpp"

#include <boost/unordered/unordered_flat_map.hpp>

#include <utility>

namespace tarvex_maps::mapper {

namespace map = tarvex_cloud::map;

namespace {

using tarvex_platform::uuid::random_uuid_v4;
using IdMap = boost::unordered_flat_map<map::AreaId, map::AreaId, tarvex_platform::uuid::UuidHash>;

constexpr map::AreaAccess kFullAccess{.is_owner = true,
                                      .can_edit = true,
                                      .can_reshare = true,
                                      .can_copy = true,
                                      .can_admin = true,
                                      .include_secrets = true};

void relink(map::Exit& exit, const IdMap& ids) {
    exit.id = random_uuid_v4();
    exit.to_unknown = false;
    exit.is_secret = false;
    exit.to_area_token.reset();
    // An exit without a destination area keeps its room number and direction.
    if (!exit.to_area_id) return;
    if (const auto found = ids.find(*exit.to_area_id); found != ids.end()) {
        // The room number and direction stay, since the rewrite leaves room numbers alone.
        exit.to_area_id = found->second;
        return;
    }
    exit.to_area_id.reset();
    exit.to_room_number.reset();
    exit.to_direction.reset();
}

void rewrite(map::AreaWithDetails& document, const IdMap& ids) {
    map::Area& area = document.area;
    // `at` throws on an unknown id, which can't happen here: the table was filled from the same
    // list.
    area.id = ids.at(area.id);
    area.rev = 1;
    area.user_id.reset();
    area.atlas_id.reset();
    area.owner_nickname.reset();
    area.copied_from_area_id.reset();
    area.copied_from_rev.reset();
    area.copied_at.reset();
    area.family_token.reset();
    area.access = kFullAccess;
    document.content_hash.reset();
    document.linked_areas.clear();
    for (map::Label& label : document.labels) {
        label.id = random_uuid_v4();
        label.is_secret = false;
    }
    for (map::Shape& shape : document.shapes) {
        shape.id = random_uuid_v4();
        shape.is_secret = false;
    }
    for (map::RoomWithDetails& room : document.rooms) {
        room.is_secret = false;
        for (map::Exit& exit : room.exits)
            relink(exit, ids);
    }
}

} // namespace

std::vector<map::AreaWithDetails>
areas_prepared_for_import(std::vector<map::AreaWithDetails> areas) {
    IdMap ids;
    // The table has to be complete before the first rewrite, as an exit may lead to an area
    // further down the list. With ids A, B, A it ends with two entries, and both A documents get
    // the third id drawn.
    for (const map::AreaWithDetails& document : areas)
        ids.insert_or_assign(document.area.id, random_uuid_v4());
    for (map::AreaWithDetails& document : areas)
        rewrite(document, ids);
    return areas;
}

void mapper_install_areas(Mapper& mapper, std::span<const map::AreaWithDetails> areas) {
    if (areas.empty()) return;
    // Indexes are built before the publish because its function runs again when another writer
    // wins the race; a retry then repeats the commits alone.
    std::vector<std::pair<map::AreaId, model::SharedAreaIndex>> indexes;
    indexes.reserve(areas.size());
    for (const map::AreaWithDetails& document : areas) {
        indexes.emplace_back(document.area.id, std::make_shared<const model::AreaIndex>(
                                                   model::area_index_build(document)));
    }
    // One commit an area, as any area that arrives after the load: the search maps of the
    // areas already loaded are not built again.
    publish_change(mapper, [&](const model::MapperSnapshot& current) -> model::SharedSnapshot {
        model::MapperSnapshot next = current;
        for (const auto& [id, index] : indexes)
            next = model::mapper_commit(next, id, index);
        return std::make_shared<const model::MapperSnapshot>(std::move(next));
    });
}

} // namespace tarvex_maps::mapper
