/*
 * Runs a `LocalBackend` over a store in a temporary folder and checks both its answers and the
 * files it leaves under `areas` and `atlases`. Tests edit through the backend, then read back
 * through it, through a second backend on the same folder, or straight from the file. Helpers that
 * count file opens and file replacements show which files a scan reads and how often a batch
 * writes. The last tests start a child process that edits the same store, kill it at a chosen
 * number of marks, and check what a new backend finds on disk.
 */
#include "storage/local_backend.hpp"

#include "cloud_api/await_now.hpp"
#include "files/read_file.hpp"
#include "storage/area_file.hpp"
#include "testing/captured_log.hpp"
#include "testing/child_test.hpp"
#include "testing/file_opens.hpp"
#include "testing/file_replacements.hpp"
#include "testing/temp_dir.hpp"
#include "uuid/uuid.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tarvex_maps::storage {

namespace map = tarvex_cloud::map;
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tarvex_cloud::cloud_api::testing::await_now;
using tarvex_testing::CapturedLog;

using tarvex_cloud::cloud_api::testing::outcome;

// Files in the store are named by this text plus `.json`, so the tests use it both to find an
// area's file and to match error messages.
std::string id_text(const tarvex_platform::uuid::Uuid& id) {
    return tarvex_platform::uuid::format_uuid(id);
}

// Writes straight into the named file, making its folders first. The stream is a temporary that
// closes at the end of the statement, so the text is in the file when the function returns.
void write_text(const fs::path& file, std::string_view text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A file that cannot be read gives a text that no map file holds, so a comparison fails with a
// visible reason instead of stopping the test.
std::string file_text(const fs::path& file) {
    auto text = tarvex_platform::files::read_text_file(file);
    return text ? *text : std::string("<unreadable>");
}

// Gives each test an empty home folder and one backend over a store inside it. The store's folders
// do not exist until something is written.
class LocalBackendTest : public ::testing::Test {
protected:
    fs::path store() const { return home_.path() / "Ice" / "local"; }

    // Leaves a file at rev 2, one for the creation and one for room 1. The returned value is the
    // creation's answer, still at rev 1, so tests take its id and read the current state with
    // `stored`.
    map::Area new_area(std::string name = "Shire") {
        auto area = await_now(tier_.create_area({.name = std::move(name)}));
        EXPECT_TRUE(area.has_value()) << outcome(area);
        EXPECT_TRUE(await_now(tier_.upsert_room({area->id, 1}, {.title = "Hall"})).has_value());
        return *area;
    }

    // Reads the area through the fixture's backend. A failed read is reported here and the caller
    // goes on with an empty document.
    map::AreaWithDetails stored(const map::AreaId& area) {
        auto document = await_now(tier_.get_area(area));
        EXPECT_TRUE(document.has_value()) << outcome(document);
        return document ? *document : map::AreaWithDetails{};
    }

    // Must stay declared before `tier_`: `store()` reads it while `tier_` is being built, and
    // members are destroyed in reverse, so the folder outlives the backend.
    tarvex_testing::TempDir home_;
    LocalBackend tier_{store()};
};

TEST(LocalStore, AServersStoreLiesInItsFolderAndNamesFromOutsideStayBelowHome) {
    const fs::path home = "/home/u/tarvex";
    EXPECT_EQ(local_store_dir(home, "Ice").value(), home / "Ice" / "local");
    // The first three would change the path: ".." climbs out of home, "a/b" adds a level and an
    // empty name drops one. "CON" is a reserved device name on Windows and is refused on other
    // platforms too.
    for (const char* name : {"..", "a/b", "", "CON"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(local_store_dir(home, name).has_value());
    }
}

TEST_F(LocalBackendTest, AStoreWithoutFoldersListsNothingAndCreatesNothingUntilAWrite) {
    auto areas = await_now(tier_.list_areas());
    auto atlases = await_now(tier_.list_atlases());
    ASSERT_TRUE(areas && atlases);
    EXPECT_TRUE(areas->empty() && atlases->empty());
    // A random id stands for an area that was never stored. The edit must fail on the lookup,
    // before anything is written, or the folder check at the end would find a new store.
    EXPECT_EQ(outcome(await_now(tier_.get_area(tarvex_platform::uuid::random_uuid_v4()))),
              "Not found or no access");
    EXPECT_EQ(outcome(await_now(
                  tier_.upsert_room({tarvex_platform::uuid::random_uuid_v4(), 1}, {.title = "x"}))),
              "Not found or no access");
    EXPECT_FALSE(fs::exists(store())) << "reads and failed edits make no folder";
}

TEST_F(LocalBackendTest, CreatedAreasAreOwnedFilesForTheOwnerOnly) {
    const auto before = std::chrono::system_clock::now();
    auto created = await_now(tier_.create_area({.name = "Shire"}));
    ASSERT_TRUE(created.has_value()) << outcome(created);
    EXPECT_EQ(created->rev, 1);
    EXPECT_EQ(created->access, (map::AreaAccess{true, true, true, true, true, true}));
    EXPECT_GE(created->created_at, before);
    const fs::path file = store() / "areas" / (id_text(created->id) + ".json");
    ASSERT_TRUE(fs::exists(file));
    // The document is indented by two spaces and starts with the area's id.
    EXPECT_TRUE(file_text(file).starts_with("{\n  \"id\": \"" + id_text(created->id) + "\""));
    // Masked to the permission bits, a file must be exactly read and write for the owner (0600),
    // and the folders below exactly 0700.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    for (const fs::path& folder : {store(), store() / "areas"}) {
        SCOPED_TRACE(folder.string());
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    }
    auto listed = await_now(tier_.list_areas());
    ASSERT_TRUE(listed.has_value());
    ASSERT_EQ(listed->size(), 1U);
    EXPECT_EQ(listed->front(), *created);
    // The default-made second iterator marks the end, so this collects each entry of the folder,
    // whatever its name.
    const std::vector<fs::path> leftovers = {fs::directory_iterator(store() / "areas"), {}};
    EXPECT_EQ(leftovers.size(), 1U) << "no temporary file stays behind";
}

TEST_F(LocalBackendTest, TheScanReadsJsonFilesOnlyAndSkipsUnreadableOnesWithAWarning) {
    const CapturedLog& log = CapturedLog::instance();
    const map::Area kept = new_area("Kept");
    const fs::path areas = store() / "areas";
    const fs::path atlases = store() / "atlases";
    // The copies below carry the same id as the kept area, so even those that are read cannot add
    // a second entry to the listing.
    const std::string document = file_text(areas / (id_text(kept.id) + ".json"));
    write_text(areas / "upper.JSON", document); // same id: one entry
    write_text(areas / "left.tmp", document);
    write_text(areas / "notes.txt", document);
    write_text(areas / ".json", document);
    fs::create_directories(areas / "folder");
    // Text after the closing brace makes a file unreadable, while white space there, as in the
    // next file, is allowed and gives no warning.
    write_text(areas / "trailing.json", document + "\n x");
    write_text(areas / "spaces.json", document + " \n\t");
    write_text(atlases / "broken.json", "{");
    write_text(atlases / "empty.json", "");

    auto listed = await_now(tier_.list_areas());
    ASSERT_TRUE(listed.has_value());
    ASSERT_EQ(listed->size(), 1U);
    EXPECT_EQ(listed->front().id, kept.id);
    EXPECT_EQ(listed->front().rev, 2);
    auto atlas_list = await_now(tier_.list_atlases());
    ASSERT_TRUE(atlas_list.has_value());
    EXPECT_TRUE(atlas_list->empty());
    for (const char* name : {"atlases/broken.json", "atlases/empty.json", "areas/trailing.json"}) {
        SCOPED_TRACE(name);
        const std::string line =
            "tarvex_maps::storage::local: skipping unreadable local map file " +
            (store() / name).string();
        // Listing areas and listing atlases each scan both folders, so a bad file in either is
        // reported once per listing, twice in all. The whole line is compared, so a change of
        // wording shows here too.
        const auto found = log.lines_with((store() / name).string());
        EXPECT_EQ(std::ranges::count(found, line), 2) << "one warning per scan, two scans";
    }
    EXPECT_TRUE(log.lines_with((areas / "spaces.json").string()).empty());
}

TEST_F(LocalBackendTest, TheHeaderScanSkipsContentButNotMissingLists) {
    const map::Area area = new_area();
    std::string document = file_text(store() / "areas" / (id_text(area.id) + ".json"));
    // The header reader gives only the area's own fields, and they must equal what a read of the
    // whole document gives.
    auto header = read_area_header(document);
    ASSERT_TRUE(header.has_value()) << header.error().full_text();
    EXPECT_EQ(*header, stored(area.id).area);
    const std::size_t rooms = document.find("\"rooms\"");
    ASSERT_NE(rooms, std::string::npos);
    // Cuts the text before the rooms and closes it with an unknown list. The result is still
    // well-formed JSON, so the refusal comes from the absent lists and not from broken syntax.
    EXPECT_FALSE(read_area_header(document.substr(0, rooms) + "\"x\": []\n}").has_value());
}

TEST_F(LocalBackendTest, AnAreasReadCostIsItsFileSizeAtTheLastScan) {
    const map::Area small = new_area("Small");
    const map::Area large = new_area("Large");
    ASSERT_TRUE(await_now(tier_.upsert_room({large.id, 2}, {.title = std::string(5000, 'x')})));
    // The cost comes from a scan, not from this backend's own writes: both files exist by now, but
    // until a listing has run the answer is 0. An unknown id also gives 0, so 0 cannot be read as
    // an empty file.
    EXPECT_EQ(tier_.area_read_cost(large.id), 0U) << "nothing scanned yet";
    ASSERT_TRUE(await_now(tier_.list_areas()));
    for (const map::Area& area : {small, large}) {
        EXPECT_EQ(tier_.area_read_cost(area.id),
                  fs::file_size(store() / "areas" / (id_text(area.id) + ".json")));
    }
    // Both files have the same layout, and the large one holds a second room with a title of 5000
    // characters, so the difference must be above 5000.
    EXPECT_GT(tier_.area_read_cost(large.id), tier_.area_read_cost(small.id) + 5000);
    EXPECT_EQ(tier_.area_read_cost(tarvex_platform::uuid::random_uuid_v4()), 0U);
}

// A start-up load asks for the ids first: the areas are told by their files' names, none of
// them opened, and read once each; later listings read only files changed since.
TEST_F(LocalBackendTest, AreasAreToldByTheirFileNamesAndARescanReadsOnlyChangedFiles) {
    const map::Area first = new_area("First");
    const map::Area second = new_area("Second");
    auto atlas = await_now(tier_.create_atlas("tbaMUD"));
    ASSERT_TRUE(atlas.has_value()) << outcome(atlas);
    const fs::path areas = store() / "areas";
    const fs::path second_file = areas / (id_text(second.id) + ".json");
    // Read by a listing, never by an id.
    write_text(areas / "copy of first.json", file_text(areas / (id_text(first.id) + ".json")));

    // A new backend has nothing cached from the edits above, as at program start.
    LocalBackend fresh(store());
    // Counts opens of `.json` files in the areas folder only, and starts after the setup. Reading
    // the atlas files is therefore not part of the count.
    tarvex_testing::FileOpenCounter opens(areas, ".json");
    auto ids = await_now(fresh.list_ids());
    ASSERT_TRUE(ids.has_value()) << outcome(ids);
    std::vector<map::AreaId> expected{first.id, second.id};
    // The ids are expected in the order of their text, and the random ids made above come in no
    // fixed order.
    std::ranges::sort(expected, {}, id_text);
    EXPECT_EQ(ids->areas, expected);
    EXPECT_EQ(ids->atlases, std::vector<map::AtlasId>{atlas->id});
    // The atlas name and the read cost are known from the id listing alone, without one area file
    // having been opened.
    EXPECT_EQ(fresh.atlas_name(atlas->id), "tbaMUD");
    EXPECT_EQ(fresh.area_read_cost(second.id), fs::file_size(second_file));
    EXPECT_EQ(opens.opens(), 0U);

    // Two reads by id open two files. The listing after them adds only the copy, whose name is no
    // id, which makes 3; a second listing finds nothing changed and opens none.
    for (const map::AreaId& id : ids->areas)
        ASSERT_TRUE(await_now(fresh.get_area(id)).has_value());
    ASSERT_TRUE(await_now(fresh.list_areas()).has_value());
    EXPECT_EQ(opens.opens(), 3U) << "the copy, which no read by id opened";
    ASSERT_TRUE(await_now(fresh.list_areas()).has_value());
    EXPECT_EQ(opens.opens(), 3U);

    std::string text = file_text(second_file);
    // The new name is four characters longer, so the size of the file changes along with its time.
    text.replace(text.find("Second"), 6, "Second age");
    write_text(second_file, text);
    // Reading and rewriting the file here opens it as well. The count is taken again after that,
    // so only the listing's own opens are measured.
    const std::uint64_t written = opens.opens();
    auto listed = await_now(fresh.list_areas());
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(opens.opens(), written + 1) << "the changed file alone";
    const auto renamed = std::ranges::find(*listed, second.id, &map::Area::id);
    ASSERT_NE(renamed, listed->end());
    EXPECT_EQ(renamed->name, "Second age");
    // Guards the counts above: "no opens" means nothing if the counter has stopped counting.
    EXPECT_TRUE(opens.counting());
}

TEST_F(LocalBackendTest, EditsOfAnAreaWhoseFileHoldsAnotherAreaAreRefused) {
    const map::Area first = new_area("First");
    const map::Area second = new_area("Second");
    const fs::path first_file = store() / "areas" / (id_text(first.id) + ".json");
    const fs::path second_file = store() / "areas" / (id_text(second.id) + ".json");
    // The file named after the first area now holds the second area's document. An edit that
    // trusted the name would store the second area's data under the first one's id.
    fs::copy_file(second_file, first_file, fs::copy_options::overwrite_existing);
    const std::string before = file_text(first_file);

    const std::string refused = outcome(await_now(tier_.get_area(first.id)));
    EXPECT_TRUE(refused.starts_with("Serialization error: local map file ")) << refused;
    EXPECT_NE(refused.find(id_text(second.id)), std::string::npos) << refused;
    // An edit fails with the very text a read gives, so the check belongs to loading the document
    // and comes before any write.
    EXPECT_EQ(outcome(await_now(tier_.set_area_property(first.id, "k", "v"))), refused);
    EXPECT_EQ(file_text(first_file), before) << "the other area's file is not saved over";
    EXPECT_EQ(stored(second.id).area.rev, 2);

    // The id is a number instead of a text, so the document cannot be read at all, which is also a
    // serialization error.
    write_text(first_file, "{\"id\": 5}");
    EXPECT_TRUE(outcome(await_now(tier_.get_area(first.id))).starts_with("Serialization error: "));
}

// Edits of a big area one after another: each writes the file a fresh read-modify-write would
// (the later ones work on the document the one before wrote), and a file that changed between
// them by other means (another backend's edit, a rewrite of the same size, a rewrite in place)
// is read again, so no change is lost.
TEST_F(LocalBackendTest, EditsOfABigAreaOneAfterAnotherLoseNoChangeMadeBetweenThem) {
    map::AreaWithDetails document;
    document.area.id = tarvex_platform::uuid::random_uuid_v4();
    document.area.name = "Big";
    document.area.rev = 1;
    // Room n goes to index n - 1, and `title_of` and `rewrite` below rely on that. The edits in
    // this test only touch existing rooms, so the positions hold.
    for (std::int32_t n = 1; n <= 9000; ++n) {
        map::RoomWithDetails& room = document.rooms.emplace_back();
        room.room_number = n;
        room.title = "Room";
    }
    const map::AreaId id = document.area.id;
    // The import keeps the rev given in the document, so counting starts at 1 here and not at 2 as
    // with `new_area`.
    ASSERT_TRUE(await_now(tier_.import_area(document)));
    const fs::path file = store() / "areas" / (id_text(id) + ".json");
    const auto title_of = [&](std::int32_t number) {
        return stored(id).rooms.at(static_cast<std::size_t>(number - 1)).title;
    };
    // Each step changes the file by other means (or not), then this backend edits room 1.
    struct Step {
        // `changed_room` is 0 when nothing happens between the two edits. Otherwise it names the
        // room whose new title must outlive this backend's second edit.
        const char* name;
        std::function<void()> between;
        std::int32_t changed_room;
        std::string changed_title;
    };
    // A second backend on the same folder, whose writes the fixture's backend does not see being
    // made.
    LocalBackend other{store()};
    // Changes one title and leaves the rev as it was. The titles passed in have four letters like
    // "Room", so the file keeps its size, and neither size nor rev gives the change away.
    const auto rewrite = [&](std::int32_t number, std::string title, bool in_place) {
        map::AreaWithDetails now = stored(id);
        now.rooms.at(static_cast<std::size_t>(number - 1)).title = std::move(title);
        if (!in_place) {
            ASSERT_TRUE(write_area_file(now, file.parent_path(), file));
            return;
        }
        // A file's time moves by the clock's tick: a change in place within the tick of the
        // last write, with the same size, cannot be told from it.
        std::this_thread::sleep_for(20ms);
        // Opening for both reading and writing does not cut the file, so the new text is laid over
        // the old from the start. This is right only because both have the same length; a shorter
        // text would leave the old end behind.
        std::fstream(file, std::ios::in | std::ios::out | std::ios::binary)
            << map::map_to_text(now, map::MapTextForm::Pretty);
    };
    const std::vector<Step> steps{
        {"nothing between", [] {}, 0, ""},
        {"another backend's edit",
         [&] {
             ASSERT_TRUE(await_now(other.upsert_room({id, 2}, {.title = "Other"})));
         },
         2, "Other"},
        {"a rewrite of the same size", [&] { rewrite(3, "Mine", false); }, 3, "Mine"},
        {"a rewrite in place", [&] { rewrite(4, "Ours", true); }, 4, "Ours"},
    };
    std::int64_t rev = stored(id).area.rev;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i].name);
        // This edit leaves the backend with the newest document in hand, the state in which a
        // change made by other means could be missed.
        ASSERT_TRUE(await_now(tier_.upsert_room({id, 1}, {.title = "Edit " + std::to_string(i)})));
        steps[i].between();
        // After a change by other means the rev is read again, so only the edit that follows
        // counts, giving rev + 1. In the plain step both edits count from the old value, giving
        // rev + 2.
        if (steps[i].changed_room != 0) rev = stored(id).area.rev;
        ASSERT_TRUE(await_now(tier_.upsert_room({id, 1}, {.title = "Again " + std::to_string(i)})));
        EXPECT_EQ(title_of(1), "Again " + std::to_string(i));
        if (steps[i].changed_room != 0) {
            EXPECT_EQ(title_of(steps[i].changed_room), steps[i].changed_title);
            EXPECT_EQ(stored(id).area.rev, rev + 1);
        } else {
            EXPECT_EQ(stored(id).area.rev, rev + 2);
        }
        rev = stored(id).area.rev;
        // What is on disk is what a fresh read would have made of these edits.
        map::AreaWithDetails expected = stored(id);
        // Compares bytes: the file must be exactly the pretty form of the document read from it,
        // so repeated edits leave no stray text or other layout.
        EXPECT_EQ(file_text(file), map::map_to_text(expected, map::MapTextForm::Pretty));
    }
}

TEST_F(LocalBackendTest, EveryEditRaisesRevOnceAndAFailedOneWritesNothing) {
    const map::Area area = new_area();
    const fs::path file = store() / "areas" / (id_text(area.id) + ".json");
    ASSERT_TRUE(await_now(tier_.update_area(area.id, std::nullopt, {})));
    EXPECT_EQ(stored(area.id).area.rev, 3) << "an update that changes nothing still counts";

    // The four edits up to the next comparison fail for different reasons: an absent room, a tag
    // that is empty once trimmed, a coordinate that is no number and an unknown exit. The file
    // must stay the same to the byte.
    const std::string before = file_text(file);
    const std::string missing_room = outcome(await_now(tier_.add_room_tag({area.id, 9}, "inn")));
    EXPECT_EQ(missing_room, "Room 9 not found in area " + id_text(area.id));
    EXPECT_EQ(outcome(await_now(tier_.add_room_tag({area.id, 1}, " \t "))),
              "Invalid input: room tags must not be empty");
    EXPECT_TRUE(outcome(await_now(tier_.upsert_room({area.id, 1}, {.x = NAN})))
                    .starts_with("Invalid input: "));
    const map::ExitId no_exit = tarvex_platform::uuid::random_uuid_v4();
    EXPECT_EQ(outcome(await_now(tier_.update_exit(area.id, no_exit, {}))),
              "Exit not found: " + id_text(no_exit));
    EXPECT_EQ(file_text(file), before);

    // Both tags become INN, so the second adds nothing but still counts, as does deleting an
    // unknown label. From rev 3 the two tags, the label and the exit make 7.
    ASSERT_TRUE(await_now(tier_.add_room_tag({area.id, 1}, "  inn ")));
    ASSERT_TRUE(await_now(tier_.add_room_tag({area.id, 1}, "Inn")));
    ASSERT_TRUE(await_now(tier_.delete_label(area.id, tarvex_platform::uuid::random_uuid_v4())));
    auto exit = await_now(tier_.create_exit({area.id, 1}, {.from_direction = map::Direction::Up}));
    ASSERT_TRUE(exit.has_value());
    const map::AreaWithDetails now = stored(area.id);
    EXPECT_EQ(now.area.rev, 7);
    EXPECT_EQ(now.rooms.front().tags, (std::set<std::string>{"INN"}));
    ASSERT_EQ(now.rooms.front().exits.size(), 1U);
    EXPECT_EQ(now.rooms.front().exits.front(), *exit) << "the answer is the stored exit";
    auto listed = await_now(tier_.list_areas());
    ASSERT_TRUE(listed && listed->size() == 1);
    EXPECT_EQ(listed->front().rev, 7) << "the header cache follows the file";
}

TEST_F(LocalBackendTest, EditsTakenTogetherWriteTheFileOnceAndEachKeepsItsOwnOutcome) {
    const map::Area area = new_area();
    const std::string file_name = id_text(area.id) + ".json";
    // Watching starts after `new_area`, so the two writes of the setup are not counted.
    tarvex_testing::FileReplacements writes(store() / "areas");
    ASSERT_TRUE(writes.watching());
    constexpr int kEdits = 30;
    std::vector<AreaEdit> edits;
    for (int i = 0; i < kEdits; ++i) {
        edits.emplace_back(area_edit::SetRoomProperty{"p" + std::to_string(i), "v", {area.id, 1}});
    }
    // A failing edit in the middle of the batch: the ones after it must still take, and its error
    // must come back at its own place, index 10.
    edits.insert(edits.begin() + 10, area_edit::AddRoomTag{"inn", {area.id, 9}});
    edits.emplace_back(area_edit::UpsertRoom{{.title = "Yard"}, {area.id, 2}});
    // This edit names another area than the one the batch is for. It is refused alone, and the
    // rest of the batch goes through.
    edits.emplace_back(area_edit::AddRoomTag{"x", {tarvex_platform::uuid::random_uuid_v4(), 1}});

    const auto outcomes = await_now(tier_.apply_area_edits(area.id, std::move(edits)));
    // 30 properties and three more edits give 33 outcomes in the order of the edits. 31 succeed,
    // the properties and the new room, so rev goes from 2 to 33 below.
    ASSERT_EQ(outcomes.size(), kEdits + 3U);
    EXPECT_EQ(outcome(outcomes[10]), "Room 9 not found in area " + id_text(area.id));
    EXPECT_EQ(outcome(outcomes.back()), "Invalid input: an edit of another area");
    EXPECT_EQ(std::ranges::count_if(outcomes, [](const auto& one) { return one.has_value(); }),
              kEdits + 1);
    EXPECT_EQ(writes.of(file_name), 1) << "one write for the whole batch";
    const map::AreaWithDetails now = stored(area.id);
    EXPECT_EQ(now.area.rev, 2 + kEdits + 1) << "each edit that took raises rev";
    ASSERT_EQ(now.rooms.size(), 2U);
    EXPECT_EQ(now.rooms[0].properties.size(), static_cast<std::size_t>(kEdits));
    EXPECT_EQ(now.rooms[1].title, "Yard");

    // A blank tag and an absent room: with no edit that took, there is nothing to save, and both
    // the write count and the rev stay.
    std::vector<AreaEdit> failing;
    failing.emplace_back(area_edit::AddRoomTag{" ", {area.id, 1}});
    failing.emplace_back(area_edit::DeleteRoomProperty{"p0", {area.id, 7}});
    const auto refused = await_now(tier_.apply_area_edits(area.id, std::move(failing)));
    ASSERT_EQ(refused.size(), 2U);
    EXPECT_FALSE(refused[0] || refused[1]);
    EXPECT_EQ(writes.of(file_name), 1) << "nothing took, so nothing more is written";
    EXPECT_EQ(stored(area.id).area.rev, now.area.rev);

    // With no area to load, each edit gets the error of the lookup, and setting a property must
    // not bring a file into being.
    const map::AreaId missing = tarvex_platform::uuid::random_uuid_v4();
    std::vector<AreaEdit> nowhere;
    nowhere.emplace_back(area_edit::DeleteRoom{{missing, 1}});
    nowhere.emplace_back(area_edit::SetAreaProperty{"k", "v", missing});
    for (const auto& each : await_now(tier_.apply_area_edits(missing, std::move(nowhere)))) {
        EXPECT_EQ(outcome(each), "Not found or no access");
    }
    EXPECT_FALSE(fs::exists(store() / "areas" / (id_text(missing) + ".json")));
}

TEST_F(LocalBackendTest, AreaUpdatesImportsAndDeletes) {
    const map::Area area = new_area();
    // No atlas with this id is in the store. Filing an area under it is accepted all the same.
    const map::AtlasId atlas = tarvex_platform::uuid::random_uuid_v4();
    map::AreaWithDetails document = stored(area.id);
    document.area.atlas_name = "Old folder";
    // A rev far from the stored 2 shows that the import takes over the document's value. The two
    // updates that follow raise it to 42.
    document.area.rev = 40;
    ASSERT_TRUE(await_now(tier_.import_area(document)));
    EXPECT_EQ(stored(area.id), document) << "an import replaces the file whole, rev included";

    ASSERT_TRUE(await_now(tier_.update_area(area.id, "Bree", {map::AtlasChange::FileInto{atlas}})));
    ASSERT_TRUE(await_now(tier_.move_area_to_atlas(area.id, std::nullopt)));
    const map::Area updated = stored(area.id).area;
    EXPECT_EQ(updated.name, "Bree");
    EXPECT_FALSE(updated.atlas_id.has_value());
    // Filing the area and taking it out change `atlas_id` only; the atlas name that came with the
    // import stays.
    EXPECT_EQ(updated.atlas_name, "Old folder");
    EXPECT_EQ(updated.rev, 42);

    ASSERT_TRUE(await_now(tier_.delete_area(area.id)));
    ASSERT_TRUE(await_now(tier_.delete_area(area.id))) << "deleting again is no failure";
    EXPECT_EQ(outcome(await_now(tier_.get_area(area.id))), "Not found or no access");
    EXPECT_EQ(outcome(await_now(tier_.set_area_property(area.id, "k", "v"))),
              "Not found or no access")
        << "an edit after the delete brings nothing back";
    auto listed = await_now(tier_.list_areas());
    ASSERT_TRUE(listed.has_value());
    EXPECT_TRUE(listed->empty());
}

TEST_F(LocalBackendTest, AtlasesListInByteOrderWithTheirCountsAndDeleteUnfilesTheirAreas) {
    std::map<std::string, map::AtlasId> ids;
    // Created out of order and with mixed case. In byte order 'B' (0x42) comes before 'a' (0x61)
    // and 'b' (0x62), whereas an order that ignores case would put "a" first.
    for (const char* name : {"b", "B", "a"}) {
        auto atlas = await_now(tier_.create_atlas(name));
        ASSERT_TRUE(atlas.has_value()) << outcome(atlas);
        EXPECT_FALSE(atlas->user_id.has_value());
        ids[name] = atlas->id;
    }
    const map::Area first = new_area("First");
    const map::Area second = new_area("Second");
    for (const map::Area& area : {first, second}) {
        ASSERT_TRUE(await_now(tier_.move_area_to_atlas(area.id, ids["a"])));
    }
    auto listed = await_now(tier_.list_atlases());
    ASSERT_TRUE(listed.has_value());
    std::vector<std::string> names;
    for (const map::AtlasListItem& item : *listed) {
        names.push_back(item.name);
        EXPECT_TRUE(item.is_owner && item.can_admin && !item.owner_nickname);
        EXPECT_EQ(item.area_count, item.name == "a" ? 2 : 0);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"B", "a", "b"}));

    auto renamed = await_now(tier_.rename_atlas(ids["b"], "c"));
    ASSERT_TRUE(renamed.has_value());
    EXPECT_EQ(renamed->id, ids["b"]);
    EXPECT_EQ(renamed->name, "c");
    // An area's id is well-formed but names no atlas, so the rename finds nothing.
    EXPECT_EQ(outcome(await_now(tier_.rename_atlas(first.id, "x"))), "Not found or no access");

    ASSERT_TRUE(await_now(tier_.delete_atlas(ids["a"])));
    for (const map::Area& area : {first, second}) {
        const map::Area now = stored(area.id).area;
        EXPECT_FALSE(now.atlas_id.has_value());
        // Creation, room and move make 3, and deleting the atlas edits each area in it once more,
        // which makes 4.
        EXPECT_EQ(now.rev, 4);
    }
    EXPECT_FALSE(fs::exists(store() / "atlases" / (id_text(ids["a"]) + ".json")));
    ASSERT_TRUE(await_now(tier_.delete_atlas(ids["a"]))) << "an unknown atlas is no failure";
    listed = await_now(tier_.list_atlases());
    ASSERT_TRUE(listed.has_value());
    // "B" and the renamed "c" remain.
    EXPECT_EQ(listed->size(), 2U);
}

TEST_F(LocalBackendTest, AFileAddedByHandIsFoundAndThenListed) {
    const map::Area area = new_area();
    LocalBackend other(home_.path() / "Other" / "local");
    ASSERT_TRUE(await_now(other.list_areas()).has_value()) << "loads its empty store first";
    // The target's parent must exist for the copy. Copying a folder without options takes the
    // files directly in it, which is all the store needs.
    fs::create_directories(home_.path() / "Other" / "local");
    fs::copy(store() / "areas", home_.path() / "Other" / "local" / "areas");
    // The other backend has already listed an empty store. A read by id must therefore look for
    // the file on disk and not take the earlier listing as the full truth.
    auto found = await_now(other.get_area(area.id));
    ASSERT_TRUE(found.has_value()) << outcome(found);
    EXPECT_EQ(*found, stored(area.id));
    auto listed = await_now(other.list_areas());
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(listed->size(), 1U);
}

TEST_F(LocalBackendTest, TwoBackendsOverOneStoreEditingOneAreaFromTwoThreadsLoseNothing) {
    const map::Area area = new_area();
    LocalBackend second(store());
    constexpr int kEditsEach = 40;
    // Each thread uses its own prefix, so no property overwrites another and a lost edit leaves
    // fewer than 80.
    const auto edit_loop = [&](LocalBackend& tier, std::string prefix) {
        for (int i = 0; i < kEditsEach; ++i) {
            EXPECT_TRUE(
                await_now(tier.set_room_property({area.id, 1}, prefix + std::to_string(i), "v")));
        }
    };
    // The two backends share only the folder, so each edit's read, change and write must exclude
    // the other backend's. If both read the same rev, one change would vanish.
    std::thread one(edit_loop, std::ref(tier_), "one-");
    std::thread two(edit_loop, std::ref(second), "two-");
    one.join();
    two.join();
    const map::AreaWithDetails result = stored(area.id);
    EXPECT_EQ(result.rooms.front().properties.size(), 2U * kEditsEach);
    // Rev 2 from the setup and one for each of the 80 edits make 82.
    EXPECT_EQ(result.area.rev, 2 + 2 * kEditsEach);
}

// Names the environment variable that carries the store's path from the parent test to its child.
// Without it the child tests stop at their first check.
constexpr std::string_view kChildStoreVariable = "TARVEX_LOCAL_STORE_CHILD";

// Run only as the child of the test below: edits the three areas of the store in turn and
// prints a '#' after each edit, until it is killed.
TEST(LocalBackendChild, DISABLED_EditsUntilKilled) {
    const char* store = std::getenv(std::string(kChildStoreVariable).c_str());
    ASSERT_NE(store, nullptr);
    LocalBackend tier{fs::path(store)};
    auto areas = await_now(tier.list_areas());
    ASSERT_TRUE(areas && areas->size() == 3);
    for (std::int32_t round = 0;; ++round) {
        // Walks the three areas in turn and room numbers 0 to 499, so round 500 edits area 2 and
        // room 0. The long titles make the files grow, which gives a kill more time to land inside
        // a write.
        const map::Area& area = (*areas)[static_cast<std::size_t>(round) % areas->size()];
        map::RoomUpdate update{.title = std::string(2000, 't'), .x = static_cast<float>(round)};
        ASSERT_TRUE(await_now(tier.upsert_room({area.id, round % 500}, update)).has_value());
        // Comes after the edit has been awaited, so a mark stands for an edit that has been
        // answered as done.
        tarvex_testing::mark_child_step();
    }
}

// Runs the child test `name` over `store` until it has marked `marks` edits, then kills it.
::testing::AssertionResult run_child_until_killed(std::string_view name, const fs::path& store,
                                                  const fs::path& progress, std::ptrdiff_t marks) {
    // GoogleTest leaves out tests whose name starts with DISABLED_ in a normal run. Callers pass
    // the name without that prefix, and it is added here.
    return tarvex_testing::run_child_test_until_killed(
        "LocalBackendChild.DISABLED_" + std::string(name),
        {{std::string(kChildStoreVariable), store.string()}}, progress, marks);
}

TEST_F(LocalBackendTest, AChildKilledDuringAnEditLoopLeavesEveryFileReadable) {
    for (const char* name : {"A", "B", "C"})
        new_area(name);
    const fs::path progress = home_.path() / "progress";
    // A fixed seed repeats the sequence of mark counts from run to run. Where within an edit the
    // kill lands still varies.
    std::mt19937 random(20261219);
    std::uniform_int_distribution<std::ptrdiff_t> edits_before_kill(5, 60);
    constexpr int kKills = 4;
    // The store is not reset between rounds, so each child starts from what the killed one left
    // behind.
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE(kill);
        ASSERT_TRUE(run_child_until_killed("EditsUntilKilled", store(), progress,
                                           edits_before_kill(random)));

        // A new backend has nothing cached, so its answers come from the files as the kill left
        // them.
        LocalBackend restarted(store());
        auto areas = await_now(restarted.list_areas());
        ASSERT_TRUE(areas.has_value());
        ASSERT_EQ(areas->size(), 3U) << "every file still reads";
        for (const map::Area& area : *areas) {
            EXPECT_TRUE(await_now(restarted.get_area(area.id)).has_value());
        }
    }
}

// Shared by the child, which writes bursts of this size, and the parent, which divides by it. The
// two must agree for the checks on whole bursts to mean anything.
constexpr int kBurst = 25;

// Run only as the child of the test below: adds bursts of `kBurst` properties to the first
// room of the store's one area, each burst taken together, printing a '#' after each.
TEST(LocalBackendChild, DISABLED_BurstsUntilKilled) {
    const char* store = std::getenv(std::string(kChildStoreVariable).c_str());
    ASSERT_NE(store, nullptr);
    LocalBackend tier{fs::path(store)};
    auto areas = await_now(tier.list_areas());
    ASSERT_TRUE(areas && areas->size() == 1);
    const map::AreaId area = areas->front().id;
    // Numbering goes on from what is on disk: 50 properties mean rounds 0 and 1 are done, so this
    // child starts with "2-0". The division is exact only while the file holds whole bursts.
    const std::size_t before = await_now(tier.get_area(area))->rooms.front().properties.size();
    for (std::size_t round = before / kBurst;; ++round) {
        std::vector<AreaEdit> burst;
        for (int i = 0; i < kBurst; ++i) {
            burst.emplace_back(
                area_edit::SetRoomProperty{std::to_string(round) + "-" + std::to_string(i),
                                           std::string(3000, 'v'),
                                           {area, 1}});
        }
        // Each edit of the burst must have taken before the burst is marked, since the parent
        // counts a mark as 25 kept properties.
        for (const auto& done : await_now(tier.apply_area_edits(area, std::move(burst)))) {
            ASSERT_TRUE(done.has_value());
        }
        tarvex_testing::mark_child_step();
    }
}

TEST_F(LocalBackendTest, AChildKilledDuringBurstsOfEditsLeavesWholeBurstsAndLosesNoneItFinished) {
    const map::Area area = new_area();
    const fs::path progress = home_.path() / "progress";
    std::mt19937 random(20261220);
    std::uniform_int_distribution<std::ptrdiff_t> bursts_before_kill(2, 12);
    // Bursts known to be in the file, a lower bound that grows over the kills.
    std::size_t finished = 0;
    for (int kill = 0; kill < 3; ++kill) {
        SCOPED_TRACE(kill);
        const std::ptrdiff_t bursts = bursts_before_kill(random);
        ASSERT_TRUE(run_child_until_killed("BurstsUntilKilled", store(), progress, bursts));
        // The child may complete further bursts between its last counted mark and the kill, so the
        // number on disk can be higher but never lower.
        finished += static_cast<std::size_t>(bursts);

        LocalBackend restarted(store());
        auto document = await_now(restarted.get_area(area.id));
        ASSERT_TRUE(document.has_value()) << outcome(document);
        const auto& properties = document->rooms.front().properties;
        EXPECT_EQ(properties.size() % kBurst, 0U) << "a burst is in the file whole or not at all";
        EXPECT_GE(properties.size(), finished * kBurst) << "every finished burst is kept";
        // Each property was one edit and raised the rev by one on top of the setup's 2, even
        // though a burst is saved in one go.
        EXPECT_EQ(document->area.rev, 2 + static_cast<std::int64_t>(properties.size()));
        // Properties keep the order in which they were added, across restarts too: index 57 must
        // be "2-7", from 57 / 25 and 57 % 25. A repeated or skipped burst would shift the names.
        for (std::size_t at = 0; at < properties.size(); ++at) {
            EXPECT_EQ(properties[at].name,
                      std::to_string(at / kBurst) + "-" + std::to_string(at % kBurst));
        }
        // Takes the real count over the marked one. With 3 marks but 100 properties on disk, 4
        // bursts are finished, and the next round must keep them all.
        finished = properties.size() / kBurst;
    }
}

} // namespace
} // namespace tarvex_maps::storage
