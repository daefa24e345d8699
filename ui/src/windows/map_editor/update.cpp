#include "windows/map_editor/update.hpp"

#include "mapper/mapper.hpp"
#include "variant/overloaded.hpp"
#include "view/editor_state.hpp"
#include "windows/map_editor/area_list/update.hpp"
#include "windows/map_editor/canvas/update.hpp"
#include "windows/map_editor/dialogs/copying.hpp"
#include "windows/map_editor/dialogs/update.hpp"
#include "windows/map_editor/inspector/update.hpp"
#include "windows/map_editor/map_canvas.hpp"
#include "windows/map_editor/secrets/update.hpp"
#include "windows/map_editor/servers/update.hpp"
#include "windows/map_editor/tasks.hpp"

namespace tarvex_ui::windows::map_editor {
namespace {

namespace view = tarvex_mapview::view;
namespace mapper = tarvex_maps::mapper;

// How long the "copying not allowed" notice stays.
constexpr std::chrono::seconds kCopyNoticeTime{5};

void forget_old_copy_notice(State& state, std::chrono::steady_clock::time_point now) {
    if (!state.copy_refused) return;
    if (!state.copy_refused->seen_at) {
        state.copy_refused->seen_at = now;
        return;
    }
    if (now - *state.copy_refused->seen_at >= kCopyNoticeTime) state.copy_refused.reset();
}

Update tick(State& state, const Tick& beat) {
    forget_old_copy_notice(state, beat.at);
    mapper::Mapper* maps = editor_maps(state);
    if (maps == nullptr) return {};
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
    const std::uint64_t generation = maps->sync_generation().load();
    if (state.sync_generation_seen == generation) return shown;
    state.sync_generation_seen = generation;
    state.catalogue = {};
    // The folders and the server listing follow what the sync engine stored.
    std::vector<tarvex_toolkit::task::Task<Message>> fetches;
    if (state.view && state.view->mapper) {
        fetches.push_back(list_atlases(state.view->mapper, generation));
        if (state.cloud.account.load()->signed_in) {
            fetches.push_back(fetch_area_list(*state.cloud.client, state.view->mapper, generation));
        }
    }
    if (state.home) fetches.push_back(list_servers(*state.home));
    fetches.push_back(std::move(shown.task));
    return {.task = tarvex_toolkit::task::batch(std::move(fetches)),
            .request = std::move(shown.request)};
}

// A pan or a zoom changes the canvas only, never what the side panes show.
bool moves_only_the_camera(const Message& message) {
    const auto* wrapped = std::get_if<Canvas>(&message);
    if (wrapped == nullptr) return false;
    const auto* shown = std::get_if<canvas::MapView>(&wrapped->message);
    if (shown == nullptr || !shown->message) return false;
    const view::MapEditorMessage& moved = shown->message->message;
    return std::holds_alternative<view::editor_message::Pan>(moved) ||
           std::holds_alternative<view::editor_message::Zoom>(moved);
}

} // namespace

Update map_editor_update(State& state, Message message) {
    using tarvex_platform::variant::Overloaded;
    if (!moves_only_the_camera(message)) ++state.panes_revision;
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
                              (void)map_canvas_locate(state, location);
                              return Update{};
                          },
                          [&](const Shortcut& key) {
                              // Every editor's listener hears the key; the window it went to acts.
                              if (key.window != state.id) return Update{};
                              return canvas::canvas_action_update(state, key.action);
                          },
                          [&](const Tick& beat) { return tick(state, beat); },
                          [&](Canvas& wrapped) {
                              return canvas::canvas_update(state, std::move(wrapped.message));
                          },
                          [&](Inspector& wrapped) {
                              return inspector::map_editor_inspector_update(
                                  state, std::move(wrapped.message));
                          },
                          [&](AreaList& wrapped) {
                              return area_list::area_list_update(state, std::move(wrapped.message));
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

} // namespace tarvex_ui::windows::map_editor
