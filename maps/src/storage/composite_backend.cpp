/*
 * Routes map operations to one of three tiers: session, local or cloud. The choice rests on sets
 * of ids noted when areas and atlases are created, imported or listed: an area in the session set
 * goes to the session tier, one in the local set to the local tier, and any other to the cloud. An
 * unnoted local id would thus be taken for a cloud one, so the routed coroutines first wait for a
 * one-time load of the local ids. Listings merge the tiers; a session or local failure fails them,
 * while a cloud failure costs only the cloud's part, except in `sync_rows`. Successful deletes
 * take ids out again.
 */
#include "storage/composite_backend.hpp"

#include "logging/log.hpp"

#include <mutex>
#include <utility>

namespace tarvex_maps::storage {

namespace map = tarvex_cloud::map;
using tarvex_cloud::cloud_api::CloudError;
using tarvex_cloud::cloud_api::CloudResult;
namespace {

namespace logging = tarvex_platform::logging;

constexpr logging::Target kLog{"tarvex_maps::storage::composite"};

std::unexpected<CloudError> invalid(std::string_view text) {
    return std::unexpected(CloudError{CloudError::InvalidInput{std::string(text)}});
}

// A delete that found nothing leaves nothing to route to either.
template <typename T> bool id_is_gone(const CloudResult<T>& deleted) {
    // Any other error, such as a failed request, answers false: the id stays noted and a second
    // attempt goes to the same tier.
    return deleted || deleted.error().template is<CloudError::NotFoundOrNoAccess>();
}

std::vector<map::SyncRow> rows_of(const std::vector<map::Area>& areas) {
    std::vector<map::SyncRow> rows;
    rows.reserve(areas.size());
    for (const map::Area& area : areas)
        rows.push_back(map::sync_row_of(area));
    return rows;
}

// Takes `more` by value and moves its elements out, so callers that still need the ids of a list
// must note them before they append it.
template <typename T> void append(std::vector<T>& to, std::vector<T> more) {
    to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

} // namespace

// Readers share the lock, so routing lookups do not hold each other up; only `insert` and `erase`
// exclude them.
bool CompositeBackend::IdSet::contains(const map::AreaId& id) const {
    const std::shared_lock lock(mutex_);
    return ids_.contains(id);
}

void CompositeBackend::IdSet::insert(const map::AreaId& id) {
    const std::unique_lock lock(mutex_);
    // Counts real additions only. Noting the same 3 ids twice adds 3 and then 0, so a repeated
    // listing does not look like a change.
    if (ids_.insert(id).second) changes_.fetch_add(1);
}

void CompositeBackend::IdSet::erase(const map::AreaId& id) {
    const std::unique_lock lock(mutex_);
    // An erase raises the counter as well, so an id added and removed again leaves it 2 higher and
    // not back at its old value.
    if (ids_.erase(id) != 0) changes_.fetch_add(1);
}

// A snapshot in id order, taken under the lock; later inserts and erases do not show in it.
std::set<map::AreaId> CompositeBackend::IdSet::copy() const {
    const std::shared_lock lock(mutex_);
    return {ids_.begin(), ids_.end()};
}

// The watch channel starts at false, meaning the local ids are not loaded yet; `load_local_ids`
// sends true on it once.
CompositeBackend::CompositeBackend(std::shared_ptr<MapBackend> session,
                                   std::shared_ptr<MapBackend> local,
                                   std::shared_ptr<MapBackend> cloud)
    : session_(std::move(session)), local_(std::move(local)), cloud_(std::move(cloud)),
      local_ids_loaded_(tarvex_platform::channel::make_watch(false).first) {}

// Lets the first caller list the local ids while later callers wait for its signal; once that is
// given, calls return at once.
boost::asio::awaitable<void> CompositeBackend::load_local_ids() {
    // Subscribed before the value is looked at, so a signal sent between the look and the wait is
    // not missed.
    auto loaded = local_ids_loaded_.subscribe();
    if (loaded.value()) co_return;
    // The exchange is atomic: of several callers arriving together, exactly one gets false and
    // runs the load.
    if (load_started_.exchange(true)) {
        // Another caller runs the load: wait for its word.
        while (!loaded.value()) {
            // A false answer means no further change will come, so the waiter gives up instead of
            // looping forever.
            if (!co_await loaded.changed()) co_return;
        }
        co_return;
    }
    // Awaited apart from the `if`: g++ 12 miscompiles a co_await in an if's initialiser.
    auto ids = co_await local_->list_ids();
    if (ids) note_local_ids(*ids);
    // Sent after the ids are noted, so a woken waiter finds them, and sent after a failed listing
    // too, since the waiters would otherwise never go on.
    local_ids_loaded_.send(true);
}

// Only adds: an id missing from a newer listing stays noted until a delete takes it out.
void CompositeBackend::note_local_ids(const TierIds& ids) {
    for (const map::AreaId& area : ids.areas)
        local_area_ids_.insert(area);
    for (const map::AtlasId& atlas : ids.atlases)
        local_atlas_ids_.insert(atlas);
}

// Session is asked before local, so an id noted in both goes to the session tier.
// `cloud_area_ids_` is not consulted: an unknown id falls through to the cloud. The reference is
// to a member and is good only while this object lives.
const std::shared_ptr<MapBackend>& CompositeBackend::tier_of(const map::AreaId& area) const {
    if (session_area_ids_.contains(area)) return session_;
    if (local_area_ids_.contains(area)) return local_;
    return cloud_;
}

// The form to use from coroutines: without the wait, an early request for a local area would go to
// the cloud. It returns a copy of the pointer, which keeps the tier alive during the caller's
// request.
boost::asio::awaitable<std::shared_ptr<MapBackend>>
CompositeBackend::owning_tier(map::AreaId area) {
    co_await load_local_ids();
    co_return tier_of(area);
}

// Atlases have no session tier, so whatever is not known as local counts as the cloud's. It does
// not wait for the local ids; coroutines call `load_local_ids` first.
const std::shared_ptr<MapBackend>& CompositeBackend::atlas_tier(const map::AtlasId& atlas) const {
    return local_atlas_ids_.contains(atlas) ? local_ : cloud_;
}

// `call` is a parameter of this coroutine and so lives in its frame until the tier's task has
// finished. The lambdas passed in capture by value and hand copies to the tier, so nothing refers
// back to the arguments of the method that built them.
template <typename T, typename Call>
MapBackend::Task<T> CompositeBackend::routed(map::AreaId area, Call call) {
    const std::shared_ptr<MapBackend> tier = co_await owning_tier(area);
    co_return co_await call(*tier);
}

// Picks the tier from the lifetime first, then from the atlas, and without an atlas from whether
// the cloud is available. The new id is noted at once, so that the next operation on the area
// finds the same tier.
MapBackend::Task<map::Area> CompositeBackend::create_area(map::NewArea request) {
    if (request.lifetime == map::AreaLifetime::Session) {
        auto created = co_await session_->create_area(std::move(request));
        if (created) session_area_ids_.insert(created->id);
        co_return created;
    }
    co_await load_local_ids();
    // An atlas draws its area along: one filed into a local atlas is local even while signed in,
    // and one filed into an atlas not known as local goes to the cloud. Worked out before the
    // request is moved, and kept in a variable so that the id lands in the set of the tier that
    // was asked, even if availability changes meanwhile.
    const bool local =
        request.atlas_id ? local_atlas_ids_.contains(*request.atlas_id) : !cloud_->is_available();
    auto created = co_await (local ? local_ : cloud_)->create_area(std::move(request));
    if (created) (local ? local_area_ids_ : cloud_area_ids_).insert(created->id);
    co_return created;
}

// Joins the areas in the order session, local, cloud. Session ids are not noted here, as
// `create_area` did that when the areas were made.
MapBackend::Task<std::vector<map::Area>> CompositeBackend::list_areas() {
    auto areas = co_await session_->list_areas();
    if (!areas) co_return areas;
    auto local = co_await local_->list_areas();
    if (!local) co_return local;
    // Has to come before the append, which moves the areas out of the list.
    for (const map::Area& area : *local)
        local_area_ids_.insert(area.id);
    append(*areas, std::move(*local));
    if (!cloud_->is_available()) co_return areas;
    auto cloud = co_await cloud_->list_areas();
    // The areas gathered so far are still returned, so a cloud failure does not hide the maps held
    // on this side.
    if (!cloud) {
        logging::warn(kLog, "composite: cloud list_areas failed: {}", cloud.error());
        co_return areas;
    }
    for (const map::Area& area : *cloud)
        cloud_area_ids_.insert(area.id);
    append(*areas, std::move(*cloud));
    co_return areas;
}

MapBackend::Task<map::AreaWithDetails> CompositeBackend::get_area(map::AreaId area) {
    auto call = [area](MapBackend& tier) { return tier.get_area(area); };
    co_return co_await routed<map::AreaWithDetails>(area, std::move(call));
}

// Routed apart from `get_area` so that a tier which keeps areas in memory can hand out its shared
// copy.
MapBackend::Task<SharedAreaRead> CompositeBackend::get_shared_area(map::AreaId area) {
    auto call = [area](MapBackend& tier) { return tier.get_shared_area(area); };
    co_return co_await routed<SharedAreaRead>(area, std::move(call));
}

MapBackend::Task<TierIds> CompositeBackend::list_ids() {
    auto ids = co_await session_->list_ids();
    if (!ids) co_return ids;
    co_await load_local_ids();
    // Listed anew even after the one-time load, because the caller wants the present ids and not
    // those found at the first load.
    auto local = co_await local_->list_ids();
    if (!local) co_return local;
    note_local_ids(*local);
    append(ids->areas, std::move(local->areas));
    append(ids->atlases, std::move(local->atlases));
    if (!cloud_->is_available()) co_return ids;
    auto cloud = co_await cloud_->list_ids();
    if (!cloud) {
        logging::warn(kLog, "composite: cloud list_areas failed: {}", cloud.error());
        co_return ids;
    }
    for (const map::AreaId& area : cloud->areas)
        cloud_area_ids_.insert(area);
    for (const map::AtlasId& atlas : cloud->atlases)
        cloud_atlas_ids_.insert(atlas);
    append(ids->areas, std::move(cloud->areas));
    append(ids->atlases, std::move(cloud->atlases));
    co_return ids;
}

// Cannot wait, being no coroutine, so it goes by the ids noted so far.
std::optional<std::uint8_t> CompositeBackend::area_status(const map::AreaId& area) const {
    return tier_of(area)->area_status(area);
}

std::uint64_t CompositeBackend::area_read_cost(const map::AreaId& area) const {
    return tier_of(area)->area_read_cost(area);
}

MapBackend::Task<void> CompositeBackend::import_area(map::AreaWithDetails area) {
    // Copied out first, because the area is moved into the import on the next line.
    const map::AreaId id = area.area.id;
    auto imported = co_await local_->import_area(std::move(area));
    if (imported) local_area_ids_.insert(id);
    co_return imported;
}

std::vector<map::SyncRow>
CompositeBackend::local_and_session_rows_of(const std::vector<map::Area>& local,
                                            const std::vector<map::Area>& session) {
    // Building the rows also notes the local ids, which `apply_sync_listing` later relies on to
    // tell them from cloud rows.
    for (const map::Area& area : local)
        local_area_ids_.insert(area.id);
    std::vector<map::SyncRow> rows = rows_of(local);
    append(rows, rows_of(session));
    return rows;
}

// Puts the cloud's rows before those of the local and session tiers: 5 cloud, 2 local and 1
// session area give 8 rows. Without a usable cloud the answer is the 3 own rows; most other cloud
// failures are returned as errors, not as a shortened list.
MapBackend::Task<std::optional<std::vector<map::SyncRow>>> CompositeBackend::sync_rows() {
    using Rows = std::optional<std::vector<map::SyncRow>>;
    auto local = co_await local_->list_areas();
    if (!local) co_return std::unexpected(std::move(local.error()));
    auto session = co_await session_->list_areas();
    if (!session) co_return std::unexpected(std::move(session.error()));
    std::vector<map::SyncRow> own = local_and_session_rows_of(*local, *session);
    if (!cloud_->is_available()) co_return Rows(std::move(own));

    auto cloud = co_await cloud_->sync_rows();
    // Two answers mean that the cloud has no sync listing: a success with an unset optional, and
    // the error NotFoundOrNoAccess. Both lead to the fallback that builds rows from the full area
    // list.
    const bool no_listing =
        cloud ? !cloud->has_value() : cloud.error().is<CloudError::NotFoundOrNoAccess>();
    // Must be tested before the general error return below: being signed out counts like an
    // unavailable cloud and yields the own rows.
    if (!cloud && cloud.error().is<CloudError::NotSignedIn>()) co_return Rows(std::move(own));
    if (!cloud && !no_listing) co_return std::unexpected(std::move(cloud.error()));
    std::vector<map::SyncRow> rows;
    if (!no_listing) {
        // The first star opens the result and the second the optional; the tests above have ruled
        // out an error and an unset listing.
        rows = std::move(**cloud);
    } else {
        // Asked a second time because the credential may have gone while the request was under
        // way. An unset listing then gives the own rows, an error is passed on.
        if (!cloud_->is_available()) {
            if (cloud) co_return Rows(std::move(own));
            co_return std::unexpected(std::move(cloud.error()));
        }
        auto listed = co_await cloud_->list_areas();
        if (!listed) co_return std::unexpected(std::move(listed.error()));
        rows = rows_of(*listed);
    }
    // Done while `rows` holds cloud rows only; after the append below, local and session ids would
    // be noted as the cloud's.
    for (const map::SyncRow& row : rows)
        cloud_area_ids_.insert(row.area_id);
    append(rows, std::move(own));
    co_return Rows(std::move(rows));
}

MapBackend::Task<std::optional<map::Me>> CompositeBackend::me() {
    // An unavailable cloud is no error here: the answer is a success without a user.
    if (!cloud_->is_available()) co_return std::optional<map::Me>();
    co_return co_await cloud_->me();
}

std::shared_ptr<map::client::CloudBackend> CompositeBackend::cloud_client() const {
    return cloud_->cloud_client();
}

boost::asio::awaitable<void> CompositeBackend::evict_area(map::AreaId area) {
    const std::shared_ptr<MapBackend> tier = co_await owning_tier(area);
    co_await tier->evict_area(area);
}

// Takes the own rows out again before the cloud tier sees the listing: of 5 cloud, 2 local and 1
// session row it gets 5. Otherwise a caching tier would index versions of areas it does not hold.
// The filter knows only ids noted earlier, which `sync_rows` and `create_area` take care of.
boost::asio::awaitable<void> CompositeBackend::apply_sync_listing(std::vector<map::SyncRow> rows) {
    std::erase_if(rows, [&](const map::SyncRow& row) {
        return local_area_ids_.contains(row.area_id) || session_area_ids_.contains(row.area_id);
    });
    co_await cloud_->apply_sync_listing(std::move(rows));
}

bool CompositeBackend::is_remote() const { return cloud_->is_remote(); }

MapBackend::Task<void> CompositeBackend::update_area(map::AreaId area,
                                                     std::optional<std::string> name,
                                                     map::AtlasChange atlas) {
    auto call = [area, name, atlas](MapBackend& tier) {
        return tier.update_area(area, name, atlas);
    };
    co_return co_await routed<void>(area, std::move(call));
}

// Not done through `routed`, because the outcome decides whether the id is forgotten.
MapBackend::Task<void> CompositeBackend::delete_area(map::AreaId area) {
    const std::shared_ptr<MapBackend> tier = co_await owning_tier(area);
    auto deleted = co_await tier->delete_area(area);
    if (id_is_gone(deleted)) {
        // Erased from each set without asking which one held it; an erase of an absent id changes
        // nothing and does not raise the counter.
        session_area_ids_.erase(area);
        local_area_ids_.erase(area);
        cloud_area_ids_.erase(area);
    }
    co_return deleted;
}

// Local atlases come first and must succeed; the session tier is not asked.
MapBackend::Task<std::vector<map::AtlasListItem>> CompositeBackend::list_atlases() {
    auto atlases = co_await local_->list_atlases();
    if (!atlases) co_return atlases;
    for (const map::AtlasListItem& atlas : *atlases)
        local_atlas_ids_.insert(atlas.id);
    if (!cloud_->is_available()) co_return atlases;
    auto cloud = co_await cloud_->list_atlases();
    if (!cloud) {
        logging::warn(kLog, "composite: cloud list_atlases failed: {}", cloud.error());
        co_return atlases;
    }
    for (const map::AtlasListItem& atlas : *cloud)
        cloud_atlas_ids_.insert(atlas.id);
    append(*atlases, std::move(*cloud));
    co_return atlases;
}

std::optional<std::string> CompositeBackend::atlas_name(const map::AtlasId& atlas) const {
    return atlas_tier(atlas)->atlas_name(atlas);
}

MapBackend::Task<map::Atlas> CompositeBackend::create_atlas(std::string name) {
    co_return co_await create_atlas_cloud_first(std::move(name), LocalAtlasCopy::Skip);
}

// Makes the atlas in one tier only. `Create` selects the local tier even while the cloud is
// available; `Skip` selects the cloud and turns to the local tier only when the cloud is
// unavailable.
MapBackend::Task<map::Atlas> CompositeBackend::create_atlas_cloud_first(std::string name,
                                                                        LocalAtlasCopy copy) {
    const bool local = copy == LocalAtlasCopy::Create || !cloud_->is_available();
    auto created = co_await (local ? local_ : cloud_)->create_atlas(std::move(name));
    if (created) (local ? local_atlas_ids_ : cloud_atlas_ids_).insert(created->id);
    co_return created;
}

MapBackend::Task<map::Atlas> CompositeBackend::rename_atlas(map::AtlasId atlas, std::string name) {
    co_await load_local_ids();
    co_return co_await atlas_tier(atlas)->rename_atlas(atlas, std::move(name));
}

MapBackend::Task<void> CompositeBackend::delete_atlas(map::AtlasId atlas) {
    co_await load_local_ids();
    auto deleted = co_await atlas_tier(atlas)->delete_atlas(atlas);
    // Only the atlas id is forgotten; the noted area ids are left as they are.
    if (id_is_gone(deleted)) {
        local_atlas_ids_.erase(atlas);
        cloud_atlas_ids_.erase(atlas);
    }
    co_return deleted;
}

// Checks the move before any tier is asked. Without an atlas the area is being taken out of its
// folder, which needs no second tier to agree, so the checks are skipped.
MapBackend::Task<void> CompositeBackend::move_area_to_atlas(map::AreaId area,
                                                            std::optional<map::AtlasId> atlas) {
    co_await load_local_ids();
    if (atlas) {
        if (session_area_ids_.contains(area)) {
            co_return invalid("session maps can't be filed into folders \u2014 save the map first");
        }
        // Both must be local or both not: a local area and a cloud atlas compare as true against
        // false and are refused. An atlas nobody has noted counts as the cloud's.
        if (local_area_ids_.contains(area) != local_atlas_ids_.contains(*atlas)) {
            co_return invalid("moving a map between the local and cloud tiers isn't supported");
        }
    }
    co_return co_await tier_of(area)->move_area_to_atlas(area, atlas);
}

std::set<map::AtlasId> CompositeBackend::cloud_atlas_ids() const { return cloud_atlas_ids_.copy(); }

std::set<map::AreaId> CompositeBackend::cloud_area_ids() const { return cloud_area_ids_.copy(); }

std::set<map::AreaId> CompositeBackend::session_area_ids() const {
    return session_area_ids_.copy();
}

// A number to compare with an earlier reading. Counts of 4, 1 and 2 give 7, and one new session
// area makes it 8; as erases count upwards too, an insert and an erase cannot cancel out. Changes
// to the local sets do not show in it.
std::uint64_t CompositeBackend::store_ids_version() const {
    return cloud_area_ids_.changes() + cloud_atlas_ids_.changes() + session_area_ids_.changes();
}

std::set<map::AtlasId> CompositeBackend::local_atlas_ids() const { return local_atlas_ids_.copy(); }

std::set<map::AreaId> CompositeBackend::local_area_ids() const { return local_area_ids_.copy(); }

MapBackend::Task<void> CompositeBackend::set_area_property(map::AreaId area, std::string name,
                                                           std::string value) {
    auto call = [area, name, value](MapBackend& tier) {
        return tier.set_area_property(area, name, value);
    };
    co_return co_await routed<void>(area, std::move(call));
}

MapBackend::Task<void> CompositeBackend::delete_area_property(map::AreaId area, std::string name) {
    auto call = [area, name](MapBackend& tier) { return tier.delete_area_property(area, name); };
    co_return co_await routed<void>(area, std::move(call));
}

// Room operations are routed by the area inside the room key, so a room needs no id set of its
// own.
MapBackend::Task<map::Room> CompositeBackend::upsert_room(map::RoomKey room,
                                                          map::RoomUpdate update) {
    auto call = [room, update](MapBackend& tier) { return tier.upsert_room(room, update); };
    co_return co_await routed<map::Room>(room.area_id, std::move(call));
}

MapBackend::Task<void> CompositeBackend::delete_room(map::RoomKey room) {
    auto call = [room](MapBackend& tier) { return tier.delete_room(room); };
    co_return co_await routed<void>(room.area_id, std::move(call));
}

MapBackend::Task<void> CompositeBackend::set_room_property(map::RoomKey room, std::string name,
                                                           std::string value) {
    auto call = [room, name, value](MapBackend& tier) {
        return tier.set_room_property(room, name, value);
    };
    co_return co_await routed<void>(room.area_id, std::move(call));
}

MapBackend::Task<void> CompositeBackend::delete_room_property(map::RoomKey room, std::string name) {
    auto call = [room, name](MapBackend& tier) { return tier.delete_room_property(room, name); };
    co_return co_await routed<void>(room.area_id, std::move(call));
}

MapBackend::Task<void> CompositeBackend::add_room_tag(map::RoomKey room, std::string tag) {
    auto call = [room, tag](MapBackend& tier) { return tier.add_room_tag(room, tag); };
    co_return co_await routed<void>(room.area_id, std::move(call));
}

MapBackend::Task<void> CompositeBackend::remove_room_tag(map::RoomKey room, std::string tag) {
    auto call = [room, tag](MapBackend& tier) { return tier.remove_room_tag(room, tag); };
    co_return co_await routed<void>(room.area_id, std::move(call));
}

// Routed by the area of the starting room; where the exit leads has no part in the choice.
MapBackend::Task<map::Exit> CompositeBackend::create_exit(map::RoomKey from, map::NewExit exit) {
    auto call = [from, exit](MapBackend& tier) { return tier.create_exit(from, exit); };
    co_return co_await routed<map::Exit>(from.area_id, std::move(call));
}

// The area is needed beside the exit's id, because only areas can be looked up in the id sets;
// labels and shapes work the same way.
MapBackend::Task<void> CompositeBackend::update_exit(map::AreaId area, map::ExitId exit,
                                                     map::ExitChanges changes) {
    auto call = [area, exit, changes](MapBackend& tier) {
        return tier.update_exit(area, exit, changes);
    };
    co_return co_await routed<void>(area, std::move(call));
}

MapBackend::Task<void> CompositeBackend::delete_exit(map::AreaId area, map::ExitId exit) {
    auto call = [area, exit](MapBackend& tier) { return tier.delete_exit(area, exit); };
    co_return co_await routed<void>(area, std::move(call));
}

MapBackend::Task<map::Label> CompositeBackend::create_label(map::AreaId area, map::NewLabel label) {
    auto call = [area, label](MapBackend& tier) { return tier.create_label(area, label); };
    co_return co_await routed<map::Label>(area, std::move(call));
}

MapBackend::Task<void> CompositeBackend::update_label(map::AreaId area, map::LabelId label,
                                                      map::LabelUpdate update) {
    auto call = [area, label, update](MapBackend& tier) {
        return tier.update_label(area, label, update);
    };
    co_return co_await routed<void>(area, std::move(call));
}

MapBackend::Task<void> CompositeBackend::delete_label(map::AreaId area, map::LabelId label) {
    auto call = [area, label](MapBackend& tier) { return tier.delete_label(area, label); };
    co_return co_await routed<void>(area, std::move(call));
}

MapBackend::Task<map::Shape> CompositeBackend::create_shape(map::AreaId area, map::NewShape shape) {
    auto call = [area, shape](MapBackend& tier) { return tier.create_shape(area, shape); };
    co_return co_await routed<map::Shape>(area, std::move(call));
}

MapBackend::Task<void> CompositeBackend::update_shape(map::AreaId area, map::ShapeId shape,
                                                      map::ShapeUpdate update) {
    auto call = [area, shape, update](MapBackend& tier) {
        return tier.update_shape(area, shape, update);
    };
    co_return co_await routed<void>(area, std::move(call));
}

MapBackend::Task<void> CompositeBackend::delete_shape(map::AreaId area, map::ShapeId shape) {
    auto call = [area, shape](MapBackend& tier) { return tier.delete_shape(area, shape); };
    co_return co_await routed<void>(area, std::move(call));
}

// The tier is looked up once for the whole batch, so its edits cannot be split between tiers. The
// edits are moved and not copied, as they are handed over just once, and the list of results is
// the tier's own.
boost::asio::awaitable<std::vector<CloudResult<void>>>
CompositeBackend::apply_area_edits(map::AreaId area, std::vector<AreaEdit> edits) {
    const std::shared_ptr<MapBackend> tier = co_await owning_tier(area);
    co_return co_await tier->apply_area_edits(area, std::move(edits));
}

// Only the cloud tier's counter is passed on; the session and local tiers are not asked.
std::uint64_t CompositeBackend::credential_generation() const {
    return cloud_->credential_generation();
}

} // namespace tarvex_maps::storage
