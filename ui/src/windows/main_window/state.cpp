/*
 * Builds the state of a new main window, in which a menu mode of On becomes the layout's
 * show_hidden flag.
 */
#include "windows/main_window/state.hpp"

namespace tarvex_ui::windows::main_window {

State make_state(
    WindowId id,
    std::shared_ptr<const tarvex_cloud::account::records::CloudAccountSnapshot> account,
    MenuMode menu) {
    State state{};
    state.id = id;
    state.account = std::move(account);
    state.layout.show_hidden = menu == MenuMode::On;
    return state;
}

} // namespace tarvex_ui::windows::main_window
