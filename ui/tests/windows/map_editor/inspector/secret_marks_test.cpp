#include "windows/map_editor/inspector/secret_marks.hpp"

#include "element/inspect.hpp"
#include "icons/icon_font.hpp"
#include "support/looks.hpp"
#include "view/editor_state.hpp"
#include "windows/map_editor/dialogs/cloud_editor_fixture.hpp"
#include "windows/map_editor/inspector/update.hpp"
#include "windows/map_editor/inspector/view.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarvex_ui::windows::map_editor::inspector::secret_marks_test {

using tarvex_ui::testing::editor_look;

namespace {

using tarvex_testing::json_reply;
using testing::cloud_area;
using ::testing::Contains;
using testing::data;
using ::testing::ElementsAre;
using testing::id_text;
using ::testing::IsEmpty;
using ::testing::Not;
using testing::room_at;
namespace element = tarvex_toolkit::element;
namespace im = inspector_message;
using tarvex_mapview::view::MapItem;
using Counts = tarvex_cloud::shares::records::SecretMarksResult;

const map::AreaId kTown = testing::area_id(1);
const map::AreaId kLoaned = testing::area_id(2);

// Builds a recognisable id from two bytes, the first for the kind and the last for the item; the
// bytes between stay as the type sets them.
tarvex_platform::uuid::Uuid item_id(std::uint8_t kind, std::uint8_t last) {
    tarvex_platform::uuid::Uuid id;
    id.bytes[0] = kind;
    id.bytes[15] = last;
    return id;
}
// Must equal the id that exit_record gives exit 7, which uses the same first byte and puts the
// number last. The expected request bodies name the exit through this constant.
const tarvex_platform::uuid::Uuid kExit = item_id(0xe0, 7);
const tarvex_platform::uuid::Uuid kSign = item_id(0xb0, 1);
const tarvex_platform::uuid::Uuid kHint = item_id(0xb0, 2);
const tarvex_platform::uuid::Uuid kWall = item_id(0xc0, 3);

// Town, the user's own cloud map: Hall (1) with an exit north to the Yard (2) and the property
// "loot"; the Cellar (3) secret already; the labels Sign and, secret, Hint; the shape Wall; the
// area property "theme".
map::AreaWithDetails town(const map::AreaId& id = kTown,
                          map::AreaAccess access = {.is_owner = true, .can_edit = true}) {
    // The area comes with Hall as its only room, and the indices below rely on that: 0 is Hall, 1
    // the Yard and 2 the Cellar. Another room put in front would move the secret flag and the exit
    // to the wrong rooms.
    map::AreaWithDetails area = cloud_area(id, "Town", access);
    area.rooms.push_back(room_at(2, 0, -1, "Yard"));
    area.rooms.push_back(room_at(3, 1, 0, "Cellar"));
    area.rooms[2].is_secret = true;
    // The exit leads back into the same area, whatever id was passed in, so the target map shown
    // for it is this map itself.
    area.rooms[0].exits.push_back(
        testing::exit_record(7, map::Direction::North, id, 2, map::Direction::South));
    area.rooms[0].properties.push_back({.name = "loot", .value = "gold"});
    area.properties.push_back({.name = "theme", .value = "dark"});
    map::Label sign;
    sign.id = kSign;
    sign.text = "Sign";
    // Copied from Sign, so everything not set below is the same for both labels. The id has to be
    // replaced, as labels are looked up by it.
    map::Label hint = sign;
    hint.id = kHint;
    hint.text = "Hint";
    hint.is_secret = true;
    area.labels = {sign, hint};
    map::Shape wall;
    wall.id = kWall;
    area.shapes = {wall};
    return area;
}

// Built from kTown when the program starts, so it has to stay below that constant in this file.
// The path covers Town only; calls for another area do not match it.
const std::string kMarksPath = "/areas/" + id_text(kTown) + "/secret-marks";

// Writes a scripted answer with all six counts, zeros included. With only one room set it reads
// "rooms":1,"exits":0 and so on; the doubled braces are how fmt prints a single one.
std::string counts_json(const Counts& counts) {
    return data(fmt::format(R"({{"rooms":{},"exits":{},"labels":{},"shapes":{},)"
                            R"("room_properties":{},"area_properties":{}}})",
                            counts.rooms, counts.exits, counts.labels, counts.shapes,
                            counts.room_properties, counts.area_properties));
}

// The body of a marks call: the flag, then every list, empty ones too.
struct Body {
    // Marking is the usual case, so a test names this flag only when it expects an unmark.
    bool secret = true;
    // Each list holds the finished inside of a JSON array, and the caller adds quotes and commas.
    // A room is the bare number 2, an exit or a label a quoted id, a room property a whole object.
    std::string rooms{};
    std::string exits{};
    std::string labels{};
    std::string shapes{};
    std::string room_properties{};
    std::string area_properties{};
};
// The result is compared with the received body as text, so the order of the keys and the lack of
// spaces are part of what is checked. For room 2 it begins with
// "secret":true,"rooms":[2],"exits":[].
std::string body(const Body& b) {
    return fmt::format(R"({{"secret":{},"rooms":[{}],"exits":[{}],"labels":[{}],"shapes":[{}],)"
                       R"("room_properties":[{}],"area_properties":[{}]}})",
                       b.secret, b.rooms, b.exits, b.labels, b.shapes, b.room_properties,
                       b.area_properties);
}
std::string quoted(const tarvex_platform::uuid::Uuid& id) { return "\"" + id_text(id) + "\""; }

// The window's account, signed in with `token` at `url`.
tarvex_cloud::account::client::CloudAccountHandle signed_in_at(const std::string& url,
                                                               std::string token) {
    // Being signed in and having a credential are two separate things here: the flag goes into the
    // account's snapshot, the token into the credential slot.
    tarvex_cloud::account::records::CloudAccountSnapshot signed_in;
    signed_in.signed_in = true;
    return tarvex_cloud::account::client::cloud_account_handle(
        url,
        tarvex_cloud::account::client::CredentialSlot(
            tarvex_cloud::account::client::CloudCredential{std::move(token)}),
        tarvex_cloud::account::records::AccountCell(signed_in));
}

// A window on cloud maps whose marks calls get a scripted answer. Tests use it in two steps:
// inspect changes the map in memory and returns what is left to do, and run carries that out
// against the server.
struct SecretsFixture : testing::CloudMapsFixture {
    explicit SecretsFixture(std::vector<map::AreaWithDetails> cloud = {town()},
                            std::vector<map::AreaWithDetails> local = {})
        : CloudMapsFixture(std::move(cloud), std::move(local)) {
        // The same answer goes to every marks call until a test sets another for this path. Its
        // count of one room need not fit the call, since tests that read the result line script
        // their own counts or use the service.
        server.route("POST", kMarksPath, json_reply(200, counts_json({.rooms = 1})));
    }
    // Prepares the inspector the way a selection in the window would. An empty list of items
    // leaves the area itself as the subject.
    void pick(const map::AreaId& area, std::vector<MapItem> items) {
        (void)show(area);
        // This writes the selection straight into the state without a message, so the inspector
        // has to be synced afterwards. Otherwise its form and its rows would still belong to the
        // previous selection.
        select(std::move(items));
        inspector_sync(state);
    }
    // Wraps the message as the window receives it. The send also runs the edit that sets the marks
    // in memory, so the map has already changed when this returns, while the cloud call is still
    // waiting in the update.
    Update inspect(InspectorMessage message) { return send(Inspector{std::move(message)}); }
    // Looks the exit up again on each call, so a check made after an edit reads the newest
    // snapshot.
    const tarvex_maps::model::IndexedExit& exit_of_hall() { return room(kTown, 1)->exits.front(); }
    // The label must exist in Town, because the result of the search is dereferenced without a
    // test.
    const map::Label& label(const tarvex_platform::uuid::Uuid& id) {
        return *tarvex_mapview::view::find_by_id(area(kTown).labels, id);
    }
};

TEST(InspectorSecretMarks, EachControlMarksAtOnceAndSendsOnlyWhatChanges) {
    // One control and its expected effect. An empty list of sent bodies means that no call may be
    // made at all, and the function reads the mark from the mapper's map, not from the inspector's
    // form.
    struct Case {
        const char* what;
        std::vector<MapItem> selection;
        InspectorMessage message;
        std::vector<std::string> sent;
        std::function<bool(SecretsFixture&)> marked_in_memory;
    };
    // Rows are positions in the inspector's lists, while the bodies carry ids or names: property
    // row 0 of Hall is sent as "loot". Hall has one exit, so row 1 matches nothing and is dropped.
    // From the mixed selection, room 3 and Hint are secret already, which leaves room 1 and Sign.
    // Room 9 is sent although the area lacks it, and no such room appears in memory.
    const std::vector<Case> cases{
        {"the room",
         {MapItem::room(2)},
         im::SetRoomSecret{true},
         {body({.rooms = "2"})},
         [](SecretsFixture& f) { return f.room(kTown, 2)->is_secret; }},
        {"a room secret already",
         {MapItem::room(3)},
         im::SetRoomSecret{true},
         {},
         [](SecretsFixture& f) { return f.room(kTown, 3)->is_secret; }},
        {"an exit",
         {MapItem::room(1)},
         im::SetExitSecret{0, true},
         {body({.exits = quoted(kExit)})},
         [](SecretsFixture& f) { return f.exit_of_hall().is_secret; }},
        {"an exit row past the rows",
         {MapItem::room(1)},
         im::SetExitSecret{1, true},
         {},
         [](SecretsFixture& f) { return !f.exit_of_hall().is_secret; }},
        {"a label",
         {MapItem::label(kSign)},
         im::SetLabelSecret{true},
         {body({.labels = quoted(kSign)})},
         [](SecretsFixture& f) { return f.label(kSign).is_secret; }},
        {"a label unmarked",
         {MapItem::label(kHint)},
         im::SetLabelSecret{false},
         {body({.secret = false, .labels = quoted(kHint)})},
         [](SecretsFixture& f) { return !f.label(kHint).is_secret; }},
        {"a shape",
         {MapItem::shape(kWall)},
         im::SetShapeSecret{true},
         {body({.shapes = quoted(kWall)})},
         [](SecretsFixture& f) { return f.area(kTown).shapes.front().is_secret; }},
        {"a room property",
         {MapItem::room(1)},
         im::SetPropertySecret{0, true},
         {body({.room_properties = R"({"room_number":1,"name":"loot"})"})},
         [](SecretsFixture& f) {
             return tarvex_maps::model::find_property(f.room(kTown, 1)->properties(), "loot")
                 ->is_secret;
         }},
        {"an area property",
         {},
         im::SetAreaPropertySecret{0, true},
         {body({.area_properties = R"("theme")"})},
         [](SecretsFixture& f) {
             return tarvex_maps::model::find_property(f.area(kTown).properties, "theme")->is_secret;
         }},
        {"the selection, less what is secret already",
         {MapItem::room(1), MapItem::room(3), MapItem::label(kSign), MapItem::label(kHint)},
         im::SetSelectionSecret{true},
         {body({.rooms = "1", .labels = quoted(kSign)})},
         [](SecretsFixture& f) { return f.room(kTown, 1)->is_secret && f.label(kSign).is_secret; }},
        {"a selection of a room that the area lacks",
         {MapItem::room(9)},
         im::SetSelectionSecret{true},
         {body({.rooms = "9"})},
         [](SecretsFixture& f) { return !f.room(kTown, 9); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each case, since marks and recorded bodies from one case would change
        // what the next one sends.
        SecretsFixture f;
        f.pick(kTown, c.selection);
        const Update update = f.inspect(c.message);
        // Has to come before the run: afterwards the mark could also be the result of the answer.
        EXPECT_TRUE(c.marked_in_memory(f)) << "the map changes before the cloud answers";
        (void)f.run(update);
        // Compares the whole list, so an extra call fails the case just as a wrong body does.
        EXPECT_EQ(f.bodies(kMarksPath), c.sent);
        EXPECT_FALSE(f.state.inspector.secret_error);
    }
}

TEST(InspectorSecretMarks, TheSelectionsOutcomeReadsInOneLineThatOutlivesAReload) {
    SecretsFixture f;
    // Replaces the fixture's answer with counts that fit the selection below, as the result line
    // is checked this time.
    f.server.route("POST", kMarksPath, json_reply(200, counts_json({.rooms = 2, .labels = 1})));
    f.pick(kTown, {MapItem::room(1), MapItem::room(2), MapItem::label(kSign)});
    (void)f.run(f.inspect(im::SetSelectionSecret{true}));
    EXPECT_EQ(f.state.inspector.secret_status, "2 rooms, 1 label marked secret");
    EXPECT_THAT(element::texts(area_inspector_view(f.state, editor_look())),
                Contains("2 rooms, 1 label marked secret"));
    // Syncing with the same selection loads the form again, and the result line must not be lost
    // with the old form.
    inspector_sync(f.state);
    EXPECT_EQ(f.state.inspector.secret_status, "2 rooms, 1 label marked secret");

    // All of it secret now: nothing to send, and the line says so.
    (void)f.run(f.inspect(im::SetSelectionSecret{true}));
    EXPECT_EQ(f.state.inspector.secret_status, "Nothing changed");
    // Still the single call from before: the second attempt found nothing to change and stayed off
    // the network.
    EXPECT_EQ(f.bodies(kMarksPath).size(), 1U);

    // One box reports nothing of its own, but starting it clears the last line.
    f.pick(kTown, {MapItem::room(3)});
    (void)f.run(f.inspect(im::SetRoomSecret{false}));
    // The Cellar was secret from the start, so unmarking it is a real change. It makes the second
    // call and leaves no result line, not even the old "Nothing changed".
    EXPECT_FALSE(f.state.inspector.secret_status);
    EXPECT_EQ(f.bodies(kMarksPath).size(), 2U);
}

// Two marks are under way on the same room, one on the room and one on its exit, and they are
// answered in reverse order. Undoing the refused one by restoring the whole room as it was would
// also lose the exit's mark, which the cloud has accepted.
TEST(InspectorSecretMarks, ARefusalPutsBackOnlyItsOwnItemsAndSaysWhy) {
    SecretsFixture f;
    f.pick(kTown, {MapItem::room(1)});
    f.server.route("POST", kMarksPath, json_reply(404, R"({"error":"not found"})"));
    // Only the marks in memory are set here. The call stays in the update, so the test decides
    // which of the two is answered first.
    const Update refused = f.inspect(im::SetRoomSecret{true});
    f.server.route("POST", kMarksPath, json_reply(200, counts_json({.exits = 1})));
    const Update stored = f.inspect(im::SetExitSecret{0, true});
    // The second answer comes first; then the refusal takes back the room alone.
    (void)f.run(stored);
    // The server answers with whatever is set for the path when the call arrives, so the refusal
    // has to be in place before this update runs, not when it was made.
    f.server.route("POST", kMarksPath, json_reply(404, R"({"error":"not found"})"));
    (void)f.run(refused);
    EXPECT_FALSE(f.room(kTown, 1)->is_secret);
    EXPECT_TRUE(f.exit_of_hall().is_secret);
    // The form must follow the map in both directions: the room's box is cleared again, the exit's
    // row stays marked.
    EXPECT_FALSE(f.state.inspector.secret);
    EXPECT_TRUE(f.state.inspector.exits.at(0).secret);
    EXPECT_EQ(f.state.inspector.secret_error, "You can't change secrets here.");
    EXPECT_THAT(element::texts(area_inspector_view(f.state, editor_look())),
                Contains("You can't change secrets here."));

    // The error wins over a status in the note.
    f.state.inspector.secret_status = "1 room marked secret";
    EXPECT_THAT(element::texts(area_inspector_view(f.state, editor_look())),
                Not(Contains("1 room marked secret")));

    // With the service out of reach the failure's own text shows.
    std::string gone;
    {
        // The server lives only long enough to supply an address. After the block it is gone, and
        // a call to that address finds nobody listening.
        tarvex_testing::HttpServer closed;
        gone = closed.url("");
    }
    f.state.cloud = signed_in_at(gone, "token");
    f.pick(kTown, {MapItem::label(kSign)});
    (void)f.run(f.inspect(im::SetLabelSecret{true}));
    // A failed connection takes the mark back just as a refusal does.
    EXPECT_FALSE(f.label(kSign).is_secret);
    ASSERT_TRUE(f.state.inspector.secret_error);
    // Only the beginning is compared, because the rest is the network layer's own description of
    // the failure.
    EXPECT_THAT(*f.state.inspector.secret_error, ::testing::StartsWith("Network error: "));
}

TEST(InspectorSecretMarks, TheServiceKeepsTheMarksAndTheSyncBringsThemBack) {
    SecretsFixture f;
    // The window's own calls go to the map service stand-in itself.
    f.state.cloud = signed_in_at(f.http.url(""), "maps-token");
    f.pick(kTown, {MapItem::room(1), MapItem::room(2), MapItem::label(kSign)});
    (void)f.run(f.inspect(im::SetSelectionSecret{true}));
    // These counts come from the service's own answer this time, not from a scripted one.
    EXPECT_EQ(f.state.inspector.secret_status, "2 rooms, 1 label marked secret");
    // Read from the service, so the checks below show what was stored and not merely what the
    // window holds in memory.
    const map::AreaWithDetails stored = f.service.area(kTown);
    EXPECT_TRUE(stored.rooms.at(0).is_secret);
    EXPECT_TRUE(stored.rooms.at(1).is_secret);
    EXPECT_TRUE(stored.labels.at(0).is_secret);
    EXPECT_EQ(stored.area.rev, 2);

    // From here on the service refuses marks for Town, while the marks stored above stay. The
    // exit's mark must therefore vanish from memory and never reach the service.
    f.service.refuse_secret_marks_of(kTown);
    f.pick(kTown, {MapItem::room(1)});
    (void)f.run(f.inspect(im::SetExitSecret{0, true}));
    EXPECT_EQ(f.state.inspector.secret_error, "You can't change secrets here.");
    EXPECT_FALSE(f.exit_of_hall().is_secret);
    EXPECT_FALSE(f.service.area(kTown).rooms.at(0).exits.at(0).is_secret);

    // The sync fetches the service's next revision whole: the marks come with it.
    f.service.edit_elsewhere(kTown, "Great hall");
    f.mapper().wake_sync();
    // The new title exists only in the service's revision, so seeing it proves that the map was
    // fetched again. Before that, the marks below could simply be the ones set in memory. Each
    // tick lets the window take in the mapper's newest snapshot.
    EXPECT_TRUE(tarvex_testing::wait_until(std::chrono::seconds(30), [&] {
        (void)f.send(Tick{});
        return f.room(kTown, 1)->title() == "Great hall";
    }));
    EXPECT_TRUE(f.room(kTown, 2)->is_secret);
    EXPECT_TRUE(f.label(kSign).is_secret);
    // The refused mark must not come back with the fetched map either.
    EXPECT_FALSE(f.exit_of_hall().is_secret);
    EXPECT_EQ(f.state.inspector.secret_error, "You can't change secrets here.")
        << "the note outlives the reload the sync brings";
}

// A label drawn, typed and marked secret is the service's whole: the form keeps its defaults,
// its place, its text and its mark over the sync that fetches the map again.
TEST(InspectorSecretMarks, ADrawnLabelTypedAndMarkedSecretKeepsItsFormOverTheSync) {
    SecretsFixture f;
    f.state.cloud = signed_in_at(f.http.url(""), "maps-token");
    // Unlike pick, this also runs the tasks that showing the area gives, and the messages they
    // lead to.
    f.finish(f.show(kTown));
    f.finish(f.canvas(tarvex_mapview::view::editor_message::DrawItem{
        {0, 4, 2, 1}, tarvex_mapview::view::DrawnItemKind::Label, false}));
    // The service assigns the label's id, so it is known only after the creation call has
    // finished. The selection must then hold this label and nothing else.
    const tarvex_platform::uuid::Uuid made = f.service.last_created_id();
    ASSERT_EQ(f.state.view->selection, (tarvex_mapview::view::Selection{MapItem::label(made)}));
    inspector_sync(f.state);
    // A copy, not a reference, because the form it comes from is loaded again during the sync.
    const GeometryTexts drawn = f.state.inspector.label_geometry;
    f.finish(f.inspect(im::LabelFieldChanged{LabelField::Text, "Old well"}));
    // Read before the mark is sent, so a generation above this number belongs to a sync that
    // finished later.
    const std::uint64_t before = f.mapper().sync_generation().load();
    f.finish(f.inspect(im::SetLabelSecret{true}));

    // A sync the edits woke may have fetched an earlier revision: wake it until the map holds
    // the service's newest, stored after the last edit.
    ASSERT_TRUE(tarvex_testing::wait_until(std::chrono::seconds(30), [&] {
        (void)f.send(Tick{});
        // Both conditions are needed. A newer generation alone may carry a revision from before
        // the last edit, and equal revisions alone do not show that the window has heard of the
        // sync.
        if (f.state.sync_generation_seen > before &&
            f.area(kTown).rev == f.service.area(kTown).area.rev)
            return true;
        // Asking again on each round covers a sync that had already started before the last edit
        // was stored.
        f.mapper().wake_sync();
        return false;
    })) << "the sync never fetched revision " << f.service.area(kTown).area.rev << ", the map holds "
        << f.area(kTown).rev;
    const InspectorState& form = f.state.inspector;
    EXPECT_EQ(form.label_text, "Old well");
    EXPECT_EQ(form.label_color_text, "#c8c8c8");
    EXPECT_EQ(form.font_size_text, "16");
    EXPECT_EQ(form.font_weight_text, "400");
    EXPECT_EQ(form.label_geometry, drawn);
    // Guards the comparison above, which would also hold if the form had shown zeros both before
    // and after.
    EXPECT_NE(form.label_geometry, (GeometryTexts{"0", "0", "0", "0"}));
    EXPECT_TRUE(form.secret);

    const map::AreaWithDetails stored = f.service.area(kTown);
    // Found by id and not by position, since Town already has two labels of its own.
    const auto kept = std::ranges::find(stored.labels, made, &map::Label::id);
    ASSERT_NE(kept, stored.labels.end());
    EXPECT_EQ(kept->text, "Old well");
    EXPECT_TRUE(kept->is_secret);
}

// A mark wakes the sync, and what it stores comes back as a new generation of the maps: the
// exits' lists of target maps are built again from it, not left empty.
TEST(InspectorSecretMarks, AMarkLeavesTheExitsTargetMapShownAfterTheSyncItWakes) {
    // A room mark and an exit mark are tried separately, each on a new fixture, so that each has
    // to wake the sync by itself.
    const std::vector<std::pair<const char*, InspectorMessage>> marks{
        {"room", im::SetRoomSecret{true}}, {"exit", im::SetExitSecret{0, true}}};
    for (const auto& [what, mark] : marks) {
        SCOPED_TRACE(what);
        SecretsFixture f;
        f.state.cloud = signed_in_at(f.http.url(""), "maps-token");
        f.pick(kTown, {MapItem::room(1)});
        // Reads what the first exit's target list shows as selected. A missing list and a list
        // without a selection both give an empty value, which fails the comparison with "Town".
        const auto target = [&] {
            const auto tree = area_inspector_view(f.state, editor_look());
            const auto list = element::find_by_id(tree, "map-editor-inspector-exit-0-target");
            const auto* props = list.props<element::PickListProps>();
            return props != nullptr ? props->selected : std::optional<std::string>();
        };
        // The list must be filled before the mark, or the check after the sync would not show that
        // it was kept. The name is Town because the exit leads to the Yard in the same map.
        ASSERT_EQ(target(), "Town");
        const std::uint64_t before = f.mapper().sync_generation().load();
        f.finish(f.inspect(mark));
        ASSERT_TRUE(tarvex_testing::wait_until(std::chrono::seconds(30), [&] {
            (void)f.send(Tick{});
            // The tick passes the mapper's current generation to the window. Waiting for the
            // window's own number, not the mapper's, makes sure that the window has dealt with the
            // new maps before the list is read.
            return f.state.sync_generation_seen > before;
        })) << "the sync never stored the marked revision";
        EXPECT_EQ(target(), "Town");
    }
}

TEST(InspectorSecretMarks, OnlyCloudMapsWhoseSecretsTheUserKeepsOfferTheControls) {
    const map::AreaAccess editing{.can_edit = true};
    // Differs from the plain editing access in one flag, so that flag alone decides between the
    // second and the third case.
    const map::AreaAccess with_secrets{.can_edit = true, .include_secrets = true};
    // Builds the inspector anew for each question, so the answer always fits the latest selection.
    const auto shown = [](const State& state, std::string_view id) {
        return static_cast<bool>(
            element::find_by_id(area_inspector_view(state, editor_look()), id));
    };
    // The access is empty for maps that do not come from the cloud, and the cloud flag says which
    // store the area goes into. The controls are expected only where a cloud map is owned or
    // shared with its secrets.
    struct Case {
        const char* what;
        std::optional<map::AreaAccess> access;
        bool cloud;
        bool controls;
    };
    const std::vector<Case> cases{
        {"own cloud map", map::AreaAccess{.is_owner = true, .can_edit = true}, true, true},
        {"shared for editing with its secrets", with_secrets, true, true},
        {"shared for editing without secrets", editing, true, false},
        {"a map of this device", std::nullopt, false, false},
        {"a session's map in memory only", std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        map::AreaWithDetails area = town(kLoaned, c.access.value_or(map::AreaAccess{}));
        // The helper always fills in an access, so it has to be removed again for maps that have
        // none.
        if (!c.access) area.area.access.reset();
        // The description decides the setup here: a case whose text begins with "a session" goes
        // into neither store. Rewording that text would turn it into a map of this device.
        const bool session = std::string_view(c.what).starts_with("a session");
        std::vector<map::AreaWithDetails> cloud;
        std::vector<map::AreaWithDetails> local;
        if (c.cloud) cloud.push_back(area);
        if (!c.cloud && !session) local.push_back(area);
        SecretsFixture f(std::move(cloud), std::move(local));
        // Put into the snapshot after the fixture is ready, since the first sync tick would unload
        // an area that no store lists.
        if (session) f.put(area);
        // Confirms that the setup put the area where the case says, before anything is concluded
        // from the controls.
        ASSERT_EQ(f.mapper().backend()->cloud_area_ids().contains(kLoaned), c.cloud);
        f.pick(kLoaned, {MapItem::room(1)});
        // Room 1 has an exit and a property, so one selection shows three kinds of control: the
        // room's box, the exit's lock and the property's lock.
        EXPECT_EQ(shown(f.state, "map-editor-inspector-secret"), c.controls);
        EXPECT_EQ(shown(f.state, "map-editor-inspector-exit-0-secret"), c.controls);
        EXPECT_EQ(shown(f.state, "map-editor-inspector-property-0-secret"), c.controls);
        // With nothing selected the inspector turns to the area itself, whose property "theme"
        // fills row 0.
        f.pick(kLoaned, {});
        EXPECT_EQ(shown(f.state, "map-editor-inspector-area-property-0-secret"), c.controls);
        f.pick(kLoaned, {MapItem::label(kSign)});
        EXPECT_EQ(shown(f.state, "map-editor-inspector-label-secret"), c.controls);
        // Two items of different kinds bring up the control for a whole selection in place of the
        // single ones.
        f.pick(kLoaned, {MapItem::room(1), MapItem::shape(kWall)});
        EXPECT_EQ(shown(f.state, "map-editor-inspector-mark-secret"), c.controls);

        // A message from elsewhere changes nothing where the controls are not offered.
        f.pick(kLoaned, {MapItem::room(2)});
        (void)f.inspect(im::SetRoomSecret{true});
        // Room 2 starts unmarked, so a mark here can come only from the message. The update is not
        // run, which keeps the check on the window's own decision, without any answer from the
        // cloud.
        EXPECT_EQ(f.room(kLoaned, 2)->is_secret, c.controls);
        EXPECT_EQ(f.state.inspector.secret, c.controls);
    }
}

TEST(InspectorSecretMarks, TheControlsShowTheFlagsAndSendTheMarkToHave) {
    SecretsFixture f;
    f.pick(kTown, {MapItem::room(1)});
    const auto tree = area_inspector_view(f.state, editor_look());
    const auto box = element::find_by_id(tree, "map-editor-inspector-secret");
    ASSERT_TRUE(box);
    // Asks the box for the message it would send when ticked. Nothing is handled, so the state
    // stays as it was.
    const auto ticked = box.toggle(true);
    ASSERT_TRUE(ticked);
    const auto* wrapped = std::get_if<Inspector>(&*ticked);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_TRUE(std::get<im::SetRoomSecret>(wrapped->message).secret);

    struct Case {
        const char* what;
        bool secret;
        bool sends;
        const char* tooltip;
    };
    // The form's flag and the mark that is sent are opposites: a plain property offers to be
    // marked, a secret one to be unmarked.
    const std::vector<Case> cases{{"plain", false, true, "Mark secret"},
                                  {"secret", true, false, "Unmark secret"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set directly in the form, because the view draws the lock from there. The map itself is
        // not changed, and the tree is built again for each case.
        f.state.inspector.properties.at(0).is_secret = c.secret;
        const auto view = area_inspector_view(f.state, editor_look());
        const auto lock = element::find_by_id(view, "map-editor-inspector-property-0-secret");
        ASSERT_TRUE(lock);
        const auto pressed = lock.message();
        ASSERT_TRUE(pressed);
        const auto& set = std::get<im::SetPropertySecret>(std::get<Inspector>(*pressed).message);
        EXPECT_EQ(set.row, 0U);
        EXPECT_EQ(set.secret, c.sends);
        EXPECT_THAT(element::texts(view), Contains(c.tooltip));
        // The glyph follows the present state, while the tooltip names what a press will do.
        const char32_t glyph_code = c.secret ? 0xF47A : 0xF600;
        const auto inside = lock.children();
        ASSERT_EQ(inside.size(), 1U);
        EXPECT_EQ(inside[0].text(), tarvex_theme::icons::icon_text(glyph_code));
    }
}

// Kinds are listed in a fixed order, from rooms to area properties, and a count of zero is left
// out. Exactly 1 takes the singular, so 21 exits is plural although it ends in 1. When all counts
// are zero the text is the same for marking and unmarking.
TEST(InspectorSecretMarks, TheSummaryNamesEachKindThatChanged) {
    struct Case {
        Counts counts;
        bool mark;
        const char* text;
    };
    const std::vector<Case> cases{
        {{.rooms = 2, .labels = 1}, true, "2 rooms, 1 label marked secret"},
        {{.rooms = 3, .exits = 1}, true, "3 rooms, 1 exit marked secret"},
        {{.rooms = 2, .shapes = 1}, true, "2 rooms, 1 shape marked secret"},
        {{.area_properties = 1}, false, "1 area property unmarked"},
        {{.exits = 21, .room_properties = 100, .area_properties = 2},
         true,
         "21 exits, 100 room properties, 2 area properties marked secret"},
        {{.labels = 1, .shapes = 1, .room_properties = 1},
         false,
         "1 label, 1 shape, 1 room property unmarked"},
        {{}, true, "Nothing changed"},
        {{}, false, "Nothing changed"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(secret_marks_summary(c.counts, c.mark), c.text);
    }
}

} // namespace
} // namespace tarvex_ui::windows::map_editor::inspector::secret_marks_test
