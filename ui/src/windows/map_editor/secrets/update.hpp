#pragma once

#include "windows/map_editor/secrets/message.hpp"
#include "windows/map_editor/update.hpp"

// The secrets' arm of the editor's update: the list of the shown area's secret parts and the
// cloud's answers to marking and unmarking them.
namespace tarvex_ui::windows::map_editor::secrets {

[[nodiscard]] Update secrets_update(State& state, SecretsMessage message);

} // namespace tarvex_ui::windows::map_editor::secrets
