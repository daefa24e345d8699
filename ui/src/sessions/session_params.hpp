#pragma once

#include "engine.hpp"
#include "extensions.hpp"
#include "session/runtime/mapper.hpp"
#include "session/runtime/session_event.hpp"
#include "terminal_text/shared_text.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace tarvex_ui::sessions {

using tarvex_core::session::runtime::SessionId;
using tarvex_records::terminal_text::SharedText;

/// What a session's runtime is started with. Immutable once built: the GUI record and the
/// session's subscription share it, and the subscription is known by it.
struct SessionParams {
    SharedText server_name{};
    SharedText profile_name{};
    /// The profile's caption; empty when the profile could not be read.
    SharedText profile_caption{};
    /// The program's home folder; none to look it up.
    std::optional<std::filesystem::path> home{};
    /// Where the session's mapper keeps its cache.
    std::filesystem::path map_cache_dir{};
    /// The session's mapper, shared with its runtime; none for a session without maps.
    tarvex_core::session::runtime::SharedMapper mapper{};
    /// Called after every build of the session's scripts with what it loaded: withdraws the
    /// widgets of the packages it left out. May be empty.
    std::function<void(const tarvex_engine::PackageLoaded&)> clear_widgets{};
    /// The widgets extension of every isolate the session's runtime builds, over the session's
    /// widget registry and mapper; empty for a session whose scripts cannot mount widgets.
    tarvex_engine::ExtensionFactory widget_extensions{};
    SessionId id = 0;
};

using SharedSessionParams = std::shared_ptr<const SessionParams>;

} // namespace tarvex_ui::sessions
