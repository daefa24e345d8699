#pragma once

#include "channel/bounded.hpp"
#include "channel/watch.hpp"
#include "session/registry/package_build_report.hpp"
#include "session/runtime/catalogue/catalogue_notice.hpp"
#include "session/runtime/session_event.hpp"
#include "terminal_text/shared_text.hpp"

#include <boost/asio/ip/tcp.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvex_core::session::registry {

using tarvex_records::terminal_text::SharedText;

using runtime::SessionId;

/// The last build's report, as a watch hands it on.
using PackagesBuilt = std::shared_ptr<const PackageBuildReport>;

/// What other threads know of one live session; immutable once registered and shared by every
/// lookup. Its senders work from any thread and fail as closed once the session has ended.
struct SessionHandle {
    SharedText server_name;
    SharedText character_name;
    SharedText character_subtext;
    runtime::RuntimeSender runtime_tx;
    /// A window shows the session's automations and catalogue by subscribing to these two;
    /// none when the session's set-up made no catalogue channels.
    std::optional<runtime::catalogue::CatalogueNoticeSender> catalogue_notice_tx{};
    std::optional<runtime::catalogue::CatalogueSnapshotSender> catalogue_snapshot_tx{};
    tarvex_platform::channel::BoundedSender<runtime::SessionOutput> output_tx;
    SessionId id = 0;
    /// What the session's last script build loaded and left out, raised by every build; none
    /// when its set-up keeps no such report.
    std::optional<tarvex_platform::channel::WatchReceiver<PackagesBuilt>> packages_built_rx{};
};

using SharedSessionHandle = std::shared_ptr<const SessionHandle>;

/// Registers (or replaces) the session's handle; logs "Registered session <id> in global
/// registry".
void session_registry_register(SessionId id, SharedSessionHandle handle);
/// The session's handle, which stays usable after the session is unregistered.
[[nodiscard]] std::optional<SharedSessionHandle> session_registry_get(SessionId id);
/// The ids of all live sessions, in no particular order.
[[nodiscard]] std::vector<SessionId> session_registry_ids();
/// Runs `visit` on every live session while the registry is locked: it must not call back into
/// the registry.
void session_registry_for_each(
    const std::function<void(SessionId, const SharedSessionHandle&)>& visit);
/// Removes the session and its inspector address. Unregistering an unknown id only warns.
void session_registry_unregister(SessionId id);

/// Records (or replaces) the address of the session's script inspector.
void inspector_registry_insert(SessionId id, boost::asio::ip::tcp::endpoint address);
/// Forgets the session's inspector address: its scripts were rebuilt without an inspector.
void inspector_registry_remove(SessionId id);
[[nodiscard]] std::optional<boost::asio::ip::tcp::endpoint> inspector_registry_lookup(SessionId id);

} // namespace tarvex_core::session::registry
