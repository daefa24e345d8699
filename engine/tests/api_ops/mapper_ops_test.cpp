/*
 * Checks the map operations that scripts call, by evaluating script expressions and comparing the
 * text of the result or error. The fixture loads two areas into a real mapper, one that may be
 * edited and one shared without that right, and the tests read, change and search them through
 * `ops`. Plain calls go through `expect_cases` or `eval`; operations that answer with a promise go
 * through `settle`, which drives the loop until it settles. Some tests also read the actions sent
 * to the runtime with `take_actions`, or swap the mapper held in `state_`.
 */
#include "api_ops/mapper/mapper_frame.hpp"
#include "api_ops/mapper_harness.hpp"
#include "model/mapper_snapshot.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_engine::testing_support {

using tarvex_core::session::runtime::action_if;
using tarvex_core::session::runtime::RuntimeAction;
namespace action = tarvex_core::session::runtime::action;
namespace {

// Scripts see a UUID as its two 64-bit halves, high half first, so this one is [1, 2].
constexpr std::string_view kKeep = "00000000-0000-0001-0000-000000000002";
// Both halves are above 2^53, where a script number can no longer hold every integer, so the
// script form below has to use BigInt literals.
constexpr std::string_view kShared = "ffffffff-ffff-ffff-ffff-fffffffffff0";
// The script forms of the two ids.
constexpr std::string_view kKeepId = "[1, 2]";
constexpr std::string_view kSharedId = "[0xffffffffffffffffn, 0xfffffffffffffff0n]";

// `expected` is the text that `eval` gives: the value as a string, or an error as "Class:
// message".
struct Case {
    std::string expression;
    std::string expected;
};

// Only the first and last id bytes are set. The high half is then 0xe000000000000000, or
// 16140901064495857664, which reaches scripts as a BigInt, while the low half is `n`, a plain
// number; the expected exit records show both. An exit with neither `area` nor `room` leads
// nowhere.
map::Exit exit_to(std::uint8_t n, map::Direction from, std::optional<map::AreaId> area,
                  std::optional<std::int32_t> room, float weight = 1) {
    map::Exit exit;
    exit.id.bytes[0] = 0xe0;
    exit.id.bytes[15] = n;
    exit.from_direction = from;
    exit.to_area_id = area;
    exit.to_room_number = room;
    exit.weight = weight;
    return exit;
}

// Fields that are not passed keep the record's defaults, and some expected values rely on them,
// such as level 0 for the hall and no external id for the tower.
map::RoomWithDetails room(std::int32_t number, std::string title, std::string description,
                          std::vector<map::Exit> exits = {}) {
    map::RoomWithDetails record;
    record.room_number = number;
    record.title = std::move(title);
    record.description = std::move(description);
    record.exits = std::move(exits);
    return record;
}

class MapperOpsTest : public MapperOpsHarness {
protected:
    // Many expected values rest on this layout. Rooms 1, 2 and 41 leave a gap, so the next free
    // number is 42 and not 4. Rooms 1 and 2 share title and description, so only their exits tell
    // them apart. Room 2 has no exits, so no route leaves it.
    MapperOpsTest() {
        const map::AreaId keep = uuid(kKeep);
        map::RoomWithDetails hall = room(1, "Hall", "A hall.",
                                         {exit_to(1, map::Direction::North, keep, 2),
                                          exit_to(2, map::Direction::East, keep, 41, 0.1F)});
        // Room 41 can be entered only through this hidden exit, so a search that reaches it must
        // have followed one.
        hall.exits[1].is_hidden = true;
        hall.exits[0].command = "open door;north";
        hall.tags = {"DARK", "INN"};
        hall.properties = {{"note", "x", false}};
        hall.external_id = "ext-1";
        hall.color = "#ff0000";
        hall.x = 1.5F;
        hall.y = -2;
        map::RoomWithDetails tower = room(
            41, "Tower", "Tall.", {exit_to(3, map::Direction::Up, std::nullopt, std::nullopt)});
        tower.tags = {"SHOP"};
        map::AreaWithDetails area;
        area.area.id = keep;
        area.area.name = "Keep";
        area.properties = {{"zone", "north", false}};
        area.rooms = {hall, room(2, "Hall", "A hall."), tower};
        load_area(area);

        map::AreaWithDetails shared;
        shared.area.id = uuid(kShared);
        shared.area.name = "Friend's";
        // Neither owned nor copyable: room edits and renames in this area are refused, each with
        // its own message.
        shared.area.access = map::AreaAccess{.is_owner = false, .can_copy = false};
        shared.rooms = {room(1, "Gate", "")};
        // The same external id as the Keep's hall, so a lookup by it has two candidates.
        shared.rooms[0].external_id = "ext-1";
        load_area(shared);
    }

    // Rows run in order in one isolate, so what one row writes a later one can read back, and
    // moving a row can change the results after it. A failed row does not stop the rest.
    static void expect_cases(TestIsolate& isolate, std::span<const Case> cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.expression);
            EXPECT_EQ(eval(isolate, c.expression), c.expected);
        }
    }

    // Builds script text that looks the area up anew, so a row using it sees the newest snapshot,
    // unlike a handle kept in a global. `number` is pasted into the script as it stands.
    static std::string keep_room(std::string_view number) {
        return "ops.op_tarvex_mapper_get_area_room_by_number(ops.op_tarvex_mapper_get_area_by_id(" +
               std::string(kKeepId) + "), " + std::string(number) + ")";
    }
};

TEST_F(MapperOpsTest, AreaAndRoomHandlesAnswerFromTheirRecords) {
    TestIsolate& main = mapper_isolate();
    // The number 41.9 is cut to 41, so `tower` is a real room that the rows below can use.
    run(main, "globalThis.keep = ops.op_tarvex_mapper_get_area_by_id([1, 2]);"
              "globalThis.hall = ops.op_tarvex_mapper_get_area_room_by_number(keep, 1);"
              "globalThis.tower = ops.op_tarvex_mapper_get_area_room_by_number(keep, 41.9);");
    // A missing room reads as null, but a missing property as undefined. Property names match by
    // exact case, while tags are compared trimmed and without case, so '  dark ' finds DARK; 5 is
    // no tag text and gives false, not an error. The weight 0.1 is held as a 32-bit float and
    // comes back as 0.10000000149011612. Handles are typed: passing an area where a room is
    // expected is a TypeError.
    const std::vector<Case> cases = {
        {"ops.op_tarvex_mapper_get_area_name(keep)", "Keep"},
        {"show(ops.op_tarvex_mapper_get_area_id(keep))", "[1,2]"},
        {"ops.op_tarvex_mapper_get_area_property(keep, 'zone')", "north"},
        {"ops.op_tarvex_mapper_get_area_property(keep, 'Zone')", "undefined"},
        {"ops.op_tarvex_mapper_get_area_next_room_number(keep)", "42"},
        {"show(ops.op_tarvex_mapper_list_area_room_numbers(keep))", "[1,2,41]"},
        {"ops.op_tarvex_mapper_get_area_room_by_number(keep, 7)", "null"},
        {"ops.op_tarvex_mapper_get_area_room_by_number(keep, '3')", "TypeError: expected i32"},
        {"ops.op_tarvex_mapper_get_room_number(tower)", "41"},
        {"ops.op_tarvex_mapper_get_room_title(hall)", "Hall"},
        {"ops.op_tarvex_mapper_get_room_description(hall)", "A hall."},
        {"ops.op_tarvex_mapper_get_room_color(hall)", "#ff0000"},
        {"ops.op_tarvex_mapper_get_room_x(hall)", "1.5"},
        {"ops.op_tarvex_mapper_get_room_y(hall)", "-2"},
        {"ops.op_tarvex_mapper_get_room_level(hall)", "0"},
        {"show(ops.op_tarvex_mapper_get_room_area_id(hall))", "[1,2]"},
        {"ops.op_tarvex_mapper_get_room_external_id(hall)", "ext-1"},
        {"ops.op_tarvex_mapper_get_room_external_id(tower)", "null"},
        {"ops.op_tarvex_mapper_get_room_property(hall, 'note')", "x"},
        {"ops.op_tarvex_mapper_get_room_property(hall, 'Note')", "undefined"},
        {"show(ops.op_tarvex_mapper_get_room_tags(hall))", R"(["DARK","INN"])"},
        {"ops.op_tarvex_mapper_has_tag(hall, '  dark ')", "true"},
        {"ops.op_tarvex_mapper_has_tag(hall, 'Inn')", "true"},
        {"ops.op_tarvex_mapper_has_tag(hall, 5)", "false"},
        {"ops.op_tarvex_mapper_get_area_is_ephemeral(keep)", "false"},
        {"ops.op_tarvex_mapper_get_room_title(keep)", "TypeError: expected JSRoom"},
        {"ops.op_tarvex_mapper_get_area_name(hall)", "TypeError: expected JSArea"},
        {"ops.op_tarvex_mapper_get_area_labels([1, 2])", "TypeError: expected JSArea"},
        {"ops.op_tarvex_mapper_get_area_is_ephemeral({})", "TypeError: expected JSArea"},
        {"Object.getPrototypeOf(ops.op_tarvex_mapper_get_room_exits(hall)[0])", "null"},
        {"show(ops.op_tarvex_mapper_get_room_exits(hall)[0])",
         R"({"id":["16140901064495857664n",1],"from_direction":"North","from_area_id":[1,2],)"
         R"("from_room_number":1,"to_direction":null,"to_area_id":[1,2],"to_room_number":2,)"
         R"("is_hidden":false,"is_closed":false,"is_locked":false,"weight":1,)"
         R"("command":"open door;north","style":"Normal","color":null})"},
        {"ops.op_tarvex_mapper_get_room_exits(hall)[1].weight", "0.10000000149011612"},
        {"show(ops.op_tarvex_mapper_get_room_exits(tower)[0])",
         R"({"id":["16140901064495857664n",3],"from_direction":"Up","from_area_id":[1,2],)"
         R"("from_room_number":41,"to_direction":null,"to_area_id":null,"to_room_number":null,)"
         R"("is_hidden":false,"is_closed":false,"is_locked":false,"weight":1,)"
         R"("command":null,"style":"Normal","color":null})"},
        {"show(ops.op_tarvex_mapper_get_room_exits(ops.op_tarvex_mapper_get_area_room_by_number("
         "keep, 2)))",
         "[]"},
    };
    expect_cases(main, cases);
}

TEST_F(MapperOpsTest, IdPairsNameTheSameUuidInEveryForm) {
    TestIsolate& main = mapper_isolate();
    // An id may be an array or an object with the keys 0 and 1, in numbers or BigInts. The [-5,
    // 1.9] row passes the form check and then fails because no loaded area has that id; a wrong
    // length or a text element fails earlier, as a TypeError.
    const std::vector<Case> cases = {
        {"ops.op_tarvex_mapper_get_area_name(ops.op_tarvex_mapper_get_area_by_id([1, 2]))", "Keep"},
        {"ops.op_tarvex_mapper_get_area_name(ops.op_tarvex_mapper_get_area_by_id([1n, 2n]))",
         "Keep"},
        {"ops.op_tarvex_mapper_get_area_name(ops.op_tarvex_mapper_get_area_by_id({0: 1, 1: 2}))",
         "Keep"},
        {"ops.op_tarvex_mapper_get_area_by_id([-5, 1.9])", "Error: Area not found"},
        {"ops.op_tarvex_mapper_get_area_by_id('" + std::string("x") + "')",
         "TypeError: invalid type; expected: object, got: string"},
        {"ops.op_tarvex_mapper_get_area_by_id([1, 2, 3])",
         "TypeError: length mismatch, got: 3, expected: 2"},
        {"ops.op_tarvex_mapper_get_area_by_id([1])",
         "TypeError: length mismatch, got: 1, expected: 2"},
        {"ops.op_tarvex_mapper_get_area_by_id([1, 'a'])",
         "TypeError: invalid type; expected: integer, got: string"},
        // Both halves at or above 2^53 come back as BigInts and name the area again.
        {"show(ops.op_tarvex_mapper_get_area_id(ops.op_tarvex_mapper_get_area_by_id(" +
             std::string(kSharedId) + ")))",
         R"(["18446744073709551615n","18446744073709551600n"])"},
        {"ops.op_tarvex_mapper_get_area_name(ops.op_tarvex_mapper_get_area_by_id("
         "ops.op_tarvex_mapper_get_area_id(ops.op_tarvex_mapper_get_area_by_id(" +
             std::string(kSharedId) + "))))",
         "Friend's"},
    };
    expect_cases(main, cases);
}

TEST_F(MapperOpsTest, APackageNeedsTheMapperCapabilitiesAndArgumentsAreCheckedFirst) {
    // No capabilities are passed for this package, so the calls below are refused with the name of
    // the one they need.
    TestIsolate& bare = mapper_isolate(package("someone", "bare"));
    tarvex_records::script_packages::TarvexCapabilitiesWire wire;
    // Capability words are matched trimmed and without case, so this reads as write. The granted
    // rows list and read areas as well: write brings read with it.
    wire.mapper = {" WRITE "};
    TestIsolate& writer =
        mapper_isolate(package("someone", "writer"),
                       tarvex_records::script_packages::capabilities_from_wire(wire));
    const std::string read_refused =
        "Error: tarvex: this package did not request the 'mapper-read' capability";
    const std::string write_refused =
        "Error: tarvex: this package did not request the 'mapper-write' capability";
    const std::vector<Case> refused = {
        {"ops.op_tarvex_mapper_list_area_ids()", read_refused},
        {"ops.op_tarvex_mapper_get_area_by_id([1, 2])", read_refused},
        {"ops.op_tarvex_mapper_list_rooms_by_title_and_description('Hall', 'A hall.')",
         read_refused},
        {"ops.op_tarvex_mapper_find_room_by_external_id('ext-1')", read_refused},
        {"ops.op_tarvex_mapper_get_path_between_rooms([1, 2], 1, [1, 2], 2)", read_refused},
        {"ops.op_tarvex_mapper_set_room_title([1, 2], 1, 'x')", write_refused},
        {"ops.op_tarvex_mapper_create_room([1, 2], {})", write_refused},
        {"ops.op_tarvex_mapper_delete_area([1, 2])", write_refused},
        // A bad argument is reported before the grant.
        {"ops.op_tarvex_mapper_set_room_title([1, 2, 3], 1, 'x')",
         "TypeError: length mismatch, got: 3, expected: 2"},
        {"ops.op_tarvex_mapper_set_room_x([1, 2], 1, 'x')", "TypeError: expected f32"},
    };
    expect_cases(bare, refused);
    // `settle` returns the same text whether the call throws at once or its promise rejects, so
    // these two lines do not pin down which of the two happens.
    EXPECT_EQ(settle(bare, "ops.op_tarvex_mapper_create_area('A', false)"), write_refused);
    EXPECT_EQ(settle(bare, "ops.op_tarvex_mapper_export_area([1, 2])"), read_refused);

    // The length is 2 because the fixture loads two areas. The last row reads through a fresh
    // handle, so it sees the title the row before it wrote.
    const std::vector<Case> granted = {
        {"ops.op_tarvex_mapper_list_area_ids().length", "2"},
        {"ops.op_tarvex_mapper_set_room_title([1, 2], 2, 'Yard')", "undefined"},
        {"ops.op_tarvex_mapper_get_room_title(" + keep_room("2") + ")", "Yard"},
    };
    expect_cases(writer, granted);
}

TEST_F(MapperOpsTest, ASessionWithoutAMapperRefusesMapWorkButListsNothing) {
    // Only the session's pointer is cleared, and before the isolate is made. The fixture still
    // holds `mapper_`, so its destructor closes the mapper as usual.
    state_->mapper.reset();
    TestIsolate& main = mapper_isolate();
    const std::string off = "Error: Mapper not enabled in this session";
    // The list operations answer with an empty array, so a script can loop over the maps without
    // checking first. Operations that name one area, room or route throw instead.
    const std::vector<Case> cases = {
        {"show(ops.op_tarvex_mapper_list_area_ids())", "[]"},
        {"show(ops.op_tarvex_mapper_list_rooms_by_title_and_description('Hall', 'A hall.'))", "[]"},
        {"show(ops.op_tarvex_mapper_list_rooms_by_title_description_and_visible_exits('a', 'b', "
         "[]))",
         "[]"},
        {"ops.op_tarvex_mapper_get_area_by_id([1, 2])", off},
        {"ops.op_tarvex_mapper_rename_area([1, 2], 'x')", off},
        {"ops.op_tarvex_mapper_find_room_by_external_id('ext-1')", off},
        {"ops.op_tarvex_mapper_get_path_between_rooms([1, 2], 1, [1, 2], 2)", off},
    };
    expect_cases(main, cases);
    EXPECT_EQ(settle(main, "ops.op_tarvex_mapper_create_area('A', false)"), off);
}

TEST_F(MapperOpsTest, HandlesAreFrozenViewsOfTheSnapshotTheyCameFrom) {
    TestIsolate& main = mapper_isolate();
    // The handles have to be taken before the writes. `old` keeps the version of the area it was
    // made from, with room 41 and the first title, while a write puts a new version into the
    // mapper.
    run(main, "globalThis.old = ops.op_tarvex_mapper_get_area_by_id([1, 2]);"
              "globalThis.oldHall = ops.op_tarvex_mapper_get_area_room_by_number(old, 1);"
              "ops.op_tarvex_mapper_set_room_title([1, 2], 1, 'Great hall');"
              "ops.op_tarvex_mapper_delete_room([1, 2], 41);");
    // Room 41 was the highest, so without it the next number is 3, one above room 2. A number
    // freed at the top is therefore given out again.
    const std::vector<Case> cases = {
        {"ops.op_tarvex_mapper_get_room_title(oldHall)", "Hall"},
        {"ops.op_tarvex_mapper_get_room_title(ops.op_tarvex_mapper_get_area_room_by_number(old, "
         "1))",
         "Hall"},
        {"ops.op_tarvex_mapper_get_room_title(" + keep_room("1") + ")", "Great hall"},
        {"ops.op_tarvex_mapper_get_room_title(ops.op_tarvex_mapper_get_area_room_by_number(old, "
         "41))",
         "Tower"},
        {keep_room("41"), "null"},
        // The exit into the deleted room stays, without its destination.
        {"show(ops.op_tarvex_mapper_get_room_exits(" + keep_room("1") +
             ").map(e => [e.to_area_id, e.to_room_number]))",
         "[[[1,2],2],[null,null]]"},
        {"ops.op_tarvex_mapper_get_area_next_room_number(ops.op_tarvex_mapper_get_area_by_id([1, "
         "2]))",
         "3"},
    };
    expect_cases(main, cases);
}

TEST_F(MapperOpsTest, RoomWritesCheckTheirValuesAndChangeTheSnapshotAtOnce) {
    TestIsolate& main = mapper_isolate();
    const std::string finite = "TypeError: expected finite number";
    // The first creation takes 42 and the second 43. The value 1e40 is finite as a script number
    // but overflows a 32-bit float, so it is refused like NaN. Setting the title of the absent
    // room 7 creates that room, and since 42 is not text the title is empty, whereas `create_room`
    // refuses a title that is not a string.
    const std::vector<Case> cases = {
        {"ops.op_tarvex_mapper_create_room([1, 2], {title: 'New', x: 0.1, level: 2.9, externalId: "
         "'e9'})",
         "42"},
        {"ops.op_tarvex_mapper_get_room_x(" + keep_room("42") + ")", "0.10000000149011612"},
        {"ops.op_tarvex_mapper_get_room_level(" + keep_room("42") + ")", "2"},
        {"ops.op_tarvex_mapper_create_room([1, 2], {})", "43"},
        {"ops.op_tarvex_mapper_get_room_color(" + keep_room("43") + ")", ""},
        {"ops.op_tarvex_mapper_create_room([9, 9], {})", "Error: Area not found"},
        {"ops.op_tarvex_mapper_create_room([1, 2], {x: 1e40})", finite},
        {"ops.op_tarvex_mapper_create_room([1, 2], {y: NaN})", finite},
        {"ops.op_tarvex_mapper_create_room([1, 2], {title: 5})",
         "TypeError: invalid type; expected: string, got: Number"},
        {"ops.op_tarvex_mapper_create_room([1, 2], 'x')",
         "TypeError: invalid type; expected: object, got: string"},
        {"ops.op_tarvex_mapper_set_room_x([1, 2], 1, Infinity)", finite},
        {"ops.op_tarvex_mapper_set_room_level([1, 2], 1, 'x')", "TypeError: expected i32"},
        {"ops.op_tarvex_mapper_set_room_title([1, 2], 7, 42)", "undefined"},
        {"ops.op_tarvex_mapper_get_room_title(" + keep_room("7") + ")", ""},
        {"ops.op_tarvex_mapper_update_room([1, 2], 1, {externalId: ''})", "undefined"},
        {"ops.op_tarvex_mapper_get_room_external_id(" + keep_room("1") + ")", "null"},
        {"ops.op_tarvex_mapper_update_rooms([1, 2], [[5, {title: 'Five'}], [6]])",
         "TypeError: length mismatch, got: 1, expected: 2"},
        {keep_room("5"), "null"},
        {"ops.op_tarvex_mapper_update_rooms([1, 2], [[5, {title: 'Five'}], [2, {title: 'Two'}]])",
         "undefined"},
        {"ops.op_tarvex_mapper_get_room_title(" + keep_room("5") + ")", "Five"},
        {"ops.op_tarvex_mapper_add_room_tag([1, 2], 2, '  quiet ')", "undefined"},
        {"ops.op_tarvex_mapper_add_room_tag([1, 2], 2, 'QUIET')", "undefined"},
        {"ops.op_tarvex_mapper_add_room_tag([1, 2], 2, '   ')", "undefined"},
        {"show(ops.op_tarvex_mapper_get_room_tags(" + keep_room("2") + "))", R"(["QUIET"])"},
        {"ops.op_tarvex_mapper_remove_room_tag([1, 2], 2, 'Quiet')", "undefined"},
        {"show(ops.op_tarvex_mapper_get_room_tags(" + keep_room("2") + "))", "[]"},
        {"ops.op_tarvex_mapper_set_room_property([1, 2], 2, 'k', '')", "undefined"},
        {"ops.op_tarvex_mapper_get_room_property(" + keep_room("2") + ", 'k')", ""},
        {"ops.op_tarvex_mapper_set_area_property([1, 2], 'zone', 'south')", "undefined"},
        {"ops.op_tarvex_mapper_get_area_property(ops.op_tarvex_mapper_get_area_by_id([1, 2]), "
         "'zone')",
         "south"},
    };
    // In the batch write, the malformed entry [6] leaves room 5 absent too, so entries are read
    // before the first is applied. Tags are stored trimmed and in capitals: '  quiet ' and 'QUIET'
    // end as one tag, and a blank one adds nothing. An empty property value is kept, and so
    // differs from the undefined of a missing property, while an empty external id clears the id
    // to null.
    expect_cases(main, cases);
}

TEST_F(MapperOpsTest, WritesTheAreasRightsDenyAreRefusedBeforeAnythingChanges) {
    TestIsolate& main = mapper_isolate();
    const std::string shared = std::string(kSharedId);
    // Editing a room and renaming the area are separate rights with separate messages. The Gate
    // row reads the title after the refused write, which shows that nothing changed. For the
    // unknown area [9, 9], renaming, deleting and setting an external id fail at once, while the
    // title write returns undefined.
    const std::vector<Case> cases = {
        {"ops.op_tarvex_mapper_set_room_title(" + shared + ", 1, 'Mine')",
         "Error: Permission denied: you may not edit this map"},
        {"ops.op_tarvex_mapper_create_room(" + shared + ", {})",
         "Error: Permission denied: you may not edit this map"},
        {"ops.op_tarvex_mapper_rename_area(" + shared + ", 'Mine')",
         "Error: Permission denied: only the map's owner or an admin may rename, move or delete "
         "it"},
        {"ops.op_tarvex_mapper_get_room_title(ops.op_tarvex_mapper_get_area_room_by_number("
         "ops.op_tarvex_mapper_get_area_by_id(" +
             shared + "), 1))",
         "Gate"},
        {"ops.op_tarvex_mapper_rename_area([9, 9], 'x')", "Error: Area not found"},
        {"ops.op_tarvex_mapper_delete_area([9, 9])", "Error: Area not found"},
        {"ops.op_tarvex_mapper_set_room_external_id([9, 9], 1, 'x')", "Error: Area not found"},
        // A room write to an area that is not loaded is only queued.
        {"ops.op_tarvex_mapper_set_room_title([9, 9], 1, 'x')", "undefined"},
    };
    expect_cases(main, cases);
}

TEST_F(MapperOpsTest, TextSearchesMatchTitleDescriptionAndVisibleExitsExactly) {
    TestIsolate& main = mapper_isolate();
    // Results are pairs of area id and room number; the first row sorts the numbers, as it does
    // not count on an order. Visible exits are compared as a set: naming North twice equals naming
    // it once, and an empty list finds room 2, which has no exits, but not room 1. Case matters in
    // titles and in direction names, and an unknown direction is an error, not an empty result.
    const std::vector<Case> cases = {
        {"show(ops.op_tarvex_mapper_list_rooms_by_title_and_description('Hall', 'A hall.').map(k "
         "=> k[1]).sort())",
         "[1,2]"},
        {"show(ops.op_tarvex_mapper_list_rooms_by_title_and_description('hall', 'A hall.'))", "[]"},
        {"show(ops.op_tarvex_mapper_list_rooms_by_title_description_and_visible_exits('Hall', 'A "
         "hall.', ['North', 'North']))",
         "[[[1,2],1]]"},
        // The hidden east exit never counts.
        {"show(ops.op_tarvex_mapper_list_rooms_by_title_description_and_visible_exits('Hall', 'A "
         "hall.', ['North', 'East']))",
         "[]"},
        {"show(ops.op_tarvex_mapper_list_rooms_by_title_description_and_visible_exits('Hall', 'A "
         "hall.', []))",
         "[[[1,2],2]]"},
        {"ops.op_tarvex_mapper_list_rooms_by_title_description_and_visible_exits('Hall', 'A "
         "hall.', ['north'])",
         "TypeError: unknown variant `north`, expected one of `North`, `East`, `South`, `West`, "
         "`Up`, `Down`, `Northeast`, `Northwest`, `Southeast`, `Southwest`, `In`, `Out`, "
         "`Special`, `Other`"},
    };
    expect_cases(main, cases);
}

TEST_F(MapperOpsTest, RouteAndNearestSearchesTellTheGuiTheAreaTheyLeadInto) {
    TestIsolate& main = mapper_isolate();
    // Drops the actions queued while the fixture was set up, so the count at the end covers just
    // these searches.
    take_actions();
    // A route lists both ends, so going from room 2 to itself gives one room, and with no exit
    // from room 2 the way back to room 1 is an empty array. The first tag list names what is
    // wanted and the second what rules a room out: the only INN room is also DARK, so that search
    // gives undefined. The start room counts as a result, which is why the nearest room in its own
    // area is room 1.
    const std::vector<Case> cases = {
        {"show(ops.op_tarvex_mapper_get_path_between_rooms([1, 2], 1, [1, 2], 2))",
         "[[[1,2],1],[[1,2],2]]"},
        {"show(ops.op_tarvex_mapper_get_path_between_rooms([1, 2], 2, [1, 2], 2))", "[[[1,2],2]]"},
        {"show(ops.op_tarvex_mapper_get_path_between_rooms([1, 2], 2, [1, 2], 1))", "[]"},
        {"show(ops.op_tarvex_mapper_find_nearest_room_with_tags([1, 2], 1, [' shop'], []))",
         "[[1,2],41]"},
        {"show(ops.op_tarvex_mapper_find_nearest_room_with_tags([1, 2], 1, ['inn'], ['dark']))",
         "undefined"},
        {"ops.op_tarvex_mapper_find_nearest_room_with_tags([1, 2], 1, [], ['  '])", "undefined"},
        {"ops.op_tarvex_mapper_find_nearest_room_with_tags([1, 2], 1, 'inn', [])",
         "TypeError: invalid type; expected: array, got: string"},
        {"show(ops.op_tarvex_mapper_find_nearest_room_in_area([1, 2], 1, [1, 2]))", "[[1,2],1]"},
    };
    expect_cases(main, cases);
    // Three routes found a room: the path to room 2, the route to itself, the tag search, the
    // area search.
    int used = 0;
    for (const RuntimeAction& action : take_actions()) {
        // Actions of other kinds are passed over. A search that ends empty, such as room 2 to room
        // 1, must not send this action, which is why the count is checked exactly.
        if (const auto* area = action_if<action::MapAreaUsed>(action)) {
            EXPECT_EQ(area->area, uuid(kKeep));
            ++used;
        }
    }
    EXPECT_EQ(used, 4);
}

TEST_F(MapperOpsTest, ExternalIdsFindOwnRoomsFirstAndRescueMapsOfOtherServers) {
    TestIsolate& main = mapper_isolate();
    // Both areas have a room with 'ext-1', and the one in the Keep wins. Rescue gives false as
    // long as no area is scoped out. Setting an external id on the absent room 9 creates the room,
    // and the next row already finds it. External ids match by exact case, and a value that is not
    // text finds nothing.
    const std::vector<Case> cases = {
        {"show(ops.op_tarvex_mapper_find_room_by_external_id('ext-1'))", "[[1,2],1]"},
        {"ops.op_tarvex_mapper_find_room_by_external_id('EXT-1')", "null"},
        {"ops.op_tarvex_mapper_find_room_by_external_id(5)", "null"},
        {"ops.op_tarvex_mapper_rescue_room_by_external_id('ext-1')", "false"},
        {"ops.op_tarvex_mapper_set_room_external_id([1, 2], 9, 'ext-9')", "undefined"},
        {"show(ops.op_tarvex_mapper_find_room_by_external_id('ext-9'))", "[[1,2],9]"},
    };
    expect_cases(main, cases);

    tarvex_maps::model::AreaSet scoped;
    scoped.insert(uuid(kShared));
    // From here the shared area is out of scope, and its room with 'ext-1' can be offered for
    // rescue even though the Keep still has a room with the same id.
    tarvex_maps::mapper::mapper_set_map_scopes(*mapper_, {}, scoped);
    take_actions();
    EXPECT_EQ(eval(main, "ops.op_tarvex_mapper_rescue_room_by_external_id('ext-1')"), "true");
    // Asking again makes a second offer: a repeat is not held back, and the size check below
    // counts on it.
    EXPECT_EQ(eval(main, "ops.op_tarvex_mapper_rescue_room_by_external_id('ext-1')"), "true");
    std::vector<action::MapRescueOffer> offers;
    for (const RuntimeAction& action : take_actions()) {
        // Copied, because the offers are examined after the loop over the taken actions has ended.
        if (const auto* offer = action_if<action::MapRescueOffer>(action)) offers.push_back(*offer);
    }
    ASSERT_EQ(offers.size(), 2U);
    EXPECT_EQ(offers[0].area, uuid(kShared));
    // The name is optional, so its presence is asserted before the next line reads through it.
    ASSERT_TRUE(offers[0].name);
    EXPECT_EQ(offers[0].name->str(), "Friend's");
    EXPECT_FALSE(offers[0].linked_area);
    // The scoped-out area's rooms leave the lists, while its id still reaches it.
    EXPECT_EQ(eval(main, "ops.op_tarvex_mapper_list_area_ids().length"), "1");
    EXPECT_EQ(eval(main, "ops.op_tarvex_mapper_get_area_name(ops.op_tarvex_mapper_get_area_by_id(" +
                             std::string(kSharedId) + "))"),
              "Friend's");
}

TEST_F(MapperOpsTest, CreatingAnAreaStoresItAndAnnouncesOnlyOrdinaryOnes) {
    TestIsolate& main = mapper_isolate();
    // Notices are counted below, so whatever was queued during setup has to go first.
    take_actions();
    // Only the value true makes a session map: the 1 here and the 'yes' in the last check both
    // give an ordinary area.
    EXPECT_EQ(settle(main, "ops.op_tarvex_mapper_create_area('Cellar', 1).then(a => "
                           "globalThis.cellar = a).then(a => "
                           "[ops.op_tarvex_mapper_get_area_name(a), "
                           "ops.op_tarvex_mapper_get_area_is_ephemeral(a)])"),
              R"(["Cellar",false])");
    EXPECT_EQ(settle(main, "ops.op_tarvex_mapper_create_area('Dream', true).then(a => "
                           "[ops.op_tarvex_mapper_get_area_name(a), "
                           "ops.op_tarvex_mapper_get_area_is_ephemeral(a)])"),
              R"(["Dream",true])");
    std::vector<tarvex_records::settings::AreaId> notices;
    for (const RuntimeAction& action : take_actions()) {
        if (const auto* notice = action_if<action::MapAreaNotice>(action))
            notices.push_back(notice->area);
    }
    // Cellar and Dream were both created by now, but only Cellar is announced. The size is
    // asserted first because `notices[0]` is read below.
    ASSERT_EQ(notices.size(), 1U);
    // Held in a local so that both checks look at one and the same snapshot.
    const tarvex_maps::model::SharedSnapshot snapshot = mapper_->snapshot();
    ASSERT_TRUE(snapshot->areas.contains(notices[0]));
    EXPECT_EQ(snapshot->areas.at(notices[0])->name, "Cellar");
    // The harness's cloud tier reports itself unavailable, so the ordinary area lands in the local
    // store, under the id that the notice carried.
    EXPECT_TRUE(backend_->local_area_ids().contains(notices[0]));
    // A name that is not text is the empty name.
    EXPECT_EQ(settle(main, "ops.op_tarvex_mapper_create_area(5, 'yes').then(a => "
                           "[ops.op_tarvex_mapper_get_area_name(a), "
                           "ops.op_tarvex_mapper_get_area_is_ephemeral(a)])"),
              R"(["",false])");
}

TEST_F(MapperOpsTest, ExitsLabelsAndShapesAreCreatedWithTheirDefaults) {
    TestIsolate& main = mapper_isolate();
    // Weight falls back to 1, and `is_hidden` takes only a real boolean, so 1 counts as false. The
    // style is kept, while the color reads back as null. The ids are compared as text through
    // `show`, since two separate arrays are not equal by `===` and plain JSON cannot write a
    // BigInt.
    EXPECT_EQ(settle(main, "ops.op_tarvex_mapper_create_room_exit([1, 2], 2, {from_direction: "
                           "'South', color: 'red', is_hidden: 1, style: 'Dashed'}).then(id => "
                           "ops.op_tarvex_mapper_get_room_exits(" +
                               keep_room("2") +
                               ").map(e => [e.weight, e.is_hidden, e.style, "
                               "e.color, e.command, show(e.id) === show(id)]))"),
              R"([[1,false,"Dashed",null,null,true]])");
    // A required field that is missing and one that is null give different errors, and neither
    // falls back to a default. Coordinates must fit a 32-bit float, and variant names must match
    // by exact case.
    const std::vector<Case> refused = {
        {"ops.op_tarvex_mapper_create_room_exit([1, 2], 2, {})",
         "TypeError: missing field `from_direction`"},
        {"ops.op_tarvex_mapper_create_room_exit([1, 2], 2, {from_direction: null})",
         "TypeError: invalid type; expected: enum, got: null"},
        {"ops.op_tarvex_mapper_create_room_exit([1, 2], 2, {from_direction: 'Up', to_room_number: "
         "'3'})",
         "TypeError: invalid type; expected: integer, got: string"},
        {"ops.op_tarvex_mapper_create_label([1, 2], {y: 0, width: 1, height: 1})",
         "TypeError: missing field `x`"},
        {"ops.op_tarvex_mapper_create_label([1, 2], {x: 0, y: 0, width: 1, height: 1, text: null})",
         "TypeError: invalid type; expected: string, got: null"},
        {"ops.op_tarvex_mapper_create_label([1, 2], {x: 1e40, y: 0, width: 1, height: 1, text: "
         "'a'})",
         "TypeError: expected finite number"},
        {"ops.op_tarvex_mapper_create_shape([1, 2], {x: 0, y: 0, width: 1, height: 1, shape_type: "
         "'rectangle'})",
         "TypeError: unknown variant `rectangle`, expected `Rectangle` or `RoundedRectangle`"},
    };
    // None of these calls may leave anything behind: the two results that follow list exactly one
    // label and one shape.
    expect_cases(main, refused);
    // The level 2.9 is cut to 2. The other six values read back are the defaults of fields that
    // were not passed.
    EXPECT_EQ(settle(main,
                     "ops.op_tarvex_mapper_create_label([1, 2], {x: 1, y: 2, width: 3, "
                     "height: 4, text: 'Inn', level: 2.9}).then(() => "
                     "ops.op_tarvex_mapper_get_area_labels(ops.op_tarvex_mapper_get_area_by_id(["
                     "1, 2])).map(l => [l.level, l.horizontal_alignment, "
                     "l.vertical_alignment, l.color, l.background_color, l.font_size, "
                     "l.font_weight]))"),
              R"([[2,"Center","Center","#ffffff","",16,400]])");
    // The id is known only once the creation settles, so the update runs inside `then`, and the
    // read straight after it already sees the new colors. No shape type was passed: Rectangle with
    // radius 0 is the default.
    EXPECT_EQ(settle(main,
                     "ops.op_tarvex_mapper_create_shape([1, 2], {x: 1, y: 2, width: 3, "
                     "height: 4}).then(id => { ops.op_tarvex_mapper_set_shape([1, 2], id, "
                     "{background_color: '#000', stroke_color: null}); return "
                     "ops.op_tarvex_mapper_get_area_shapes(ops.op_tarvex_mapper_get_area_by_id(["
                     "1, 2])).map(s => [s.shape_type, s.border_radius, s.background_color, "
                     "s.stroke_color]); })"),
              R"([["Rectangle",0,"#000",null]])");
}

TEST_F(MapperOpsTest, AnExitFromARoomJustMadeIsStoredOnceTheRoomIs) {
    // The loop makes rooms 42 to 61, so an exit that overtakes its room's queued write has twenty
    // chances to show. One rejected creation ends the async function, and `settle` then returns
    // the error text instead of "20".
    TestIsolate& main = mapper_isolate();
    // Storage makes the exit, so it must hold the room, whose write was only queued.
    EXPECT_EQ(settle(main, "(async () => { const made = []; for (let i = 0; i < 20; ++i) { const n "
                           "= ops.op_tarvex_mapper_create_room([1, 2], {title: 'R' + i}); "
                           "await ops.op_tarvex_mapper_create_room_exit([1, 2], n, "
                           "{from_direction: 'Up'}); made.push(n); } return made.length; })()"),
              "20");
}

TEST_F(MapperOpsTest, RoomFieldsAreReadByNameInTheirOwnForms) {
    TestIsolate& main = mapper_isolate();
    // Fields are read by property name, so a String object, an inherited field and a getter that
    // is not enumerable are all accepted; walking the object's own enumerable keys would miss the
    // last two. The key `external_id` is ignored, as the field is called `externalId` here, and
    // the null id joins as nothing, hence the two commas in "A,5,,3".
    const std::vector<Case> cases = {
        {"ops.op_tarvex_mapper_update_room([1, 2], 2, {title: new String('A'), level: 2n ** 32n + "
         "5n, external_id: 'ignored', x: 3n})",
         "undefined"},
        {"[ops.op_tarvex_mapper_get_room_title(" + keep_room("2") +
             "), ops.op_tarvex_mapper_get_room_level(" + keep_room("2") +
             "), ops.op_tarvex_mapper_get_room_external_id(" + keep_room("2") +
             "), ops.op_tarvex_mapper_get_room_x(" + keep_room("2") + ")].join()",
         "A,5,,3"},
        {"ops.op_tarvex_mapper_update_room([1, 2], 2, Object.create({description: 'inherited'}, "
         "{color: {get: () => 'red'}}))",
         "undefined"},
        {"[ops.op_tarvex_mapper_get_room_description(" + keep_room("2") +
             "), ops.op_tarvex_mapper_get_room_color(" + keep_room("2") + ")].join()",
         "inherited,red"},
        {"ops.op_tarvex_mapper_update_room([1, 2], 2, {level: '2'})",
         "TypeError: invalid type; expected: integer, got: string"},
        {"ops.op_tarvex_mapper_update_room([1, 2], 2, {title: 5, level: 'x'})",
         "TypeError: invalid type; expected: string, got: Number"},
        {"ops.op_tarvex_mapper_update_room([1, 2], 2, {level: -1e12, title: null})", "undefined"},
        {"ops.op_tarvex_mapper_get_room_level(" + keep_room("2") + ")", "-2147483648"},
        {"ops.op_tarvex_mapper_update_room([1, 2], 2, undefined)",
         "TypeError: invalid type; expected: object, got: undefined"},
    };
    // Integers are narrowed in two ways in this table: the BigInt 2^32 + 5 keeps its low 32 bits,
    // giving 5, while the number -1e12 is clamped to -2147483648. In the row where title and level
    // are both wrong, the error is about the title, so the title is checked first.
    expect_cases(main, cases);
}

TEST(MapperApiError, TextsAndDebugFormsNameEachVariant) {
    using api_ops::mapper::MapperApiError;
    // `text` is the message that scripts see after "Error: ". `debug` is the name of the variant,
    // followed by its payload in quotes where it has one.
    struct Row {
        MapperApiError error;
        std::string_view text;
        std::string_view debug;
    };
    const Row rows[] = {
        {{MapperApiError::MapperNotEnabled{}},
         "Mapper not enabled in this session",
         "MapperNotEnabled"},
        {{MapperApiError::AreaNotFound{}}, "Area not found", "AreaNotFound"},
        {{MapperApiError::FailedToCreate{"Network error: down"}},
         "Failed to create map: Network error: down",
         R"(FailedToCreate("Network error: down"))"},
        {{MapperApiError::NotCapable{"mapper-write"}},
         "tarvex: this package did not request the 'mapper-write' capability",
         R"(NotCapable("mapper-write"))"},
        {{MapperApiError::NotCopyable{}},
         "tarvex: this map cannot be exported (you do not have copy rights to it)",
         "NotCopyable"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.debug);
        EXPECT_EQ(row.error.text(), row.text);
        EXPECT_EQ(row.error.debug_text(), row.debug);
    }
}

TEST_F(MapperOpsTest, NewRoomNumbersNeverWrapAndTheSessionMapCapRefusesLoudly) {
    map::AreaWithDetails full;
    // The low half ends in ff, so scripts name this area [1, 255].
    full.area.id = uuid("00000000-0000-0001-0000-0000000000ff");
    full.area.name = "Full";
    // New numbers are taken above the highest one, so a single room with the largest 32-bit number
    // uses up the numbering, however many lower numbers are free.
    full.rooms = {room(std::numeric_limits<std::int32_t>::max(), "Last", "")};
    load_area(full);
    TestIsolate& main = mapper_isolate();
    // The next number is reported in a type wider than a room number: 2147483647 plus 1 reads as
    // 2147483648 and not as a negative value. Creating a room is then refused, since no room can
    // carry that number.
    EXPECT_EQ(eval(main, "ops.op_tarvex_mapper_get_area_next_room_number("
                         "ops.op_tarvex_mapper_get_area_by_id([1, 255]))"),
              "2147483648");
    EXPECT_EQ(eval(main, "ops.op_tarvex_mapper_create_room([1, 255], {})"),
              "Error: Invalid input: the area has a room with the largest room number; no number "
              "is left for a new one");

    // A mapper whose session maps may hold one room.
    isolates_.clear();
    // This mapper shares the local store with the first one but has its own session tier and its
    // own cache directory.
    auto capped = tarvex_maps::mapper::mapper_new(
        std::make_shared<tarvex_maps::storage::CompositeBackend>(
            std::make_shared<tarvex_maps::storage::EphemeralBackend>(), local_,
            std::make_shared<SignedOutCloud>()),
        home_.path() / "cache2", tarvex_maps::mapper::mapper_strand(), {.ephemeral_room_cap = 1});
    // `mapper_` keeps the first mapper alive meanwhile. The clear above dropped the isolate behind
    // `main`, so that reference must not be used from here on, and a new isolate is made.
    state_->mapper = capped;
    TestIsolate& session = mapper_isolate();
    // The id goes into a global because the two calls below are separate scripts in the same
    // isolate.
    EXPECT_EQ(settle(session, "ops.op_tarvex_mapper_create_area('Dream', true).then(a => { "
                              "globalThis.dream = ops.op_tarvex_mapper_get_area_id(a); return "
                              "'made'; })"),
              "made");
    // An area without rooms starts its numbering at 1. This room fills the cap of one, so the same
    // call made again throws.
    EXPECT_EQ(eval(session, "ops.op_tarvex_mapper_create_room(dream, {})"), "1");
    EXPECT_EQ(eval(session, "ops.op_tarvex_mapper_create_room(dream, {})"),
              "Error: Session map room cap reached");
    // The harness destructor closes only `mapper_`, so `capped` has to be closed here. As in that
    // destructor, the isolates are gone and the session no longer points to the mapper when it is
    // closed.
    state_->mapper = mapper_;
    isolates_.clear();
    run_task(tarvex_maps::mapper::mapper_close(capped));
}

} // namespace
} // namespace tarvex_engine::testing_support
