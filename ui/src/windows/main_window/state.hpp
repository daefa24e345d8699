#pragma once

#include "account/records/account_snapshot.hpp"
#include "components/connect_dialog/state.hpp"
#include "element/geometry.hpp"
#include "pane_layout/pane_layout.hpp"
#include "sessions/open_session.hpp"
#include "sessions/session_records.hpp"
#include "window/window_id.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace tarvex_ui::windows::main_window {

using tarvex_toolkit::window::WindowId;

namespace connect = components::connect_dialog;

/// One main window: its own title bar, the session panes it shows and its connect dialog.
struct State {
    WindowId id{};
    /// The account as the application last told the window of it: the view reads this,
    /// never the cell. Never null.
    std::shared_ptr<const tarvex_cloud::account::records::CloudAccountSnapshot> account;
    /// The columns of session panes, what the grid shows of them, the hidden panes, the menu
    /// mode and the active session.
    pane_layout::PaneLayout layout;
    std::optional<connect::State> connect_dialog;
    /// How sessions are opened: the id counter, settings and credential store all windows
    /// share.
    std::shared_ptr<sessions::SessionServices> services = sessions::shared_session_services();
    bool maximized = false;
};

/// Whether a new window starts in menu mode, which shows the toolbar and the hidden panes.
enum class MenuMode { On, Off };

/// A new main window with no panes, showing `account`. A window the application opens starts
/// in menu mode; one made by detaching a pane does not.
[[nodiscard]] State
make_state(WindowId id,
           std::shared_ptr<const tarvex_cloud::account::records::CloudAccountSnapshot> account,
           MenuMode menu = MenuMode::On);

} // namespace tarvex_ui::windows::main_window
