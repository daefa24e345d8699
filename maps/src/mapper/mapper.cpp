/*
 * Runs the life of the session's map: starts it empty with its sync actor, loads the stored areas,
 * queues writes for storage and closes. Reads and writes meet in one atomically swapped snapshot,
 * so the load, which takes a while, notes the snapshot it began with and later merges in what
 * writers published since. Queued operations are counted against applied and failed ones, and
 * closing compares the sums to learn what was left over. A load notes the local areas before it
 * wakes the sync engine, and closing shuts the queue before it waits for the actor.
 */
#include "mapper/mapper.hpp"

#include "channel/oneshot.hpp"
#include "logging/log.hpp"
#include "mapper/publish.hpp"
#include "mapper/sync_actor.hpp"
#include "model/route_index.hpp"
#include "storage/blocking_job.hpp"
#include "uuid/uuid.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <numeric>
#include <optional>
#include <set>
#include <system_error>
#include <vector>

namespace tarvex_maps::mapper {

namespace map = tarvex_cloud::map;
using tarvex_cloud::cloud_api::CloudResult;
namespace {

namespace channel = tarvex_platform::channel;
using namespace boost::asio::experimental::awaitable_operators;
namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_maps::mapper"};

using Clock = std::chrono::steady_clock;

model::SharedSnapshot empty_snapshot() {
    return std::make_shared<const model::MapperSnapshot>(model::snapshot_build(
        {}, model::empty_area_set(), model::empty_area_set(), model::empty_area_set()));
}

// The loaded areas, with the changes writers published after the load began: an area they
// wrote keeps their index, one they deleted stays deleted.
model::AreaMap merge_loaded(model::AreaMap loaded, const model::MapperSnapshot& at_start,
                            const model::MapperSnapshot& now) {
    // Say the load read A and B while a writer deleted A and changed B: this loop removes A, and
    // the next puts the writer's B over the loaded one.
    for (const auto& [id, index] : at_start.areas) {
        if (!now.areas.contains(id)) loaded.erase(id);
    }
    for (const auto& [id, index] : now.areas) {
        const auto before = at_start.areas.find(id);
        // Published indexes are immutable and shared, so a different pointer means a write; with
        // an equal one the freshly loaded index stands.
        if (before == at_start.areas.end() || before->second != index) {
            loaded.insert_or_assign(id, index);
        }
    }
    return loaded;
}

// The actor, then the signal of its end; a frame dropped unfinished closes the signal too.
boost::asio::awaitable<void> run_actor(std::shared_ptr<storage::MapBackend> backend,
                                       channel::MpscReceiver<SyncOperation> receiver,
                                       std::shared_ptr<PendingAreaOps> pending,
                                       std::shared_ptr<SyncCounters> counters,
                                       channel::OneshotSender<std::monostate> done) {
    co_await mapper_sync_actor(std::move(backend), std::move(receiver), std::move(pending),
                               std::move(counters));
    // Refused only when the mapper stopped waiting for the end; there is nobody to tell.
    (void)std::move(done).send(std::monostate{});
}

} // namespace

// Members are initialised in the order they are declared, so `backend_` is filled before
// `announcer_` and `sync_status_` read it; the parameter `backend` is empty by then.
Mapper::Mapper(std::shared_ptr<storage::MapBackend> backend,
               channel::UnboundedSender<SyncOperation> sync_tx, ActorDone actor_done,
               std::shared_ptr<SyncCounters> counters, std::shared_ptr<PendingAreaOps> pending,
               MapperOptions options)
    : backend_(std::move(backend)),
      sync_tx_(std::make_shared<const SyncSender>(std::move(sync_tx))),
      actor_done_(std::move(actor_done)), counters_(std::move(counters)),
      pending_(std::move(pending)), sync_wake_(make_sync_wake()), snapshot_(empty_snapshot()),
      announcer_(snapshot_.load(), *backend_),
      sync_status_(sync_status_initial(backend_->is_remote())), options_(options) {}

// Room for one token is enough: several wakes before the engine's next wait come to a single one.
Mapper::SyncWake Mapper::make_sync_wake() {
    auto [sender, receiver] = channel::make_bounded<std::monostate>(1);
    return {std::move(sender), std::move(receiver)};
}

void Mapper::wake_sync() {
    // A full channel already holds the permit.
    (void)sync_wake_.sender.try_send(std::monostate{});
}

std::optional<channel::MpscReceiver<std::monostate>> Mapper::take_sync_wake() {
    // Moving from an optional leaves it engaged, so it is reset by hand; otherwise a second call
    // would hand out an emptied receiver.
    auto taken = std::move(sync_wake_.receiver);
    sync_wake_.receiver.reset();
    return taken;
}

void Mapper::send_sync_op(SyncOperation operation) {
    // Counted before the send, so that a fast actor can't make the handled operations outnumber
    // the queued ones.
    counters_->queued.fetch_add(1);
    const map::AreaId area = sync_operation_area(operation);
    // Raised before the send, so the actor never lowers a count not yet raised.
    pending_->raise(area);
    const std::shared_ptr<const SyncSender> sender = sync_tx_.load();
    if (sender) {
        auto sent = sender->send(std::move(operation));
        if (sent) return;
    }
    // Reached when the queue is closed or the actor gone. Counting the operation as failed keeps
    // the sums level, and lowering the count undoes the raise above, so the area doesn't look busy
    // for ever.
    counters_->failed.fetch_add(1);
    pending_->lower(area);
    logging::warn(kLog, "Failed to send sync operation: {}",
                  channel::to_text(channel::ChannelError::closed()));
}

std::optional<Mapper::ActorDone> Mapper::close_sync_queue() {
    // Later sends find no sender from here on. The exchange then picks the one caller that gets
    // the end signal, and the flag is up before the wake, so the woken engine finds `closed()`
    // true.
    sync_tx_.store(nullptr);
    if (closing_.exchange(true)) return std::nullopt;
    // A waiting engine sees the mapper closed and ends.
    wake_sync();
    return std::move(actor_done_);
}

std::shared_ptr<Mapper> mapper_new(std::shared_ptr<storage::MapBackend> backend,
                                   const std::filesystem::path& cache_dir,
                                   boost::asio::any_io_executor executor, MapperOptions options) {
    auto [sync_tx, sync_rx] = channel::make_unbounded<SyncOperation>();
    std::error_code error;
    std::filesystem::create_directories(cache_dir, error);
    if (error) {
        logging::warn(kLog, "Failed to create mapper cache directory {}: {}", cache_dir.string(),
                      error.message());
    }
    auto counters = std::make_shared<SyncCounters>();
    auto pending = std::make_shared<PendingAreaOps>();
    auto [done_tx, done_rx] = channel::make_oneshot<std::monostate>();
    // The actor shares the backend and counters with the mapper but holds no reference to the
    // mapper itself, which is what lets dropping the mapper close the queue.
    boost::asio::co_spawn(
        executor, run_actor(backend, std::move(sync_rx), pending, counters, std::move(done_tx)),
        boost::asio::detached);
    return std::make_shared<Mapper>(std::move(backend), std::move(sync_tx), std::move(done_rx),
                                    std::move(counters), std::move(pending), options);
}

boost::asio::awaitable<void> mapper_close(std::shared_ptr<Mapper> mapper,
                                          std::chrono::milliseconds timeout) {
    std::optional<Mapper::ActorDone> done = mapper->close_sync_queue();
    // A later call returns at once, without waiting: the first caller alone holds the signal.
    if (!done) co_return;
    boost::asio::steady_timer deadline(co_await boost::asio::this_coro::executor, timeout);
    // A named race: g++ 12 may destroy temporaries of a co_await operand twice.
    auto closing =
        done->receive() || deadline.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
    // Ends with whichever comes first, the actor's end or the deadline. Which one it was isn't
    // asked, as the counters tell what is left.
    co_await std::move(closing);
    const SyncCounters& counters = mapper->sync_counters();
    const std::uint64_t handled = counters.applied + counters.failed;
    // With 12 queued, 9 applied and 1 failed, 10 are handled and 2 unfinished. The check comes
    // before the unsigned subtraction, which would wrap if the handled count were the larger.
    if (counters.queued <= handled) co_return;
    const std::uint64_t unfinished = counters.queued - handled;
    mapper->count_unfinished(unfinished);
    logging::warn(kLog, "closing the map with {} sync operations not stored", unfinished);
}

model::SharedSnapshot mapper_snapshot(const Mapper& mapper) { return mapper.snapshot(); }

model::AreaSet mapper_disabled_areas(const Mapper& mapper) {
    return *mapper.snapshot()->disabled_areas;
}

bool mapper_is_area_active(const Mapper& mapper, const map::AreaId& area) {
    return !mapper.snapshot()->disabled_areas->contains(area);
}

void mapper_send_sync_op(Mapper& mapper, SyncOperation operation) {
    mapper.send_sync_op(std::move(operation));
}

bool ephemeral_room_cap_exceeded(Mapper& mapper, const map::AreaId& area,
                                 std::span<const model::RoomNumber> rooms) {
    const std::set<map::AreaId> session_areas = mapper.backend()->session_area_ids();
    if (!session_areas.contains(area)) return false;
    const model::SharedSnapshot snapshot = mapper.snapshot();
    const model::AreaIndex* index = find_area(*snapshot, area);
    std::size_t added = 0;
    // Numbers the area holds already are updates and take nothing from the cap; in an area not
    // loaded each number counts as new. A new number listed twice counts twice.
    for (model::RoomNumber number : rooms) {
        if (index == nullptr || !index->rooms_by_number.contains(number)) ++added;
    }
    // Edits of existing rooms thus pass even at the cap.
    if (added == 0) return false;
    std::size_t total = 0;
    for (const map::AreaId& id : session_areas) {
        if (const model::AreaIndex* held = find_area(*snapshot, id)) total += held->rooms.size();
    }
    const std::size_t cap = mapper.options().ephemeral_room_cap;
    // Reaching the cap exactly is allowed: with 1,999,998 rooms held and the default cap of
    // 2,000,000, two new rooms fit, while three are refused together.
    if (total + added <= cap) return false;
    if (mapper.first_cap_warning()) {
        logging::warn(kLog,
                      "ephemeral map tier is at its {}-room cap; further auto-mapped rooms are "
                      "dropped (save and clear the session map to continue)",
                      cap);
    }
    return true;
}

namespace {

/// What became of one listed area: its index, or why it could not be read.
struct AreaRead {
    CloudResult<model::SharedAreaIndex> index;
    Clock::duration time{};
    /// The row the area was read at.
    map::SyncRow row;
};

/// The listed areas' reads, shared by the readers so none outlives what it writes to. The
/// costliest are read first, so that the last to be indexed is a small one; what was read
/// stays in the listing's order.
struct AreaReads {
    // `listed` is declared first, so its size is known when the other two are sized. Positions are
    // sorted, not areas: costs 5, 40, 5 give the order 1, 0, 2, ties keeping the listing's order.
    AreaReads(std::vector<map::AreaId> areas, const storage::MapBackend& backend)
        : listed(std::move(areas)), read(listed.size()), order(listed.size()) {
        std::vector<std::uint64_t> costs;
        costs.reserve(listed.size());
        for (const map::AreaId& area : listed)
            costs.push_back(backend.area_read_cost(area));
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::ranges::stable_sort(order, std::greater{}, [&](std::size_t i) { return costs[i]; });
    }

    std::vector<map::AreaId> listed;
    // One slot for each listed area, sized up front and not resized, so readers write different
    // slots without a lock. A slot still empty at the end means that no reader finished that area.
    std::vector<std::optional<AreaRead>> read;
    std::vector<std::size_t> order;
    std::atomic<std::size_t> next{0};
};

// Each area is indexed as soon as it is read, on the blocking pool: the indexes of several
// areas are built at once, the caller's thread stays free, and no area's records wait for the
// others' to be read.
boost::asio::awaitable<void> read_listed_areas(std::shared_ptr<storage::MapBackend> backend,
                                               std::shared_ptr<AreaReads> reads,
                                               tarvex_platform::channel::OneshotSender<bool> done) {
    // The atomic increment hands each position to one reader. With two areas and two readers, they
    // take 0 and 1, then 2 and 3, and stop.
    for (std::size_t at = reads->next++; at < reads->order.size(); at = reads->next++) {
        const std::size_t i = reads->order[at];
        const auto started = Clock::now();
        auto fetched = co_await backend->get_shared_area(reads->listed[i]);
        const Clock::duration took = Clock::now() - started;
        if (!fetched) {
            // A failed read is kept as this area's result, and the reader goes on with the next
            // area.
            reads->read[i] = AreaRead{std::unexpected(std::move(fetched.error())), took, {}};
            continue;
        }
        // Taken before the lambda moves the fetched area away.
        map::SyncRow row = map::sync_row_of((*fetched)->area);
        auto build = [area = std::move(*fetched)]() -> CloudResult<model::SharedAreaIndex> {
            return std::make_shared<const model::AreaIndex>(model::area_index_build_from(*area));
        };
        CloudResult<model::SharedAreaIndex> index =
            co_await tarvex_maps::storage::run_blocking(std::move(build));
        reads->read[i] = AreaRead{std::move(index), took, std::move(row)};
    }
    // Refused only when the load was given up; its reads are dropped with it.
    (void)std::move(done).send(true);
}

// Either sign is enough: an owner's nickname, or access that says the user isn't the owner. With
// neither present the area counts as the user's own.
bool is_shared(const model::AreaIndex& index) {
    return index.owner_nickname.has_value() || (index.access && !index.access->is_owner);
}

// Builds the snapshot of the loaded areas once and publishes it, catching up with writers
// that won the race meanwhile; the snapshot published.
model::SharedSnapshot publish_loaded(Mapper& mapper, const model::AreaMap& loaded,
                                     const model::MapperSnapshot& at_start) {
    // The full build happens once, on the snapshot seen first. A failed publish leaves the winner
    // in `expected`, so the built snapshot is caught up from `current` to it, and the next try
    // expects the winner. A racing writer thus costs a catch-up, not another build.
    model::SharedSnapshot current = mapper.snapshot();
    model::SharedSnapshot next = std::make_shared<const model::MapperSnapshot>(
        model::snapshot_build(merge_loaded(loaded, at_start, *current), current->disabled_areas,
                              current->scoped_out_atlases, current->scoped_out_areas));
    for (;;) {
        model::SharedSnapshot expected = current;
        if (mapper.publish(expected, next)) return next;
        next = std::make_shared<const model::MapperSnapshot>(
            model::snapshot_catch_up(*next, *current, *expected));
        current = std::move(expected);
    }
}

} // namespace

void Mapper::note_just_loaded(JustLoadedAreas areas) {
    const std::lock_guard lock(just_loaded_mutex_);
    just_loaded_ = std::move(areas);
}

JustLoadedAreas Mapper::take_just_loaded() {
    const std::lock_guard lock(just_loaded_mutex_);
    // The exchange leaves an empty map behind under the lock, so two callers can't get the same
    // areas.
    return std::exchange(just_loaded_, {});
}

boost::asio::awaitable<CloudResult<AreaLoad>> mapper_load_areas(std::shared_ptr<Mapper> mapper) {
    // Taken before the listing, so that a write published from here on shows as a difference when
    // the load is merged.
    const model::SharedSnapshot at_start = mapper->snapshot();
    const auto listing_started = Clock::now();
    auto listed = co_await mapper->backend()->list_ids();
    if (!listed) co_return std::unexpected(std::move(listed.error()));
    AreaLoad load{.listing_time = Clock::now() - listing_started, .reports = {}};
    load.reports.reserve(listed->areas.size());
    auto reads = std::make_shared<AreaReads>(std::move(listed->areas), *mapper->backend());
    const auto executor = co_await boost::asio::this_coro::executor;
    std::vector<tarvex_platform::channel::OneshotReceiver<bool>> readers;
    // Three areas start 3 readers, 40 areas start 16. With none the loop starts nothing, and the
    // publish below still happens.
    for (std::size_t i = 0; i < std::min(kAreasReadAtOnce, reads->listed.size()); ++i) {
        auto [sent, received] = tarvex_platform::channel::make_oneshot<bool>();
        boost::asio::co_spawn(executor,
                              read_listed_areas(mapper->backend(), reads, std::move(sent)),
                              boost::asio::detached);
        readers.push_back(std::move(received));
    }
    // The slots have no lock, so they are read only after the readers have ended.
    for (auto& reader : readers) {
        // Sent or closed, the reader is done; an area it did not reach stays unread below.
        (void)co_await reader.receive();
    }
    const std::set<map::AreaId> local = mapper->backend()->local_area_ids();
    model::AreaMap areas;
    areas.reserve(reads->listed.size());
    JustLoadedAreas just_loaded;
    for (std::size_t i = 0; i < reads->listed.size(); ++i) {
        const map::AreaId& area = reads->listed[i];
        std::optional<AreaRead>& read = reads->read[i];
        if (!read) continue; // its reader was stopped
        if (!read->index) {
            logging::warn(kLog, "Failed to load area {}: {}",
                          tarvex_platform::uuid::format_uuid(area), read->index.error());
            continue;
        }
        // A reference into `reads`; the tables below copy the shared pointer, so the indexes
        // outlive the reset after the loop.
        const model::SharedAreaIndex& index = *read->index;
        load.reports.push_back({.name = index->name,
                                .load_time = read->time,
                                .id = area,
                                .rev = index->rev,
                                .shared = is_shared(*index),
                                .status = mapper->backend()->area_status(area)});
        if (local.contains(area)) {
            just_loaded.insert_or_assign(area, JustLoadedArea{std::move(read->row), index});
        }
        areas.insert_or_assign(area, index);
    }
    reads.reset();
    // The snapshot of a big map takes a while to build: off the caller's thread too.
    auto publish = [mapper, at_start,
                    areas = std::move(areas)]() -> CloudResult<model::SharedSnapshot> {
        return publish_loaded(*mapper, areas, *at_start);
    };
    auto published = co_await tarvex_maps::storage::run_blocking(std::move(publish));
    if (!published) co_return std::unexpected(std::move(published.error()));
    model::snapshot_route_index_start(**published, tarvex_maps::storage::blocking_pool(),
                                      tarvex_maps::storage::spread_over_pool);
    // Noted before the wake: an engine woken first could find nothing to take.
    mapper->note_just_loaded(std::move(just_loaded));
    mapper->wake_sync();
    co_return load;
}

} // namespace tarvex_maps::mapper
