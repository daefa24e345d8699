/*
 * Tests how map areas leave the mapper as portable script values and come back in as new areas.
 * The fixture loads three areas built from C++ records, and the tests then drive the export and
 * import operations from scripts and compare the text that comes back. Unreadable input has to
 * throw during the call itself, while a storage failure shows up only when the returned promise is
 * settled. The last test also looks at the files on disk and at a freshly opened store, because an
 * import must add all of its areas or none.
 */
#include "api_ops/mapper_harness.hpp"
#include "testing/file_size_limit.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace tarvex_engine::testing_support {
namespace {

// Scripts name an id by its two 64-bit halves, high half first. The third text group ends the high
// half and the last group ends the low half, so these three are [1, 1], [1, 2] and [1, 3] in the
// expressions below.
constexpr std::string_view kNorth = "00000000-0000-0001-0000-000000000001";
constexpr std::string_view kSouth = "00000000-0000-0001-0000-000000000002";
constexpr std::string_view kLocked = "00000000-0000-0001-0000-000000000003";

// A portable area value with the required members; `v(changes)` gives one with `changes`
// applied, and `room(changes)` / `exit(changes)` do the same for the content records.
constexpr std::string_view kValueHelpers = R"js(
globalThis.exit = (c = {}) => Object.assign({id: "00000000-0000-0000-0000-0000000000e1",
  from_direction: "North", to_area_id: null, to_room_number: null, to_direction: null, path: "",
  is_hidden: false, is_closed: false, is_locked: false, weight: 1, command: "", color: ""}, c);
globalThis.room = (c = {}) => Object.assign({room_number: 1, title: "T", description: "D",
  level: 0, x: 0, y: 0, color: "", properties: [], exits: []}, c);
globalThis.v = (c = {}) => Object.assign({id: "00000000-0000-0000-0000-0000000000a1",
  user_id: null, atlas_id: null, name: "A", created_at: "2024-05-01T10:00:00Z", rev: 7,
  properties: [], rooms: [], labels: [], shapes: []}, c);
globalThis.imp = (value) => ops.op_tarvex_mapper_import_areas([value]);
)js";

// Builds an exit whose id is all zero except for its first byte and its last, `n`. The weight and
// the command must survive an import, while the secret flag and the area token must not. Leaving
// those last two at their empty values would let the import test pass without showing that they
// are reset.
map::Exit exit_to(std::uint8_t n, const map::AreaId& area, std::int32_t room) {
    map::Exit exit;
    exit.id.bytes[0] = 0xe0;
    exit.id.bytes[15] = n;
    exit.from_direction = map::Direction::South;
    exit.to_area_id = area;
    exit.to_room_number = room;
    exit.to_direction = map::Direction::North;
    exit.weight = 2;
    exit.command = "climb";
    exit.is_secret = true;
    exit.to_area_token = "tok";
    return exit;
}

// Builds an area with one room, numbered 5, whose single exit leads to room 5 of `other`. Both
// areas of a linked pair can therefore come from this one function, as the target room number
// exists on either side.
map::AreaWithDetails area_of(std::string_view id, std::string name, const map::AreaId& other) {
    map::AreaWithDetails area;
    area.area.id = uuid_of_text(id);
    area.area.name = std::move(name);
    area.area.rev = 9;
    area.area.owner_nickname = "someone";
    area.content_hash = "abc";
    map::RoomWithDetails room;
    room.room_number = 5;
    room.title = "Square";
    // The tags stand in reverse alphabetical order, but the expected export lists ALPHA before
    // ZED, so the comparison covers their ordering too.
    room.tags = {"ZED", "ALPHA"};
    room.is_secret = true;
    room.exits = {exit_to(1, other, 5)};
    area.rooms = {room};
    map::Label label;
    label.id.bytes[15] = 0x11;
    label.text = "Here";
    label.is_secret = true;
    area.labels = {label};
    return area;
}

class MapperTransferTest : public MapperOpsHarness {
protected:
    // North and South point at each other, which gives the import test a link whose two ends
    // travel in one call. The storage test at the end counts these three areas, so adding one here
    // changes its expected number.
    MapperTransferTest() {
        load_area(area_of(kNorth, "North", uuid(kSouth)));
        load_area(area_of(kSouth, "South", uuid(kNorth)));
        map::AreaWithDetails locked = area_of(kLocked, "Locked", uuid(kNorth));
        // Only this area carries access rights. North has none set and still exports, so a missing
        // access record does not block an export, whereas one with `can_copy` false does.
        locked.area.access = map::AreaAccess{.is_owner = false, .can_copy = false};
        load_area(locked);
    }
};

TEST_F(MapperTransferTest, AnExportHoldsTheAreaInItsPortableForm) {
    TestIsolate& main = mapper_isolate();
    // The whole text is compared, so member order counts as well as values. An unset atlas id is
    // written as null, but the unset access record is left out altogether.
    EXPECT_EQ(settle(main, "ops.op_tarvex_mapper_export_area([1, 1])"),
              R"({"id":"00000000-0000-0001-0000-000000000001","user_id":null,"atlas_id":null,)"
              R"("name":"North","created_at":"1970-01-01T00:00:00Z","rev":9,)"
              R"("owner_nickname":"someone","content_hash":"abc","properties":[],)"
              R"("rooms":[{"room_number":5,"title":"Square","description":"","level":0,"x":0,)"
              R"("y":0,"color":"","properties":[],"exits":[{"id":)"
              R"("e0000000-0000-0000-0000-000000000001","from_direction":"South",)"
              R"("to_area_id":"00000000-0000-0001-0000-000000000002","to_room_number":5,)"
              R"("to_direction":"North","path":"","is_hidden":false,"is_closed":false,)"
              R"("is_locked":false,"weight":2,"command":"climb","style":"Normal","color":"",)"
              R"("to_unknown":false,"to_area_token":"tok","is_secret":true}],)"
              R"("tags":["ALPHA","ZED"],"is_secret":true}],"labels":[{"id":)"
              R"("00000000-0000-0000-0000-000000000011","level":0,"x":0,"y":0,"width":0,)"
              R"("height":0,"horizontal_alignment":"Left","vertical_alignment":"Top",)"
              R"("text":"Here","color":"","background_color":"","font_size":0,"font_weight":0,)"
              R"("is_secret":true}],"shapes":[]})");
    // Exported objects, nested ones included, have no prototype. A script therefore cannot call
    // inherited methods such as `hasOwnProperty` on them directly.
    EXPECT_EQ(settle(main, "ops.op_tarvex_mapper_export_area([1, 1]).then(a => "
                           "[Object.getPrototypeOf(a), Object.getPrototypeOf(a.rooms[0])])"),
              "[null,null]");
    EXPECT_EQ(settle(main, "ops.op_tarvex_mapper_export_area([1, 3])"),
              "Error: tarvex: this map cannot be exported (you do not have copy rights to it)");
    EXPECT_EQ(settle(main, "ops.op_tarvex_mapper_export_area([1, 9])"), "Error: Area not found");
    // `t` catches only what its function throws, so getting the error text here shows that a
    // wrongly typed id fails during the call and not through a rejected promise.
    EXPECT_EQ(run(main, "t(() => ops.op_tarvex_mapper_export_area('x'))"),
              "TypeError: invalid type; expected: object, got: string");
}

TEST_F(MapperTransferTest, ImportingMakesNewOwnAreasAndRelinksExitsWithinOneCall) {
    TestIsolate& main = mapper_isolate();
    run(main, "Promise.all([ops.op_tarvex_mapper_export_area([1, 1]), "
              "ops.op_tarvex_mapper_export_area([1, 2])]).then(x => globalThis.both = x)");
    // An io_context that ran out of work stays stopped, and running it again returns at once until
    // it is restarted. The loop has to run here so that the exports resolve and `both` is set
    // before the next script reads it.
    io_.restart();
    ASSERT_TRUE(tarvex_jsrt::runtime::run_event_loop(*main.runtime, io_, std::chrono::seconds(10)));
    EXPECT_EQ(settle(main, "ops.op_tarvex_mapper_import_areas(both).then(ids => { "
                           "globalThis.ids = ids; return ids.length; })"),
              "2");
    // Read back through the snapshot: new ids, the name and rooms kept, the rest reset.
    run(main, "globalThis.a = ops.op_tarvex_mapper_get_area_by_id(ids[0]);"
              "globalThis.r = ops.op_tarvex_mapper_get_area_room_by_number(a, 5);"
              "globalThis.e = ops.op_tarvex_mapper_get_room_exits(r)[0];");
    // The exit pointed at the old South, [1, 2], and must now hold the id of the South copy,
    // `ids[1]`. Its own id is new as well: the old one began with byte 0xe0, which makes the high
    // half 0xe0 times 2^56, or 16140901064495857664. That is beyond the integers a Number holds
    // exactly, hence the BigInt.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ops.op_tarvex_mapper_get_area_name(a)", "North"},
        {"show(ids[0]) === show([1, 1])", "false"},
        {"show(e.to_area_id) === show(ids[1])", "true"},
        {"[e.to_room_number, e.to_direction, e.command, e.weight].join()", "5,North,climb,2"},
        {"show(e.id) === show([\"16140901064495857664n\", 1])", "false"},
        {"ops.op_tarvex_mapper_get_room_tags(r).join()", "ALPHA,ZED"},
    };
    for (const auto& [expression, expected] : cases) {
        SCOPED_TRACE(expression);
        EXPECT_EQ(eval(main, expression), expected);
    }
    // A second export shows what an import resets: the revision goes from 9 to 1, the importer
    // gets full rights, and the nickname, hash, token and secret flags do not carry over. JSON
    // writes an undefined array element as null, so a null here can also mean that the member is
    // absent.
    EXPECT_EQ(
        settle(main, "ops.op_tarvex_mapper_export_area(ids[0]).then(x => [x.rev, x.access, "
                     "x.owner_nickname, x.content_hash, x.rooms[0].is_secret, "
                     "x.rooms[0].exits[0].is_secret, x.rooms[0].exits[0].to_area_token, "
                     "x.labels[0].is_secret, x.labels[0].id === both[0].labels[0].id])"),
        R"([1,{"is_owner":true,"can_edit":true,"can_reshare":true,"can_copy":true,)"
        R"("can_admin":true,"include_secrets":true},null,null,false,false,null,false,false])");
    // Imported alone, an area's exit into the other loses its destination but keeps the rest.
    EXPECT_EQ(settle(main, "ops.op_tarvex_mapper_import_areas([both[0]]).then(([id]) => { const "
                           "x = ops.op_tarvex_mapper_get_room_exits(ops.op_tarvex_mapper_get_area_"
                           "room_by_number(ops.op_tarvex_mapper_get_area_by_id(id), 5))[0]; return "
                           "[x.to_area_id, x.to_room_number, x.to_direction, x.command, x.weight, "
                           "x.from_direction]; })"),
              R"([null,null,null,"climb",2,"South"])");
}

TEST_F(MapperTransferTest, AnImportRefusesUnreadableValuesAtTheCall) {
    TestIsolate& main = mapper_isolate();
    run(main, kValueHelpers);
    // A member set to undefined counts as missing, and unknown members are ignored. `properties`
    // is looked for first, which is why a value lacking several members reports that one. The
    // revision must fit 32 unsigned bits: 4294967295 passes and 4294967296 does not. 1e40 is
    // finite as a JavaScript number but lies above the 32-bit float maximum of about 3.4e38. A
    // style may be left out, but null is refused, and variant names are case-sensitive.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"imp(v()) instanceof Promise", "true"},
        {"imp(v({rev: 4294967295})) instanceof Promise", "true"},
        {"imp(v({linked_areas: undefined, content_hash: null})) instanceof Promise", "true"},
        {"imp(v({extra: {deep: [1, 2, 3]}})) instanceof Promise", "true"},
        {"imp(new Map(Object.entries(v()))) instanceof Promise", "true"},
        {"imp(v({labels: undefined}))", "TypeError: missing field `labels`"},
        {"(() => { const x = v(); delete x.properties; delete x.rooms; return imp(x); })()",
         "TypeError: missing field `properties`"},
        {"imp([1, 2])", "TypeError: missing field `properties`"},
        {"imp(v({rev: 4294967296}))", "TypeError: invalid type; expected: integer, got: Number"},
        {"imp(v({rev: 2.5}))", "TypeError: invalid type; expected: integer, got: Number"},
        {"imp(v({rev: 7n}))", "TypeError: unsupported type: bigint"},
        {"imp(v({id: 'nope'}))",
         "TypeError: UUID parsing failed: invalid length: expected 32 hex digits or the "
         "36-character hyphenated form, found 4"},
        {"imp(v({name: new String('A')}))",
         "TypeError: invalid type; expected: string, got: String"},
        {"imp(new Map([[1, 'x']]))", "TypeError: invalid type; expected: string, got: Number"},
        {"imp(v({rooms: [room({title: undefined})]}))", "TypeError: missing field `title`"},
        {"imp(v({rooms: [room({x: 1e40})]}))", "TypeError: expected finite number"},
        {"imp(v({rooms: [room({exits: [exit({style: null})]})]}))",
         "TypeError: invalid type; expected: enum, got: null"},
        {"imp(v({rooms: [room({exits: [exit({style: 'normal'})]})]}))",
         "TypeError: unknown variant `normal`, expected one of `Normal`, `Dashed`, `Dotted`, "
         "`Meandering`, `Stub`"},
        {"imp(v({rooms: [room({exits: [exit({command: null})]})]}))",
         "TypeError: invalid type; expected: string, got: null"},
        {"imp(v({rooms: [room({exits: [exit({is_hidden: undefined})]})]}))",
         "TypeError: missing field `is_hidden`"},
        {"ops.op_tarvex_mapper_import_areas([v(), v()])",
         "TypeError: two areas to import share the id 00000000-0000-0000-0000-0000000000a1"},
        {"ops.op_tarvex_mapper_import_areas({})", "TypeError: invalid type; expected: array, got: "
                                                  "unknown"},
    };
    for (const auto& [expression, expected] : cases) {
        SCOPED_TRACE(expression);
        // `eval` wraps the call in `t`, so each refusal must be thrown synchronously; a rejected
        // promise would show up as an object's text instead.
        EXPECT_EQ(eval(main, expression), expected);
    }
    EXPECT_EQ(settle(main, "ops.op_tarvex_mapper_import_areas([])"), "[]");
    // Some members are read more leniently. Repeated tags collapse and are sorted, a string given
    // as a flag reads as false, a BigInt is accepted as a weight although the revision refuses
    // one, and a missing style becomes Normal.
    EXPECT_EQ(settle(main,
                     "imp(v({rooms: [room({tags: ['b', 'a', 'b'], exits: "
                     "[exit({is_hidden: 'yes', weight: 3n})]})]})).then(([id]) => { const r "
                     "= ops.op_tarvex_mapper_get_area_room_by_number(ops.op_tarvex_mapper_get_"
                     "area_by_id(id), 1); const x = ops.op_tarvex_mapper_get_room_exits(r)[0]; "
                     "return [ops.op_tarvex_mapper_get_room_tags(r), x.is_hidden, x.weight, "
                     "x.style]; })"),
              R"([["a","b"],false,3,"Normal"])");
}

// Every file below `folder`, by path.
std::set<std::string> files_below(const std::filesystem::path& folder) {
    std::set<std::string> found;
    std::error_code error;
    // With an error code passed in, a folder that cannot be opened gives an empty range instead of
    // an exception, so the result is then an empty set.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        if (entry.is_regular_file()) found.insert(entry.path().string());
    }
    return found;
}

TEST_F(MapperTransferTest, AnImportStorageRefusesPartWayLeavesNoAreaBehind) {
    TestIsolate& main = mapper_isolate();
    run(main, kValueHelpers);
    // A small area that storage takes, then one too large for the capped file size.
    run(main, "globalThis.big = v({id: '00000000-0000-0000-0000-0000000000a2', name: 'Big', "
              "rooms: Array.from({length: 400}, (_, i) => room({room_number: i + 1, "
              "description: 'a long road '.repeat(20)}))})");
    const std::set<std::string> before = files_below(home_.path() / "maps");
    const std::string listed = eval(main, "ops.op_tarvex_mapper_list_area_ids().length");
    std::string rejected;
    {
        // The cap is 16,384 bytes. The big area's descriptions alone take 400 rooms times 240
        // characters, or 96,000 bytes, while the first area is far smaller. The first is thus
        // stored before the second fails, and the cap ends with this block.
        const tarvex_testing::ScopedFileSizeLimit cap(16 * 1024);
        rejected = settle(main, "ops.op_tarvex_mapper_import_areas([v(), big])");
    }
    EXPECT_TRUE(rejected.starts_with("Error: Failed to create map: ")) << rejected;
    // Comparing full sets of paths also catches a partly written file of the second area, not just
    // the first area's file.
    EXPECT_EQ(files_below(home_.path() / "maps"), before) << "the stored first area stayed";
    EXPECT_EQ(eval(main, "ops.op_tarvex_mapper_list_area_ids().length"), listed);
    // Read afresh, the store holds the three areas it had.
    auto fresh = std::make_shared<tarvex_maps::storage::LocalBackend>(home_.path() / "maps");
    // This backend reads the folder itself, so the count does not depend on what the running
    // mapper holds in memory.
    auto areas = run_task(fresh->list_areas());
    ASSERT_TRUE(areas.has_value());
    EXPECT_EQ(areas->size(), 3U);
    // Without the cap the same call stores both.
    EXPECT_EQ(settle(main, "ops.op_tarvex_mapper_import_areas([v(), big]).then(x => x.length)"),
              "2");
}

} // namespace
} // namespace tarvex_engine::testing_support
