#include "windows/map_editor/update.hpp"

#include "mapper/mapper.hpp"
#include "variant/overloaded.hpp"
#include "view/editor_state.hpp"
#include "windows/map_editor/area_list/first_listings.hpp"
#include "windows/map_editor/area_list/update.hpp"
#include "windows/map_editor/canvas/map_canvas.hpp"
#include "windows/map_editor/canvas/update.hpp"
#include "windows/map_editor/dialogs/copy_map/update.hpp"
#include "windows/map_editor/dialogs/update.hpp"
#include "windows/map_editor/inspector/update.hpp"
#include "windows/map_editor/secrets/update.hpp"
#include "windows/map_editor/servers/update.hpp"
#include "windows/map_editor/tasks.hpp"

namespace tarvex_ui::windows::map_editor {
namespace {

namespace view = tarvex_mapview::view;

// How long the "copying not allowed" and the refused edit's notices stay.
constexpr std::chrono::seconds kNoticeTime{5};

// A notice goes once it has been seen for its time.
template <typename Notice>
void forget_old_notice(std::optional<Notice>& notice, std::chrono::steady_clock::time_point now) {
    if (!notice) return;
    if (!notice->seen_at) {
        notice->seen_at = now;
        return;
    }
    if (now - *notice->seen_at >= kNoticeTime) notice.reset();
}

Update tick(State& state, const Tick& beat) {
    forget_old_notice(state.copy_refused, beat.at);
    forget_old_notice(state.write_refused, beat.at);
    if (beat.sync) state.sync = *beat.sync;
    if (!editor_maps(state)) return {};
    if (!state.history.undo.empty() || !state.history.redo.empty()) {
        if (!shown_area_editable(state)) commands::edit_history_clear(state.history);
    }
    // The inspector follows changes made elsewhere (the window's own edits remember the
    // revision they left).
    if (shown_area_revision(state) != state.inspector_area_rev) {
        state.catalogue = {};
        inspector::inspector_sync(state);
    }
    // A copy the cloud made shows once the sync has brought it.
    Update shown = dialogs::show_pending_area(state);
    if (!beat.sync_generation || state.sync_generation_seen == beat.sync_generation) return shown;
    const std::uint64_t generation = *beat.sync_generation;
    const bool first_listing = !state.sync_generation_seen;
    state.sync_generation_seen = generation;
    // What the sync stored may add or rename maps: the lists follow, and are never left empty.
    inspector::inspector_rebuild_catalogue(state);
    // The folders and the server listing follow what the sync engine stored.
    std::vector<tarvex_toolkit::task::Task<Message>> fetches;
    if (state.maps) {
        if (first_listing) area_list::await_first_listings(state, state.account->signed_in);
        fetches.push_back(list_atlases(state.maps, generation));
        if (state.account->signed_in) {
            fetches.push_back(fetch_area_list(*state.cloud.client, state.maps, generation));
        }
    }
    if (state.home) fetches.push_back(list_servers(*state.home));
    fetches.push_back(std::move(shown.task));
    return {.task = tarvex_toolkit::task::batch(std::move(fetches)),
            .request = std::move(shown.request)};
}

// What a message may change of the side panes: a pan or a zoom nothing; a hover, a tick and
// the player's step only what they are seen to change; any other both panes.
enum class PaneReach { None, Watched, Both };

PaneReach pane_reach(const Message& message) {
    if (std::holds_alternative<Tick>(message) || std::holds_alternative<CurrentLocation>(message))
        return PaneReach::Watched;
    // The panes are built again for a new snapshot, which their inputs hold.
    if (std::holds_alternative<SnapshotPublished>(message)) return PaneReach::None;
    const auto* wrapped = std::get_if<Canvas>(&message);
    if (wrapped == nullptr) return PaneReach::Both;
    const auto* shown = std::get_if<canvas::MapView>(&wrapped->message);
    if (shown == nullptr || !shown->message) return PaneReach::Both;
    const view::MapEditorMessage& moved = shown->message->message;
    if (std::holds_alternative<view::editor_message::Pan>(moved) ||
        std::holds_alternative<view::editor_message::Zoom>(moved)) {
        return PaneReach::None;
    }
    return std::holds_alternative<view::editor_message::Hover>(moved) ? PaneReach::Watched
                                                                      : PaneReach::Both;
}

// What the side panes show of the state a watched message may change.
struct PaneMarks {
    std::optional<view::RoomKey> hovered;
    std::optional<AreaId> area;
    std::optional<std::int64_t> inspector_area_rev;
    std::optional<std::uint64_t> sync_generation_seen;
    std::size_t undo = 0;
    std::size_t redo = 0;

    explicit PaneMarks(const State& state)
        : inspector_area_rev(state.inspector_area_rev),
          sync_generation_seen(state.sync_generation_seen), undo(state.history.undo.size()),
          redo(state.history.redo.size()) {
        if (state.view) {
            hovered = state.view->hovered_room;
            area = state.view->area;
        }
    }
};

// Counts the change a watched message made: the hovered room shows in the inspector only.
void count_pane_change(State& state, const PaneMarks& before) {
    const PaneMarks after(state);
    if (after.area != before.area || after.inspector_area_rev != before.inspector_area_rev ||
        after.sync_generation_seen != before.sync_generation_seen || after.undo != before.undo ||
        after.redo != before.redo) {
        ++state.panes_revision;
    } else if (after.hovered != before.hovered) {
        ++state.inspector_revision;
    }
}

// Following the player into another area loads that area's form, not the last one's.
void follow_location(State& state, const CurrentLocation& location) {
    const std::optional<AreaId> shown = state.view ? state.view->area : std::nullopt;
    // Whether the canvas changed is read below from the area it shows.
    (void)map_canvas_locate(state, location);
    if (state.view && state.view->area != shown) inspector::inspector_sync(state);
}

Update handle_message(State& state, Message message) {
    using tarvex_platform::variant::Overloaded;
    return std::visit(Overloaded{
                          [](SignInPressed) {
                              return Update{.task = {}, .request = request::OpenAccountSettings{}};
                          },
                          [&](DismissSigninBanner) {
                              state.signin_banner_dismissed = true;
                              return Update{.task = {}, .request = request::DismissSigninBanner{}};
                          },
                          [&](PaneResized resized) {
                              state.panes.resize(resized.split, resized.ratio);
                              return Update{};
                          },
                          [&](const CurrentLocation& location) {
                              follow_location(state, location);
                              return Update{};
                          },
                          [&](const Shortcut& key) {
                              // Every editor's listener hears the key; the window it went to acts.
                              if (key.window != state.id) return Update{};
                              return canvas::canvas_action_update(state, key.action);
                          },
                          [&](const Tick& beat) { return tick(state, beat); },
                          [&](SnapshotPublished& published) {
                              take_published(state, std::move(published.published));
                              return Update{};
                          },
                          [&](Canvas& wrapped) {
                              return canvas::canvas_update(state, std::move(wrapped.message));
                          },
                          [&](Inspector& wrapped) {
                              return inspector::map_editor_inspector_update(
                                  state, std::move(wrapped.message));
                          },
                          [&](AreaList& wrapped) {
                              return area_list::take_message(state, std::move(wrapped.message));
                          },
                          [&](Dialogs& wrapped) {
                              return dialogs::dialogs_update(state, std::move(wrapped.message));
                          },
                          [&](Secrets& wrapped) {
                              return secrets::secrets_update(state, std::move(wrapped.message));
                          },
                          [&](Servers& wrapped) {
                              return servers::servers_update(state, std::move(wrapped.message));
                          },
                      },
                      message);
}

} // namespace

Update map_editor_update(State& state, Message message) {
    const PaneReach reach = pane_reach(message);
    if (reach == PaneReach::Both) ++state.panes_revision;
    if (reach != PaneReach::Watched) return handle_message(state, std::move(message));
    const PaneMarks before(state);
    Update update = handle_message(state, std::move(message));
    count_pane_change(state, before);
    return update;
}

} // namespace tarvex_ui::windows::map_editor
