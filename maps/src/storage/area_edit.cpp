/*
 * Carries out a queued `AreaEdit` by dispatching on the alternative it holds, in one of two ways.
 * `apply_area_edit_in` changes an area document in memory at once, through the matching `..._in`
 * function. `perform_area_edit` is a coroutine that picks a `perform` overload, which awaits one
 * operation of a `MapBackend`. Both answer a `CloudResult<void>`, whatever the underlying
 * operation returns. A new alternative of `AreaEdit` needs a branch in the first and an overload
 * for the second, or the visits do not compile.
 */
#include "storage/area_edit.hpp"

#include "storage/document_edits.hpp"
#include "storage/map_backend.hpp"
#include "variant/overloaded.hpp"

#include <utility>

namespace tarvex_maps::storage {

namespace map = tarvex_cloud::map;
using tarvex_cloud::cloud_api::CloudResult;
namespace {

using tarvex_platform::variant::Overloaded;
using Outcome = boost::asio::awaitable<CloudResult<void>>;

// Keeps the error and drops the value, so that an operation answering a room fits the result type
// the other edits share.
template <typename T> CloudResult<void> without_value(CloudResult<T> result) {
    if (!result) return std::unexpected(std::move(result.error()));
    return {};
}

// The `perform` overloads take their edit by value because they are coroutines: the edit then
// lives in the coroutine's frame and its strings outlast any suspension of the tier's operation.
// `tier` is held only by reference, so it must outlive the awaitable.
Outcome perform(MapBackend& tier, area_edit::SetAreaProperty edit) {
    co_return co_await tier.set_area_property(edit.area_id, std::move(edit.name),
                                              std::move(edit.value));
}
Outcome perform(MapBackend& tier, area_edit::DeleteAreaProperty edit) {
    co_return co_await tier.delete_area_property(edit.area_id, std::move(edit.name));
}
Outcome perform(MapBackend& tier, area_edit::UpsertRoom edit) {
    co_return without_value(co_await tier.upsert_room(edit.room, std::move(edit.patch)));
}
Outcome perform(MapBackend& tier, area_edit::DeleteRoom edit) {
    co_return co_await tier.delete_room(edit.room);
}
Outcome perform(MapBackend& tier, area_edit::SetRoomProperty edit) {
    co_return co_await tier.set_room_property(edit.room, std::move(edit.name),
                                              std::move(edit.value));
}
Outcome perform(MapBackend& tier, area_edit::DeleteRoomProperty edit) {
    co_return co_await tier.delete_room_property(edit.room, std::move(edit.name));
}
Outcome perform(MapBackend& tier, area_edit::AddRoomTag edit) {
    co_return co_await tier.add_room_tag(edit.room, std::move(edit.tag));
}
Outcome perform(MapBackend& tier, area_edit::RemoveRoomTag edit) {
    co_return co_await tier.remove_room_tag(edit.room, std::move(edit.tag));
}
Outcome perform(MapBackend& tier, area_edit::UpdateExit edit) {
    co_return co_await tier.update_exit(edit.area_id, edit.exit_id, std::move(edit.patch));
}
Outcome perform(MapBackend& tier, area_edit::DeleteExit edit) {
    co_return co_await tier.delete_exit(edit.area_id, edit.exit_id);
}
Outcome perform(MapBackend& tier, area_edit::UpdateLabel edit) {
    co_return co_await tier.update_label(edit.area_id, edit.label_id, std::move(edit.patch));
}
Outcome perform(MapBackend& tier, area_edit::DeleteLabel edit) {
    co_return co_await tier.delete_label(edit.area_id, edit.label_id);
}
Outcome perform(MapBackend& tier, area_edit::UpdateShape edit) {
    co_return co_await tier.update_shape(edit.area_id, edit.shape_id, std::move(edit.patch));
}
Outcome perform(MapBackend& tier, area_edit::DeleteShape edit) {
    co_return co_await tier.delete_shape(edit.area_id, edit.shape_id);
}

} // namespace

map::AreaId area_edit_area(const AreaEdit& edit) {
    return std::visit(
        []<typename Edit>(const Edit& change) -> map::AreaId {
            // The check is made at compile time for each alternative, and the branch not taken is
            // discarded, so an alternative needs just one of the two members. `DeleteRoom` has
            // only `room` and answers `room.area_id`; `DeleteExit` has no `room` and answers its
            // own `area_id`.
            if constexpr (requires { change.room; }) {
                return change.room.area_id;
            } else {
                return change.area_id;
            }
        },
        edit);
}

// The edit is only read, so the caller can still queue it or apply it elsewhere afterwards. `area`
// must be the document of the area that `area_edit_area` names: the exit, label and shape branches
// pass on just the item's id and do not look at the edit's `area_id`.
CloudResult<void> apply_area_edit_in(map::AreaWithDetails& area, const AreaEdit& edit) {
    return std::visit(
        Overloaded{
            [&](const area_edit::SetAreaProperty& change) {
                return set_area_property_in(area, change.name, change.value);
            },
            [&](const area_edit::DeleteAreaProperty& change) {
                return delete_area_property_in(area, change.name);
            },
            [&](const area_edit::UpsertRoom& change) {
                // `std::visit` needs one return type from all branches, so the room this upsert
                // answers is dropped here.
                return without_value(upsert_room_in(area, change.room, change.patch));
            },
            [&](const area_edit::DeleteRoom& change) { return delete_room_in(area, change.room); },
            [&](const area_edit::SetRoomProperty& change) {
                return set_room_property_in(area, change.room, change.name, change.value);
            },
            [&](const area_edit::DeleteRoomProperty& change) {
                return delete_room_property_in(area, change.room, change.name);
            },
            [&](const area_edit::AddRoomTag& change) {
                return add_room_tag_in(area, change.room, change.tag);
            },
            [&](const area_edit::RemoveRoomTag& change) {
                return remove_room_tag_in(area, change.room, change.tag);
            },
            [&](const area_edit::UpdateExit& change) {
                return update_exit_in(area, change.exit_id, change.patch);
            },
            [&](const area_edit::DeleteExit& change) {
                return delete_exit_in(area, change.exit_id);
            },
            [&](const area_edit::UpdateLabel& change) {
                return update_label_in(area, change.label_id, change.patch);
            },
            [&](const area_edit::DeleteLabel& change) {
                return delete_label_in(area, change.label_id);
            },
            [&](const area_edit::UpdateShape& change) {
                return update_shape_in(area, change.shape_id, change.patch);
            },
            [&](const area_edit::DeleteShape& change) {
                return delete_shape_in(area, change.shape_id);
            },
        },
        edit);
}

boost::asio::awaitable<CloudResult<void>> perform_area_edit(MapBackend& tier, AreaEdit edit) {
    // Moves the held alternative into the parameter of the chosen overload, which leaves `edit`
    // moved-from; it is not read again. The overloads share one return type, as the visit
    // requires, and the coroutine made here does not run until it is awaited.
    auto performing =
        std::visit([&tier](auto& change) { return perform(tier, std::move(change)); }, edit);
    // An `awaitable` can be moved but not copied, and awaiting it uses it up, hence the move.
    co_return co_await std::move(performing);
}

} // namespace tarvex_maps::storage
