#pragma once

#include "account/client/account_handle.hpp"
#include "map_keys/map_scopes.hpp"
#include "sessions/session_records.hpp"
#include "settings/settings.hpp"
#include "window/window_id.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace tarvex_ui::looks {
struct WindowLooks;
}

namespace tarvex_ui::windows {

namespace map_editor::commands {
class ClipboardCell;
}

/// What the application hands a window it opens, whatever its kind: borrowed for the call
/// that makes the window's state.
struct AppContext {
    tarvex_toolkit::window::WindowId id{};
    tarvex_cloud::account::client::CloudAccountHandle cloud;
    const tarvex_records::settings::Settings& settings;
    const sessions::SessionRecords& sessions;
    const tarvex_records::map_keys::MapScopes& map_scopes;
    /// What a copy in any map editor put there, for a paste in any other.
    std::shared_ptr<map_editor::commands::ClipboardCell> map_clipboard;
    std::optional<std::filesystem::path> home;
    /// The program's version, which dismissals of version-bound notices record.
    std::string_view program_version;
    /// The looks the application draws its windows in now.
    const looks::WindowLooks& looks;
};

} // namespace tarvex_ui::windows
