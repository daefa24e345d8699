#include "windows/automations/message.hpp"

#include "windows/wrapped_impl.hpp"

namespace tarvex_ui::windows {

template struct Wrapped<automations::loading::Message>;
template struct Wrapped<automations::navigation::Message>;
template struct Wrapped<automations::sidebar::Message>;
template struct Wrapped<automations::item_editor::Message>;
template struct Wrapped<automations::folder_page::Message>;
template struct Wrapped<automations::module_page::Message>;
template struct Wrapped<automations::palette::Message>;
template struct Wrapped<automations::session::Message>;
template struct Wrapped<automations::editing::Message>;
template struct Wrapped<automations::discover::Message>;
template struct Wrapped<automations::install::Message>;
template struct Wrapped<automations::package_settings::Message>;
template struct Wrapped<automations::package_editor::Message>;
template struct Wrapped<automations::uninstall::Message>;
template struct Wrapped<automations::package_page::Message>;
template struct Wrapped<automations::package_updates::Message>;
template struct Wrapped<automations::edit_copy::Message>;
template struct Wrapped<automations::private_and_shared::Message>;

} // namespace tarvex_ui::windows
