#pragma once

#include "components/session_input/session_input.hpp"
#include "credentials/credential_store.hpp"
#include "map_keys/map_scopes.hpp"
#include "render/render_context.hpp"
#include "server_config/server_config.hpp"
#include "session/link_target.hpp"
#include "session/runtime/pane_registry.hpp"
#include "sessions/session_params.hpp"
#include "sessions/widget_stream.hpp"
#include "settings/settings.hpp"
#include "terminal_buffer/terminal_buffer.hpp"
#include "terminal_buffer/terminal_selection.hpp"
#include "widget/widget_root.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace tarvex_ui::sessions {

using tarvex_core::session::LinkTarget;
using tarvex_core::session::runtime::PaneId;
using tarvex_core::session::runtime::RuntimeSender;
using terminal_buffer::TerminalBuffer;
using terminal_buffer::TerminalSelection;

using SharedBuffer = std::shared_ptr<TerminalBuffer>;
using SharedSelection = std::shared_ptr<TerminalSelection>;

/// A link or command from the server waiting for the user's consent.
struct LinkConsent {
    /// The address or the command, as the user is shown it.
    std::string prompt_text;
    /// The address's host in lower case; none for commands and addresses without one.
    std::optional<std::string> host;
    /// A `Url` to open or a `ServerCommand` to send once accepted.
    LinkTarget action;
    bool trust_host = false;
    bool trust_all = false;

    bool operator==(const LinkConsent&) const = default;
};

/// The one notice a session shows, with its optional button.
struct Notice {
    std::string text;
    std::optional<std::string> button;
    bool operator==(const Notice&) const = default;
};

using tarvex_records::map_keys::ScopeTarget;

/// What the button of a map notice does.
struct MapNoticeAction {
    enum class Kind {
        /// Takes the session's server out of the map's association again.
        Undo,
        /// Adds the session's server to the map's association.
        ShowHere,
    };
    Kind kind = Kind::Undo;
    ScopeTarget target;
    bool operator==(const MapNoticeAction&) const = default;
};

/// The session's part in scoping maps to its server automatically.
struct MapScopePrompt {
    /// The unscoped map the player was last reported in, and how many reports in a row.
    std::optional<ScopeTarget> candidate;
    std::uint32_t candidate_count = 0;
    /// Maps whose automatic association the user undid in this session.
    std::set<ScopeTarget> suppressed;
    /// Maps whose "Rooms here match" notice this session showed.
    std::set<ScopeTarget> notified;
};

/// A pane the session's scripts opened besides the main pane.
struct PaneBuffer {
    /// None for a pane that shows widgets only.
    SharedBuffer buffer;
    SharedSelection selection = std::make_shared<TerminalSelection>();
    tarvex_core::session::runtime::PaneEntry record;
};

/// The GUI's state of one open session beyond its id and runtime sender. GUI thread only;
/// the shared cells are shared with the views of the last rebuild.
struct SessionData {
    SharedText profile_name;
    SharedSessionParams params;
    /// The settings as the application holds them; replaced on every settings change.
    std::shared_ptr<const tarvex_records::settings::Settings> settings;
    /// Where the profile's password is read from when the session connects.
    std::shared_ptr<tarvex_platform::credentials::CredentialStore> credentials;
    SharedBuffer main_buffer;
    SharedSelection main_selection = std::make_shared<TerminalSelection>();
    /// Page Down less Page Up presses in the input line; the main terminal scrolls a page for
    /// each one it has not seen yet.
    std::int64_t main_pages = 0;
    components::session_input::SessionInput input;
    std::map<PaneId, PaneBuffer> panes;
    std::shared_ptr<tarvex_records::server_config::ServerConfig> server_config =
        std::make_shared<tarvex_records::server_config::ServerConfig>();
    std::shared_ptr<std::optional<LinkConsent>> pending_consent =
        std::make_shared<std::optional<LinkConsent>>();
    /// Raised by the session's widget registry whenever its scripts' widgets change.
    WidgetVersion widget_version;
    /// The widgets the session's scripts mounted, over `widget_version`; none for a record
    /// made without a session.
    std::optional<tarvex_widgets::widget::WidgetRoot> widget_root;
    /// The session's text editor and map view state, on the GUI thread.
    tarvex_widgets::render::WidgetRegistries widget_registries;
    std::optional<Notice> notice;
    /// What the notice's button does beyond dismissing it.
    std::optional<MapNoticeAction> notice_action;
    std::uint64_t notice_generation = 0;
    MapScopePrompt map_scope_prompt;
    /// The server's automations are being read for the runtime that reported ready last;
    /// typed commands wait until they are sent, so no command overtakes an alias.
    bool automations_pending = false;
    /// Counts the runtime's ready reports, so a read for an older one is dropped.
    std::uint64_t ready_generation = 0;
    bool main_header_forced = false;
    bool connected = false;
    bool wants_connection = false;
    bool ever_connected = false;
};

} // namespace tarvex_ui::sessions
