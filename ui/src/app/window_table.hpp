#pragma once

// The application's windows, and how their code is laid out.
//
// This table is the one list of window kinds. The application keeps its windows as one
// `std::map<WindowId, AppWindows::State>`, carries one window message (`message::Window`:
// the window's id and an `AppWindows::Message`), and its update, view, title and subscription
// are one visit over the table each (`window_kind.hpp`). A new window is one row below, its
// `requests::handle_request` overload (declared in `requests/requests.hpp`) and
// `requests/<window>.cpp`, what the application does with the window's `Request`. The
// compiler checks that every row has every piece.
//
// One folder a window, `windows/<window>/`, namespace `tarvex_ui::windows::<window>`:
// - `state.hpp`: `State`, a plain struct, and `make_state` where the window needs one;
// - `message.hpp`: `Message`, what happened, and `Request`, what the window asks of the
//   application, a variant of the structs in namespace `request`;
// - `update.{hpp,cpp}`: `<window>_update(State&, Message)` changes only the state and returns
//   `WindowUpdate<Message, Request>`: its tasks and, when it asks something, its request;
// - `view.{hpp,cpp}`: `<window>_view(const State&)` reads the state and the look it is given;
// - `tasks.{hpp,cpp}`: every `task::perform` and client call of the window, nothing else;
// - `window.hpp`: settings, title and subscription, the only header `app/` includes.
// A window that shows sessions takes the open sessions after its state (and message). A page
// or pane that grows becomes a subfolder with the same files.
//
// Conventions:
// - To start a whole window, copy the connect dialog (`components/connect_dialog/`); for a
//   section of a window, the settings window's social panel (`windows/settings/social/`).
// - Interactive elements carry ids `<window>-<section>-<thing>`; tests find them by id.
// - Tests mirror the folders: `ui/tests/windows/<window>/{update,view,tasks}_test.cpp`.
// - Updates and views are pure: no file, clock, channel send, keyring or global; effects are
//   returned as tasks. Every visit names every alternative, so a new message without an arm
//   does not compile; a bare `bool` parameter is an enum or an options struct.
// - The log target is the namespace of the code that logs; messages are in lower case.

#include "app/window_kind.hpp"
#include "windows/automations/window.hpp"
#include "windows/main_window/window.hpp"
#include "windows/map_editor/window.hpp"
#include "windows/settings/window.hpp"

namespace tarvex_ui::app {

namespace window_rows {
namespace main_window = windows::main_window;
namespace settings_window = windows::settings;
namespace map_editor = windows::map_editor;
namespace automations = windows::automations;

using Main = WindowKind<main_window::State, main_window::Message, main_window::Request,
                        &main_window::main_window_settings, &main_window::main_window_title,
                        &main_window::main_window_subscription, &main_window::main_window_update,
                        &main_window::main_window_view>;
using Settings =
    WindowKind<settings_window::State, settings_window::Message, settings_window::Request,
               &settings_window::settings_window_settings, &settings_window::settings_window_title,
               &settings_window::settings_window_subscription,
               &settings_window::settings_window_update, &settings_window::settings_window_view>;
using MapEditor = WindowKind<map_editor::State, map_editor::Message, map_editor::Request,
                             &map_editor::map_editor_settings, &map_editor::map_editor_title,
                             &map_editor::map_editor_subscription, &map_editor::map_editor_update,
                             &map_editor::map_editor_view>;
using Automations =
    WindowKind<automations::State, automations::Message, automations::Request,
               &automations::automations_window_settings, &automations::automations_window_title,
               &automations::automations_window_subscription,
               &automations::automations_window_update, &automations::automations_window_view>;
} // namespace window_rows

/// Every kind of window the application opens.
using AppWindows = WindowTable<window_rows::Main, window_rows::Settings, window_rows::MapEditor,
                               window_rows::Automations>;

using WindowState = AppWindows::State;
using WindowMessage = AppWindows::Message;

} // namespace tarvex_ui::app
