#pragma once

#include "channel/broadcast.hpp"
#include "session/runtime/automation/automation_registry.hpp"
#include "session/runtime/catalogue/runtime_catalogue.hpp"
#include "session/runtime/session_event.hpp"
#include "session/runtime/store/session_store.hpp"
#include "terminal_text/shared_text.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvex_core::session::runtime::catalogue {

using tarvex_records::terminal_text::SharedText;

/// Room of each of the session's two catalogue broadcast channels.
constexpr std::size_t kCatalogueChannelCapacity = 256;
/// Shortest time between two catalogue snapshots while changes keep coming.
constexpr std::chrono::milliseconds kSnapshotInterval{33};

using automation::CatalogueNotice;
using SharedNotices = std::shared_ptr<const std::vector<CatalogueNotice>>;

/// A message of the automation notice channel: every live automation (a new listener needs
/// the full picture), or the changes since the previous batch, in order.
struct CatalogueNoticeBatch {
    enum class Kind : std::uint8_t { Snapshot = 0, Delta = 1 };
    Kind kind = Kind::Delta;
    SharedNotices notices;
};

/// One catalogue entry as the "Session Store" page shows it; samples and texts are shared with
/// the catalogue, which never changes them.
struct CatalogueEntryView {
    std::deque<std::shared_ptr<const CatalogueSample>> samples; // oldest first
    std::optional<std::string> shape_text; // absent while the shape holds nothing
    SharedText producer;
    SharedText name;
    std::optional<SharedText> export_name;
    std::optional<SharedText> declared_text;
    std::uint64_t count = 0;
    bool declared = false;
    bool confirmed = false;
    CatalogueKind kind = CatalogueKind::State;
};

/// One producer's committed store root (shared with the store, never copied), with how many
/// entries it holds and how big it is.
struct StoreRootSummary {
    std::string name;
    store::StoreNode value;
    std::uint64_t entries = 0;
    std::uint64_t bytes = 0;
};

/// What the session publishes, at one moment: each producer's root ordered by producer text,
/// and every catalogue entry.
struct CatalogueSnapshot {
    std::vector<StoreRootSummary> published;
    std::vector<CatalogueEntryView> entries;
};

using SharedCatalogueSnapshot = std::shared_ptr<const CatalogueSnapshot>;
using CatalogueNoticeSender = tarvex_platform::channel::BroadcastSender<CatalogueNoticeBatch>;
using CatalogueSnapshotSender = tarvex_platform::channel::BroadcastSender<SharedCatalogueSnapshot>;

/// The notices' own schedule, kept in the session runtime state.
struct CatalogueNoticeState {
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> last_snapshot_at;
    /// When the run loop must run the notices again at the latest (a snapshot held back by the
    /// throttle); none when nothing waits.
    std::optional<Clock::time_point> catalogue_deadline;
    std::uint64_t notice_receivers = 0;
    std::uint64_t snapshot_receivers = 0;
};

/// The two broadcast channels the GUI made for the session. The runtime thread is their only
/// sender.
struct CatalogueChannels {
    CatalogueNoticeSender notice_tx;
    CatalogueSnapshotSender snapshot_tx;
};

/// A session's two catalogue channels, `kCatalogueChannelCapacity` each, with nobody listening
/// yet.
[[nodiscard]] CatalogueChannels make_catalogue_channels();

/// Everything one run reads and changes besides its own state; borrowed for the call.
struct CatalogueNoticeInputs {
    /// None when the session has no catalogue channels: nobody ever listens.
    const CatalogueChannels* channels;
    /// Its pending notices are taken; its `notices_enabled` is the notice channel's "heard".
    /// None for a session without a registry of aliases and triggers.
    automation::AutomationRegistry* automations;
    RuntimeCatalogue& catalogue;
    store::SessionStore& store;
    /// The session's own runtime channel, on which the catalogue's diagnostics go as echoes.
    const RuntimeSender& runtime_tx;
};

/// Tells the GUI what the session set up and published: automation snapshot (for a new
/// listener) and deltas, the catalogue's diagnostics as echoes, a catalogue snapshot at once
/// for a new listener and otherwise at most every `kSnapshotInterval` while changes come (a
/// held-back one sets `catalogue_deadline`), and finally releases the store's retired roots.
/// Builds nothing while nobody listens. `now` is the current monotonic instant.
void runtime_catalogue_notice(CatalogueNoticeState& state, const CatalogueNoticeInputs& inputs,
                              CatalogueNoticeState::Clock::time_point now);

/// The catalogue snapshot of this moment, with every entry's shape caught up first.
[[nodiscard]] SharedCatalogueSnapshot build_catalogue_snapshot(RuntimeCatalogue& catalogue,
                                                               const store::SessionStore& store);

} // namespace tarvex_core::session::runtime::catalogue
