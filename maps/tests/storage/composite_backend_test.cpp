#include "storage/composite_backend.hpp"

#include "cloud_api/await_now.hpp"
#include "storage/ephemeral_backend.hpp"
#include "testing/captured_log.hpp"
#include "uuid/uuid.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvex_maps::storage {

namespace map = tarvex_cloud::map;
using tarvex_cloud::cloud_api::CloudError;
using tarvex_cloud::cloud_api::CloudResult;
namespace {

using tarvex_cloud::cloud_api::testing::await_now;
using tarvex_testing::CapturedLog;

using tarvex_cloud::cloud_api::testing::outcome;

map::AreaId new_id() { return tarvex_platform::uuid::random_uuid_v4(); }

// An in-memory tier standing in for the local or the cloud tier: it keeps atlases, can be
// told to be unavailable or to fail a listing, answers a set sync listing, and counts calls.
class StandInTier final : public EphemeralBackend {
public:
    bool available = true;
    // Fails the area listing and the atlas listing alike, and with them list_ids, until it is
    // reset.
    std::optional<CloudError> list_failure;
    // Fails deletes of areas and atlases before anything is removed, so the item is still there
    // afterwards.
    std::optional<CloudError> delete_failure;
    // Three answers are possible: an error, success without a list (the default), and success with
    // a list. The composite treats them differently.
    CloudResult<std::optional<std::vector<map::SyncRow>>> rows{std::nullopt};
    std::vector<map::SyncRow> applied;
    // Counted on entry, so a listing that then fails is included.
    std::atomic<int> area_listings{0};
    std::atomic<int> atlas_listings{0};
    std::atomic<int> me_calls{0};

    bool is_available() const override { return available; }
    bool is_remote() const override { return true; }
    std::uint64_t credential_generation() const override { return 7; }

    Task<std::vector<map::Area>> list_areas() override {
        // Counted before the suspension, so callers that overlap would each show up.
        ++area_listings;
        // A real listing waits on the disk or the network: let other callers run meanwhile.
        co_await boost::asio::post(co_await boost::asio::this_coro::executor,
                                   boost::asio::use_awaitable);
        // Read after the suspension, so the value at resumption decides.
        if (list_failure) co_return std::unexpected(*list_failure);
        auto areas = co_await EphemeralBackend::list_areas();
        // Imported headers come after the areas the tier really holds. They exist only in
        // listings; get_area does not find them.
        if (areas) areas->insert(areas->end(), imported_.begin(), imported_.end());
        co_return areas;
    }
    // Only listed: enough for the listings and sync rows that read headers.
    Task<void> import_area(map::AreaWithDetails area) override {
        imported_.push_back(std::move(area.area));
        co_return CloudResult<void>();
    }
    Task<void> delete_area(map::AreaId area) override {
        // Returning before the base class is reached keeps the area readable, which lets a test
        // check that routing to it survived the failure.
        if (delete_failure) co_return std::unexpected(*delete_failure);
        co_return co_await EphemeralBackend::delete_area(area);
    }
    // Files areas into atlases, which the session tier refuses.
    Task<void> update_area(map::AreaId area, std::optional<std::string> name,
                           map::AtlasChange atlas) override {
        // The edit owns copies of the name and the atlas change. A missing name leaves the name
        // alone, and a change that is neither FileInto nor TakeOut leaves the atlas alone.
        DocumentEdit edit = [name, atlas](Document& document) {
            if (name) document.area.name = *name;
            if (const auto* into = std::get_if<map::AtlasChange::FileInto>(&atlas.change)) {
                document.area.atlas_id = into->atlas_id;
            } else if (std::holds_alternative<map::AtlasChange::TakeOut>(atlas.change)) {
                document.area.atlas_id.reset();
            }
            return CloudResult<void>();
        };
        // Going through edit_document is what raises the area's revision; a test counts on that to
        // tell whether a move arrived here.
        co_return co_await edit_document(area, std::move(edit));
    }
    Task<std::vector<map::AtlasListItem>> list_atlases() override {
        ++atlas_listings;
        if (list_failure) co_return std::unexpected(*list_failure);
        std::vector<map::AtlasListItem> items;
        for (const map::Atlas& atlas : atlases_)
            items.push_back({.id = atlas.id, .name = atlas.name});
        co_return items;
    }
    // Its atlases route, as the local tier's do.
    Task<TierIds> list_ids() override {
        // The area ids come from the base implementation and the atlas ids are added below, so one
        // call costs one listing of each kind.
        auto ids = co_await MapBackend::list_ids();
        if (!ids) co_return ids;
        auto atlases = co_await list_atlases();
        // The atlas listing has a different result type, so its error is moved into a new result;
        // the area failure above can be returned as it is.
        if (!atlases) co_return std::unexpected(std::move(atlases.error()));
        for (const map::AtlasListItem& atlas : *atlases)
            ids->atlases.push_back(atlas.id);
        co_return ids;
    }
    Task<map::Atlas> create_atlas(std::string name) override {
        atlases_.push_back({.id = new_id(), .name = std::move(name)});
        co_return atlases_.back();
    }
    Task<map::Atlas> rename_atlas(map::AtlasId atlas, std::string name) override {
        // Accepts any id and stores nothing, so an atlas this tier never made can be renamed.
        co_return map::Atlas{.id = atlas, .name = std::move(name)};
    }
    Task<void> delete_atlas(map::AtlasId /*atlas*/) override {
        // Success changes nothing in the stored atlases, so what a test sees disappear afterwards
        // is the composite's own record of the id.
        if (delete_failure) co_return std::unexpected(*delete_failure);
        co_return CloudResult<void>();
    }
    Task<std::optional<std::vector<map::SyncRow>>> sync_rows() override { co_return rows; }
    boost::asio::awaitable<void> apply_sync_listing(std::vector<map::SyncRow> listing) override {
        // Replaces the previous listing instead of adding to it, so tests see the last one handed
        // over.
        applied = std::move(listing);
        co_return;
    }
    Task<std::optional<map::Me>> me() override {
        ++me_calls;
        // The user gets a fresh random id on each call, so only its presence can be compared.
        co_return std::optional<map::Me>(map::Me{new_id()});
    }

private:
    std::vector<map::Atlas> atlases_;
    std::vector<map::Area> imported_;
};

class CompositeBackendTest : public ::testing::Test {
protected:
    // An area made directly in `tier`, which the composite has not seen.
    map::AreaId area_in(MapBackend& tier, std::string name = "Shire") {
        // The composite is bypassed, so its id sets stay as they were until something makes it
        // list the tier.
        auto area = await_now(tier.create_area({.name = std::move(name)}));
        EXPECT_TRUE(area.has_value());
        return area->id;
    }

    // Which tier holds `area`, judged by who answers `get_area`.
    std::string holder(const map::AreaId& area) {
        // The tiers are asked directly, so looking does not change what the composite has
        // recorded. The first to answer wins: an area held by both local and cloud would be
        // reported as "local".
        if (await_now(session_->get_area(area))) return "session";
        if (await_now(local_->get_area(area))) return "local";
        if (await_now(cloud_->get_area(area))) return "cloud";
        return "none";
    }

    // The fixture shares ownership of the tiers so that tests can flip switches and read counters
    // while the composite uses them. The composite is declared last because its initializer needs
    // all three pointers.
    std::shared_ptr<EphemeralBackend> session_ = std::make_shared<EphemeralBackend>();
    std::shared_ptr<StandInTier> local_ = std::make_shared<StandInTier>();
    std::shared_ptr<StandInTier> cloud_ = std::make_shared<StandInTier>();
    CompositeBackend composite_{session_, local_, cloud_};
};

// Runs each creation through the composite, then checks that the intended tier holds the area,
// that later calls reach it there, and that exactly one of the three id sets lists it.
TEST_F(CompositeBackendTest, NewAreasGoToTheTierTheirKindAndAtlasName) {
    // With Create, the atlas handed back counts as a local one even though the cloud is up; the
    // fourth case depends on that.
    auto local_atlas =
        await_now(composite_.create_atlas_cloud_first("Mine", LocalAtlasCopy::Create));
    ASSERT_TRUE(local_atlas.has_value());
    struct Case {
        const char* name;
        bool cloud_available;
        map::AreaLifetime lifetime;
        std::optional<map::AtlasId> atlas;
        const char* tier;
    };
    // A session lifetime wins while the cloud is up. A stored map with no atlas follows the
    // cloud's availability, but a given atlas overrides it: a known local atlas keeps the map
    // local with the cloud up, and an id not known as local sends it to the cloud even when that
    // is down.
    const Case cases[] = {
        {"session map", true, map::AreaLifetime::Session, std::nullopt, "session"},
        {"no atlas, cloud up", true, map::AreaLifetime::Stored, std::nullopt, "cloud"},
        {"no atlas, cloud down", false, map::AreaLifetime::Stored, std::nullopt, "local"},
        {"local atlas, cloud up", true, map::AreaLifetime::Stored, local_atlas->id, "local"},
        {"other atlas, cloud down", false, map::AreaLifetime::Stored, new_id(), "cloud"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cloud_->available = c.cloud_available;
        auto created = await_now(
            composite_.create_area({.name = c.name, .atlas_id = c.atlas, .lifetime = c.lifetime}));
        ASSERT_TRUE(created.has_value()) << outcome(created);
        EXPECT_EQ(holder(created->id), c.tier);
        ASSERT_TRUE(await_now(composite_.upsert_room({created->id, 1}, {.title = "Hall"})));
        auto stored = await_now(composite_.get_area(created->id));
        ASSERT_TRUE(stored.has_value()) << "later calls follow the area to its tier";
        EXPECT_EQ(stored->rooms.size(), 1U);
        auto shared = await_now(composite_.get_shared_area(created->id));
        ASSERT_TRUE(shared.has_value());
        // The first star opens the result, the second follows the pointer inside it, so whole
        // areas are compared and not addresses.
        EXPECT_EQ(**shared, *stored);
        EXPECT_EQ(composite_.session_area_ids().contains(created->id),
                  c.tier == std::string("session"));
        EXPECT_EQ(composite_.local_area_ids().contains(created->id),
                  c.tier == std::string("local"));
        EXPECT_EQ(composite_.cloud_area_ids().contains(created->id),
                  c.tier == std::string("cloud"));
    }
}

TEST_F(CompositeBackendTest, ASessionMapDoesNotLoadTheLocalIdsAndTheFirstRoutedCallLoadsThemOnce) {
    ASSERT_TRUE(
        await_now(composite_.create_area({.name = "s", .lifetime = map::AreaLifetime::Session})));
    // Creating a session map needs no knowledge of the local ids, so the listing is put off until
    // a call has to be routed.
    EXPECT_EQ(local_->area_listings, 0);
    // Planted after the session map was made, so the composite has not recorded this id when the
    // eight callers ask for it.
    const map::AreaId local_area = area_in(*local_);
    boost::asio::io_context io;
    int answered = 0;
    constexpr int kCallers = 8;
    // The callers are only queued here. Once the context runs, the first one starts the listing,
    // which suspends, so the others arrive while it is still pending; they must wait for that one
    // load and not start their own.
    for (int i = 0; i < kCallers; ++i) {
        boost::asio::co_spawn(
            io,
            [](CompositeBackend& composite, map::AreaId area,
               int& done) -> boost::asio::awaitable<void> {
                // The composite, the id and the counter are parameters because a coroutine keeps
                // its parameters in its frame, while captures would die with the temporary lambda.
                // The two references stay valid because the context runs to its end within this
                // test. A plain int is enough, as one thread runs everything.
                if (co_await composite.set_area_property(area, "k", "v")) ++done;
            }(composite_, local_area, answered),
            boost::asio::detached);
    }
    io.run();
    EXPECT_EQ(answered, kCallers);
    // Eight callers, one listing of areas and one of atlases.
    EXPECT_EQ(local_->area_listings, 1);
    EXPECT_EQ(local_->atlas_listings, 1);
    ASSERT_TRUE(await_now(composite_.get_area(local_area)));
    EXPECT_EQ(local_->area_listings, 1) << "later calls list nothing";
}

TEST_F(CompositeBackendTest, FailedLocalListingsAreSilentAndLeaveLocalAreasToTheCloudTier) {
    const map::AreaId local_area = area_in(*local_);
    // With the listing failing, the composite cannot learn that the area is local, so it routes it
    // as an unknown id. The text "disk" must not show up in the answer.
    local_->list_failure = CloudError{CloudError::Internal{"disk"}};
    cloud_->available = false;
    EXPECT_EQ(outcome(await_now(composite_.get_area(local_area))), "Not found or no access")
        << "asked of the cloud tier, unavailable or not";
    EXPECT_EQ(composite_.area_status(local_area), std::nullopt);
    local_->list_failure.reset();
    // Once the failure is cleared, an ordinary area listing is enough to record the id; the same
    // get_area that failed above is then routed to the local tier.
    ASSERT_TRUE(await_now(composite_.list_areas()));
    EXPECT_EQ(holder(local_area), "local");
    EXPECT_TRUE(await_now(composite_.get_area(local_area)).has_value()) << "a listing records it";
}

// Whether a failed delete drops the id depends on the kind of error: an internal error says
// nothing about the area, so its routing stays, while "not found" means there is nothing left to
// route to.
TEST_F(CompositeBackendTest, AFailedDeleteKeepsItsRoutingAndOneThatFoundNothingDropsIt) {
    const map::AreaId area = area_in(*local_);
    // Both areas are planted directly, so a listing has to record their ids before the sets can be
    // checked.
    ASSERT_TRUE(await_now(composite_.list_areas()));
    local_->delete_failure = CloudError{CloudError::Internal{"disk full"}};
    EXPECT_EQ(outcome(await_now(composite_.delete_area(area))), "Internal error: disk full");
    EXPECT_TRUE(composite_.local_area_ids().contains(area));
    EXPECT_TRUE(await_now(composite_.get_area(area)).has_value()) << "still routed locally";
    local_->delete_failure.reset();
    ASSERT_TRUE(await_now(composite_.delete_area(area)));
    EXPECT_FALSE(composite_.local_area_ids().contains(area));

    const map::AreaId cloud_area = area_in(*cloud_);
    ASSERT_TRUE(await_now(composite_.list_areas()));
    EXPECT_TRUE(composite_.cloud_area_ids().contains(cloud_area));
    cloud_->delete_failure = CloudError{CloudError::NotFoundOrNoAccess{}};
    EXPECT_EQ(outcome(await_now(composite_.delete_area(cloud_area))), "Not found or no access");
    EXPECT_FALSE(composite_.cloud_area_ids().contains(cloud_area)) << "found nothing: gone";
}

// Readers copy the cloud and session sets again only when the version moved: it must move with
// each change of them, and a listing that finds nothing new, or a local map, leaves it.
TEST_F(CompositeBackendTest, TheStoreVersionMovesWithEachChangeOfTheCloudOrSessionIds) {
    const map::AreaId cloud_area = area_in(*cloud_);
    struct Step {
        const char* name;
        std::function<void()> act;
        bool moves;
    };
    // The steps build on each other. The cloud map planted above is still unknown after the
    // session map is made, so the first listing finds it and the second has nothing new; the last
    // step needs the id recorded by then. The cloud folder shows that atlas ids move the version
    // too.
    const std::vector<Step> steps{
        {"a session map",
         [&] {
             ASSERT_TRUE(await_now(
                 composite_.create_area({.name = "s", .lifetime = map::AreaLifetime::Session})));
         },
         true},
        {"a listing that finds a cloud map",
         [&] { ASSERT_TRUE(await_now(composite_.list_areas())); }, true},
        {"the same listing again", [&] { ASSERT_TRUE(await_now(composite_.list_areas())); }, false},
        {"a local map listed",
         [&] {
             (void)area_in(*local_);
             ASSERT_TRUE(await_now(composite_.list_areas()));
         },
         false},
        {"a cloud folder made",
         [&] {
             ASSERT_TRUE(
                 await_now(composite_.create_atlas_cloud_first("Folder", LocalAtlasCopy::Skip)));
         },
         true},
        {"the cloud map deleted",
         [&] { ASSERT_TRUE(await_now(composite_.delete_area(cloud_area))); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const std::uint64_t before = composite_.store_ids_version();
        step.act();
        // Only whether the version changed is compared, not by how much, so one step may raise it
        // more than once.
        EXPECT_EQ(composite_.store_ids_version() != before, step.moves);
    }
}

TEST_F(CompositeBackendTest, FilingIntoAtlasesStaysWithinATier) {
    auto local_atlas = await_now(composite_.create_atlas_cloud_first("L", LocalAtlasCopy::Create));
    // The cloud is up, so a plain create_atlas makes this one there, which gives one atlas in each
    // tier.
    auto cloud_atlas = await_now(composite_.create_atlas("C"));
    ASSERT_TRUE(local_atlas && cloud_atlas);
    EXPECT_TRUE(composite_.cloud_atlas_ids().contains(cloud_atlas->id));
    auto session =
        await_now(composite_.create_area({.name = "s", .lifetime = map::AreaLifetime::Session}));
    const map::AreaId local = area_in(*local_);
    const map::AreaId cloud = area_in(*cloud_);
    // The local and cloud areas were planted directly; without this listing the composite would
    // not know the local one as local, and the mixed cases would not be told apart.
    ASSERT_TRUE(session && await_now(composite_.list_areas()));
    constexpr std::string_view kMixed =
        "Invalid input: moving a map between the local and cloud tiers isn't supported";
    struct Case {
        const char* name;
        map::AreaId area;
        std::optional<map::AtlasId> atlas;
        std::string expected;
    };
    // A null atlas takes the area out of its folder, which is allowed for a session map even
    // though filing it is refused. For the others a move is accepted only when the area and the
    // atlas belong to the same tier, and refused in both directions otherwise.
    const Case cases[] = {
        {"session into local", session->id, local_atlas->id,
         "Invalid input: session maps can't be filed into folders \u2014 save the map first"},
        {"session out of its folder", session->id, std::nullopt, "ok"},
        {"local into cloud", local, cloud_atlas->id, std::string(kMixed)},
        {"cloud into local", cloud, local_atlas->id, std::string(kMixed)},
        {"local into local", local, local_atlas->id, "ok"},
        {"cloud into cloud", cloud, cloud_atlas->id, "ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcome(await_now(composite_.move_area_to_atlas(c.area, c.atlas))), c.expected);
    }
    auto filed = await_now(local_->get_area(local));
    ASSERT_TRUE(filed.has_value());
    // The area starts at revision 1 and the accepted move makes it 2. The refused move into the
    // cloud atlas ran earlier and would have made it 3 had it reached the tier.
    EXPECT_EQ(filed->area.rev, 2) << "the one move into a local atlas reached the local tier";
    // This is the pairing that move_area_to_atlas refused above, a local area and a cloud atlas.
    // The tier check belongs to that method and not to update_area.
    EXPECT_EQ(outcome(await_now(composite_.update_area(
                  local, std::nullopt, {map::AtlasChange::FileInto{cloud_atlas->id}}))),
              "ok")
        << "a plain update is forwarded unchecked";
}

TEST_F(CompositeBackendTest, ListingsJoinTheTiersAndACloudFailureIsLoggedOnce) {
    // The log is shared through one instance, so the failure below carries its own marker text to
    // pick out its lines.
    const CapturedLog& log = CapturedLog::instance();
    area_in(*session_, "S");
    area_in(*local_, "L");
    const map::AreaId cloud = area_in(*cloud_, "C");
    // An error becomes a list with its text as the one element, so successes and failures can be
    // compared in the same way.
    const auto names = [&] {
        std::vector<std::string> listed;
        auto areas = await_now(composite_.list_areas());
        if (!areas) return std::vector<std::string>{outcome(areas)};
        for (const map::Area& area : *areas)
            listed.push_back(area.name);
        return listed;
    };
    // The order is fixed: session, then local, then cloud.
    EXPECT_EQ(names(), (std::vector<std::string>{"S", "L", "C"}));
    cloud_->available = false;
    // Taken as a baseline, because the listing above has already raised the counter.
    const int cloud_listings = cloud_->area_listings;
    EXPECT_EQ(names(), (std::vector<std::string>{"S", "L"}));
    EXPECT_EQ(cloud_->area_listings, cloud_listings) << "an unavailable cloud is not asked";

    cloud_->available = true;
    // A cloud that claims to be available but fails is left out, and the caller still gets the
    // other tiers. The log line is then the only trace of the failure.
    cloud_->list_failure = CloudError{CloudError::Network{"marker 5c1f"}};
    EXPECT_EQ(names(), (std::vector<std::string>{"S", "L"}));
    EXPECT_EQ(log.lines_with("marker 5c1f"),
              (std::vector<std::string>{"tarvex_maps::storage::composite: composite: cloud "
                                        "list_areas failed: Network error: marker 5c1f"}));
    auto atlases = await_now(composite_.list_atlases());
    ASSERT_TRUE(atlases.has_value()) << "a failing cloud leaves the local atlases";
    cloud_->list_failure.reset();

    // A local failure is handled the other way round: it fails the whole listing, although the
    // session and cloud tiers could answer.
    local_->list_failure = CloudError{CloudError::Internal{"disk"}};
    EXPECT_EQ(names(), (std::vector<std::string>{"Internal error: disk"}));
    local_->list_failure.reset();
    // The local tier now lists the same id as the cloud. The join does not remove duplicates, so
    // "C" appears twice.
    ASSERT_TRUE(await_now(local_->import_area({.area = {.id = cloud, .name = "C"}})));
    EXPECT_EQ(names(), (std::vector<std::string>{"S", "L", "C", "C"})) << "listed by both tiers";
}

TEST_F(CompositeBackendTest, SyncRowsPutTheCloudFirstAndFallBackToItsListing) {
    const map::AreaId local = area_in(*local_, "L");
    const map::AreaId session =
        await_now(composite_.create_area({.name = "S", .lifetime = map::AreaLifetime::Session}))
            ->id;
    const map::AreaId cloud = area_in(*cloud_, "C");
    const map::SyncRow served{new_id(), 9, "abc"};
    // Sets the cloud's answer and availability, asks for the sync rows and renders them as one
    // letter per row, so that a single string shows order, origin and fingerprint. A served row
    // followed by the local and session areas gives "X L S ".
    const auto rows_for = [&](CloudResult<std::optional<std::vector<map::SyncRow>>> answer,
                              bool available) -> std::string {
        cloud_->rows = std::move(answer);
        cloud_->available = available;
        auto rows = await_now(composite_.sync_rows());
        if (!rows) return outcome(rows);
        if (!*rows) return "no list";
        std::string text;
        for (const map::SyncRow& row : **rows) {
            // "X" is the row the cloud itself serves, while "C" is the area planted in the cloud
            // and shows up only when its areas are listed instead. "?" marks an id from none of
            // these.
            text += row.area_id == local            ? "L"
                    : row.area_id == session        ? "S"
                    : row.area_id == cloud          ? "C"
                    : row.area_id == served.area_id ? "X"
                                                    : "?";
            text += row.access_fingerprint == "legacy" ? "(legacy) " : " ";
        }
        return text;
    };
    using Rows = std::optional<std::vector<map::SyncRow>>;
    using Answer = CloudResult<Rows>;
    const std::string own = "L S ";
    // With the cloud down, the row it has ready is not used.
    EXPECT_EQ(rows_for(Answer(Rows({served})), false), own);
    EXPECT_EQ(rows_for(Answer(Rows({served})), true), "X " + own);
    // Success without a list makes the composite build the rows from the cloud's area listing; a
    // "not found" answer is handled in the same way.
    EXPECT_EQ(rows_for(Answer(Rows()), true), "C " + own);
    EXPECT_EQ(rows_for(std::unexpected(CloudError{CloudError::NotFoundOrNoAccess{}}), true),
              "C " + own);
    // Not being signed in drops the cloud's part without an error, but a network failure fails the
    // whole call, so the caller cannot take a partial list for a complete one.
    EXPECT_EQ(rows_for(std::unexpected(CloudError{CloudError::NotSignedIn{"x"}}), true), own);
    EXPECT_EQ(rows_for(std::unexpected(CloudError{CloudError::Network{"down"}}), true),
              "Network error: down");
    // The fallback listing is strict as well: its failure is returned here, whereas list_areas
    // would leave the cloud out and carry on.
    cloud_->list_failure = CloudError{CloudError::Network{"list down"}};
    EXPECT_EQ(rows_for(Answer(Rows()), true), "Network error: list down");
    cloud_->list_failure.reset();

    // An imported header has only an id and a name, and its row carries the fingerprint "legacy".
    // The earlier strings contain no such mark, so finding it can only come from this area.
    ASSERT_TRUE(await_now(local_->import_area({.area = {.id = new_id(), .name = "old"}})));
    const std::string rows = rows_for(Answer(Rows()), false);
    EXPECT_NE(rows.find("(legacy)"), std::string::npos) << rows;

    // One row for each tier goes in, and only the cloud's may come out on the other side.
    await_now(composite_.apply_sync_listing({{local, 1, "f"}, {cloud, 2, "f"}, {session, 3, "f"}}));
    ASSERT_EQ(cloud_->applied.size(), 1U) << "only cloud areas are handed on";
    EXPECT_EQ(cloud_->applied.front().area_id, cloud);
}

TEST_F(CompositeBackendTest, AtlasesAndTheUserFollowTheCloudsAvailability) {
    // Down for the whole test, so a new atlas must land locally and the user must come back empty
    // without the cloud being asked.
    cloud_->available = false;
    auto made = await_now(composite_.create_atlas("Offline"));
    ASSERT_TRUE(made.has_value());
    EXPECT_TRUE(composite_.local_atlas_ids().contains(made->id));
    auto user = await_now(composite_.me());
    ASSERT_TRUE(user.has_value());
    EXPECT_FALSE(user->has_value());
    EXPECT_EQ(cloud_->me_calls, 0);
    // The composite as a whole stays available while its cloud tier is not.
    EXPECT_TRUE(composite_.is_available());
    EXPECT_TRUE(composite_.is_remote());
    EXPECT_EQ(composite_.credential_generation(), 7U);

    const map::AtlasId unknown = new_id();
    auto renamed = await_now(composite_.rename_atlas(unknown, "x"));
    ASSERT_TRUE(renamed.has_value()) << "an atlas not seen locally is the cloud's";
    // Both tiers are set to fail, so the first delete fails whichever one is asked. Below, only
    // the local failure is cleared; the second delete then succeeds although the cloud would still
    // fail, which shows it went to the local tier.
    cloud_->delete_failure = CloudError{CloudError::Network{"x"}};
    local_->delete_failure = CloudError{CloudError::Network{"x"}};
    EXPECT_FALSE(await_now(composite_.delete_atlas(made->id)).has_value());
    EXPECT_TRUE(composite_.local_atlas_ids().contains(made->id)) << "a failed delete keeps it";
    local_->delete_failure.reset();
    ASSERT_TRUE(await_now(composite_.delete_atlas(made->id)));
    EXPECT_FALSE(composite_.local_atlas_ids().contains(made->id));
}

} // namespace
} // namespace tarvex_maps::storage
