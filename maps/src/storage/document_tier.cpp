/*
 * Turns the content operations of a map backend into callables that change a document, and sends
 * them all through `edit_documents`. Operations without an answer travel as an `AreaEdit` through
 * `edit_one`; those that return what they made go through `edit_for`. Both end in `edit_document`,
 * which is a batch of one, while `apply_area_edits` hands over a whole batch at once.
 */
#include "storage/document_tier.hpp"

#include <optional>
#include <utility>

// Every callable handed to a coroutine here is a named object first: g++ 12 may destroy a
// temporary of a co_await operand twice.

namespace tarvex_maps::storage {

namespace map = tarvex_cloud::map;
using tarvex_cloud::cloud_api::CloudError;
using tarvex_cloud::cloud_api::CloudResult;

// Relies on `edit_documents` giving an outcome for the one edit even when it fails: `front()` on
// an empty vector would be undefined behaviour.
MapBackend::Task<void> DocumentTier::edit_document(map::AreaId area, DocumentEdit edit) {
    std::vector<DocumentEdit> edits;
    edits.push_back(std::move(edit));
    auto outcomes = co_await edit_documents(area, std::move(edits));
    co_return std::move(outcomes.front());
}

MapBackend::Task<void> DocumentTier::edit_one(AreaEdit edit) {
    // Read before the next statement moves `edit` into the callable; afterwards its contents may
    // be gone.
    const map::AreaId area = area_edit_area(edit);
    // The callable owns the edit and only reads it, so it does not depend on this coroutine's
    // parameter.
    DocumentEdit change = [edit = std::move(edit)](Document& document) {
        return apply_area_edit_in(document, edit);
    };
    co_return co_await edit_document(area, std::move(change));
}

boost::asio::awaitable<std::vector<CloudResult<void>>>
DocumentTier::apply_area_edits(map::AreaId area, std::vector<AreaEdit> edits) {
    std::vector<DocumentEdit> changes;
    changes.reserve(edits.size());
    for (AreaEdit& edit : edits) {
        // Worked out before the capture below moves `edit` away.
        const bool foreign = area_edit_area(edit) != area;
        // An edit of another area is kept as a callable that refuses, not dropped, so the batch
        // stays aligned with the input. For area A and edits of A, B, A there are three callables,
        // and the second fails without touching the document.
        changes.emplace_back(
            [edit = std::move(edit), foreign](Document& document) -> CloudResult<void> {
                if (foreign) {
                    return std::unexpected(
                        CloudError{CloudError::InvalidInput{"an edit of another area"}});
                }
                return apply_area_edit_in(document, edit);
            });
    }
    co_return co_await edit_documents(area, std::move(changes));
}

// `edit_document` reports only success or an error, so the callable puts the made value into
// `made` on the way.
template <typename T, typename Edit>
MapBackend::Task<T> DocumentTier::edit_for(map::AreaId area, Edit edit) {
    std::optional<T> made;
    // `made` is captured by reference and lives in this coroutine's frame, so the callable must
    // not run after the await below has finished.
    DocumentEdit keep = [&made, edit](Document& document) mutable {
        auto result = edit(document);
        if (!result) return CloudResult<void>(std::unexpected(std::move(result.error())));
        made = std::move(*result);
        return CloudResult<void>();
    };
    auto kept = co_await edit_document(area, std::move(keep));
    // Has to come before `made` is read: it is empty when the edit was refused or never ran. In
    // turn, a success must mean that the callable ran.
    if (!kept) co_return std::unexpected(std::move(kept.error()));
    co_return std::move(*made);
}

MapBackend::Task<void> DocumentTier::set_area_property(map::AreaId area, std::string name,
                                                       std::string value) {
    // The fields are filled by position, text first and the target last. Name and value are both
    // strings, so swapping them would still compile.
    AreaEdit edit = area_edit::SetAreaProperty{std::move(name), std::move(value), area};
    co_return co_await edit_one(std::move(edit));
}

MapBackend::Task<void> DocumentTier::delete_area_property(map::AreaId area, std::string name) {
    AreaEdit edit = area_edit::DeleteAreaProperty{std::move(name), area};
    co_return co_await edit_one(std::move(edit));
}

MapBackend::Task<map::Room> DocumentTier::upsert_room(map::RoomKey room, map::RoomUpdate update) {
    // Captures copies, and the area to open comes from the room key itself.
    auto edit = [room, update](Document& document) {
        return upsert_room_in(document, room, update);
    };
    co_return co_await edit_for<map::Room>(room.area_id, std::move(edit));
}

MapBackend::Task<void> DocumentTier::delete_room(map::RoomKey room) {
    // The room key also carries the area, which `edit_one` reads back to choose the document.
    AreaEdit edit = area_edit::DeleteRoom{room};
    co_return co_await edit_one(std::move(edit));
}

MapBackend::Task<void> DocumentTier::set_room_property(map::RoomKey room, std::string name,
                                                       std::string value) {
    AreaEdit edit = area_edit::SetRoomProperty{std::move(name), std::move(value), room};
    co_return co_await edit_one(std::move(edit));
}

MapBackend::Task<void> DocumentTier::delete_room_property(map::RoomKey room, std::string name) {
    AreaEdit edit = area_edit::DeleteRoomProperty{std::move(name), room};
    co_return co_await edit_one(std::move(edit));
}

MapBackend::Task<void> DocumentTier::add_room_tag(map::RoomKey room, std::string tag) {
    AreaEdit edit = area_edit::AddRoomTag{std::move(tag), room};
    co_return co_await edit_one(std::move(edit));
}

MapBackend::Task<void> DocumentTier::remove_room_tag(map::RoomKey room, std::string tag) {
    AreaEdit edit = area_edit::RemoveRoomTag{std::move(tag), room};
    co_return co_await edit_one(std::move(edit));
}

MapBackend::Task<map::Exit> DocumentTier::create_exit(map::RoomKey from, map::NewExit exit) {
    // `create_exit_in` takes its exit by value, so each run works on a fresh copy and the captured
    // one stays whole.
    auto edit = [from, exit](Document& document) { return create_exit_in(document, from, exit); };
    co_return co_await edit_for<map::Exit>(from.area_id, std::move(edit));
}

MapBackend::Task<void> DocumentTier::update_exit(map::AreaId area, map::ExitId exit,
                                                 map::ExitChanges changes) {
    // No room is named here; the area picks the document and the exit is then searched for by id
    // in its rooms.
    AreaEdit edit = area_edit::UpdateExit{std::move(changes), area, exit};
    co_return co_await edit_one(std::move(edit));
}

MapBackend::Task<void> DocumentTier::delete_exit(map::AreaId area, map::ExitId exit) {
    AreaEdit edit = area_edit::DeleteExit{area, exit};
    co_return co_await edit_one(std::move(edit));
}

MapBackend::Task<map::Label> DocumentTier::create_label(map::AreaId area, map::NewLabel label) {
    // The new label's id is made while the edit runs, so it has to come back through `edit_for`.
    auto edit = [label](Document& document) { return create_label_in(document, label); };
    co_return co_await edit_for<map::Label>(area, std::move(edit));
}

MapBackend::Task<void> DocumentTier::update_label(map::AreaId area, map::LabelId label,
                                                  map::LabelUpdate update) {
    AreaEdit edit = area_edit::UpdateLabel{std::move(update), area, label};
    co_return co_await edit_one(std::move(edit));
}

MapBackend::Task<void> DocumentTier::delete_label(map::AreaId area, map::LabelId label) {
    AreaEdit edit = area_edit::DeleteLabel{area, label};
    co_return co_await edit_one(std::move(edit));
}

MapBackend::Task<map::Shape> DocumentTier::create_shape(map::AreaId area, map::NewShape shape) {
    // Goes through `edit_for` for the same reason as a label: the caller needs the id and the
    // filled-in defaults.
    auto edit = [shape](Document& document) { return create_shape_in(document, shape); };
    co_return co_await edit_for<map::Shape>(area, std::move(edit));
}

MapBackend::Task<void> DocumentTier::update_shape(map::AreaId area, map::ShapeId shape,
                                                  map::ShapeUpdate update) {
    // `shape` only names the target; the new values are all in `update`, which is moved as it is
    // not used again.
    AreaEdit edit = area_edit::UpdateShape{std::move(update), area, shape};
    co_return co_await edit_one(std::move(edit));
}

MapBackend::Task<void> DocumentTier::delete_shape(map::AreaId area, map::ShapeId shape) {
    AreaEdit edit = area_edit::DeleteShape{area, shape};
    co_return co_await edit_one(std::move(edit));
}

} // namespace tarvex_maps::storage
