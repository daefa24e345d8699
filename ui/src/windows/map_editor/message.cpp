#include "windows/map_editor/message.hpp"

#include "windows/wrapped_impl.hpp"

namespace tarvex_ui::windows {

template struct Wrapped<map_editor::canvas::CanvasMessage>;
template struct Wrapped<map_editor::inspector::InspectorMessage>;
template struct Wrapped<map_editor::area_list::AreaListMessage>;
template struct Wrapped<map_editor::dialogs::DialogMessage>;
template struct Wrapped<map_editor::secrets::SecretsMessage>;
template struct Wrapped<map_editor::servers::ServersMessage>;

} // namespace tarvex_ui::windows
