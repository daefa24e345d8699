#pragma once

#include "app/app.hpp"
#include "support/cloud_handle.hpp"
#include "windows/main_window/state.hpp"
#include "windows/main_window/window.hpp"

#include <chrono>
#include <cstddef>
#include <optional>
#include <ranges>
#include <string>
#include <type_traits>
#include <variant>

namespace tarvex_ui::testing {

/// An application state as after boot, with no home folder: nothing is read or written, and
/// the clock shows `kTestNow`.
inline app::AppState app_state(bool signed_in = false) {
    app::AppState state;
    state.services.now = [] { return kTestNow; };
    state.cloud.handle = cloud_handle(signed_in);
    state.cloud.upgrade_prompt_allowed = true;
    return state;
}

inline tarvex_toolkit::window::WindowId window_id(std::uint64_t value) {
    return tarvex_toolkit::window::WindowId{value};
}

/// Adds a main window showing `panes`, one column each.
inline void add_main_window(app::AppState& state, std::uint64_t id,
                            std::vector<sessions::SessionPaneId> panes = {}) {
    auto window =
        windows::main_window::make_state(window_id(id), state.cloud.handle.account.load());
    for (const sessions::SessionPaneId& pane : panes) {
        window.layout.columns.push_back(pane_layout::PaneColumn{pane_layout::PaneNode(pane), 1});
    }
    pane_layout::rebuild_pane_grid(window.layout);
    state.windows.emplace(window_id(id), std::move(window));
}

/// Every pane the main window's layout holds, column by column.
inline std::vector<sessions::SessionPaneId> leaves(const app::AppState& state, std::uint64_t id) {
    return windows::main_window::collect_leaves(
        std::get<windows::Box<windows::main_window::State>>(state.windows.at(window_id(id))).get());
}

/// Window `id`, of kind `S`; throws, failing the test, when there is no such window.
template <typename S> S& window_at(app::AppState& state, tarvex_toolkit::window::WindowId id) {
    return std::get<windows::Box<S>>(state.windows.at(id)).get();
}
template <typename S>
const S& window_at(const app::AppState& state, tarvex_toolkit::window::WindowId id) {
    return std::get<windows::Box<S>>(state.windows.at(id)).get();
}

/// Whether window `id` is open and of kind `S`.
template <typename S>
bool has_window(const app::AppState& state, tarvex_toolkit::window::WindowId id) {
    return app::window_state<S>(state, id) != nullptr;
}

/// How many windows of kind `S` are open.
template <typename S> std::size_t window_count(const app::AppState& state) {
    return static_cast<std::size_t>(std::ranges::distance(app::windows_of<S>(state)));
}

/// The message of the window kind whose envelope is `E` that `message` carries; none for a
/// message of another kind.
template <typename E> const decltype(E::message)* kind_message(const app::WindowMessage& message) {
    const auto* box = std::get_if<windows::Box<E>>(&message);
    return box ? &(*box)->message : nullptr;
}

/// The message of kind `M` that `message` carries to a window of the kind whose envelope is `E`
/// (by default that window's whole `Message`); none for any other message.
template <typename E, typename M = decltype(E::message)>
const M* window_message_of(const app::AppMessage& message) {
    const auto* routed = std::get_if<app::message::Window>(&message);
    const auto* whole = routed ? kind_message<E>(routed->message) : nullptr;
    if constexpr (std::is_same_v<M, decltype(E::message)>) {
        return whole;
    } else {
        return whole ? std::get_if<M>(whole) : nullptr;
    }
}

/// The opening of kind `O` that `message` asks for; none for any other message.
template <typename O> const O* window_open_of(const app::AppMessage& message) {
    const auto* open = std::get_if<app::message::OpenWindow>(&message);
    return open ? std::get_if<O>(&open->open) : nullptr;
}

inline void add_session(app::AppState& state, sessions::SessionId id, std::string server) {
    state.sessions.emplace(
        id, sessions::SessionRecord{.id = id,
                                    .server_name = sessions::SharedText(std::move(server)),
                                    .runtime_tx = std::nullopt,
                                    .stream = {}});
}

} // namespace tarvex_ui::testing
