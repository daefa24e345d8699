#include "windows/main_window/state.hpp"

namespace tarvex_ui::windows::main_window {

State make_state(WindowId id, tarvex_cloud::account::client::CloudAccountHandle cloud,
                 MenuMode menu) {
    State state{};
    state.id = id;
    state.cloud = std::move(cloud);
    state.layout.show_hidden = menu == MenuMode::On;
    return state;
}

} // namespace tarvex_ui::windows::main_window
