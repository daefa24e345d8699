/*
 * Exercises CachedBackend against a map service on loopback and a cache folder in a temporary
 * home. Most tests put an area on the service, give the tier a listing that indexes it, read it,
 * then judge the outcome by the record returned, the service's fetch count, area_status and the
 * files on disk. A second tier from make_tier plays a later session: it shares the service, the
 * credential slot and the folder with the first, but not its memory. The order of listing and
 * reading matters, because an unindexed area is fetched even when its file is there. Later parts
 * run two tiers at once, kill a child process while it writes, and run a table of edits that must
 * each make the tier forget the area.
 */
#include "storage/cached/cached_backend.hpp"

#include "files/read_file.hpp"
#include "map_service/map_service.hpp"
#include "mapper/mapper_harness.hpp"
#include "testing/captured_log.hpp"
#include "testing/child_test.hpp"
#include "testing/http_server.hpp"
#include "testing/temp_dir.hpp"
#include "uuid/uuid.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace tarvex_maps::storage::cached {
namespace {

namespace fs = std::filesystem;
namespace cloud_api = tarvex_cloud::cloud_api;
using mapper::testing::area_id;
using mapper::testing::area_of;
using mapper::testing::await_now;
using mapper::testing::room;
using tarvex_testing::CapturedLog;
using tarvex_testing::services::MapService;

// The service and the fixture's slot are both given this token, so the tier starts signed in.
// Tests change user or sign out by publishing something else on the slot.
constexpr std::string_view kToken = "token-1";
// A string and not a view, because expected paths are joined from it with +.
const std::string kUser(MapService::kDefaultUser);
// Values of area_status after a read: 0 when memory or a cache file answered, 1 when the service
// was asked. The third answer is nullopt, for an area not read yet or forgotten since.
constexpr std::uint8_t kCached = 0;
constexpr std::uint8_t kFetched = 1;

// Calls with the same arguments give equal areas, so tests call this again for the expected value
// instead of keeping what they put. Passing nullopt for `access` gives an area without rights,
// whose file name ends in "none".
map::AreaWithDetails cloud_area(std::uint8_t n,
                                std::optional<map::AreaAccess> access = map::AreaAccess{
                                    .is_owner = true}) {
    map::AreaWithDetails area =
        area_of(area_id(n), {room(1, {}, "Hall"), room(2, {}, "Yard")}, access);
    area.area.rev = 1;
    return area;
}

// The text that cache file names start with, also used to match log lines and the service's
// request lines.
std::string id_of(std::uint8_t n) { return tarvex_platform::uuid::format_uuid(area_id(n)); }

// Every file below `folder`, as paths relative to it.
std::set<std::string> files_below(const fs::path& folder) {
    // A set, because directory iteration has no fixed order and the tests compare whole listings.
    std::set<std::string> found;
    std::error_code error;
    // With the error code, a folder that is missing gives an empty set instead of an exception.
    // Stepping to the next entry can still throw, so call this while nothing else changes the
    // folder.
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
        // Folders are left out, so an empty user folder and a missing one look alike here. Tests
        // that must tell them apart ask fs::exists.
        if (entry.is_regular_file()) found.insert(fs::relative(entry.path(), folder).string());
    }
    return found;
}

void write_text(const fs::path& file, std::string_view text) {
    // Makes the user's folder too when it is missing, so a test can plant files before the tier
    // has written any.
    fs::create_directories(file.parent_path());
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // when the function returns. Binary mode keeps line ends as given.
    std::ofstream(file, std::ios::binary) << text;
}

// The fingerprint comes from the area itself but the revision from `rev`, so the caller must keep
// the two in step. An area without rights at revision 1 gives its id followed by "-1-none.json".
// When no name can be made, value() throws and the test fails.
std::string name_of(std::uint8_t n, std::int64_t rev, const map::AreaWithDetails& area) {
    return cache_file_name(area_id(n),
                           {.rev = rev, .fingerprint = version_of(area.area).fingerprint})
        .value();
}

// Tiers over the map service on loopback and one cache folder in a temporary home.
class CachedBackendTest : public ::testing::Test {
protected:
    // Makes sure the log singleton exists before a test body runs. The member initialisers, tier_
    // among them, have already run by then.
    CachedBackendTest() { (void)CapturedLog::instance(); }

    // Reads cache_dir_ at the time of the call, so a test may change the folder and then replace
    // tier_. A credential published on slot_ later still reaches the tiers made before.
    std::shared_ptr<CachedBackend> make_tier() {
        return std::make_shared<CachedBackend>(
            map::client::CloudBackend::create(
                {.api_base_url = server_.url(""), .credential = slot_}),
            cache_dir_);
    }
    // One folder per user id below the cache folder; the default is the user that kToken signs in.
    fs::path user_dir(std::string_view user = MapService::kDefaultUser) const {
        return cache_dir_ / user;
    }
    // The first value() opens the result of the call, the second the listing inside it, which may
    // be absent. Either one throws when there is nothing to open.
    std::vector<map::SyncRow> service_rows() {
        return await_now(tier_->sync_rows()).value().value();
    }
    // Tells only that the read was answered, not from where; pair it with area_status or the fetch
    // count.
    bool get(std::uint8_t n) { return await_now(tier_->get_area(area_id(n))).has_value(); }

    // The order of these members matters: they are built from top to bottom. cache_dir_ needs
    // home_, service_ needs server_, and make_tier() uses the server, the slot and the folder, so
    // tier_ comes last. It is also released first, while the server is still up.
    tarvex_testing::TempDir home_;
    fs::path cache_dir_ = home_.path() / "maps";
    tarvex_testing::HttpServer server_;
    MapService service_{server_, std::string(kToken)};
    cloud_api::CredentialSlot slot_{cloud_api::CloudCredential{.token = std::string(kToken)}};
    std::shared_ptr<CachedBackend> tier_ = make_tier();
};

TEST_F(CachedBackendTest, AnUnindexedAreaIsFetchedEvenWithItsFileThenAnsweredFromMemory) {
    const map::AreaWithDetails area = cloud_area(1);
    service_.put(area);
    const fs::path file = user_dir() / name_of(1, 1, area);
    // The right record under the right name: only the missing index entry can explain the fetch
    // below.
    write_text(file, map::map_to_text(area, map::MapTextForm::Compact));

    auto first = await_now(tier_->get_area(area_id(1)));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, area);
    EXPECT_EQ(service_.fetches(area_id(1)), 1);
    EXPECT_EQ(tier_->area_status(area_id(1)), kFetched);
    // write_text made the file and its folder with default permissions, so the fetch must narrow
    // both, to 0600 and 0700, even though they existed before.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(user_dir()).permissions() & fs::perms::all, fs::perms::owner_all);

    auto second = await_now(tier_->get_area(area_id(1)));
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*second, area);
    EXPECT_EQ(service_.fetches(area_id(1)), 1);
    EXPECT_EQ(tier_->area_status(area_id(1)), kCached);
    EXPECT_EQ(tier_->area_status(area_id(2)), std::nullopt);
}

TEST_F(CachedBackendTest, ASharedReadHandsOutTheKeptCopyUntilAnAcceptedEditForgetsIt) {
    service_.put(cloud_area(1));
    ASSERT_TRUE(await_now(tier_->list_areas()));
    // value() throws on a failed read, so a failure cannot pass for an empty copy.
    const auto shared = [](CachedBackend& tier) {
        return await_now(tier.get_shared_area(area_id(1))).value();
    };
    const SharedAreaRead fetched = shared(*tier_);
    EXPECT_EQ(*fetched, cloud_area(1));
    // Compares the handles and not the areas: equal means the very same object was handed out
    // again. The tier made later shows the difference, as its handle is unequal while the area is
    // equal.
    EXPECT_EQ(shared(*tier_), fetched);
    EXPECT_EQ(tier_->area_status(area_id(1)), kCached);
    EXPECT_EQ(await_now(tier_->get_area(area_id(1))).value(), *fetched);

    auto later = make_tier();
    ASSERT_TRUE(await_now(later->list_areas()));
    // The new tier has no memory of the area, and the fetch count stays at 1, so this copy came
    // from the file. Reading again must give back the same object.
    const SharedAreaRead from_file = shared(*later);
    EXPECT_NE(from_file, fetched);
    EXPECT_EQ(*from_file, cloud_area(1));
    EXPECT_EQ(shared(*later), from_file);
    EXPECT_EQ(service_.fetches(area_id(1)), 1);

    // The accepted edit makes the tier drop its copy, so the next read is fetch number 2. The
    // handle taken earlier keeps the old record alive, unchanged.
    ASSERT_TRUE(await_now(tier_->upsert_room({area_id(1), 1}, {.title = "Keep"})));
    const SharedAreaRead edited = shared(*tier_);
    EXPECT_EQ(service_.fetches(area_id(1)), 2);
    EXPECT_EQ(edited->rooms.at(0).title, "Keep");
    EXPECT_EQ(*fetched, cloud_area(1)) << "a copy handed out is never changed";
}

TEST_F(CachedBackendTest, ANewTierAnswersFromTheEarlierSessionsFileAfterOneListing) {
    struct Case {
        std::string_view name;
        std::function<void(CachedBackend&)> before_read;
    };
    // Finding a file takes the user, for the folder, and the version, for the name. The cases
    // supply these in different orders, and a sync listing alone must do as well.
    const Case cases[] = {
        {"listing alone", [](CachedBackend& tier) { ASSERT_TRUE(await_now(tier.list_areas())); }},
        {"me, then the listing",
         [](CachedBackend& tier) {
             // A failed ASSERT leaves just this lambda; the read after it still runs and reports
             // on its own.
             ASSERT_TRUE(await_now(tier.me()));
             ASSERT_TRUE(await_now(tier.list_areas()));
         }},
        {"the listing, then me",
         [](CachedBackend& tier) {
             ASSERT_TRUE(await_now(tier.list_areas()));
             ASSERT_TRUE(await_now(tier.me()));
         }},
        {"a sync listing",
         [](CachedBackend& tier) {
             // `rows` is the result of the call and `*rows` the listing it may hold; both are
             // checked before the double dereference.
             auto rows = await_now(tier.sync_rows());
             ASSERT_TRUE(rows && *rows);
             await_now(tier.apply_sync_listing(**rows));
         }},
    };
    service_.put(cloud_area(1));
    // The one fetch of this test: it writes the file that all four cases read, so the count must
    // still be 1 at the end of each.
    ASSERT_TRUE(get(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh tier for each case, or the copy kept in memory by the case before would answer.
        const std::shared_ptr<CachedBackend> later = make_tier();
        c.before_read(*later);
        auto read = await_now(later->get_area(area_id(1)));
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, cloud_area(1));
        EXPECT_EQ(later->area_status(area_id(1)), kCached);
        EXPECT_EQ(service_.fetches(area_id(1)), 1);
    }
}

TEST_F(CachedBackendTest, ANewRevisionOrNewRightsMakeTheCopyStale) {
    struct Case {
        std::string_view name;
        std::function<void(MapService&)> change;
    };
    const Case cases[] = {
        {"new revision", [](MapService& service) { service.edit_elsewhere(area_id(1), "Hall 2"); }},
        {"new rights",
         [](MapService& service) {
             // Rights are part of a version through its fingerprint, so a change of rights alone
             // must make the old copy stale.
             service.set_access(area_id(1), map::AreaAccess{.is_owner = true, .can_edit = true});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the area back as it was, undoing the change of the case before; the listing then
        // brings the tier's index in line.
        service_.put(cloud_area(1));
        await_now(tier_->apply_sync_listing(service_rows()));
        ASSERT_TRUE(get(1));
        const std::set<std::string> before = files_below(user_dir());
        // Taken anew in each case, because the test asks for one fetch more and not for a total.
        const int fetches = service_.fetches(area_id(1));
        c.change(service_);
        await_now(tier_->apply_sync_listing(service_rows()));

        auto read = await_now(tier_->get_area(area_id(1)));
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, service_.area(area_id(1)));
        EXPECT_EQ(service_.fetches(area_id(1)), fetches + 1);
        EXPECT_EQ(tier_->area_status(area_id(1)), kFetched);
        const std::set<std::string> after = files_below(user_dir());
        // The fetch must write the file of the new version and remove that of the old one. The
        // names differ in the revision or the fingerprint, so a leftover would show as a second
        // file.
        ASSERT_EQ(after.size(), 1U);
        EXPECT_EQ(*after.begin(), name_of(1, read->area.rev, *read));
        EXPECT_NE(after, before);
        // The new listing names a version with no file yet. The tier tries that file first, logs
        // the miss with the area id and revision, and then fetches.
        EXPECT_FALSE(CapturedLog::instance()
                         .lines_with("Failed to read cached area " + id_of(1) + ":" +
                                     std::to_string(read->area.rev))
                         .empty());
    }
}

TEST_F(CachedBackendTest, AnAreaWithoutRightsIsNamedNoneAndALegacyRowFindsIt) {
    service_.put(cloud_area(1, std::nullopt));
    ASSERT_TRUE(get(1));
    EXPECT_EQ(files_below(user_dir()), std::set<std::string>{id_of(1) + "-1-none.json"});
    const std::vector<map::SyncRow> rows = service_rows();
    // The service's row says "legacy" where the file name says "none". The later tier has just
    // this row to go by and must still find the file.
    ASSERT_EQ(rows.front().access_fingerprint, "legacy");
    const std::shared_ptr<CachedBackend> later = make_tier();
    ASSERT_TRUE(await_now(later->me()));
    await_now(later->apply_sync_listing(rows));
    ASSERT_TRUE(await_now(later->get_area(area_id(1))));
    EXPECT_EQ(later->area_status(area_id(1)), kCached);
    EXPECT_EQ(service_.fetches(area_id(1)), 1);
}

TEST_F(CachedBackendTest, AnEmptyListingEmptiesEverythingAndRemovesTheFiles) {
    service_.put(cloud_area(1));
    service_.put(cloud_area(2));
    ASSERT_TRUE(await_now(tier_->list_areas()));
    ASSERT_TRUE(get(1));
    ASSERT_TRUE(get(2));
    ASSERT_EQ(files_below(user_dir()).size(), 2U);
    // A listing with no rows is a valid answer meaning that the user has no areas, so the copies
    // and files of both go.
    await_now(tier_->apply_sync_listing({}));
    EXPECT_EQ(tier_->area_status(area_id(1)), std::nullopt);
    EXPECT_EQ(tier_->area_status(area_id(2)), std::nullopt);
    EXPECT_TRUE(files_below(user_dir()).empty());
    // The service still holds the area, so the read succeeds, but it costs a second fetch.
    ASSERT_TRUE(get(1));
    EXPECT_EQ(service_.fetches(area_id(1)), 2);
}

TEST_F(CachedBackendTest, EvictRemovesEveryVersionAndForgetOnlyTheIndexedOne) {
    service_.put(cloud_area(1));
    ASSERT_TRUE(await_now(tier_->me()));
    const map::AreaWithDetails area = cloud_area(1);
    const std::string prefix = id_of(1) + "-";
    const std::string fingerprint = version_of(area.area).fingerprint.value();
    // The version indexed below, a later revision with the same fingerprint, and one whose
    // extension is in capitals, which must count as a cache file too.
    const std::set<std::string> versions = {prefix + "1-" + fingerprint + ".json",
                                            prefix + "2-" + fingerprint + ".json",
                                            prefix + "3-none.JSON"};
    // Near misses: an extension that merely contains ".json", another area's file, and a name that
    // is no cache file at all.
    const std::set<std::string> untouched = {prefix + "1-" + fingerprint + ".json.bak",
                                             id_of(2) + "-1-none.json", "notes.txt"};
    // "{}" is no area record: removal must go by the name, without reading the file.
    for (const std::string& name : versions)
        write_text(user_dir() / name, "{}");
    for (const std::string& name : untouched)
        write_text(user_dir() / name, "{}");

    // Indexes revision 1 alone, so forgetting may remove that one file and must leave revisions 2
    // and 3. The file of area 2 stays although no row names it.
    await_now(tier_->apply_sync_listing({{area_id(1), 1, fingerprint}}));
    await_now(tier_->forget_cached_area(area_id(1)));
    std::set<std::string> left = untouched;
    left.insert(prefix + "2-" + fingerprint + ".json");
    left.insert(prefix + "3-none.JSON");
    EXPECT_EQ(files_below(user_dir()), left);
    // Not indexed any more: forgetting again removes nothing.
    await_now(tier_->forget_cached_area(area_id(1)));
    EXPECT_EQ(files_below(user_dir()), left);

    // Needs no index entry: it removes the files that forgetting left behind, going by the area id
    // in their names.
    await_now(tier_->evict_area(area_id(1)));
    EXPECT_EQ(files_below(user_dir()), untouched);
}

TEST_F(CachedBackendTest, TemporariesACrashLeftGoWithTheirAreasFilesOnceOld) {
    service_.put(cloud_area(1));
    service_.put(cloud_area(2));
    ASSERT_TRUE(await_now(tier_->list_areas()));
    const auto temporary = [&](std::uint8_t n, std::string_view suffix, bool old) {
        // The shape of a temporary: a dot, the final file name, ".tmp-" and a suffix.
        const std::string name = "." + name_of(n, 1, cloud_area(n)) + ".tmp-" + std::string(suffix);
        write_text(user_dir() / name, "{\"cut");
        // Sets the time back by an hour. Age is how the tier tells a crash's remains from a write
        // still under way, so the live one keeps its fresh time.
        if (old)
            fs::last_write_time(user_dir() / name,
                                fs::file_time_type::clock::now() - std::chrono::hours(1));
        return name;
    };
    const std::string old_first = temporary(1, "0123456789abcdef", true);
    const std::string live_first = temporary(1, "fedcba9876543210", false);
    // Same suffix and age as the first area's, so the area id alone can spare it during the fetch
    // of area 1.
    const std::string old_second = temporary(2, "0123456789abcdef", true);
    // Starts like a temporary of area 1 but lacks the ".tmp-" part. It is made old as well, so
    // that its name and not its age is what keeps it.
    write_text(user_dir() / ("." + id_of(1) + "-notes"), "kept");
    fs::last_write_time(user_dir() / ("." + id_of(1) + "-notes"),
                        fs::file_time_type::clock::now() - std::chrono::hours(1));

    ASSERT_TRUE(get(1));
    const std::set<std::string> after_fetch = files_below(user_dir());
    EXPECT_FALSE(after_fetch.contains(old_first));
    EXPECT_TRUE(after_fetch.contains(live_first)) << "a write may still be under way";
    EXPECT_TRUE(after_fetch.contains(old_second)) << "another area's";
    EXPECT_TRUE(after_fetch.contains("." + id_of(1) + "-notes"));

    // Eviction clears old temporaries too, here for an area that was listed but not fetched.
    await_now(tier_->evict_area(area_id(2)));
    EXPECT_FALSE(files_below(user_dir()).contains(old_second));
}

TEST_F(CachedBackendTest, AMissingUserFolderIsQuietForRemovalsAndMadeByAWrite) {
    service_.put(cloud_area(1));
    ASSERT_TRUE(await_now(tier_->list_areas()));
    // Nothing has been read yet, so the user's folder does not exist. Neither removal may create
    // it or log a failure.
    await_now(tier_->evict_area(area_id(1)));
    await_now(tier_->forget_cached_area(area_id(1)));
    EXPECT_FALSE(fs::exists(user_dir()));
    EXPECT_TRUE(CapturedLog::instance().lines_with("cached files for area " + id_of(1)).empty());
    ASSERT_TRUE(await_now(tier_->list_areas()));
    ASSERT_TRUE(get(1));
    EXPECT_EQ(files_below(user_dir()).size(), 1U);
}

TEST_F(CachedBackendTest, ACacheFolderThatCannotBeWrittenLeavesReadsToMemoryAndTheService) {
    // Below a regular file no folder can be made, whoever runs the test: the same failure a
    // read-only cache folder gives a user.
    write_text(home_.path() / "file", "not a folder");
    cache_dir_ = home_.path() / "file" / "maps";
    // The fixture's tier was made for the old folder; it has to be replaced after cache_dir_
    // changes.
    tier_ = make_tier();
    service_.put(cloud_area(1));
    ASSERT_TRUE(await_now(tier_->list_areas()));
    auto read = await_now(tier_->get_area(area_id(1)));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, cloud_area(1));
    EXPECT_EQ(tier_->area_status(area_id(1)), kFetched);
    // The failed write must not fail the read, but the log must name both the folder and the area.
    const std::vector<std::string> lines = CapturedLog::instance().lines_with(cache_dir_.string());
    EXPECT_TRUE(std::ranges::any_of(lines, [](const std::string& line) {
        return line.find("Failed to persist area " + id_of(1)) != std::string::npos;
    })) << lines.size();
    // With no file to read, memory must answer: the status turns to kCached and the count stays at
    // 1.
    ASSERT_TRUE(get(1));
    EXPECT_EQ(tier_->area_status(area_id(1)), kCached);
    EXPECT_EQ(service_.fetches(area_id(1)), 1);
    EXPECT_TRUE(fs::is_regular_file(home_.path() / "file"));
}

TEST_F(CachedBackendTest, AFileThatIsNotExactlyTheIndexedRecordIsRefetched) {
    struct Case {
        std::string_view name;
        std::function<std::string(const map::AreaWithDetails&)> content;
    };
    // Each content is planted under the name of area 1, revision 1, so the mismatch shows only
    // once the file is opened.
    const Case cases[] = {
        {"trailing bytes",
         [](const map::AreaWithDetails& area) {
             // A reader that stopped at the end of the first JSON value would accept this.
             return map::map_to_text(area, map::MapTextForm::Compact) + " x";
         }},
        {"another revision inside",
         [](map::AreaWithDetails area) {
             area.area.rev = 7;
             return map::map_to_text(area, map::MapTextForm::Compact);
         }},
        {"another area inside",
         [](map::AreaWithDetails area) {
             area.area.id = area_id(9);
             return map::map_to_text(area, map::MapTextForm::Compact);
         }},
    };
    const map::AreaWithDetails area = cloud_area(1);
    service_.put(area);
    ASSERT_TRUE(await_now(tier_->me()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the copy and file of the case before; otherwise memory would answer and the
        // planted file would not be opened.
        await_now(tier_->evict_area(area_id(1)));
        write_text(user_dir() / name_of(1, 1, area), c.content(area));
        const int fetches = service_.fetches(area_id(1));
        // Indexes the area again after the eviction, so that the planted file is tried. Without
        // this the read would fetch for want of an index entry and prove nothing about the file.
        await_now(tier_->apply_sync_listing(service_rows()));
        auto read = await_now(tier_->get_area(area_id(1)));
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, area);
        EXPECT_EQ(service_.fetches(area_id(1)), fetches + 1);
        EXPECT_EQ(tier_->area_status(area_id(1)), kFetched);
    }
    // The last fetch rewrote the file whole: a new tier reads it.
    const std::shared_ptr<CachedBackend> later = make_tier();
    ASSERT_TRUE(await_now(later->list_areas()));
    ASSERT_TRUE(await_now(later->get_area(area_id(1))));
    EXPECT_EQ(later->area_status(area_id(1)), kCached);
}

TEST_F(CachedBackendTest, AnotherUsersSignInReadsNoFileOfTheFirst) {
    const map::Uuid second_user =
        tarvex_platform::uuid::parse_uuid("11111111-2222-4333-8444-555555555555").value();
    service_.add_user("token-2", second_user);
    service_.put(cloud_area(1));
    ASSERT_TRUE(await_now(tier_->list_areas()));
    ASSERT_TRUE(get(1));
    const std::set<std::string> first_files = files_below(user_dir());

    // Changes the user under a living tier. The copy in its memory belongs to the first user and
    // must not answer the second, hence fetch number 2.
    slot_.publish(cloud_api::CloudCredential{.token = "token-2"});
    ASSERT_TRUE(await_now(tier_->list_areas()));
    ASSERT_TRUE(get(1));
    EXPECT_EQ(service_.fetches(area_id(1)), 2);
    EXPECT_EQ(tier_->area_status(area_id(1)), kFetched);
    // The first user's files must survive the change of user, while the second user gets a folder
    // of their own.
    EXPECT_EQ(files_below(user_dir()), first_files);
    EXPECT_EQ(files_below(user_dir(tarvex_platform::uuid::format_uuid(second_user))).size(), 1U);
    EXPECT_FALSE(fs::exists(cache_dir_ / "anon"));
}

TEST_F(CachedBackendTest, SignedOutNoFileIsReadOrWritten) {
    service_.put(cloud_area(1));
    // Signs out before any request, so the tier has not learned of a user whose folder it could
    // use.
    slot_.publish(std::nullopt);
    EXPECT_FALSE(tier_->is_available());
    EXPECT_FALSE(await_now(tier_->list_areas()).has_value());
    EXPECT_FALSE(await_now(tier_->get_area(area_id(1))).has_value());
    EXPECT_TRUE(files_below(cache_dir_).empty());
}

TEST_F(CachedBackendTest, AFingerprintThatIsNoFileNameKeepsTheAreaOffDisk) {
    service_.put(cloud_area(1));
    ASSERT_TRUE(await_now(tier_->me()));
    // Lies beside the user's folder, not in it; the last check wants it still there.
    write_text(cache_dir_ / "x", "outside");
    // A fingerprint that cannot be part of a file name leaves no file to look for, so the read
    // must go to the service. "NONE" differs from the accepted "none" in case alone.
    for (const std::string_view fingerprint : {"../x", "", "NONE"}) {
        SCOPED_TRACE(fingerprint);
        await_now(tier_->apply_sync_listing({{area_id(1), 1, std::string(fingerprint)}}));
        ASSERT_TRUE(get(1));
        EXPECT_EQ(tier_->area_status(area_id(1)), kFetched);
    }
    // Each fetch stored the service's own version, whose file is the one left.
    EXPECT_EQ(files_below(cache_dir_),
              (std::set<std::string>{"x", kUser + "/" + name_of(1, 1, cloud_area(1))}));
}

TEST_F(CachedBackendTest, AReadWaitingOnTheServiceStoresNothingAnEditForgotMeanwhile) {
    service_.put(cloud_area(1));
    ASSERT_TRUE(await_now(tier_->list_areas()));
    std::atomic<bool> forgotten = false;
    const std::string fetch = "GET /areas/" + id_of(1);
    // The answer is made before the hook runs: the read gets the version before the edit.
    service_.on_request([&, tier = tier_](const std::string& request) {
        // The comparison comes first, so other requests do not use up the flag. exchange lets the
        // forgetting happen once, on the first fetch of this area.
        if (request != fetch || forgotten.exchange(true)) return;
        await_now(tier->forget_cached_area(area_id(1)));
    });
    auto read = await_now(tier_->get_area(area_id(1)));
    // The hook holds references to locals of this test and a share of the tier, so it is taken off
    // before they go.
    service_.on_request({});
    ASSERT_TRUE(forgotten);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, cloud_area(1));
    // The caller gets the record it waited for, but the tier keeps nothing of it, in memory or on
    // disk. Keeping it would bring back the version that the edit had just made stale.
    EXPECT_EQ(tier_->area_status(area_id(1)), std::nullopt);
    EXPECT_TRUE(files_below(cache_dir_).empty());
    ASSERT_TRUE(get(1));
    EXPECT_EQ(service_.fetches(area_id(1)), 2);
}

TEST_F(CachedBackendTest, TwoTiersFetchingOneAreaAtOnceLeaveOnlyReadableFiles) {
    constexpr int kRounds = 25;
    const map::AreaWithDetails area = cloud_area(1);
    service_.put(area);
    const fs::path file = user_dir() / name_of(1, 1, area);
    std::atomic<int> torn = 0;
    const auto fetch_in_a_loop = [&](std::shared_ptr<CachedBackend> tier) {
        for (int round = 0; round < kRounds; ++round) {
            // Not indexed: every read is a fetch that writes the file.
            await_now(tier->evict_area(area_id(1)));
            // A failed fetch is counted as well: trouble between the two writers must not reach
            // the reader.
            if (!await_now(tier->get_area(area_id(1)))) ++torn;
            // The error-code form of exists does not throw when the other thread changes the
            // folder. An exception leaving a thread's function would end the whole process.
            std::error_code missing;
            if (!fs::exists(file, missing)) continue;
            // A failed read counts only if the file is still there and the error is not of the
            // Internal kind.
            auto read = read_cache_file(file, area_id(1), version_of(area.area));
            // Gone between the check and the read is fine; a torn file is not.
            if (!read && fs::exists(file, missing) &&
                !std::holds_alternative<cloud_api::CloudError::Internal>(read.error().kind)) {
                ++torn;
            }
        }
    };
    // Both tiers learn their user before the threads start, so they work in the same folder from
    // the first round.
    ASSERT_TRUE(await_now(tier_->me()));
    const std::shared_ptr<CachedBackend> other = make_tier();
    ASSERT_TRUE(await_now(other->me()));
    std::thread first(fetch_in_a_loop, tier_);
    std::thread second(fetch_in_a_loop, other);
    first.join();
    second.join();
    EXPECT_EQ(torn, 0);
    // Looks at whatever is left, hidden names included; each file must hold the complete record.
    for (const std::string& name : files_below(user_dir())) {
        EXPECT_TRUE(read_cache_file(user_dir() / name, area_id(1), version_of(area.area))) << name;
    }
}

// Environment variable by which the parent test hands its cache folder to the child process.
constexpr std::string_view kChildCacheVariable = "TARVEX_CACHED_TIER_CHILD";

// Big enough that writing its file takes a good part of each round.
map::AreaWithDetails big_cloud_area() {
    std::vector<map::RoomWithDetails> rooms;
    for (std::int32_t n = 1; n <= 2000; ++n) {
        map::RoomWithDetails record = room(n, {}, "Room " + std::to_string(n));
        // 2000 rooms with 300 characters each come to 600,000 bytes of descriptions alone.
        record.description = std::string(300, 'd');
        rooms.push_back(std::move(record));
    }
    map::AreaWithDetails area = area_of(area_id(1), std::move(rooms), map::AreaAccess{});
    area.area.rev = 1;
    return area;
}

// Run only as the child of the test below: over its own service, makes a new revision of one
// area, lists it and reads it (a fetch that writes its file and removes the older one), and
// marks each read, until it is killed.
TEST(CachedBackendChild, DISABLED_RefetchesNewRevisionsUntilKilled) {
    // The variable is unset unless the parent started this process; the check below then ends the
    // test before a path is built from null.
    const char* cache_dir = std::getenv(std::string(kChildCacheVariable).c_str());
    ASSERT_NE(cache_dir, nullptr);
    tarvex_testing::HttpServer server;
    MapService service(server, std::string(kToken));
    service.put(big_cloud_area());
    cloud_api::CredentialSlot slot{cloud_api::CloudCredential{.token = std::string(kToken)}};
    const auto tier = std::make_shared<CachedBackend>(
        map::client::CloudBackend::create({.api_base_url = server.url(""), .credential = slot}),
        fs::path(cache_dir));
    ASSERT_TRUE(await_now(tier->me()));
    // The loop has no end of its own: the kill or a failed ASSERT stops it. It starts at 2 because
    // the area was put at revision 1.
    for (std::int64_t rev = 2;; ++rev) {
        // Without a new revision the read would be answered from memory, and there would be no
        // write for the kill to interrupt.
        service.edit_elsewhere(area_id(1), "Hall " + std::to_string(rev));
        auto rows = await_now(tier->sync_rows());
        ASSERT_TRUE(rows && *rows);
        await_now(tier->apply_sync_listing(**rows));
        ASSERT_TRUE(await_now(tier->get_area(area_id(1))).has_value());
        // Marked after the read has returned, so the steps the parent counts are finished reads.
        tarvex_testing::mark_child_step();
    }
}

TEST_F(CachedBackendTest, AChildKilledWhileWritingLeavesWholeFilesTheNextRunReadsOrRefetches) {
    const fs::path progress = home_.path() / "progress";
    // The fixed seed repeats the same counts from run to run with the same library; where exactly
    // in a write the kill lands still varies.
    std::mt19937 random(20261228);
    std::uniform_int_distribution<std::ptrdiff_t> reads_before_kill(1, 10);
    constexpr int kKills = 6;
    // The rounds share one cache folder, so each child starts on what the earlier ones left.
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE(kill);
        ASSERT_TRUE(tarvex_testing::run_child_test_until_killed(
            "CachedBackendChild.DISABLED_RefetchesNewRevisionsUntilKilled",
            {{std::string(kChildCacheVariable), cache_dir_.string()}}, progress,
            reads_before_kill(random)));

        std::optional<map::AreaWithDetails> newest;
        for (const std::string& name : files_below(user_dir())) {
            // A write cut short leaves its hidden temporary, which no read opens.
            if (name.starts_with(".")) continue;
            auto text = tarvex_platform::files::read_text_file(user_dir() / name);
            ASSERT_TRUE(text.has_value()) << name;
            auto record = map::map_from_text<map::AreaWithDetails>(*text);
            ASSERT_TRUE(record.has_value()) << name << " is not whole";
            // The name must agree with the version inside, which catches a whole record stored
            // under the wrong name.
            EXPECT_EQ(cache_file_name(area_id(1), version_of(record->area)), name);
            // A kill after the new file is written but before the older one is removed leaves two.
            // With revisions 4 and 5 on disk, 5 is taken. The move comes last, as the checks above
            // still need the record.
            if (!newest || record->area.rev > newest->area.rev) newest = std::move(*record);
        }

        // The next run, over a service at the newest version on disk (or the first when none
        // is), answers from that file without a fetch, or fetches and writes it.
        service_.put(newest ? *newest : big_cloud_area());
        // Counted after the put and before the new tier reads, so the check below sees just this
        // read: no fetch more with a file on disk, one more without.
        const int fetches = service_.fetches(area_id(1));
        const std::shared_ptr<CachedBackend> next = make_tier();
        ASSERT_TRUE(await_now(next->list_areas()));
        auto read = await_now(next->get_area(area_id(1)));
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, service_.area(area_id(1)));
        EXPECT_EQ(next->area_status(area_id(1)), newest ? kCached : kFetched);
        EXPECT_EQ(service_.fetches(area_id(1)), fetches + (newest ? 0 : 1));
        // And from memory, a big area's rooms copied in slices, the same record.
        auto again = await_now(next->get_area(area_id(1)));
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(*again, *read);
        EXPECT_EQ(next->area_status(area_id(1)), kCached);
    }
}

TEST_F(CachedBackendTest, CreationRemovesOnlyTheOlderLayoutsJsonFiles) {
    // The fixture's own tier was made before these files, so the one made below does the cleaning.
    // "a.json" and "B.JSON" must go. ".json" stays, since a name that is just a dot and letters
    // has no extension, and "c.json.bak" has the extension ".bak".
    for (const std::string_view name : {"a.json", "B.JSON", ".json", "c.json.bak", "d.txt"})
        write_text(cache_dir_ / name, "{}");
    // Matches by name but is a folder, so it must stay.
    fs::create_directories(cache_dir_ / "folder.json");
    // One level down, in a user's folder, where cache files belong; the cleaning must not reach
    // there.
    write_text(cache_dir_ / kUser / "kept.json", "{}");
    (void)make_tier();
    EXPECT_EQ(files_below(cache_dir_),
              (std::set<std::string>{".json", "c.json.bak", "d.txt", kUser + "/kept.json"}));
    EXPECT_TRUE(fs::is_directory(cache_dir_ / "folder.json"));
}

TEST_F(CachedBackendTest, ImportAndTheIdSetsAnswerTheDefaults) {
    // Import is refused with an error that says so, even though the tier is signed in and the area
    // is well formed.
    auto imported = await_now(tier_->import_area(cloud_area(1)));
    ASSERT_FALSE(imported.has_value());
    EXPECT_NE(cloud_api::cloud_error_text(imported.error())
                  .find("this backend does not support local area import"),
              std::string::npos);
    EXPECT_TRUE(tier_->cloud_area_ids().empty());
    EXPECT_TRUE(tier_->is_remote());
    EXPECT_EQ(tier_->cloud_client()->base_url(), server_.url(""));
}

// Each edit with the area it concerns; all of them name rooms, labels and shapes the service
// holds.
struct Edit {
    std::string_view name;
    // One signature for all edits, so that those returning a created record fit in the same table
    // as those returning nothing.
    std::function<cloud_api::CloudResult<void>(CachedBackend&)> run;
};

// Keeps the error and drops the value. It takes the result by value, so the error can be moved
// out.
template <typename T> cloud_api::CloudResult<void> dropped_value(cloud_api::CloudResult<T> result) {
    if (!result) return std::unexpected(std::move(result.error()));
    return {};
}

std::vector<Edit> every_edit() {
    const map::AreaId area = area_id(1);
    const map::RoomKey hall{area, 1};
    // One id serves for exits, labels and shapes alike; the test below gives its area a label and
    // a shape with this id.
    const map::Uuid item = area_id(7);
    // The lambdas run after this function has returned, so they capture the ids by value.
    return {
        {"set_area_property",
         [=](CachedBackend& t) { return await_now(t.set_area_property(area, "k", "v")); }},
        {"delete_area_property",
         [=](CachedBackend& t) { return await_now(t.delete_area_property(area, "k")); }},
        {"upsert_room",
         [=](CachedBackend& t) {
             return dropped_value(await_now(t.upsert_room(hall, {.title = "Hall 2"})));
         }},
        {"delete_room", [=](CachedBackend& t) { return await_now(t.delete_room(hall)); }},
        {"set_room_property",
         [=](CachedBackend& t) { return await_now(t.set_room_property(hall, "k", "v")); }},
        {"delete_room_property",
         [=](CachedBackend& t) { return await_now(t.delete_room_property(hall, "k")); }},
        {"add_room_tag", [=](CachedBackend& t) { return await_now(t.add_room_tag(hall, "shop")); }},
        {"remove_room_tag",
         [=](CachedBackend& t) { return await_now(t.remove_room_tag(hall, "shop")); }},
        {"create_exit",
         [=](CachedBackend& t) {
             return dropped_value(await_now(t.create_exit(hall, {.to_room_number = 2})));
         }},
        {"update_exit",
         [=](CachedBackend& t) {
             return await_now(t.update_exit(area, item, {.clear_to = true}));
         }},
        {"delete_exit", [=](CachedBackend& t) { return await_now(t.delete_exit(area, item)); }},
        {"create_label",
         [=](CachedBackend& t) { return dropped_value(await_now(t.create_label(area, {}))); }},
        {"update_label",
         [=](CachedBackend& t) { return await_now(t.update_label(area, item, {})); }},
        {"delete_label", [=](CachedBackend& t) { return await_now(t.delete_label(area, item)); }},
        {"create_shape",
         [=](CachedBackend& t) { return dropped_value(await_now(t.create_shape(area, {}))); }},
        {"update_shape",
         [=](CachedBackend& t) { return await_now(t.update_shape(area, item, {})); }},
        {"delete_shape", [=](CachedBackend& t) { return await_now(t.delete_shape(area, item)); }},
        {"update_area",
         [=](CachedBackend& t) {
             return await_now(t.update_area(area, "Renamed", map::AtlasChange{}));
         }},
    };
}

TEST_F(CachedBackendTest, AnAcceptedEditForgetsItsAreaAndTheNextReadFetches) {
    map::AreaWithDetails edited = cloud_area(1);
    edited.labels.push_back({.id = area_id(7)});
    edited.shapes.push_back({.id = area_id(7)});
    service_.put(std::move(edited));
    service_.put(cloud_area(2));
    ASSERT_TRUE(await_now(tier_->list_areas()));
    // Read once, before the loop, as the control: no edit below concerns area 2.
    ASSERT_TRUE(get(2));
    const std::string other_file = name_of(2, 1, cloud_area(2));
    for (const Edit& edit : every_edit()) {
        SCOPED_TRACE(edit.name);
        // The edit before has made the tier forget area 1, so each round lists and reads it again
        // to have a copy that can be lost.
        await_now(tier_->apply_sync_listing(service_rows()));
        ASSERT_TRUE(get(1));
        // Taken after the read that fills the cache, so the one fetch more is owed to the edit.
        const int fetches = service_.fetches(area_id(1));
        ASSERT_TRUE(edit.run(*tier_).has_value());
        EXPECT_EQ(tier_->area_status(area_id(1)), std::nullopt);
        for (const std::string& name : files_below(user_dir()))
            EXPECT_FALSE(name.starts_with(id_of(1))) << name;
        ASSERT_TRUE(get(1));
        EXPECT_EQ(service_.fetches(area_id(1)), fetches + 1);
        // The other area keeps its copy and its file.
        EXPECT_EQ(tier_->area_status(area_id(2)), kFetched);
        EXPECT_TRUE(files_below(user_dir()).contains(other_file));
    }
}

TEST_F(CachedBackendTest, ARefusedEditLeavesTheCacheAsItWas) {
    service_.put(cloud_area(1));
    ASSERT_TRUE(await_now(tier_->list_areas()));
    ASSERT_TRUE(get(1));
    // The second read is answered from memory and moves the status to kCached, the state that both
    // refusals must leave alone.
    ASSERT_TRUE(get(1));
    const std::set<std::string> files = files_below(user_dir());
    // The area has rooms 1 and 2, so the service refuses an edit of room 99.
    auto refused = await_now(tier_->set_room_property({area_id(1), 99}, "k", "v"));
    EXPECT_FALSE(refused.has_value());
    EXPECT_EQ(tier_->area_status(area_id(1)), kCached);
    EXPECT_EQ(files_below(user_dir()), files);
    ASSERT_TRUE(get(1));
    EXPECT_EQ(service_.fetches(area_id(1)), 1);

    // A refusal of another kind: without a credential the edit fails as NotSignedIn. The copy and
    // the file must outlast that too.
    slot_.publish(std::nullopt);
    auto signed_out = await_now(tier_->add_room_tag({area_id(1), 1}, "shop"));
    ASSERT_FALSE(signed_out.has_value());
    EXPECT_TRUE(
        std::holds_alternative<cloud_api::CloudError::NotSignedIn>(signed_out.error().kind));
    EXPECT_EQ(tier_->area_status(area_id(1)), kCached);
    EXPECT_EQ(files_below(user_dir()), files);
}

TEST_F(CachedBackendTest, CreatedRecordsAreTheServicesAndAnExitForgetsOnlyItsOwnArea) {
    service_.put(cloud_area(1));
    service_.put(cloud_area(2));
    ASSERT_TRUE(await_now(tier_->list_areas()));
    ASSERT_TRUE(get(1));
    ASSERT_TRUE(get(2));
    // The exit starts in area 1 and leads to area 2. It is stored with the area it starts from, so
    // area 2 must keep its copy.
    auto exit = await_now(
        tier_->create_exit({area_id(1), 1}, {.to_area_id = area_id(2), .to_room_number = 1}));
    ASSERT_TRUE(exit.has_value());
    // Must be checked before the next creation, which changes the service's last id.
    EXPECT_EQ(exit->id, service_.last_created_id());
    EXPECT_EQ(tier_->area_status(area_id(1)), std::nullopt);
    EXPECT_EQ(tier_->area_status(area_id(2)), kFetched);
    auto label = await_now(tier_->create_label(area_id(2), {}));
    ASSERT_TRUE(label.has_value());
    EXPECT_EQ(label->id, service_.last_created_id());
    auto shape = await_now(tier_->create_shape(area_id(2), {}));
    ASSERT_TRUE(shape.has_value());
    EXPECT_EQ(shape->id, service_.last_created_id());
    // Forgotten through the label and shape made in it, unlike the exit that merely led here.
    EXPECT_EQ(tier_->area_status(area_id(2)), std::nullopt);
}

TEST(CacheFiles, ANonFiniteFloatIsRefusedAndNothingIsWritten) {
    tarvex_testing::TempDir home;
    map::AreaWithDetails area = cloud_area(1);
    // JSON has no number for infinity, so the record cannot be written as text that would read
    // back equal.
    area.labels.push_back(map::Label{.x = std::numeric_limits<float>::infinity()});
    const fs::path file = home.path() / "u" / "area.json";
    auto written = write_cache_file(home.path() / "u", file, area);
    ASSERT_FALSE(written.has_value());
    // The error must name the cause as serialization, and the check after it makes sure that no
    // file was left under the final name.
    EXPECT_TRUE(std::holds_alternative<cloud_api::CloudError::Serialization>(written.error().kind));
    EXPECT_FALSE(fs::exists(file));
}

} // namespace
} // namespace tarvex_maps::storage::cached
