/*
 * Keeps the mapper's snapshot in step with what a remote tier lists. `sync_engine_start` spawns
 * one loop that runs a tick, then sleeps until a wake signal, a poll interval or a backoff delay
 * ends the wait. A tick fetches the listing, and `reconcile` compares it with the rows kept from
 * the tick before, unloading vanished areas and fetching new or changed ones. An area that could
 * not be brought up to date keeps its old row or none, which is what makes the next comparison
 * pick it again. The loop owns the mapper only while a tick runs.
 */
#include "sync/sync_engine.hpp"

#include "logging/log.hpp"
#include "map/client/cloud_backend.hpp"
#include "mapper/publish.hpp"
#include "uuid/uuid.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/unordered/unordered_flat_map.hpp>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace tarvex_maps::sync {

namespace map = tarvex_cloud::map;
using tarvex_cloud::cloud_api::CloudResult;
namespace {

namespace asio = boost::asio;
namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_maps::sync::sync_engine"};

using tarvex_cloud::cloud_api::CloudError;
using Rows = std::vector<map::SyncRow>;
using RowMap =
    boost::unordered_flat_map<map::AreaId, map::SyncRow, tarvex_platform::uuid::UuidHash>;

// The loop turns this into its next wait: `left_behind` always asks for a backoff delay, `failed`
// only while the cloud tier is available. A failed tick ends before `reconcile`, so it leaves
// `left_behind` false.
struct TickOutcome {
    bool failed = false;
    /// An area was left out of date for a later tick: sync operations were still on their way
    /// or its refetch failed.
    bool left_behind = false;
};

// Needs both a client and a credential in it; without them the loop does not poll, and a failed
// tick waits for a wake signal instead of a timer.
bool cloud_tier_available(const storage::MapBackend& backend) {
    const std::shared_ptr<tarvex_cloud::map::client::CloudBackend> client = backend.cloud_client();
    return client && client->credential().credential() != nullptr;
}

bool has_pending_ops(const mapper::Mapper& mapper, const map::AreaId& area) {
    return mapper.pending_area_ops().count(area) != 0;
}

// Whether the area was loaded and is not now.
bool unload_area(mapper::Mapper& mapper, const map::AreaId& area) {
    // Set inside the lambda, so the answer comes from the same snapshot the removal is built on
    // and not from an earlier look at it.
    bool removed = false;
    mapper::publish_change(mapper,
                           [&](const model::MapperSnapshot& current) -> model::SharedSnapshot {
                               removed = current.areas.contains(area);
                               if (!removed) return nullptr;
                               return std::make_shared<const model::MapperSnapshot>(
                                   model::snapshot_without_area(current, area));
                           });
    return removed;
}

// Whether the snapshot holds the copy of the area the start-up load has just read, and
// storage still lists it as it was read: then fetching it again would read the same file.
bool holds_just_loaded(const mapper::Mapper& mapper, const mapper::JustLoadedAreas& just_loaded,
                       const map::SyncRow& row) {
    const auto found = just_loaded.find(row.area_id);
    if (found == just_loaded.end()) return false;
    const map::SyncRow& read = found->second.row;
    // Both must match: if the area was read at rev 7 and is now listed at rev 8, or its rights
    // differ at the same rev, the loaded copy does not count and the area is fetched.
    if (read.rev != row.rev || read.access_fingerprint != row.access_fingerprint) return false;
    // Held in a local because `held` points into this snapshot.
    const model::SharedSnapshot snapshot = mapper.snapshot();
    const model::SharedAreaIndex* held = snapshot->areas.get(row.area_id);
    // Compares the shared index itself, so an area whose index was replaced since the load no
    // longer matches.
    return held != nullptr && *held == found->second.index;
}

bool has_dangling_exit(const model::AreaIndex& index, const model::AreaSet& gone) {
    for (const model::SharedRoom& room : index.rooms) {
        for (const model::IndexedExit& exit : room->exits) {
            if (exit.to_unknown || (exit.to_area_id && gone.contains(*exit.to_area_id))) {
                return true;
            }
        }
    }
    return false;
}

// Listed areas, not handled this tick, whose exits lead nowhere known or into a vanished area:
// their links are built again from a fresh copy.
std::vector<map::AreaId> relink_candidates(const model::MapperSnapshot& snapshot,
                                           const RowMap& listing, const model::AreaSet& refetched,
                                           const model::AreaSet& deferred,
                                           const model::AreaSet& gone) {
    std::vector<map::AreaId> found;
    for (const auto& [id, index] : snapshot.areas) {
        // Refetched areas already have fresh links, and deferred ones are fetched by a later tick
        // anyway.
        if (!listing.contains(id) || refetched.contains(id) || deferred.contains(id)) continue;
        if (has_dangling_exit(*index, gone)) found.push_back(id);
    }
    return found;
}

asio::awaitable<CloudResult<Rows>>
fallback_sync_listing(std::shared_ptr<storage::MapBackend> backend) {
    auto areas = co_await backend->list_areas();
    if (!areas) co_return std::unexpected(std::move(areas.error()));
    Rows rows;
    rows.reserve(areas->size());
    for (const map::Area& area : *areas)
        rows.push_back(map::sync_row_of(area));
    co_return rows;
}

// True when the snapshot holds the stored copy afterwards.
asio::awaitable<bool> sync_refetch_area(std::shared_ptr<mapper::Mapper> mapper, map::AreaId id) {
    auto fetched = co_await mapper->backend()->get_shared_area(id);
    if (!fetched) {
        logging::warn(kLog, "Sync refetch of area {} failed: {}",
                      tarvex_platform::uuid::format_uuid(id), fetched.error());
        co_return false;
    }
    const map::AreaWithDetails& area = **fetched;
    // With the same hash and the same access nothing is built or published, and the sync
    // generation stays as it is. Access is compared beside the hash so that a change of rights
    // alone still publishes. A copy without a hash is indexed and offered for publishing in full.
    if (area.content_hash) {
        const model::SharedSnapshot snapshot = mapper->snapshot();
        const model::AreaIndex* held = mapper::find_area(*snapshot, id);
        if (held != nullptr && held->content_hash == area.content_hash &&
            held->access == area.area.access) {
            co_return true;
        }
    }
    // The index is built before `publish_change`, leaving only the pending check and the commit
    // for the lambda. The check belongs there, since edits may have been queued during the fetch.
    auto index = std::make_shared<const model::AreaIndex>(model::area_index_build_from(area));
    bool published = false;
    mapper::publish_change(*mapper,
                           [&](const model::MapperSnapshot& current) -> model::SharedSnapshot {
                               // Edits queued while the copy was on its way would vanish under it:
                               // a later tick fetches the area again once they are stored.
                               published = !has_pending_ops(*mapper, id);
                               if (!published) return nullptr;
                               return std::make_shared<const model::MapperSnapshot>(
                                   model::mapper_commit(current, id, index));
                           });
    if (!published) co_return false;
    mapper->sync_generation().fetch_add(1);
    co_return true;
}

// Carries what one tick must remember for the next. The loop awaits its ticks one after another,
// so the members need no guard.
class SyncEngine {
public:
    asio::awaitable<TickOutcome> tick(std::shared_ptr<mapper::Mapper> mapper);

private:
    // Whether an area was left out of date.
    asio::awaitable<bool> reconcile(std::shared_ptr<mapper::Mapper> mapper, Rows rows,
                                    model::AreaSet loaded);

    // Empty until a viewer lookup has gone through, so the first tick always makes one.
    std::optional<std::uint64_t> credential_seen_;
    // The rows the next listing is compared with. An empty map makes each listed area count as
    // new.
    RowMap known_rows_;
};

asio::awaitable<TickOutcome> SyncEngine::tick(std::shared_ptr<mapper::Mapper> mapper) {
    mapper::sync_status_publish(*mapper, mapper::SyncState::Syncing,
                                mapper->sync_status()->message);
    const std::shared_ptr<storage::MapBackend> backend = mapper->backend();

    const std::uint64_t generation = backend->credential_generation();
    // Rows seen under another credential are no base for comparison. If generation 3 was seen and
    // 4 comes, the map is cleared and each listed area is checked again as new.
    if (credential_seen_ != generation) {
        known_rows_.clear();
        auto viewer = co_await backend->me();
        // `NotFoundOrNoAccess` is no failure here: the tick goes on without a viewer and the
        // generation counts as seen.
        if (!viewer && !viewer.error().is<CloudError::NotFoundOrNoAccess>()) {
            logging::warn(kLog, "Failed to resolve viewer identity: {}", viewer.error());
            mapper::sync_status_publish_failure(*mapper, viewer.error());
            co_return TickOutcome{.failed = true};
        }
        // Set only after the lookup, so a tick that failed above repeats it.
        credential_seen_ = generation;
    }

    // Collected before the listing is awaited: an area loaded during that wait could be missing
    // from the listing, and must not be taken for a vanished one on that ground.
    model::AreaSet loaded;
    // Held for the walk: a write publishing the next snapshot may free this one meanwhile.
    const model::SharedSnapshot snapshot = mapper->snapshot();
    for (const auto& [id, index] : snapshot->areas)
        loaded.insert(id);

    auto listed = co_await backend->sync_rows();
    const bool email_not_verified = !listed && listed.error().is<CloudError::EmailNotVerified>();
    // Three outcomes lead to the fallback: a success without rows, an unverified email, and no
    // access to the sync listing. Other errors fail the tick, leaving the loaded areas as they
    // are.
    const bool fallback =
        listed ? !listed->has_value()
               : email_not_verified || listed.error().is<CloudError::NotFoundOrNoAccess>();
    if (!listed && !fallback) {
        mapper::sync_status_publish_failure(*mapper, listed.error());
        co_return TickOutcome{.failed = true};
    }
    Rows rows;
    if (fallback) {
        auto built = co_await fallback_sync_listing(backend);
        if (!built) {
            mapper::sync_status_publish_failure(*mapper, built.error());
            co_return TickOutcome{.failed = true};
        }
        rows = std::move(*built);
    } else {
        rows = std::move(**listed);
    }

    const bool left_behind = co_await reconcile(mapper, std::move(rows), std::move(loaded));
    mapper->publish_sync_status(std::make_shared<const mapper::SyncStatus>(mapper::SyncStatus{
        .state = email_not_verified ? mapper::SyncState::EmailNotVerified : mapper::SyncState::Idle,
        .message = std::nullopt,
        .last_success = std::chrono::steady_clock::now()}));
    co_return TickOutcome{.failed = false, .left_behind = left_behind};
}

// The order matters: find the differences, drop vanished areas, fetch changed ones, then mend
// links against the resulting snapshot, and only then settle which rows to remember.
asio::awaitable<bool> SyncEngine::reconcile(std::shared_ptr<mapper::Mapper> mapper, Rows rows,
                                            model::AreaSet loaded) {
    // `known_rows_` stays empty until the end, so if an exception cuts this short, a later
    // comparison treats the listed areas as new rather than as up to date.
    const RowMap previous = std::exchange(known_rows_, {});
    RowMap listing;
    for (const map::SyncRow& row : rows)
        listing.insert_or_assign(row.area_id, row);

    std::vector<map::AreaId> gone;
    model::AreaSet gone_set;
    // With previous rows A and B, loaded areas B and C, and only A listed, `gone` becomes B, C:
    // the set keeps B from being noted twice. The loaded ids are needed because `previous` is
    // empty on a first tick or after a credential change.
    const auto note_gone = [&](const map::AreaId& id) {
        if (!listing.contains(id) && gone_set.insert(id).second) gone.push_back(id);
    };
    for (const auto& [id, row] : previous)
        note_gone(id);
    for (const map::AreaId& id : loaded)
        note_gone(id);
    // Vanished areas, new areas and changed rights can alter where other areas' exits lead; a
    // change of `rev` alone does not start the relinking.
    bool layout_changed = !gone.empty();

    struct Change {
        // Points into `rows`, which must therefore stay unmoved and unchanged until the loop over
        // `changed` is done.
        const map::SyncRow* row = nullptr;
        bool access_changed = false;
    };
    std::vector<Change> changed;
    for (const map::SyncRow& row : rows) {
        const auto before = previous.find(row.area_id);
        if (before == previous.end()) {
            changed.push_back({&row, false});
            layout_changed = true;
        } else if (before->second.access_fingerprint != row.access_fingerprint) {
            // Tested before `rev`, so a row in which both differ still takes the path that unloads
            // the area first.
            changed.push_back({&row, true});
            layout_changed = true;
        } else if (before->second.rev != row.rev) {
            changed.push_back({&row, false});
        }
    }

    const std::shared_ptr<storage::MapBackend> backend = mapper->backend();
    for (const map::AreaId id : gone) {
        co_await backend->evict_area(id);
        // The generation is raised only if the area was in the snapshot; an area known just from
        // an old row changes nothing there.
        if (unload_area(*mapper, id)) mapper->sync_generation().fetch_add(1);
    }
    // Passed as a copy on purpose: moving `rows` would leave the pointers in `changed` dangling.
    if (!changed.empty()) co_await backend->apply_sync_listing(rows);

    const mapper::JustLoadedAreas just_loaded = mapper->take_just_loaded();
    model::AreaSet refetched;
    model::AreaSet deferred;
    for (const Change change : changed) {
        const map::AreaId id = change.row->area_id;
        if (change.access_changed) {
            // Content of the old rights must not stay visible until the refetch lands.
            co_await backend->evict_area(id);
            (void)unload_area(*mapper, id);
        }
        // Saves a fetch whose result `sync_refetch_area` would refuse to publish over the queued
        // edits.
        if (has_pending_ops(*mapper, id)) {
            deferred.insert(id);
            continue;
        }
        // The cheap test comes first and spares the fetch. An area with changed rights was just
        // unloaded, so it fails that test and is fetched.
        if (holds_just_loaded(*mapper, just_loaded, *change.row) ||
            co_await sync_refetch_area(mapper, id)) {
            refetched.insert(id);
        } else {
            deferred.insert(id);
        }
    }

    // Kept apart from `deferred` because their rows may not have changed: putting the old row back
    // would make them look up to date.
    model::AreaSet deferred_links;
    if (layout_changed) {
        // Uses a snapshot taken after the fetches above, so links into newly loaded areas are
        // judged as they now stand.
        const std::vector<map::AreaId> candidates =
            relink_candidates(*mapper->snapshot(), listing, refetched, deferred, gone_set);
        for (const map::AreaId id : candidates) {
            if (has_pending_ops(*mapper, id)) {
                deferred_links.insert(id);
                continue;
            }
            co_await backend->evict_area(id);
            if (!co_await sync_refetch_area(mapper, id)) deferred_links.insert(id);
        }
    }

    // A deferred area keeps its old row (or none), so the next tick sees it changed again.
    known_rows_ = std::move(listing);
    // If the area was known at rev 4, is listed at rev 5 and its fetch failed, rev 4 is put back
    // and the next tick sees a difference again. An area without an old row is erased and comes up
    // as new.
    for (const map::AreaId& id : deferred) {
        const auto before = previous.find(id);
        if (before != previous.end()) {
            known_rows_.insert_or_assign(id, before->second);
        } else {
            known_rows_.erase(id);
        }
    }
    // Without a row the area counts as new next time, which also sets `layout_changed` and so lets
    // the relinking run again.
    for (const map::AreaId& id : deferred_links)
        known_rows_.erase(id);
    co_return !deferred.empty() || !deferred_links.empty();
}

} // namespace

// Takes the mapper weakly and the wake receiver by value: the coroutine runs detached, so it must
// own what it waits on without keeping the mapper alive.
asio::awaitable<void> sync_engine_run(std::weak_ptr<mapper::Mapper> mapper,
                                      tarvex_platform::channel::MpscReceiver<std::monostate> wake,
                                      SyncEngineTiming timing) {
    using namespace asio::experimental::awaitable_operators;
    SyncEngine engine;
    asio::steady_timer timer(co_await asio::this_coro::executor);
    std::chrono::milliseconds backoff = timing.backoff_first;
    if (timing.first_tick == FirstTick::OnWake) {
        // Closed: the mapper is gone.
        if (!co_await wake.receive()) co_return;
        while (wake.try_receive()) {
        }
    }
    for (;;) {
        std::shared_ptr<mapper::Mapper> held = mapper.lock();
        // The mapper may have been closed or freed during the wait, so it is locked and checked
        // anew before each tick.
        if (!held || held->closed()) co_return;
        const TickOutcome outcome = co_await engine.tick(held);
        // A listing may have moved a map between stores without a publish, as may a delete the
        // actor performed since the last tick.
        held->announce_store_changes();
        const bool cloud = cloud_tier_available(*held->backend());
        // Released before the wait; otherwise a sleeping loop would keep the mapper alive.
        held.reset();

        std::optional<std::chrono::milliseconds> delay;
        // With a first backoff of 1 s and a maximum of 5 s, repeated trouble waits 1, 2, 4, 5, 5
        // s. A tick that left nothing behind and does not need a retry resets the backoff; without
        // a cloud tier `delay` then stays empty and only a signal starts the next tick.
        if (outcome.left_behind || (outcome.failed && cloud)) {
            delay = backoff;
            backoff = std::min(backoff * 2, timing.backoff_max);
        } else {
            backoff = timing.backoff_first;
            if (cloud) delay = timing.poll_interval;
        }
        if (!delay) {
            // Closed: the mapper is gone.
            if (!co_await wake.receive()) co_return;
        } else {
            timer.expires_after(*delay);
            // A named race: g++ 12 may destroy temporaries of a co_await operand twice.
            auto waking = wake.receive() || timer.async_wait(asio::as_tuple(asio::use_awaitable));
            auto woken = co_await std::move(waking);
            // Index 0 means the receiver finished first, and an empty value from it means the
            // channel is closed. After a signal or an expired timer the loop goes on.
            if (woken.index() == 0 && !std::get<0>(woken)) co_return;
        }
        // The wake channel may hold more than one signal: all of them ask for this one tick.
        while (wake.try_receive()) {
        }
    }
}

// False means no loop was started: the tier is not remote, or the mapper had no wake receiver to
// give. The remote test comes first so that a tier without sync leaves the receiver in place.
bool sync_engine_start(const std::shared_ptr<mapper::Mapper>& mapper,
                       asio::any_io_executor executor, SyncEngineTiming timing) {
    if (!mapper->backend()->is_remote()) return false;
    auto wake = mapper->take_sync_wake();
    if (!wake) return false;
    asio::co_spawn(executor, sync_engine_run(mapper, std::move(*wake), timing), asio::detached);
    return true;
}

} // namespace tarvex_maps::sync
