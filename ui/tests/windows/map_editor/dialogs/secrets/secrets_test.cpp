/*
 * Drives the list of an area's secret parts through the real update functions and a fake server,
 * and checks its wording and grouping on their own. Unmarking a part has two stages: the mark in
 * the loaded map changes at once through a local write, then the cloud is asked, and a refusal
 * puts the mark back. The tests step through these stages by hand: f.send handles a message and
 * returns the work it started, f.run carries that work out and handles the answers, and
 * marks_written does only the local writes. A stage that is not run has not happened yet.
 */
#include "element/inspect.hpp"
#include "support/looks.hpp"
#include "task/send.hpp"
#include "view/editor_state.hpp"
#include "windows/map_editor/dialogs/cloud_editor_fixture.hpp"
#include "windows/map_editor/dialogs/secrets/tasks.hpp"
#include "windows/map_editor/dialogs/secrets/update.hpp"
#include "windows/map_editor/dialogs/view.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_ui::windows::map_editor::dialogs::secrets_test {

using tarvex_ui::testing::editor_look;

namespace {

using tarvex_testing::json_reply;
using testing::area_record;
using ::testing::Contains;
using testing::data;
using ::testing::ElementsAre;
using testing::id_text;
using ::testing::Not;
using testing::room_at;
namespace element = tarvex_toolkit::element;
namespace map = tarvex_cloud::map;
namespace view = tarvex_mapview::view;
using Kind = tarvex_cloud::shares::records::SecretEntityKind;

const AreaId kTown = testing::area_id(1);

// The first byte keeps these ids apart from those of the fixture's exits, which start with 0xe0;
// label 1 and exit 1 would otherwise be equal.
tarvex_platform::uuid::Uuid uuid(std::uint8_t last) {
    tarvex_platform::uuid::Uuid id;
    id.bytes[0] = 0xb0;
    id.bytes[15] = last;
    return id;
}

map::Label label(std::uint8_t id, std::string text, std::int32_t level) {
    map::Label made;
    made.id = uuid(id);
    made.level = level;
    made.text = std::move(text);
    return made;
}

// Town: the secret room 1 "Gate" with an exit north to the untitled room 2; two labels, one on
// level 2, and a shape.
map::AreaWithDetails town() {
    // Room 2 is given no title, so that a loaded room can also be described without one.
    map::AreaWithDetails area =
        area_record(kTown, "Town", {room_at(1, 0, 0, "Gate"), room_at(2, 0, -1)});
    area.rooms[0].is_secret = true;
    area.rooms[0].exits.push_back(
        testing::exit_record(7, map::Direction::North, kTown, 2, map::Direction::South));
    // The first text has 29 characters and the second exactly 24, one on each side of the length
    // at which a description is cut. Level 2 on the second label lets a reveal prove that it
    // changes the level.
    area.labels = {label(1, "Thirty characters of label ok", 0),
                   label(2, "exactly twenty-four char", 2)};
    map::Shape shape;
    shape.id = uuid(3);
    // Fractions that tell rounding from cutting off: 12.4 becomes 12 and -3.6 becomes -4, where
    // cutting off would give -3.
    shape.x = 12.4F;
    shape.y = -3.6F;
    area.shapes = {shape};
    return area;
}

// Which fields are filled depends on the kind: rooms go by number, exits, labels and shapes by id,
// an area property by name, and a room property by both number and name.
SecretEntity entity(Kind kind, std::optional<std::int32_t> room = std::nullopt,
                    std::optional<tarvex_platform::uuid::Uuid> id = std::nullopt,
                    std::optional<std::string> name = std::nullopt) {
    return {.kind = kind, .id = id, .room_number = room, .name = std::move(name)};
}

// `update` once the window made the writes of marks it started, as the runtime makes them
// before its next message, and handled their answers: what is left to run.
Update marks_written(testing::EditorFixture& f, Update update) {
    // Actions that are not local mark writes are kept in order for the caller to run. What the
    // answer to a write starts goes in the place of that write.
    std::vector<tarvex_toolkit::task::Action> left;
    for (const tarvex_toolkit::task::Action& action : update.task.actions()) {
        if (action.name != kWriteSecretMarksTask) {
            left.push_back(action);
            continue;
        }
        for (Message& reply : tarvex_toolkit::task::run_replies<Message>({action})) {
            // The call is recursive because an answer may itself start another write of marks,
            // which must also be done before the caller looks at the map.
            const Update answered = marks_written(f, f.send(std::move(reply)));
            left.insert(left.end(), answered.task.actions().begin(), answered.task.actions().end());
        }
    }
    return {.task = tarvex_toolkit::task::Task<Message>(std::move(left)),
            .request = std::move(update.request)};
}

TEST(MapEditorSecretsDialog, EachPartIsDescribedInWordsOfTheMapOrItsShortForm) {
    const auto index = tarvex_maps::model::area_index_build(town());
    // The id that exit_record gave to exit 7 in town(), rebuilt here to look the exit up.
    tarvex_platform::uuid::Uuid exit_id;
    exit_id.bytes[0] = 0xe0;
    exit_id.bytes[15] = 7;
    // Each part is described twice: `loaded` with the index of the town, `absent` with no index at
    // all.
    struct Case {
        SecretEntity entity;
        std::string loaded;
        std::string absent;
    };
    // Rooms and properties carry enough to be named without the map. An exit falls back to its id
    // when the map is absent or does not hold it, and a label or shape to its bare kind. A room
    // entity without a number reads as room 0, and an exit without an id is just "Exit".
    const std::vector<Case> cases{
        {entity(Kind::Room, 1), "Room 1 \u2014 Gate", "Room 1"},
        {entity(Kind::Room, 2), "Room 2", "Room 2"},
        {entity(Kind::Room, 9), "Room 9", "Room 9"},
        {entity(Kind::Room), "Room 0", "Room 0"},
        {entity(Kind::Exit, std::nullopt, exit_id), "Exit North from room 1",
         "Exit " + id_text(exit_id)},
        {entity(Kind::Exit, std::nullopt, uuid(9)), "Exit " + id_text(uuid(9)),
         "Exit " + id_text(uuid(9))},
        {entity(Kind::Exit), "Exit", "Exit"},
        {entity(Kind::Label, std::nullopt, uuid(1)),
         "Label \u201cThirty characters of lab\u2026\u201d", "Label"},
        {entity(Kind::Label, std::nullopt, uuid(2)), "Label \u201cexactly twenty-four char\u201d",
         "Label"},
        {entity(Kind::Shape, std::nullopt, uuid(3)), "Shape at (12, -4)", "Shape"},
        {entity(Kind::RoomProperty, 2, std::nullopt, "loot"), "Property \u201cloot\u201d on room 2",
         "Property \u201cloot\u201d on room 2"},
        {entity(Kind::AreaProperty, std::nullopt, std::nullopt, "key"),
         "Area property \u201ckey\u201d", "Area property \u201ckey\u201d"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(secret_entity_description(c.entity, &index), c.loaded);
        EXPECT_EQ(secret_entity_description(c.entity, nullptr), c.absent);
    }
    // Characters are counted, not bytes.
    map::AreaWithDetails accented = town();
    // 23 letters and two accented ones make 25 characters but 27 bytes. The cut after 24
    // characters keeps the first accented letter; a cut after 24 bytes would split it in the
    // middle.
    accented.labels = {label(1, std::string(23, 'a') + "\u00e9\u00e9", 0)};
    const auto accented_index = tarvex_maps::model::area_index_build(accented);
    EXPECT_EQ(
        secret_entity_description(entity(Kind::Label, std::nullopt, uuid(1)), &accented_index),
        "Label \u201c" + std::string(23, 'a') + "\u00e9\u2026\u201d");
}

// Town as a cloud map with `access`.
map::AreaWithDetails cloud_town(map::AreaAccess access) {
    map::AreaWithDetails area = town();
    area.area.rev = 1;
    area.area.access = access;
    return area;
}

TEST(MapEditorSecretsDialog, AnUnmarkShowsAtOnceAndARefusalMarksThePartAgain) {
    // Ownership matters here: the next test has edit access alone, and there the same message does
    // nothing.
    testing::CloudMapsFixture f({cloud_town({.is_owner = true, .can_edit = true})});
    (void)f.show(kTown);
    const std::string list = "/areas/" + id_text(kTown) + "/secrets";
    const std::string marks = "/areas/" + id_text(kTown) + "/secret-marks";
    f.server.route(
        "GET", list,
        json_reply(200, data(R"([{"kind":"room","room_number":1},{"kind":"label","id":")" +
                             id_text(uuid(2)) + "\"}]")));
    f.server.route("POST", marks, json_reply(500, R"({"error":"down"})"));
    const Update opened = f.send(secrets::OpenSecrets{});
    // This refers into the open dialog, so it shows each later change without being fetched again,
    // but it must not be read once CloseDialog has emptied the state.
    const auto& dialog = std::get<SecretsDialog>(*f.state.dialog);
    EXPECT_FALSE(dialog.secrets) << "loading";
    (void)f.run(opened);
    ASSERT_TRUE(dialog.secrets);
    ASSERT_EQ(dialog.secrets->size(), 2U);

    // Only the local write is done here. The request to the cloud stays in `unmarking`, which is
    // why the next check sees the room unmarked before any answer.
    const Update unmarking =
        marks_written(f, f.send(secrets::UnmarkSecret{dialog.secrets->front()}));
    EXPECT_FALSE(f.room(kTown, 1)->is_secret) << "unmarked at once";
    (void)marks_written(f, f.run(unmarking));
    // The 500 answer starts a second local write, so it too has to go through marks_written before
    // the map shows the mark.
    EXPECT_TRUE(f.room(kTown, 1)->is_secret) << "the cloud refused: marked again";
    EXPECT_TRUE(dialog.error.has_value());
    const auto bodies = f.bodies(marks);
    ASSERT_EQ(bodies.size(), 1U);
    EXPECT_THAT(bodies.front(), ::testing::HasSubstr(R"("secret":false,"rooms":[1],"exits":[])"));

    // Both routes change before the second try: the cloud now accepts the marks, and the list it
    // gives afterwards is empty.
    f.server.route("POST", marks,
                   json_reply(200, data(R"({"rooms":1,"exits":0,"labels":0,"shapes":0,)"
                                        R"("room_properties":0,"area_properties":0})")));
    f.server.route("GET", list, json_reply(200, data("[]")));
    // The refusal left the list as it was, so the front entry is still room 1. f.run makes the
    // request, and the reload that its answer starts is left in `stored`.
    const Update stored =
        f.run(marks_written(f, f.send(secrets::UnmarkSecret{dialog.secrets->front()})));
    EXPECT_FALSE(f.room(kTown, 1)->is_secret);
    (void)f.run(stored);
    EXPECT_THAT(*dialog.secrets, ::testing::IsEmpty()) << "the list was loaded again";
    EXPECT_FALSE(dialog.error);

    // An answer for a list no longer open only puts the mark back.
    f.server.route("POST", marks, json_reply(500, R"({"error":"down"})"));
    // The list is empty by now, so the entity is made by hand. The dialog is closed between
    // sending the request and handling its refusal.
    const Update late = marks_written(f, f.send(secrets::UnmarkSecret{entity(Kind::Room, 1)}));
    (void)f.send(CloseDialog{});
    // No task is left over: with the dialog gone there is no list to load again.
    EXPECT_TRUE(marks_written(f, f.run(late)).task.is_none());
    // The room was already unmarked before this last try, so the mark can only come from handling
    // the refusal.
    EXPECT_TRUE(f.room(kTown, 1)->is_secret);
    EXPECT_FALSE(f.state.dialog);
}

TEST(MapEditorSecretsDialog, AnUnmarkWhereTheUserMayNotChangeSecretsChangesNothing) {
    // The user may edit the map but does not own it, and editing alone does not allow changing
    // secrets.
    testing::CloudMapsFixture f({cloud_town({.can_edit = true})});
    (void)f.show(kTown);
    // The open dialog is put into the state directly, so no list has to be loaded and the server
    // needs no routes.
    f.state.dialog = SecretsDialog{
        .secrets = std::vector{entity(Kind::Room, 1)}, .error = std::nullopt, .area_id = kTown};
    const Update unmarking = f.send(secrets::UnmarkSecret{entity(Kind::Room, 1)});
    // Refused before anything starts: no task, no local change to take back, and no request at the
    // server.
    EXPECT_TRUE(unmarking.task.is_none());
    EXPECT_TRUE(f.room(kTown, 1)->is_secret);
    EXPECT_TRUE(f.bodies("/areas/" + id_text(kTown) + "/secret-marks").empty());
}

TEST(MapEditorSecretsDialog, RevealClosesTheListAndSelectsThePartOnItsLevel) {
    testing::CloudEditorFixture f({town()});
    (void)f.show(kTown);
    (void)f.send(secrets::OpenSecrets{});
    (void)f.send(secrets::RevealSecret{entity(Kind::Label, std::nullopt, uuid(2))});
    EXPECT_FALSE(f.state.dialog);
    // The label lies on level 2 and the town's rooms on level 0, so the view has to change level
    // for the selection to be visible.
    EXPECT_EQ(f.state.view->level, 2);
    EXPECT_EQ(view::map_view_single_selection(*f.state.view), view::MapItem::label(uuid(2)));

    // An exit cannot be selected by itself here: revealing exit 7 selects room 1, which it leaves
    // from, and returns to level 0. The dialog is already closed by now, and a reveal works
    // without it.
    tarvex_platform::uuid::Uuid exit_id;
    exit_id.bytes[0] = 0xe0;
    exit_id.bytes[15] = 7;
    (void)f.send(secrets::RevealSecret{entity(Kind::Exit, std::nullopt, exit_id)});
    EXPECT_EQ(f.state.view->level, 0);
    EXPECT_EQ(view::map_view_single_selection(*f.state.view), view::MapItem::room(1));
    EXPECT_EQ(f.state.inspector.title, "Gate") << "the inspector follows the selection";

    (void)f.send(
        secrets::RevealSecret{entity(Kind::AreaProperty, std::nullopt, std::nullopt, "key")});
    // An area property has no place on the map, so the selection is cleared rather than left on
    // room 1.
    EXPECT_TRUE(f.state.view->selection.empty());
}

TEST(MapEditorSecretsDialog, TheListGroupsPartsByKindInTheirOrder) {
    // No list and an error at the same time: the error is shown above or below the loading line,
    // not instead of it.
    SecretsDialog dialog{.secrets = std::nullopt, .error = "Not signed in", .area_id = kTown};
    auto texts = element::texts(map_editor_dialog_view(dialog, editor_look()));
    EXPECT_THAT(texts, Contains("Not signed in"));
    EXPECT_THAT(texts, Contains("Loading\u2026"));
    EXPECT_THAT(texts, Contains("Close"));

    dialog.error.reset();
    dialog.secrets = std::vector<SecretEntity>{};
    EXPECT_THAT(element::texts(map_editor_dialog_view(dialog, editor_look())),
                Contains("No secrets in this area."));

    // The order is mixed on purpose: the room comes last, and the property "b" before "a".
    dialog.secrets = {entity(Kind::RoomProperty, 2, std::nullopt, "b"),
                      entity(Kind::AreaProperty, std::nullopt, std::nullopt, "z"),
                      entity(Kind::RoomProperty, 1, std::nullopt, "a"), entity(Kind::Room, 5)};
    texts = element::texts(map_editor_dialog_view(dialog, editor_look()));
    // Picks out headings and entries and drops the dialog's other texts, such as its title and
    // "Close", so that the order can be compared exactly.
    std::vector<std::string> lines;
    for (const std::string& text : texts) {
        if (text == "Rooms" || text == "Exits" || text == "Room properties" ||
            text == "Area properties" || text.starts_with("Room ") ||
            text.starts_with("Property") || text.starts_with("Area property")) {
            lines.push_back(text);
        }
    }
    // Kinds come in a fixed order, so "Room 5" moves to the top, while entries within a kind keep
    // the order of the list: "b" stays before "a". A kind without entries gets no heading.
    EXPECT_THAT(lines,
                ElementsAre("Rooms", "Room 5", "Room properties",
                            "Property \u201cb\u201d on room 2", "Property \u201ca\u201d on room 1",
                            "Area properties", "Area property \u201cz\u201d"));
    EXPECT_THAT(texts, Not(Contains("Exits")));
}

} // namespace
} // namespace tarvex_ui::windows::map_editor::dialogs::secrets_test
