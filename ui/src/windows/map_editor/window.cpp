/*
 * Connects the map editor to the application's window table and gives the application its few
 * direct ways into an editor's state. Messages travel boxed: the subscription and the view wrap
 * each `Message` in an `Envelope`, and the update unwraps it, runs `map_editor_update` and boxes
 * what comes back. `open` gathers an editor's parts from the request and the application context
 * into a new state. The setters at the end write the state at once, without a message passing
 * through the update.
 */
#include "windows/map_editor/window.hpp"

#include "event/event.hpp"
#include "view/editor_state.hpp"
#include "windows/box_impl.hpp"
#include "windows/map_editor/canvas/canvas_actions.hpp"
#include "windows/map_editor/commands/clipboard.hpp"
#include "windows/map_editor/message.hpp"
#include "windows/map_editor/snapshot_stream.hpp"
#include "windows/map_editor/state.hpp"
#include "windows/map_editor/tasks.hpp"
#include "windows/map_editor/update.hpp"
#include "windows/map_editor/view.hpp"

#include <array>
#include <chrono>
#include <string_view>

namespace tarvex_ui::windows {
// Both types are complete here through `state.hpp` and `message.hpp`. `window.hpp` only forward
// declares them, so the box members that need a complete type are instantiated in this source.
template class Box<map_editor::State>;
template class Box<map_editor::Envelope>;
} // namespace tarvex_ui::windows

namespace tarvex_ui::windows::map_editor {
namespace {

namespace event = tarvex_toolkit::event;
namespace subscription = tarvex_toolkit::subscription;

constexpr tarvex_toolkit::element::Size kMapEditorMinSize{600, 400};
constexpr std::chrono::milliseconds kTickPeriod{500};

} // namespace

tarvex_toolkit::window::Settings Window::settings() { return {.min_size = kMapEditorMinSize}; }

// Falls back to the plain title when no view is open and also when the snapshot does not yield the
// viewed area. An area named "Harbor" gives "tarvex map editor - Harbor".
std::string Window::title(const State& state) {
    constexpr std::string_view kTitle = "tarvex map editor";
    if (!state.view) return std::string(kTitle);
    const auto* area = tarvex_mapview::view::loaded_area(editor_snapshot(state), state.view->area);
    if (area == nullptr) return std::string(kTitle);
    return std::string(kTitle) + " - " + area->name;
}

subscription::Subscription<Box<Envelope>> Window::subscription(const State& state) {
    auto keys = subscription::listen([](const event::Event& happened, event::Status status,
                                        WindowId window) -> std::optional<Message> {
        // Returning no message drops the event, so an event that maps to no shortcut never reaches
        // the update.
        auto action = keyboard_shortcut_action(happened, status);
        if (!action) return std::nullopt;
        return Message(Shortcut{window, std::move(*action)});
    });
    // The beat carries the sync queue and generation: the update may not read the mapper.
    keys.append(subscription::every(kTickPeriod)
                    .map([maps = std::weak_ptr(state.maps)](subscription::Tick beat) {
                        // The weak pointer keeps this subscription from prolonging the mapper's
                        // life. The temporary from `lock()` lasts until `window_beat` returns, so
                        // the mapper cannot be destroyed during the call; once it is gone, or was
                        // never there, the call gets null.
                        return Message(window_beat(maps.lock().get(), beat.at));
                    }));
    if (state.maps) {
        keys.append(published_snapshots(state.id, state.maps));
    }
    // Boxing comes last, once for the merged keys, beats and snapshots, so the sources above can
    // all speak plain `Message`.
    return std::move(keys).map(boxing<Envelope>());
}

WindowUpdate<Box<Envelope>, Request> Window::update(State& state, Box<Envelope> message) {
    return boxed_update<Envelope>(map_editor_update(state, std::move(message->message)));
}

tarvex_toolkit::element::Element<Box<Envelope>> Window::view(const State& state,
                                                             const looks::WindowLooks& looks) {
    return map_editor_view(state, looks).map(boxing<Envelope>());
}

Box<State> Window::open(const Open& open, const AppContext& context) {
    // Stays null without a cloud client, and the editor is then made without secret marks.
    std::shared_ptr<SecretMarksClient> secret_marks;
    if (context.cloud.client) secret_marks = cloud_secret_marks_client(*context.cloud.client);
    // The stored value is a version, not a flag: a banner dismissed under "1.4" shows again under
    // "1.5".
    const std::optional<std::string>& dismissed = context.settings.dismissed_signin_banner_version;
    return make_state({.id = context.id,
                       .mapper = open.mapper,
                       .cloud = context.cloud,
                       .server_name = open.server_name.str(),
                       .map_scopes = context.map_scopes,
                       .signin_banner_dismissed = dismissed == context.program_version,
                       .clipboard = context.map_clipboard,
                       .secret_marks = std::move(secret_marks),
                       .home = context.home});
}

Box<Envelope> boxed(Message message) { return Envelope{std::move(message)}; }

const SharedMapperHandle& editor_mapper(const State& editor) { return editor.mapper; }

const std::string& editor_server_name(const State& editor) { return editor.server_name; }

void set_editor_map_scopes(State& editor, const tarvex_records::map_keys::MapScopes& scopes) {
    editor.map_scopes = scopes;
}

// Each call makes a separate cell. Editors share a clipboard only when they are opened with the
// same pointer, which `open` takes from the context.
std::shared_ptr<commands::ClipboardCell> shared_clipboard() {
    return std::make_shared<commands::ClipboardCell>();
}

void set_window_account(
    State& editor,
    std::shared_ptr<const tarvex_cloud::account::records::CloudAccountSnapshot> account) {
    editor.account = std::move(account);
}

const std::shared_ptr<const tarvex_cloud::account::records::CloudAccountSnapshot>&
window_account(const State& editor) {
    return editor.account;
}

Box<Envelope> current_location(std::optional<std::int32_t> room_number, AreaId area) {
    return boxed(CurrentLocation{room_number, area});
}

} // namespace tarvex_ui::windows::map_editor
