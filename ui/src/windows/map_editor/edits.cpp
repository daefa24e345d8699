#include "windows/map_editor/edits.hpp"

#include "logging/log.hpp"
#include "mapper/mapper.hpp"
#include "variant/overloaded.hpp"
#include "view/editor_state.hpp"
#include "windows/map_editor/tasks.hpp"

#include <utility>

namespace tarvex_ui::windows::map_editor {
namespace {

namespace logging = tarvex_platform::logging;
namespace mapper = tarvex_maps::mapper;
namespace task = tarvex_toolkit::task;

const logging::Target kEditLog{"tarvex_ui::windows::map_editor"};

void log_refusal(const mapper::CreatedRooms& refused) {
    switch (refused.outcome) {
    case mapper::RoomsCreation::NumberTaken:
        logging::info(kEditLog,
                      "map editor: room {} was made meanwhile by another writer; nothing "
                      "changed",
                      refused.taken);
        return;
    case mapper::RoomsCreation::AreaMissing:
        logging::info(kEditLog, "map editor: the area is no longer loaded; nothing changed");
        return;
    case mapper::RoomsCreation::DroppedByCap:
        logging::info(kEditLog, "map editor: the session maps are full; nothing changed");
        return;
    case mapper::RoomsCreation::Created:
        return;
    }
}

// The secret flags of properties that only the cloud stores: sent for areas of the cloud tier,
// kept in memory for the others.
task::Task<Message> marks_to_store(State& state, std::vector<mapper::SecretMarks> marks) {
    mapper::Mapper* maps = editor_maps(state);
    if (marks.empty() || maps == nullptr) return {};
    const std::set<AreaId> cloud = maps->backend()->cloud_area_ids();
    std::erase_if(
        marks, [&cloud](const mapper::SecretMarks& set) { return !cloud.contains(set.area_id); });
    if (marks.empty()) return {};
    if (!state.secret_marks) {
        logging::warn(kEditLog,
                      "map editor: secret marks of {} room properties are kept in memory "
                      "only: no cloud call stores them",
                      marks.front().room_properties.size());
        return {};
    }
    return store_secret_marks(state.secret_marks, std::move(marks));
}

// What a run leaves to do: its creations and the secret flags to store.
// An undo or redo may take away what is selected: the inspector would show an item that is
// gone.
void drop_gone_from_selection(State& state) {
    namespace view = tarvex_mapview::view;
    if (!state.view) return;
    const auto snapshot = view::view_snapshot(state.view->mapper);
    const auto* area = view::loaded_area(snapshot, state.view->area);
    if (area == nullptr) return;
    boost::unordered::erase_if(state.view->selection, [&](const view::MapItem& item) {
        switch (item.kind) {
        case view::MapItem::Kind::Room:
            return !tarvex_maps::model::area_find_room(*area, item.room_number);
        case view::MapItem::Kind::Label:
            return view::find_by_id(area->labels, item.id) == nullptr;
        case view::MapItem::Kind::Shape:
            return view::find_by_id(area->shapes, item.id) == nullptr;
        }
        return false;
    });
}

Update finish_run(State& state, commands::Run run) {
    if (run.refused) log_refusal(*run.refused);
    // The tick is to load the inspector again for changes made elsewhere, not for these.
    state.inspector_area_rev = shown_area_revision(state);
    task::Task<Message> tasks = marks_to_store(state, std::move(run.marks));
    if (!run.creations.empty()) {
        tasks.append(creation_tasks(state.view->mapper, std::move(run.creations)));
    }
    return {.task = std::move(tasks), .request = {}};
}

} // namespace

Applied apply_edit_command(State& state, std::optional<commands::EditCommand> command) {
    if (!command) return {};
    mapper::Mapper* maps = editor_maps(state);
    if (maps == nullptr || !shown_area_editable(state)) {
        logging::info(kEditLog, "map editor: ignoring mutation — the active area is view-only");
        return {};
    }
    commands::Recorded recorded =
        commands::edit_history_record(state.history, *maps, std::move(*command));
    return {.update = finish_run(state, std::move(recorded.run)),
            .command_id = recorded.command_id};
}

Update undo_step(State& state) {
    mapper::Mapper* maps = editor_maps(state);
    if (maps == nullptr || !shown_area_editable(state)) return {};
    std::optional<commands::Run> run = commands::edit_history_undo(state.history, *maps);
    if (!run) return {};
    drop_gone_from_selection(state);
    return finish_run(state, std::move(*run));
}

Update redo_step(State& state) {
    mapper::Mapper* maps = editor_maps(state);
    if (maps == nullptr || !shown_area_editable(state)) return {};
    std::optional<commands::Run> run = commands::edit_history_redo(state.history, *maps);
    if (!run) return {};
    drop_gone_from_selection(state);
    return finish_run(state, std::move(*run));
}

Update record_creation(State& state, const commands::CreationResult& result) {
    using tarvex_platform::variant::Overloaded;
    namespace view = tarvex_mapview::view;
    mapper::Mapper* maps = editor_maps(state);
    if (maps == nullptr) return {};
    const auto awaited = [&](std::uint64_t command_id) {
        return state.pending_selection_command == command_id;
    };
    std::visit(Overloaded{
                   [&](const commands::created::Label& label) {
                       if (label.result && awaited(label.command_id)) {
                           view::map_view_add_to_selection(*state.view,
                                                           view::MapItem::label(*label.result));
                       }
                   },
                   [&](const commands::created::Shape& shape) {
                       if (shape.result && awaited(shape.command_id)) {
                           view::map_view_add_to_selection(*state.view,
                                                           view::MapItem::shape(*shape.result));
                       }
                   },
                   [](const commands::created::Exit&) {},
               },
               result.item);
    commands::edit_history_record_creation(state.history, *maps, result);
    return {};
}

Update secret_marks_stored(State& state, const secrets::SecretMarksStored& stored) {
    if (!stored.error) return {};
    logging::warn(kEditLog, "map editor: secret marks not stored: {}", *stored.error);
    mapper::Mapper* maps = editor_maps(state);
    if (maps == nullptr) return {};
    mapper::SecretMarks undone = stored.marks;
    undone.secret = !stored.marks.secret;
    mapper::mapper_set_secret_marks(*maps, undone);
    return {};
}

} // namespace tarvex_ui::windows::map_editor
