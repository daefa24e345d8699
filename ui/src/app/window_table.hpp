#pragma once

// The application's windows, and how their code is laid out.
//
// This table is the one list of window kinds. The application keeps its windows as one
// `std::map<WindowId, AppWindows::State>`, carries one window message (`message::Window`:
// the window's id and an `AppWindows::Message`), opens every kind with one
// `message::OpenWindow` (an `AppWindows::Open`) answered by one `message::WindowOpened`, and
// its update, view, title and subscription are one visit over the table each
// (`window_kind.hpp`). A new window is one row below and `requests/<window>.cpp`: its
// `handle_request`, `open_window` and `window_opened` overloads (declared in
// `requests/requests.hpp`), what the application does with the window's `Request` and on
// opening one. The compiler checks that every row has every piece.
//
// A window's types cross into the application boxed, so that only the window's own sources
// compile them: `app/` includes a window's `window.hpp` and `request.hpp`, never its state,
// messages, update or view. `window.hpp` forward-declares `State` and `Envelope` (the
// window's `Message` in a nominal type) and gives `Open`, what opening one asks, the row
// `Window` (settings, title, subscription, update and view over `Box<State>` and
// `Box<Envelope>`, and `open`, the state made from an `AppContext`), and the few functions
// through which the application reads, changes or messages a window. `window.cpp` defines
// them and instantiates the boxes (`windows/box_impl.hpp`); `message.hpp` ends with
// `Envelope` and `boxed(Message)`, for sends from outside the window.
//
// One folder a window, `windows/<window>/`, namespace `tarvex_ui::windows::<window>`:
// - `state.hpp`: `State`, a plain struct, and `make_state` where the window needs one;
// - `message.hpp`: `Message`, what happened;
// - `request.hpp`: `Request`, what the window asks of the application, a variant of the
//   structs in namespace `request`;
// - `update.{hpp,cpp}`: `<window>_update(State&, Message)` changes only the state and returns
//   `WindowUpdate<Message, Request>`: its tasks and, when it asks something, its request;
// - `view.{hpp,cpp}`: `<window>_view(const State&)` reads the state and the look it is given
//   (`const looks::WindowLooks&`, last, which the application keeps and builds again when the
//   appearance changes), never a look of its own making; the automations window, whose
//   sections read their look from the state, keeps it there, set by the application whenever
//   it builds its looks again;
// - `tasks.{hpp,cpp}`: every `task::perform` and client call of the window, nothing else;
// - `window.{hpp,cpp}`: the window as the application holds it, as above.
// A window that shows sessions reads the open sessions (`const sessions::SessionRecords&`) after
// its state (and message), and asks with a request for any change to one. A page or pane that
// grows becomes a subfolder with the same files. What two windows share is in `components/`;
// no window includes another's files. Where each folder is: `ui/README.md`.
//
// Conventions:
// - To start a whole window, copy the connect dialog (`components/connect_dialog/`); for a
//   section of a window, the settings window's social panel (`windows/settings/social/`).
// - Interactive elements carry ids `<window>-<section>-<thing>`; tests find them by id.
// - Tests mirror the folders: `ui/tests/windows/<window>/{update,view,tasks}_test.cpp`.
// - Updates and views are pure: no file, clock, channel send, keyring or global; effects are
//   returned as tasks. No update or view reads the account cell: a window that needs the
//   account keeps it as state, which the application sets after every update that published
//   one. Every visit names every alternative, so a new message without an arm does not
//   compile; a bare `bool` parameter is an enum or an options struct.
// - The log target is the namespace of the code that logs; messages are in lower case.

#include "app/window_kind.hpp"
#include "windows/automations/window.hpp"
#include "windows/main_window/window.hpp"
#include "windows/map_editor/window.hpp"
#include "windows/settings/window.hpp"

namespace tarvex_ui::app {

namespace window_rows {
using Main = WindowKind<windows::main_window::Window>;
using Settings = WindowKind<windows::settings::Window>;
using MapEditor = WindowKind<windows::map_editor::Window>;
using Automations = WindowKind<windows::automations::Window>;
} // namespace window_rows

/// Every kind of window the application opens.
using AppWindows = WindowTable<window_rows::Main, window_rows::Settings, window_rows::MapEditor,
                               window_rows::Automations>;

using WindowState = AppWindows::State;
using WindowMessage = AppWindows::Message;
using WindowOpen = AppWindows::Open;

} // namespace tarvex_ui::app
