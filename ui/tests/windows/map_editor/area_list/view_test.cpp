/*
 * Renders the area list from a prepared state and checks what it shows and what its widgets send.
 * Most tests look at the element tree alone, by its texts in order or by widget ids ending in a
 * map's or folder's id. The later ones put the tree on a real `QWidget` through a reconciler,
 * because row heights, wrapping and scrolling depend on the width and room the list is given.
 * There the list reports its room by message, the update stores it, and the next view uses it, so
 * several rounds are needed before the rows settle.
 */
#include "windows/map_editor/area_list/view.hpp"

#include "element/inspect.hpp"
#include "reconcile/reconciler.hpp"
#include "support/looks.hpp"
#include "windows/map_editor/area_list/rows.hpp"
#include "windows/map_editor/editor_fixture.hpp"
#include "windows/map_editor/message_of.hpp"

#include <QCoreApplication>
#include <QWidget>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tarvex_ui::windows::map_editor::area_list_view_test {

using tarvex_ui::testing::editor_look;

namespace {

using testing::area_record;
using testing::EditorFixture;
using ::testing::ElementsAre;
using testing::room_at;
namespace element = tarvex_toolkit::element;
namespace map = tarvex_cloud::map;
using area_list::area_list_view;

const AreaId kCaveA = testing::area_id(1);
const AreaId kLooseMap = testing::area_id(2);
const AreaId kForest = testing::area_id(3);
const AreaId kSharedLoose = testing::area_id(4);
const AreaId kSharedFiled = testing::area_id(5);
const AreaId kStray = testing::area_id(6);
const AtlasId kCaves = testing::area_id(0x11);
const AtlasId kEmpty = testing::area_id(0x12);
const AtlasId kWoods = testing::area_id(0x13);
const AtlasId kTheirFolder = testing::area_id(0x14);
const map::Uuid kBob = testing::area_id(0x21);

// A map with one room whose folder is known by id only; whether the list has a name for that
// folder is up to the test's state.
map::AreaWithDetails filed(const AreaId& id, std::string name, const AtlasId& folder) {
    map::AreaWithDetails area = area_record(id, std::move(name), {room_at(1, 0, 0)});
    area.area.atlas_id = folder;
    return area;
}

// A map of someone else's that may always be edited; `can_admin` is the only right that varies.
map::AreaWithDetails shared(const AreaId& id, std::string name,
                            std::optional<std::string> owner_nickname, bool can_admin) {
    map::AreaWithDetails area = area_record(id, std::move(name), {room_at(1, 0, 0)});
    area.area.access = map::AreaAccess{.is_owner = false,
                                       .can_edit = true,
                                       .can_reshare = false,
                                       .can_copy = false,
                                       .can_admin = can_admin,
                                       .include_secrets = false};
    area.area.owner_nickname = std::move(owner_nickname);
    // The owner's id is set only together with a nickname. Maps with a nickname thus share one id
    // and fall under one sharer, while a map without one has no owner to name and ends up under "a
    // friend".
    if (area.area.owner_nickname) area.area.user_id = kBob;
    return area;
}

map::AtlasListItem folder(const AtlasId& id, std::string name) {
    map::AtlasListItem item;
    item.id = id;
    item.name = std::move(name);
    return item;
}

// Two folders of the user's (one empty), a map filed in a folder the list does not know, a
// loose map, and maps two others shared.
struct ListFixture : EditorFixture {
    ListFixture()
        : EditorFixture({filed(kCaveA, "cave", kCaves), filed(kForest, "Forest", kWoods),
                         area_record(kLooseMap, "Attic", {room_at(1, 0, 0)}),
                         filed(kStray, "stray", testing::area_id(0x99))}) {
        put(shared(kSharedLoose, "Harbour", "Bob", true));
        auto in_folder = shared(kSharedFiled, "Dock", "Bob", false);
        in_folder.area.atlas_id = kTheirFolder;
        in_folder.area.atlas_name = "Bob's port";
        put(std::move(in_folder));
        put(shared(testing::area_id(7), "Gift", std::nullopt, false));
        // Given out of alphabetical order, so that Caves, Empty, Woods in the expected lists can
        // only come from the list's own sorting.
        state.area_list.folders = {folder(kWoods, "Woods"), folder(kCaves, "Caves"),
                                   folder(kEmpty, "Empty")};
    }

    // Builds the view anew from the current state on each call, so a test that changes the state
    // must ask again to see the effect.
    std::vector<std::string> texts() {
        return element::texts(area_list_view(state, editor_look()));
    }
};

// The texts of the list without chevrons, tags and the open row's buttons and tooltips.
std::vector<std::string> headings_and_names(std::vector<std::string> all) {
    // The order of the conditions matters: the empty text is ruled out before `text[0]` is read.
    // That byte is cast because a signed `char` would never equal 0xEF, the first UTF-8 byte of
    // the characters U+F000 to U+FFFF. The plain tag "Inactive" is kept; only the longer texts
    // that go on with a dash are removed.
    std::erase_if(all, [](const std::string& text) {
        return text == "admin" || text == "edit" || text.empty() || text == "\u25b8" ||
               text == "\u25be" || text == "Servers\u2026" || text == "Share\u2026" ||
               text == "Transfer\u2026" || text == "Move\u2026" || text.starts_with("New map") ||
               text == "New folder" || text == "Rename folder" || text == "Delete folder" ||
               text.starts_with("Active \u2014") || text.starts_with("Inactive \u2014") ||
               static_cast<unsigned char>(text[0]) == 0xEF;
    });
    return all;
}

TEST(MapEditorAreaList, WithoutServerTheUsersFoldersComeFirstThenEachSharersMaps) {
    ListFixture f;
    // The fixture starts out on the server "ice"; without a name the list has no server grouping
    // at all.
    f.state.server_name.clear();
    // The number after a folder is how many maps it holds, and a folder without maps says "empty"
    // instead. Under a sharer the folders come before the loose maps, so Dock in "Bob's port"
    // precedes Harbour.
    EXPECT_THAT(headings_and_names(f.texts()),
                ElementsAre("Areas", "My maps", "Caves", "1", "cave", "Empty", "empty", "Woods",
                            "1", "Forest", "Loose maps", "2", "Attic", "stray",
                            "Shared by a friend", "Gift", "Shared by Bob", "Bob's port", "1",
                            "Dock", "Harbour"));
    EXPECT_FALSE(
        element::find_by_id(area_list_view(f.state, editor_look()), "map-editor-areas-this-server"))
        << "no server, no toggle";
}

TEST(MapEditorAreaList, WithoutFoldersOrSharesTheLooseMapsAreTheList) {
    EditorFixture f({area_record(kLooseMap, "b", {room_at(1, 0, 0)}),
                     area_record(kCaveA, "A", {room_at(1, 0, 0)})});
    f.state.server_name.clear();
    // With a single group there is nothing to tell apart, so neither "My maps" nor "Loose maps" is
    // shown, and the maps are sorted although "b" was added first.
    EXPECT_THAT(headings_and_names(element::texts(area_list_view(f.state, editor_look()))),
                ElementsAre("Areas", "A", "b"));
}

TEST(MapEditorAreaList, AServerShowsItsOwnFoldersAndCollapsesTheUnassignedOnes) {
    ListFixture f;
    // Caves shows here, Woods only on another server; Empty and the loose maps have none.
    f.state.map_scopes.atlases[kCaves].entries = {"ice"};
    f.state.map_scopes.atlases[kWoods].entries = {"fire"};
    f.state.map_scopes.areas[kSharedLoose].entries = {"ice"};
    // Woods is tied to "fire" only, so neither it nor Forest may appear. Harbour's own tie to
    // "ice" lifts it out of the unassigned part, which splits Bob's maps into two groups. Loose
    // maps of the user's without a tie are shown here and not as unassigned.
    EXPECT_THAT(headings_and_names(f.texts()),
                ElementsAre("Areas", "This server (ice)", "All atlases", "My maps", "Caves", "1",
                            "cave", "Loose maps", "2", "Attic", "stray", "Shared by Bob", "Harbour",
                            "Unassigned", "3", "Empty", "empty", "Shared by a friend", "Gift",
                            "Shared by Bob", "Bob's port", "1", "Dock"));

    // Collapsed, the unassigned header stays with its count.
    (void)f.send(area_list::ToggleGroup{{.kind = area_list::AreaListSectionKey::Kind::Unassigned}});
    // The raw texts are kept because the chevron checked below is among those `headings_and_names`
    // removes.
    const auto collapsed = f.texts();
    EXPECT_THAT(headings_and_names(collapsed),
                ElementsAre("Areas", "This server (ice)", "All atlases", "My maps", "Caves", "1",
                            "cave", "Loose maps", "2", "Attic", "stray", "Shared by Bob", "Harbour",
                            "Unassigned", "3"));
    EXPECT_NE(std::ranges::find(collapsed, "\u25b8"), collapsed.end());

    // A cloud folder shows here whatever its ties.
    f.state.area_list.cloud_atlas_ids = {kWoods};
    // Woods is still tied to "fire"; being listed as a cloud folder is what brings Forest in.
    const auto with_cloud = f.texts();
    EXPECT_NE(std::ranges::find(with_cloud, "Forest"), with_cloud.end());
}

TEST(MapEditorAreaList, AllAtlasesPlacesEveryFolderUnderItsServerHeading) {
    ListFixture f;
    f.state.map_scopes.atlases[kCaves].entries = {"ice"};
    f.state.map_scopes.atlases[kWoods].entries = {"fire"};
    // Takes the message from the rendered toggle instead of making one, so the test also shows
    // that the button is wired to the switch.
    const auto shown =
        element::find_by_id(area_list_view(f.state, editor_look()), "map-editor-areas-all-atlases")
            .message();
    ASSERT_TRUE(shown.has_value());
    (void)f.send(*shown);
    // Nothing is filtered out now: Forest, hidden before, stands under "Other servers". Harbour
    // has no tie in this test, so it is unassigned and joins Dock in one group under Bob.
    EXPECT_THAT(headings_and_names(f.texts()),
                ElementsAre("Areas", "This server (ice)", "All atlases", "On ice", "Caves", "1",
                            "cave", "Loose maps", "2", "Attic", "stray", "Unassigned", "Empty",
                            "empty", "Shared by a friend", "Gift", "Shared by Bob", "Bob's port",
                            "1", "Dock", "Harbour", "Other servers", "Woods", "1", "Forest"));
}

TEST(MapEditorAreaList, OnlyTheOpenMapsRowCarriesItsActions) {
    ListFixture f;
    f.state.server_name.clear();
    (void)f.show(kLooseMap);
    const auto tree = area_list_view(f.state, editor_look());
    const std::string open = tarvex_platform::uuid::format_uuid(kLooseMap);
    const std::string other = tarvex_platform::uuid::format_uuid(kCaveA);
    for (const std::string prefix : {"map-editor-areas-active-", "map-editor-areas-rename-",
                                     "map-editor-areas-delete-", "map-editor-areas-servers-"}) {
        // The ids are the prefix followed by the map's id, so the same prefix tried with another
        // map proves that the action is absent from that row and not just named differently.
        EXPECT_TRUE(element::find_by_id(tree, prefix + open)) << prefix;
        EXPECT_FALSE(element::find_by_id(tree, prefix + other)) << prefix;
    }
    const auto row = element::find_by_id(tree, "map-editor-areas-row-" + other).message();
    ASSERT_TRUE(row.has_value());
    // A closed row does one thing, opening its map; the actions appear only after that.
    EXPECT_EQ(testing::message_of<area_list::SelectArea>(*row).area, kCaveA);

    // A shared map's row offers no rename or delete unless its user administers it.
    (void)f.show(testing::area_id(7));
    const auto shared_tree = area_list_view(f.state, editor_look());
    const std::string gift = tarvex_platform::uuid::format_uuid(testing::area_id(7));
    // Switching a map on or off needs no right over it, so Gift keeps that action while delete is
    // missing.
    EXPECT_TRUE(element::find_by_id(shared_tree, "map-editor-areas-active-" + gift));
    EXPECT_FALSE(element::find_by_id(shared_tree, "map-editor-areas-delete-" + gift));
}

TEST(MapEditorAreaList, TagsTellInactiveSharedAndCopiedMapsApart) {
    ListFixture f;
    f.state.server_name.clear();
    tarvex_maps::mapper::mapper_set_area_active(f.mapper(), kLooseMap, false);
    // The map was switched off at the mapper, past the editor's update, so the window has to take
    // over the new maps before the view can show the tag.
    f.catch_up();
    const auto texts = f.texts();
    const auto attic = std::ranges::find(texts, "Attic");
    ASSERT_NE(attic, texts.end());
    // A map's tag is the text straight after its name in the tree, which is what lets these checks
    // read the neighbour of each name.
    EXPECT_EQ(*(attic + 1), "Inactive");
    const auto harbour = std::ranges::find(texts, "Harbour");
    ASSERT_NE(harbour, texts.end());
    // Harbour may be both edited and administered, and Dock only edited: the stronger right takes
    // the single place for the tag.
    EXPECT_EQ(*(harbour + 1), "admin") << "admin wins over edit";
    const auto dock = std::ranges::find(texts, "Dock");
    ASSERT_NE(dock, texts.end());
    EXPECT_EQ(*(dock + 1), "edit");
    EXPECT_EQ(std::ranges::count(texts, "Inactive"), 1);
}

TEST(MapEditorAreaList, ARowBeingRenamedIsOnlyItsInput) {
    ListFixture f;
    f.state.server_name.clear();
    (void)f.show(kLooseMap);
    const Update started = f.send(area_list::StartRenameArea{kLooseMap});
    const auto tree = area_list_view(f.state, editor_look());
    const std::string id = tarvex_platform::uuid::format_uuid(kLooseMap);
    // The input takes the focus, so the new name is typed at once.
    ASSERT_EQ(started.task.actions().size(), 1U);
    // The pointer reaches into `started`, which therefore has to stay alive as long as `focus` is
    // used.
    const auto* focus =
        std::get_if<tarvex_toolkit::task::Focus>(&started.task.actions()[0].operation);
    ASSERT_NE(focus, nullptr) << started.task.name();
    EXPECT_EQ(focus->id, "map-editor-areas-rename-" + id);
    // The open map's rename button has the same id as the input, so finding that id proves little
    // by itself; the missing row shows that the input has taken its place.
    EXPECT_FALSE(element::find_by_id(tree, "map-editor-areas-row-" + id));
    const auto input = element::find_by_id(tree, "map-editor-areas-rename-" + id);
    ASSERT_TRUE(input);
    // Typing and submitting are played on the element itself. Typing yields the message with the
    // full new text, and submitting yields the commit, which carries no text of its own.
    const auto typed = input.input("Loft");
    ASSERT_TRUE(typed.has_value());
    EXPECT_EQ(testing::message_of<area_list::RenameAreaInputChanged>(*typed).text, "Loft");
    EXPECT_TRUE(testing::message_if<area_list::CommitRenameArea>(*input.submit()) != nullptr);
}

TEST(MapEditorAreaList, AFoldersMenuOffersTheCloudsCallsOnlyForCloudFolders) {
    ListFixture f;
    f.state.server_name.clear();
    f.state.area_list.cloud_atlas_ids = {kWoods};
    const auto tree = area_list_view(f.state, editor_look());
    // Ids have the form prefix, action, folder id. All questions go to the one `tree` rendered
    // above, so a later change of the state does not affect the answers.
    const auto offers = [&](const AtlasId& folder, const char* what) {
        return static_cast<bool>(
            element::find_by_id(tree, std::string("map-editor-areas-folder-") + what + "-" +
                                          tarvex_platform::uuid::format_uuid(folder)));
    };
    for (const char* always : {"new", "rename", "delete"}) {
        EXPECT_TRUE(offers(kCaves, always)) << always;
        EXPECT_TRUE(offers(kWoods, always)) << always;
    }
    EXPECT_TRUE(offers(kCaves, "servers"));
    EXPECT_FALSE(offers(kCaves, "share")) << "a local folder cannot be shared";
    EXPECT_FALSE(offers(kCaves, "transfer"));
    EXPECT_FALSE(offers(kWoods, "servers")) << "a cloud folder shows on every server";
    EXPECT_TRUE(offers(kWoods, "share"));
    EXPECT_TRUE(offers(kWoods, "transfer"));
    EXPECT_FALSE(offers(kTheirFolder, "new")) << "another's folder has no menu but its servers";
    EXPECT_TRUE(offers(kTheirFolder, "servers"));
    const auto made = element::find_by_id(tree, "map-editor-areas-folder-new-" +
                                                    tarvex_platform::uuid::format_uuid(kCaves))
                          .message();
    ASSERT_TRUE(made.has_value());
    // The message must carry the folder whose menu was used, or the new map would be filed
    // elsewhere or nowhere.
    EXPECT_EQ(testing::message_of<area_list::OpenNewAreaInAtlas>(*made).atlas, kCaves);

    // A map inside a folder may move; the same map is not moved from a list of its own.
    (void)f.show(kCaveA);
    const std::string cave = tarvex_platform::uuid::format_uuid(kCaveA);
    EXPECT_TRUE(element::find_by_id(area_list_view(f.state, editor_look()),
                                    "map-editor-areas-move-" + cave));
    EXPECT_FALSE(element::find_by_id(area_list_view(f.state, editor_look()),
                                     "map-editor-areas-transfer-" + cave))
        << "a local map is not offered to anyone";
    (void)f.show(kLooseMap);
    const std::string loose =
        "map-editor-areas-move-" + tarvex_platform::uuid::format_uuid(kLooseMap);
    EXPECT_TRUE(element::find_by_id(area_list_view(f.state, editor_look()), loose))
        << "under \"Loose maps\"";
    // Without any folder there is no place to move a map to, so the action goes away although the
    // same map is still open.
    f.state.area_list.folders.clear();
    EXPECT_FALSE(element::find_by_id(area_list_view(f.state, editor_look()), loose))
        << "without folders the loose maps stand alone";
}

TEST(MapEditorAreaList, InANarrowPaneTheToggleAndTheRowsKeepOneLine) {
    ListFixture f;
    // A longer name than "ice" makes the toggle compete for the 230 pixels. The folder's tie below
    // has to use the same name, or Caves would not be shown on this server.
    f.state.server_name = "testrealm";
    f.state.map_scopes.atlases[kCaves].entries = {"testrealm"};
    (void)f.show(kCaveA);
    QWidget host;
    host.resize(230, 700);
    // Messages from the widgets are dropped, so the list's width never reaches the state and the
    // layout must fit from the widgets' side alone.
    tarvex_toolkit::reconcile::Reconciler reconciler(host, [](element::AnyMessage) {});
    reconciler.reconcile(
        element::Element<Message>(area_list_view(f.state, editor_look())).shared_node());
    host.show();
    // Qt delivers layout requests as posted events, and handling one can post more for the widgets
    // inside, so one pass may leave inner rows unplaced.
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // Gives the place in the host's coordinates, so right edges can be compared with the pane's
    // width. A missing widget gives a null rectangle, which the `isEmpty` checks turn into a
    // failure.
    const auto placed = [&](const std::string& id) {
        const QWidget* widget = reconciler.widget_by_id(id);
        return widget == nullptr ? QRect() : QRect(widget->mapTo(&host, QPoint()), widget->size());
    };
    // One line of text and the button's padding.
    constexpr int kOneLine = 36;
    const QRect here = placed("map-editor-areas-this-server");
    const QRect all = placed("map-editor-areas-all-atlases");
    ASSERT_FALSE(here.isEmpty());
    ASSERT_FALSE(all.isEmpty());
    EXPECT_LE(here.height(), kOneLine);
    EXPECT_LE(all.height(), kOneLine) << "no letter a line";
    EXPECT_GE(all.width(), 50);
    const std::string open = tarvex_platform::uuid::format_uuid(kCaveA);
    // Two maps that are not open, so their rows have no buttons and must stay on one line; the
    // open map gets up to three lines, 108 pixels, further down.
    for (const AreaId& id : {kLooseMap, kStray}) {
        const QRect row = placed("map-editor-areas-row-" + tarvex_platform::uuid::format_uuid(id));
        ASSERT_FALSE(row.isEmpty());
        EXPECT_LE(row.height(), kOneLine);
        EXPECT_LE(row.right(), host.width()) << "inside the pane";
    }
    const QRect folder =
        placed("map-editor-areas-folder-" + tarvex_platform::uuid::format_uuid(kCaves));
    EXPECT_LE(folder.height(), 2 * kOneLine) << "the menu goes on a second line at most";
    const QRect open_row = placed("map-editor-areas-row-" + open);
    EXPECT_LE(open_row.height(), 3 * kOneLine);
    EXPECT_LE(placed("map-editor-areas-transfer-" + open).right(), host.width());
}

TEST(MapEditorAreaList, BeforeTheFoldersArriveTheMapsAreListedWithoutALooseMapsHeader) {
    ListFixture f;
    f.state.server_name = "ice";
    f.state.area_list.folders.clear();
    const auto texts = headings_and_names(f.texts());
    // Only the header is absent; each of the user's maps must still be listed exactly once,
    // including those whose folder is not known yet.
    EXPECT_EQ(std::ranges::count(texts, "Loose maps"), 0) << "cave and Forest are in folders";
    for (const char* name : {"Attic", "cave", "Forest", "stray"})
        EXPECT_EQ(std::ranges::count(texts, name), 1) << name;
}

// A window of the list on a host, fed back what its widgets send, as the runtime does.
struct ShownList {
    ListFixture& f;
    QWidget host;
    std::vector<Message> sent;
    tarvex_toolkit::reconcile::Reconciler reconciler{
        host,
        [this](element::AnyMessage message) { sent.push_back(std::any_cast<Message>(message)); }};

    ShownList(ListFixture& fixture, int width, int height) : f(fixture) {
        host.resize(width, height);
        host.show();
    }
    void frame() {
        // The first round builds the list without knowing its room; the widgets then report it,
        // and the following rounds build with the reported size and settle what changes through
        // that.
        for (int round = 0; round < 3; ++round) {
            reconciler.reconcile(
                element::Element<Message>(area_list_view(f.state, editor_look())).shared_node());
            for (int settle = 0; settle < 4; ++settle) {
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
            }
            // Empties `sent` before its messages are handled, so each is sent once and the vector
            // being walked is not the one the callback appends to.
            for (Message& message : std::exchange(sent, {}))
                (void)f.send(std::move(message));
        }
    }
    // The height the row's widget asks for at the width it got.
    int wanted(const std::string& id) {
        // Answers -1 when the row has no widget. No row is that tall, so a comparison with a
        // layout height fails instead of passing by chance.
        const QWidget* widget = reconciler.widget_by_id(id);
        if (widget == nullptr) return -1;
        // Rows that wrap need a height that depends on their width; asking them for the plain size
        // hint would give a height for some other width.
        return widget->hasHeightForWidth() ? widget->heightForWidth(widget->width())
                                           : widget->sizeHint().height();
    }
};

// Maps a row to the id of the widget that shows it, using the same ids as the view. Titles and
// headings give an empty text, which callers must skip before looking for a widget.
std::string row_widget_id(const area_list::AreaListRow& row) {
    using Kind = area_list::AreaListRow::Kind;
    const auto id = [](const tarvex_platform::uuid::Uuid& uuid) {
        return tarvex_platform::uuid::format_uuid(uuid);
    };
    switch (row.kind) {
    case Kind::Folder:
        // The loose maps' header is a folder row too, but its key has no folder id, so it is known
        // by the word "loose".
        return "map-editor-areas-folder-" +
               (row.key.kind == area_list::AreaListSectionKey::Kind::Folder ? id(row.key.atlas)
                                                                            : "loose");
    case Kind::FolderRename:
        return area_list::folder_rename_input_id(row.key.atlas);
    case Kind::Unassigned:
        return "map-editor-areas-unassigned";
    case Kind::Area:
    case Kind::OpenArea:
        return "map-editor-areas-row-" + id(row.entry.id);
    case Kind::AreaRename:
        return area_list::rename_input_id(row.entry.id);
    case Kind::Title:
    case Kind::Heading:
        return {};
    }
    return {};
}

// Every kind of row stands in a box as tall as it needs at the pane's width: a folder whose
// menu goes to a second line, the open map whose buttons wrap, the inputs of a rename.
TEST(MapEditorAreaList, EachRowsBoxIsAsTallAsTheRowAtThePanesWidth) {
    for (const int width : {230, 300, 520}) {
        SCOPED_TRACE(width);
        // A fresh fixture per width, so no width or layout learned in the previous round can make
        // the heights match.
        ListFixture f;
        f.state.server_name = "ice";
        f.state.map_scopes.atlases[kCaves].entries = {"ice"};
        // As a cloud folder Woods is shown on "ice" and offers share and transfer, so its menu is
        // not the same as that of the local folder Caves.
        f.state.area_list.cloud_atlas_ids = {kWoods};
        tarvex_maps::mapper::mapper_set_area_active(f.mapper(), kStray, false);
        (void)f.show(kCaveA);
        (void)f.send(area_list::StartRenameAtlas{kEmpty});
        ShownList shown(f, width, 700);
        shown.frame();
        // If the list had not reported its width, the rows below would be laid out without it, and
        // comparing their heights would say nothing about this pane.
        EXPECT_GT(f.state.area_list.width, 0) << "the list told its width";
        const auto rows = area_list::area_list_rows(f.state);
        std::size_t checked = 0;
        std::set<area_list::AreaListRow::Kind> kinds;
        for (std::size_t i = 0; i < rows->rows.size(); ++i) {
            const std::string id = row_widget_id(rows->rows[i]);
            if (id.empty()) continue;
            SCOPED_TRACE(id);
            // Compares two independent sources: what the built widget asks for at its real width,
            // and what the layout reserved for the row. A row too tall for its box would be cut
            // off or run into the next.
            EXPECT_EQ(shown.wanted(id), static_cast<int>(rows->layout->height(i)));
            kinds.insert(rows->rows[i].kind);
            ++checked;
        }
        // Guards the loop itself: rows without an id are skipped, so without this count a kind
        // could drop out of the list and go unchecked.
        EXPECT_EQ(kinds.size(), 5U) << "folder, its rename, unassigned, map, open map";
        EXPECT_GT(checked, 8U);

        (void)f.send(area_list::StartRenameArea{kCaveA});
        shown.frame();
        const auto renaming = area_list::area_list_rows(f.state);
        // The rename input is looked up by kind, and its index in the rows then gives the height,
        // as `layout` is indexed in step with `rows`.
        const auto at = std::ranges::find(renaming->rows, area_list::AreaListRow::Kind::AreaRename,
                                          &area_list::AreaListRow::kind);
        ASSERT_NE(at, renaming->rows.end());
        EXPECT_EQ(shown.wanted(row_widget_id(*at)),
                  static_cast<int>(renaming->layout->height(
                      static_cast<std::size_t>(at - renaming->rows.begin()))));
    }
}

// A narrowed pane lays the rows out at its new width at once: until the list's room reaches the
// update and comes back in the next view, the boxes would keep the old width's heights, and a
// folder menu or the open map's buttons going to a second line would spill out of theirs.
TEST(MapEditorAreaList, ANarrowedListsRowsFitTheNewWidthBeforeTheNextUpdate) {
    ListFixture f;
    f.state.server_name = "ice";
    f.state.map_scopes.atlases[kCaves].entries = {"ice"};
    f.state.area_list.cloud_atlas_ids = {kWoods};
    (void)f.show(kCaveA);
    ShownList shown(f, 520, 700);
    shown.frame();
    // Taken at 520 pixels and kept as the measure: its heights are what the boxes would still have
    // if narrowing changed nothing.
    const auto wide = area_list::area_list_rows(f.state);
    shown.host.resize(230, 700);
    // Only events are handled here; calling `frame` would build a new view and hide whether the
    // list adapts by itself.
    for (int settle = 0; settle < 4; ++settle) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    std::size_t checked = 0;
    std::size_t grew = 0;
    for (std::size_t i = 0; i < wide->rows.size(); ++i) {
        const std::string id = row_widget_id(wide->rows[i]);
        const QWidget* widget = id.empty() ? nullptr : shown.reconciler.widget_by_id(id);
        // Leaves out titles and headings, which have no id, and any row without a widget at the
        // moment.
        if (widget == nullptr) continue;
        SCOPED_TRACE(id);
        const int wanted = shown.wanted(id);
        // The widget's parent is the box the list puts the row in, so equal heights mean that the
        // box has followed the row.
        EXPECT_EQ(widget->parentWidget()->height(), wanted) << "the row's box";
        // Counts the rows taller than at 520 pixels. Without at least one the check above could
        // pass with boxes that never changed.
        if (wanted > static_cast<int>(wide->layout->height(i))) ++grew;
        ++checked;
    }
    EXPECT_GT(checked, 5U);
    EXPECT_GT(grew, 0U) << "a row goes to a second line in the narrow pane";
}

// A long list builds only the rows its room shows; the wheel brings the others, and a rename
// far down the list scrolls to its input.
TEST(MapEditorAreaList, ALongListBuildsOnlyTheRowsInView) {
    ListFixture f;
    f.state.server_name.clear();
    // Varies one byte of a fixed id, which gives 200 distinct ids for the numbers 0 to 199.
    const auto numbered = [](std::uint8_t n) {
        AreaId id = testing::area_id(0x80);
        id.bytes[14] = n;
        return id;
    };
    for (std::uint8_t n = 0; n < 200; ++n)
        f.put(area_record(numbered(n), fmt::format("map {:03}", n), {room_at(1, 0, 0)}));
    ShownList shown(f, 300, 600);
    shown.frame();
    ASSERT_GT(f.state.area_list.scroll.room, 400);
    // Reads the names from a view built out of the state, so what it contains follows from the
    // scroll position and room stored there. The prefix leaves the fixture's own maps out. With
    // three digits in each name the sorted order is also the numeric one.
    const auto names = [&] {
        std::vector<std::string> found = headings_and_names(f.texts());
        std::erase_if(found, [](const std::string& text) { return !text.starts_with("map "); });
        return found;
    };
    const auto first = names();
    ASSERT_FALSE(first.empty());
    EXPECT_LT(first.size(), 40U) << "a room of 600 px shows a few dozen rows of 200";
    EXPECT_EQ(first.front(), "map 000");

    (void)f.send(area_list::AreaListScrolled{tarvex_toolkit::lists::list_event::Wheel{
        {element::ScrollDelta::Unit::Pixels, 0, -100000}}});
    shown.frame();
    // The wheel step of -100000 pixels goes far past the end, and the list must stop with its last
    // row in view instead of showing nothing.
    const auto last = names();
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(last.back(), "map 199") << "scrolled to the end";
    // Shows that "map 199" came into view through the scrolling and was not built from the start.
    EXPECT_EQ(std::ranges::count(first, "map 199"), 0);

    (void)f.send(area_list::AreaListScrolled{
        tarvex_toolkit::lists::list_event::Wheel{{element::ScrollDelta::Unit::Pixels, 0, 100000}}});
    // The wheel has just taken the list back to the top, out of reach of the last map, so its
    // input can only appear if the list scrolls there by itself.
    const AreaId bottom = numbered(199);
    (void)f.show(bottom);
    (void)f.send(area_list::StartRenameArea{bottom});
    shown.frame();
    // Looks for a real widget and not just an element: rows out of view are not built, and an
    // input that does not exist could not take the focus.
    EXPECT_NE(shown.reconciler.widget_by_id(area_list::rename_input_id(bottom)), nullptr)
        << "the input is in view for the focus";
}

} // namespace
} // namespace tarvex_ui::windows::map_editor::area_list_view_test
