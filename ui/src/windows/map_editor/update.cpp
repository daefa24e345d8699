#include "windows/map_editor/update.hpp"

#include "variant/overloaded.hpp"
#include "windows/map_editor/map_canvas.hpp"

namespace tarvex_ui::windows::map_editor {
Update map_editor_update(State& state, Message message) {
    return std::visit(
        tarvex_platform::variant::Overloaded{
            [](SignInPressed) {
                return Update{.task = {}, .request = Request(request::OpenAccountSettings{})};
            },
            [&](DismissSigninBanner) {
                state.signin_banner_dismissed = true;
                return Update{.task = {}, .request = Request(request::DismissSigninBanner{})};
            },
            [&](CloseDialog) {
                state.dialog.reset();
                return Update{};
            },
            [&](PaneResized resized) {
                state.panes.resize(resized.split, resized.ratio);
                return Update{};
            },
            [&](CurrentLocation location) {
                state.room_number = location.room_number;
                state.area = location.area;
                map_canvas_locate(state, location);
                return Update{};
            },
            [&](MapView canvas) {
                if (!canvas.message) return Update{};
                return map_canvas_update(state, canvas.message->message);
            },
            [&](ItemCreated created) { return map_item_created(state, std::move(created)); },
        },
        std::move(message));
}

} // namespace tarvex_ui::windows::map_editor
