#include "windows/settings/licenses/update.hpp"

#include "variant/overloaded.hpp"
#include "windows/settings/licenses/notices.hpp"

namespace tarvex_ui::windows::settings::licenses {

void licenses_open(State& state) {
    if (!state.notices) state.notices = tarvex_toolkit::markdown::parse(license_notices());
}

tarvex_toolkit::task::Task<Message> licenses_update(State&, Message message) {
    return std::visit(
        tarvex_platform::variant::Overloaded{
            // Links in the notices lead nowhere from here.
            [](LicenseLinkClicked&) { return tarvex_toolkit::task::Task<Message>(); },
        },
        message);
}

} // namespace tarvex_ui::windows::settings::licenses
