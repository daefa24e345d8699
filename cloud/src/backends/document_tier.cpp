/*
 * Turns map operations into callables that each change one Document, and hands them to
 * edit_document with the id of the area concerned. The changes themselves are made by the free
 * functions whose names end in _in. Operations with no result pass their callable straight to
 * edit_document; those that return a room, exit, label or shape go through edit_for, which carries
 * the value out. The operations' callables own copies of their inputs and leave them unchanged, so
 * a repeated run would start from the same values.
 */
#include "backends/document_tier.hpp"

#include <optional>
#include <utility>

// Every callable handed to a coroutine here is a named object first: g++ 12 may destroy a
// temporary of a co_await operand twice.

namespace tarvex_cloud::backends {

// Adapts an edit that yields a T to edit_document, which reports only success or failure: the
// wrapper stores the T in this coroutine's frame and passes on the bare outcome. The frame
// outlives the awaited call, which is what makes the captured reference to made valid; a
// DocumentEdit kept beyond that call must not be run.
template <typename T, typename Edit>
MapBackend::Task<T> DocumentTier::edit_for(AreaId area, Edit edit) {
    std::optional<T> made;
    DocumentEdit keep = [&made, edit](Document& document) mutable {
        auto result = edit(document);
        // The error goes back through edit_document instead of being stored here, so edit_document
        // learns that the edit failed and the caller gets one error path.
        if (!result) return CloudResult<void>(std::unexpected(std::move(result.error())));
        // Assignment replaces an earlier value, so if the edit is run more than once the caller
        // receives the result of the last successful run.
        made = std::move(*result);
        return CloudResult<void>();
    };
    auto kept = co_await edit_document(area, std::move(keep));
    if (!kept) co_return std::unexpected(std::move(kept.error()));
    // Reading made without a test relies on edit_document reporting success only after the edit
    // has run and succeeded.
    co_return std::move(*made);
}

MapBackend::Task<void> DocumentTier::set_area_property(AreaId area, std::string name,
                                                       std::string value) {
    DocumentEdit edit = [name, value](Document& document) {
        return set_area_property_in(document, name, value);
    };
    co_return co_await edit_document(area, std::move(edit));
}

MapBackend::Task<void> DocumentTier::delete_area_property(AreaId area, std::string name) {
    DocumentEdit edit = [name](Document& document) {
        return delete_area_property_in(document, name);
    };
    co_return co_await edit_document(area, std::move(edit));
}

// The lambda stays auto here because it returns a map::Room result, not the void result a
// DocumentEdit gives; edit_for does the wrapping.
MapBackend::Task<map::Room> DocumentTier::upsert_room(RoomKey room, RoomUpdate update) {
    auto edit = [room, update](Document& document) {
        return upsert_room_in(document, room, update);
    };
    co_return co_await edit_for<map::Room>(room.area_id, std::move(edit));
}

MapBackend::Task<void> DocumentTier::delete_room(RoomKey room) {
    // The room key serves twice: its area_id selects the document, and the whole key goes into the
    // edit to find the room there.
    DocumentEdit edit = [room](Document& document) { return delete_room_in(document, room); };
    co_return co_await edit_document(room.area_id, std::move(edit));
}

MapBackend::Task<void> DocumentTier::set_room_property(RoomKey room, std::string name,
                                                       std::string value) {
    DocumentEdit edit = [room, name, value](Document& document) {
        return set_room_property_in(document, room, name, value);
    };
    co_return co_await edit_document(room.area_id, std::move(edit));
}

MapBackend::Task<void> DocumentTier::delete_room_property(RoomKey room, std::string name) {
    DocumentEdit edit = [room, name](Document& document) {
        return delete_room_property_in(document, room, name);
    };
    co_return co_await edit_document(room.area_id, std::move(edit));
}

MapBackend::Task<void> DocumentTier::add_room_tag(RoomKey room, std::string tag) {
    DocumentEdit edit = [room, tag](Document& document) {
        return add_room_tag_in(document, room, tag);
    };
    co_return co_await edit_document(room.area_id, std::move(edit));
}

MapBackend::Task<void> DocumentTier::remove_room_tag(RoomKey room, std::string tag) {
    DocumentEdit edit = [room, tag](Document& document) {
        return remove_room_tag_in(document, room, tag);
    };
    co_return co_await edit_document(room.area_id, std::move(edit));
}

MapBackend::Task<map::Exit> DocumentTier::create_exit(RoomKey from, NewExit exit) {
    auto edit = [from, exit](Document& document) { return create_exit_in(document, from, exit); };
    co_return co_await edit_for<map::Exit>(from.area_id, std::move(edit));
}

// An exit is named by its id alone within the document, so the caller must supply the area; no
// room key is needed.
MapBackend::Task<void> DocumentTier::update_exit(AreaId area, ExitId exit, ExitChanges changes) {
    DocumentEdit edit = [exit, changes](Document& document) {
        return update_exit_in(document, exit, changes);
    };
    co_return co_await edit_document(area, std::move(edit));
}

MapBackend::Task<void> DocumentTier::delete_exit(AreaId area, ExitId exit) {
    DocumentEdit edit = [exit](Document& document) { return delete_exit_in(document, exit); };
    co_return co_await edit_document(area, std::move(edit));
}

// The label passed in has no id yet; the map::Label returned is the one create_label_in made, and
// its id is what update_label and delete_label take.
MapBackend::Task<map::Label> DocumentTier::create_label(AreaId area, NewLabel label) {
    auto edit = [label](Document& document) { return create_label_in(document, label); };
    co_return co_await edit_for<map::Label>(area, std::move(edit));
}

MapBackend::Task<void> DocumentTier::update_label(AreaId area, LabelId label, LabelUpdate update) {
    DocumentEdit edit = [label, update](Document& document) {
        return update_label_in(document, label, update);
    };
    co_return co_await edit_document(area, std::move(edit));
}

MapBackend::Task<void> DocumentTier::delete_label(AreaId area, LabelId label) {
    DocumentEdit edit = [label](Document& document) { return delete_label_in(document, label); };
    co_return co_await edit_document(area, std::move(edit));
}

MapBackend::Task<map::Shape> DocumentTier::create_shape(AreaId area, NewShape shape) {
    auto edit = [shape](Document& document) { return create_shape_in(document, shape); };
    co_return co_await edit_for<map::Shape>(area, std::move(edit));
}

// Only the id and the requested changes travel in the edit, so they are applied to the shape as
// the document holds it when the edit runs, not to a copy read earlier.
MapBackend::Task<void> DocumentTier::update_shape(AreaId area, ShapeId shape, ShapeUpdate update) {
    DocumentEdit edit = [shape, update](Document& document) {
        return update_shape_in(document, shape, update);
    };
    co_return co_await edit_document(area, std::move(edit));
}

MapBackend::Task<void> DocumentTier::delete_shape(AreaId area, ShapeId shape) {
    DocumentEdit edit = [shape](Document& document) { return delete_shape_in(document, shape); };
    co_return co_await edit_document(area, std::move(edit));
}

} // namespace tarvex_cloud::backends
