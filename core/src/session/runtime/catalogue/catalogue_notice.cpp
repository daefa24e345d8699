/*
 * Keeps listeners informed about a session's automations and its catalogue over two broadcast
 * channels. `runtime_catalogue_notice` drives it all: automation notices go out first, then
 * diagnostics are echoed, and then a catalogue snapshot is sent, put off or skipped.
 * `CatalogueNoticeState` carries the receiver counts and the time of the last snapshot from one
 * call to the next, which is how a new listener is noticed and how snapshots are kept apart.
 */
#include "session/runtime/catalogue/catalogue_notice.hpp"

#include "logging/log.hpp"

#include <algorithm>

namespace tarvex_core::session::runtime::catalogue {

namespace {

namespace logging = tarvex_platform::logging;

constexpr logging::Target kLog{"tarvex_core::session::runtime"};

using Clock = CatalogueNoticeState::Clock;

void send_batch(const CatalogueNoticeSender& sender, CatalogueNoticeBatch::Kind kind,
                std::vector<CatalogueNotice> notices) {
    // Without a listener the channel refuses the batch, and nobody misses it.
    (void)sender.send(
        {.kind = kind,
         .notices = std::make_shared<const std::vector<CatalogueNotice>>(std::move(notices))});
}

// Every live alias and trigger that the user did not save, aliases first, in list order.
std::vector<CatalogueNotice> live_automations(const automation::AutomationRegistry& registry) {
    std::vector<CatalogueNotice> notices;
    for (const auto* list : {&registry.aliases, &registry.triggers}) {
        for (const automation::RuntimeAutomation& live : *list) {
            if (!std::holds_alternative<tarvex_records::automations::Creator::User>(
                    live.creator.value)) {
                notices.push_back(automation::automation_summary(live));
            }
        }
    }
    return notices;
}

void publish_automation_notices(CatalogueNoticeState& state, const CatalogueNoticeInputs& in) {
    if (!in.channels || !in.automations) return;
    const std::uint64_t receivers = in.channels->notice_tx.receiver_count();
    // A count above that of the previous call means somebody joined. The batch is broadcast, so
    // going from one listener to two sends the full list to both.
    if (receivers > state.notice_receivers) {
        send_batch(in.channels->notice_tx, CatalogueNoticeBatch::Kind::Snapshot,
                   live_automations(*in.automations));
    }
    state.notice_receivers = receivers;

    // Taken out before the checks below, so the registry's list is empty afterwards whether the
    // notices are sent or dropped. They follow any full snapshot sent above.
    std::vector<CatalogueNotice> pending = std::exchange(in.automations->pending_notices, {});
    // A reference into the registry: the assignments below switch the registry's own flag.
    bool& heard = in.automations->notices_enabled;
    // The last listener left: what it would have heard is dropped, not kept for later, since a
    // new listener starts from a full snapshot.
    if (receivers == 0 && heard) {
        heard = false;
        return;
    }
    heard = receivers != 0;
    if (!pending.empty()) {
        send_batch(in.channels->notice_tx, CatalogueNoticeBatch::Kind::Delta, std::move(pending));
    }
}

void echo_diagnostics(RuntimeCatalogue& catalogue, const RuntimeSender& runtime_tx) {
    // The list is emptied before the first send, so a text that the closed channel refuses is
    // logged as dropped and not tried again on the next call.
    for (std::string& text : std::exchange(catalogue.pending_diagnostics, {})) {
        if (!runtime_tx.send(action::Echo{SharedText(std::move(text))})) {
            logging::warn(kLog, "Dropping catalogue notice: runtime channel closed");
        }
    }
}

enum class SnapshotDue { No, Now, Later };

// The order of the checks matters. A new listener gets a snapshot at once, even if nothing changed
// or the last one was just sent; going from two listeners to one is no such case and depends on
// `dirty` and the interval. `Later` is returned only when `last_snapshot_at` is set, which the
// caller relies on.
SnapshotDue snapshot_due(const CatalogueNoticeState& state, std::uint64_t receivers,
                         std::uint64_t old_receivers, bool dirty, Clock::time_point now) {
    if (receivers == 0) return SnapshotDue::No;
    if (receivers > old_receivers) return SnapshotDue::Now;
    if (!dirty) return SnapshotDue::No;
    if (!state.last_snapshot_at || now >= *state.last_snapshot_at + kSnapshotInterval) {
        return SnapshotDue::Now;
    }
    return SnapshotDue::Later;
}

CatalogueEntryView entry_view(const std::string& producer, CatalogueKind kind,
                              CatalogueEntry& entry) {
    // Has to run before the fields are read, as it may change the entry; this is why the entry,
    // and the catalogue in `build_catalogue_snapshot`, are not const.
    catalogue_catch_up(entry);
    return {.samples = entry.samples,
            .shape_text = entry.shape.holds_anything() ? std::optional(shape_to_text(entry.shape))
                                                       : std::nullopt,
            .producer = SharedText(producer),
            .name = entry.name,
            .export_name = entry.export_name,
            .declared_text = entry.declared_text,
            .count = entry.count,
            .declared = entry.declared,
            .confirmed = entry.confirmed,
            .kind = kind};
}

} // namespace

CatalogueChannels make_catalogue_channels() {
    // The first receivers are dropped: a window subscribes through the senders when it opens.
    return {.notice_tx = tarvex_platform::channel::make_broadcast<CatalogueNoticeBatch>(
                             kCatalogueChannelCapacity)
                             .first,
            .snapshot_tx = tarvex_platform::channel::make_broadcast<SharedCatalogueSnapshot>(
                               kCatalogueChannelCapacity)
                               .first};
}

SharedCatalogueSnapshot build_catalogue_snapshot(RuntimeCatalogue& catalogue,
                                                 const store::SessionStore& store) {
    auto snapshot = std::make_shared<CatalogueSnapshot>();
    for (const auto& [origin, root] : store.committed) {
        const store::StoreSize size = store::store_node_size(root);
        snapshot->published.push_back(StoreRootSummary{.name = origin_display(origin),
                                                       .value = root,
                                                       .entries = size.entries,
                                                       .bytes = size.bytes});
    }
    // Orders the roots by display name, whatever order `committed` is walked in.
    std::ranges::sort(snapshot->published, {}, &StoreRootSummary::name);

    for (auto& [producer_text, producer] : catalogue.producers) {
        for (const CatalogueKind kind :
             {CatalogueKind::State, CatalogueKind::Event, CatalogueKind::Procedure}) {
            for (auto& [folded, entry] : producer.table(kind))
                snapshot->entries.push_back(entry_view(producer_text, kind, entry));
        }
    }
    return snapshot;
}

// Meant to be called repeatedly with the current time. `catalogue_deadline` is set on return only
// when a changed catalogue is waiting for the interval to pass; a call at or after that time sends
// the snapshot if a listener remains.
void runtime_catalogue_notice(CatalogueNoticeState& state, const CatalogueNoticeInputs& inputs,
                              Clock::time_point now) {
    publish_automation_notices(state, inputs);

    const std::uint64_t receivers =
        inputs.channels ? inputs.channels->snapshot_tx.receiver_count() : 0;
    // Stores the new count and keeps the previous one for `snapshot_due`. Without channels the
    // count is 0, so no snapshot is built.
    const std::uint64_t old_receivers = std::exchange(state.snapshot_receivers, receivers);
    // Follows the snapshot listeners only; those of the automation notices do not count here.
    inputs.catalogue.inference_on = receivers != 0;
    const bool dirty = inputs.catalogue.dirty;
    echo_diagnostics(inputs.catalogue, inputs.runtime_tx);

    switch (snapshot_due(state, receivers, old_receivers, dirty, now)) {
    case SnapshotDue::No:
        // `dirty` is left as it is, so a change made while nobody listens stays marked.
        state.catalogue_deadline.reset();
        break;
    case SnapshotDue::Later:
        state.catalogue_deadline = *state.last_snapshot_at + kSnapshotInterval;
        break;
    case SnapshotDue::Now:
        // Cleared before the build, so that anything marking the catalogue dirty during it leads
        // to another snapshot. `channels` cannot be null in this case, since `Now` needs at least
        // one receiver.
        inputs.catalogue.dirty = false;
        // Dropped when the listener left in the meantime.
        (void)inputs.channels->snapshot_tx.send(
            build_catalogue_snapshot(inputs.catalogue, inputs.store));
        state.last_snapshot_at = now;
        state.catalogue_deadline.reset();
        break;
    }

    // Reached on every call, with or without listeners, and only after any snapshot has been built
    // from the store.
    inputs.store.retired.clear();
}

} // namespace tarvex_core::session::runtime::catalogue
