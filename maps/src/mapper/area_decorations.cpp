#include "mapper/finite_values.hpp"
#include "mapper/mapper.hpp"
#include "mapper/publish.hpp"
#include "storage/area_edits.hpp"

#include <boost/unordered/unordered_flat_map.hpp>

#include <algorithm>

namespace tarvex_maps::mapper {

namespace map = tarvex_cloud::map;
using tarvex_cloud::cloud_api::CloudResult;
namespace {

template <typename Item>
std::vector<Item> upserted(const std::vector<Item>& items, const Item& item) {
    std::vector<Item> changed;
    changed.reserve(items.size() + 1);
    for (const Item& kept : items) {
        if (kept.id != item.id) changed.push_back(kept);
    }
    changed.push_back(item);
    return changed;
}

// Publishes `edit` of a copy of the loaded area; `edit` answers false when it found nothing
// to change, and then nothing is published.
template <typename Edit>
void publish_area_edit(Mapper& mapper, const map::AreaId& area, Edit edit) {
    publish_change(mapper, [&](const model::MapperSnapshot& current) -> model::SharedSnapshot {
        const model::AreaIndex* index = find_area(current, area);
        if (index == nullptr) return nullptr;
        std::optional<model::AreaIndex> changed = edit(*index);
        if (!changed) return nullptr;
        return commit(current, area, std::move(*changed));
    });
}

template <typename Item, typename Update, typename Merge, typename Upsert>
std::optional<model::AreaIndex> with_updated(const model::AreaIndex& index,
                                             const std::vector<Item>& items, const map::Uuid& id,
                                             const Update& patch, Merge merge, Upsert upsert) {
    const auto found = std::ranges::find(items, id, &Item::id);
    if (found == items.end()) return std::nullopt;
    return upsert(index, merge(patch, *found));
}

template <typename Item>
model::AreaIndex without_item(const model::AreaIndex& index,
                              std::vector<Item> model::AreaIndex::*items, const map::Uuid& id) {
    model::AreaIndex changed = model::clone_area_index(index);
    std::erase_if(changed.*items, [&id](const Item& item) { return item.id == id; });
    ++changed.rev;
    return changed;
}

// The rooms a marking makes, by number, and the map naming them: `made` holds them.
struct MarkedRooms {
    model::RoomsByNumber& rooms;
    boost::unordered_flat_map<model::RoomNumber, model::SharedRoom>& made;

    void put(model::RoomNumber number, model::SharedRoom room) {
        rooms.insert_or_assign(number, room.get());
        made.insert_or_assign(number, std::move(room));
    }
};

// The room of `number` changed by `change`, when there is one.
template <typename Change>
void change_room(MarkedRooms& rooms, model::RoomNumber number, Change change) {
    const auto found = rooms.rooms.find(number);
    if (found == rooms.rooms.end()) return;
    model::IndexedRoom changed = *found->second;
    change(changed);
    rooms.put(number, std::make_shared<const model::IndexedRoom>(std::move(changed)));
}

void mark_rooms(MarkedRooms rooms, const SecretMarks& marks) {
    for (model::RoomNumber number : marks.rooms) {
        change_room(rooms, number,
                    [&marks](model::IndexedRoom& room) { room.is_secret = marks.secret; });
    }
    for (const RoomPropertyName& property : marks.room_properties) {
        change_room(rooms, property.room_number, [&](model::IndexedRoom& room) {
            if (room.properties().empty()) return;
            room.edit_extras([&](model::RoomExtras& extras) {
                for (auto& [name, value] : extras.properties) {
                    if (name == property.name) value.is_secret = marks.secret;
                }
            });
        });
    }
    if (marks.exits.empty()) return;
    std::vector<std::pair<model::RoomNumber, model::SharedRoom>> marked_rooms;
    for (const auto& [number, room] : rooms.rooms) {
        if (model::SharedRoom marked =
                model::room_with_exit_secret_marks(*room, marks.secret, marks.exits)) {
            marked_rooms.emplace_back(number, std::move(marked));
        }
    }
    for (auto& [number, room] : marked_rooms) {
        rooms.put(number, std::move(room));
    }
}

model::AreaIndex with_marked_rooms(const model::AreaIndex& index, const SecretMarks& marks) {
    if (marks.rooms.empty() && marks.exits.empty() && marks.room_properties.empty()) {
        model::AreaIndex changed = model::clone_area_index(index);
        ++changed.rev;
        return changed;
    }
    model::RoomsByNumber rooms_by_number = index.rooms_by_number;
    boost::unordered_flat_map<model::RoomNumber, model::SharedRoom> made;
    mark_rooms({rooms_by_number, made}, marks);
    std::vector<model::SharedRoom> rooms;
    rooms.reserve(index.rooms.size());
    for (const model::SharedRoom& room : index.rooms) {
        // Each number's shown room, marked or as it was.
        const auto marked = made.find(room->room_number);
        rooms.push_back(marked != made.end() ? marked->second
                                             : model::area_find_room(index, room->room_number));
    }
    return model::area_index_rebuild(index, std::move(rooms_by_number), std::move(rooms),
                                     index.highest_room_number);
}

template <typename Item>
void mark_items(std::vector<Item>& items, std::span<const map::Uuid> ids, bool secret) {
    for (Item& item : items) {
        if (std::ranges::find(ids, item.id) != ids.end()) item.is_secret = secret;
    }
}

} // namespace

model::AreaIndex area_index_upsert_label(const model::AreaIndex& index, const map::Label& label) {
    model::AreaIndex changed = model::clone_area_index(index);
    changed.labels = upserted(index.labels, label);
    ++changed.rev;
    return changed;
}

model::AreaIndex area_index_upsert_shape(const model::AreaIndex& index, const map::Shape& shape) {
    model::AreaIndex changed = model::clone_area_index(index);
    changed.shapes = upserted(index.shapes, shape);
    ++changed.rev;
    return changed;
}

boost::asio::awaitable<CloudResult<map::Label>>
mapper_create_label(std::shared_ptr<Mapper> mapper, map::AreaId area,
                    tarvex_cloud::map::NewLabel label) {
    if (auto error = non_finite_error(label)) co_return std::unexpected(std::move(*error));
    auto settling = mapper_settle_area(mapper, area);
    co_await std::move(settling);
    auto creating = mapper->backend()->create_label(area, std::move(label));
    auto created = co_await std::move(creating);
    if (!created) co_return created;
    publish_area_edit(*mapper, area,
                      [&](const model::AreaIndex& index) -> std::optional<model::AreaIndex> {
                          return area_index_upsert_label(index, *created);
                      });
    co_return created;
}

void mapper_set_label(Mapper& mapper, const map::AreaId& area,
                      const tarvex_cloud::map::LabelId& label,
                      tarvex_cloud::map::LabelUpdate patch) {
    drop_non_finite(area, patch);
    publish_area_edit(mapper, area, [&](const model::AreaIndex& index) {
        return with_updated(index, index.labels, label, patch,
                            tarvex_maps::storage::merge_label_update, area_index_upsert_label);
    });
    mapper.send_sync_op(sync_op::UpdateLabel{std::move(patch), area, label});
}

void mapper_delete_label(Mapper& mapper, const map::AreaId& area,
                         const tarvex_cloud::map::LabelId& label) {
    publish_area_edit(mapper, area,
                      [&](const model::AreaIndex& index) -> std::optional<model::AreaIndex> {
                          return without_item(index, &model::AreaIndex::labels, label);
                      });
    mapper.send_sync_op(sync_op::DeleteLabel{area, label});
}

boost::asio::awaitable<CloudResult<map::Shape>>
mapper_create_shape(std::shared_ptr<Mapper> mapper, map::AreaId area,
                    tarvex_cloud::map::NewShape shape) {
    if (auto error = non_finite_error(shape)) co_return std::unexpected(std::move(*error));
    auto settling = mapper_settle_area(mapper, area);
    co_await std::move(settling);
    auto creating = mapper->backend()->create_shape(area, std::move(shape));
    auto created = co_await std::move(creating);
    if (!created) co_return created;
    publish_area_edit(*mapper, area,
                      [&](const model::AreaIndex& index) -> std::optional<model::AreaIndex> {
                          return area_index_upsert_shape(index, *created);
                      });
    co_return created;
}

void mapper_set_shape(Mapper& mapper, const map::AreaId& area,
                      const tarvex_cloud::map::ShapeId& shape,
                      tarvex_cloud::map::ShapeUpdate patch) {
    drop_non_finite(area, patch);
    publish_area_edit(mapper, area, [&](const model::AreaIndex& index) {
        return with_updated(index, index.shapes, shape, patch,
                            tarvex_maps::storage::merge_shape_update, area_index_upsert_shape);
    });
    mapper.send_sync_op(sync_op::UpdateShape{std::move(patch), area, shape});
}

void mapper_delete_shape(Mapper& mapper, const map::AreaId& area,
                         const tarvex_cloud::map::ShapeId& shape) {
    publish_area_edit(mapper, area,
                      [&](const model::AreaIndex& index) -> std::optional<model::AreaIndex> {
                          return without_item(index, &model::AreaIndex::shapes, shape);
                      });
    mapper.send_sync_op(sync_op::DeleteShape{area, shape});
}

void mapper_set_area_property(Mapper& mapper, const map::AreaId& area, std::string name,
                              std::string value) {
    publish_area_edit(mapper, area,
                      [&](const model::AreaIndex& index) -> std::optional<model::AreaIndex> {
                          model::AreaIndex changed = model::clone_area_index(index);
                          model::set_property(changed.properties, name, value);
                          ++changed.rev;
                          return changed;
                      });
    mapper.send_sync_op(sync_op::SetAreaProperty{std::move(name), std::move(value), area});
}

bool mapper_delete_area_property(Mapper& mapper, const map::AreaId& area, std::string_view name) {
    bool had = false;
    publish_area_edit(mapper, area,
                      [&](const model::AreaIndex& index) -> std::optional<model::AreaIndex> {
                          had = model::find_property(index.properties, name) != nullptr;
                          if (!had) return std::nullopt;
                          model::AreaIndex changed = model::clone_area_index(index);
                          std::erase_if(changed.properties,
                                        [&](const auto& entry) { return entry.first == name; });
                          changed.has_secrets = model::area_has_secrets(changed);
                          ++changed.rev;
                          return changed;
                      });
    if (had) mapper.send_sync_op(sync_op::DeleteAreaProperty{std::string(name), area});
    return had;
}

void mapper_set_secret_marks(Mapper& mapper, const SecretMarks& marks) {
    publish_area_edit(mapper, marks.area_id,
                      [&](const model::AreaIndex& index) -> std::optional<model::AreaIndex> {
                          model::AreaIndex changed = with_marked_rooms(index, marks);
                          mark_items(changed.labels, marks.labels, marks.secret);
                          mark_items(changed.shapes, marks.shapes, marks.secret);
                          for (auto& [name, value] : changed.properties) {
                              if (std::ranges::find(marks.area_properties, name) !=
                                  marks.area_properties.end()) {
                                  value.is_secret = marks.secret;
                              }
                          }
                          changed.has_secrets = model::area_has_secrets(changed);
                          return changed;
                      });
}

} // namespace tarvex_maps::mapper
