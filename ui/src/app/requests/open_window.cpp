#include "app/requests/requests.hpp"
#include "window/operations.hpp"

#include <utility>
#include <variant>

namespace tarvex_ui::app::requests {

namespace {
namespace window = tarvex_toolkit::window;
}

AppTask open_desktop_window(WindowOpen open) {
    const auto settings = std::visit(
        []<typename O>(const O&) { return AppWindows::KindOfOpen<O>::settings(); }, open);
    return window::open(settings,
                        [open = std::move(open)](WindowId id) {
                            return AppMessage(message::WindowOpened{id, open});
                        })
        .task;
}

} // namespace tarvex_ui::app::requests
