// A session's map editor opened from the title bar and driven with the mouse and keys on a
// private X server: rooms, an exit, a label and a shape drawn, a title typed, the selection
// nudged, copied, pasted, deleted, undone and redone, moved a level up; a second editor makes a
// folder and a map in it from its area list and takes the paste; the area files hold the result
// once the windows are closed, and a restart shows it.
#include "canvas/canvas_widget.hpp"
#include "e2e/desktop_run.hpp"
#include "e2e/gui_driver.hpp"
#include "e2e/map_fixtures.hpp"
#include "entry/gui.hpp"
#include "server_config/profile.hpp"
#include "server_config/server_config.hpp"
#include "storage/local_backend.hpp"
#include "storage/local_store.hpp"
#include "testing/matchers.hpp"
#include "testing/mud_server.hpp"

#include <QImage>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace tarvex_app::e2e::map_editor_run {
namespace {

namespace fs = std::filesystem;
namespace map = tarvex_cloud::map;
using tarvex_testing::IsOk;

constexpr std::chrono::seconds kMapEditorRunLimit{240};
// Pixels per map unit of a new editor canvas.
constexpr int kZoom = 40;

map::AreaId town_id() {
    map::AreaId id;
    id.bytes[0] = 0x7a;
    id.bytes[15] = 1;
    return id;
}

// The area the user edits: the gate at (0, 0) and the road at (2, 0), so the canvas opens
// centred on (1, 0).
map::AreaWithDetails town() {
    map::AreaWithDetails area;
    area.area.id = town_id();
    area.area.name = "Town";
    area.rooms = {room_at(1, 0, 0, "Gate"), room_at(2, 2, 0, "Road")};
    return area;
}

// The canvas of the editor window: the one canvas that is not the main window's.
tarvex_toolkit::canvas::CanvasWidget* editor_canvas(QWidget& editor) {
    for (QWidget* child : editor.findChildren<QWidget*>()) {
        auto* canvas = dynamic_cast<tarvex_toolkit::canvas::CanvasWidget*>(child);
        if (canvas != nullptr && canvas->isVisible()) return canvas;
    }
    return nullptr;
}

// The widget `id` inside `window` only.
QWidget* find_in(QWidget& window, const char* id) {
    for (QWidget* widget : window.findChildren<QWidget*>(QString::fromUtf8(id))) {
        if (widget->isVisible()) return widget;
    }
    return nullptr;
}

// Connects the hero to `mud` and opens a map editor from the title bar: its window.
QWidget* connect_and_open_editor(GuiDriver& gui, tarvex_testing::MudServer& mud) {
    if (!connect_hero(gui, mud)) {
        ADD_FAILURE() << "the hero did not connect";
        return nullptr;
    }
    QWidget* editor = open_map_editor(gui);
    EXPECT_NE(editor, nullptr) << "no editor window";
    return editor;
}

// The shown widget in `window` whose id starts with `prefix`.
QWidget* find_prefixed_in(QWidget& window, const char* prefix) {
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (widget->isVisible() && widget->objectName().startsWith(QString::fromUtf8(prefix))) {
            return widget;
        }
    }
    return nullptr;
}

class MapEditorEditRunTest : public DesktopRunTest {};

TEST_F(MapEditorEditRunTest, AMapIsEditedByMouseAndKeysAndTheAreaFileKeepsIt) {
    const ScopedEnvironment environment = desktop_environment();
    ASSERT_NO_FATAL_FAILURE(prepare_home());
    const fs::path& home = home_;
    const fs::path pictures = fs::path(TARVEX_ARTIFACTS_DIR) / "map_editor_run";

    boost::asio::io_context io;
    tarvex_testing::MudServer mud(io);
    ASSERT_TRUE(write_test_realm(home, mud.port()));
    auto store = tarvex_maps::storage::local_store_dir(home, "testrealm");
    ASSERT_TRUE(store.has_value());
    {
        tarvex_maps::storage::LocalBackend backend(*store);
        ASSERT_TRUE(on_mapper_strand(backend.import_area(town())).has_value());
    }

    tarvex_testing::LogRecorder* recorded = record_log();
    const auto script = [&](GuiDriver& gui) {
        ASSERT_TRUE(gui.wait_until([&] { return gui.windows().size() == 1; }));
        QWidget* editor = connect_and_open_editor(gui, mud);
        ASSERT_NE(editor, nullptr);
        tarvex_toolkit::canvas::CanvasWidget* canvas = nullptr;
        ASSERT_TRUE(gui.wait_until([&] { return (canvas = editor_canvas(*editor)) != nullptr; }))
            << "the editor shows no canvas";
        const auto picture = [&](const std::string& name) {
            gui.settle();
            EXPECT_THAT(gui.save_picture(*editor, pictures, name), IsOk());
        };
        // The canvas point of map point (x, y), the canvas centred on (1, 0).
        const auto at = [&](double x, double y) {
            return QPoint(canvas->width() / 2 + static_cast<int>((x - 1) * kZoom),
                          canvas->height() / 2 + static_cast<int>(y * kZoom));
        };
        const auto tool = [&](const char* id) {
            QWidget* button = find_in(*editor, id);
            ASSERT_NE(button, nullptr) << "no tool " << id;
            gui.click(*button);
            gui.settle();
        };
        // A drawn label or shape is made by a task: the undo button waits for it.
        const auto made = [&] {
            EXPECT_TRUE(gui.wait_until([&] {
                QWidget* undo = find_in(*editor, "map-editor-toolbar-undo");
                return undo != nullptr && undo->isEnabled();
            })) << "the creation did not come back";
        };
        const auto keys = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            gui.press(*canvas, key, modifiers);
            gui.settle();
        };
        picture("01_opened");

        // A room below the gate, an exit dragged from the gate's rim to it.
        ASSERT_NO_FATAL_FAILURE(tool("map-editor-toolbar-add-room"));
        gui.click(*canvas, at(1, 1));
        gui.settle();
        gui.drag(*canvas, at(0.2, 0), at(1, 1));
        gui.settle();
        picture("02_room_and_exit");

        // A label above the rooms and a shape beside them.
        ASSERT_NO_FATAL_FAILURE(tool("map-editor-toolbar-add-label"));
        gui.drag(*canvas, at(-1, -2), at(1, -1));
        made();
        ASSERT_NO_FATAL_FAILURE(tool("map-editor-toolbar-add-shape"));
        gui.drag(*canvas, at(3, 1), at(4, 2));
        made();
        picture("03_label_and_shape");

        // The new room selected, its title typed into the inspector.
        gui.click(*canvas, at(1, 1));
        gui.settle();
        picture("04_room_selected");
        QWidget* title = nullptr;
        ASSERT_TRUE(gui.wait_until([&] {
            return (title = find_in(*editor, "map-editor-inspector-title")) != nullptr;
        })) << "the inspector shows no room";
        gui.click(*title);
        gui.type(*title, "Market");
        gui.settle();
        picture("05_title_typed");

        // Back on the canvas: nudge, copy, paste, delete the copy.
        gui.click(*canvas, at(1, 1));
        gui.settle();
        keys(Qt::Key_Right);
        picture("06_nudged");
        keys(Qt::Key_C, Qt::ControlModifier);
        keys(Qt::Key_V, Qt::ControlModifier);
        picture("07_pasted");
        keys(Qt::Key_Delete);
        picture("08_copy_deleted");
        // Undo the deletion, the paste and the nudge; redo the nudge.
        keys(Qt::Key_Z, Qt::ControlModifier);
        picture("09_deletion_undone");
        keys(Qt::Key_Z, Qt::ControlModifier);
        keys(Qt::Key_Z, Qt::ControlModifier);
        picture("10_paste_and_nudge_undone");
        keys(Qt::Key_Y, Qt::ControlModifier);
        picture("11_nudge_redone");
        // The market up a level, the canvas following it there.
        gui.click(*canvas, at(2, 1));
        gui.settle();
        keys(Qt::Key_PageUp, Qt::ControlModifier);
        picture("12_moved_up_a_level");
        // Every edit so far reaches the area file: the chip goes idle with none failed.
        EXPECT_TRUE(gui.wait_until([&] { return !gui.shows_text("syncing "); }))
            << "the sync chip stays busy";
        EXPECT_FALSE(gui.shows_text(" failed"));
        if (recorded != nullptr) {
            EXPECT_THAT(recorded->matching("sync operation"), ::testing::IsEmpty());
        }

        // A second editor makes a folder and a map in it from its area list, then takes the
        // paste. The title bar's menu may still be open.
        QWidget* second = open_map_editor(gui);
        ASSERT_NE(second, nullptr) << "no second editor";
        const auto second_picture = [&](const std::string& name) {
            gui.settle();
            EXPECT_THAT(gui.save_picture(*second, pictures, name), IsOk());
        };
        const auto in_second = [&](const char* id) {
            QWidget* found = nullptr;
            EXPECT_TRUE(gui.wait_until([&] { return (found = find_in(*second, id)) != nullptr; }))
                << "no " << id;
            return found;
        };
        QWidget* new_folder = in_second("map-editor-areas-new-folder");
        ASSERT_NE(new_folder, nullptr);
        gui.click(*new_folder);
        QWidget* folder_name = in_second("map-editor-new-folder-name");
        ASSERT_NE(folder_name, nullptr);
        gui.click(*folder_name);
        gui.type(*folder_name, "Wing");
        second_picture("13_new_folder_named");
        gui.press(*folder_name, Qt::Key_Return);
        QWidget* in_folder = nullptr;
        ASSERT_TRUE(gui.wait_until([&] {
            return (in_folder = find_prefixed_in(*second, "map-editor-areas-folder-new-")) !=
                   nullptr;
        })) << "the folder has no row";
        second_picture("14_folder_made");
        gui.click(*in_folder);
        QWidget* map_name = in_second("map-editor-new-area-name");
        ASSERT_NE(map_name, nullptr);
        gui.click(*map_name);
        gui.type(*map_name, "Annex");
        QWidget* create = in_second("map-editor-dialog-create");
        ASSERT_NE(create, nullptr);
        gui.click(*create);
        ASSERT_TRUE(gui.wait_until([&] {
            return find_in(*second, "map-editor-dialog") == nullptr && gui.shows_text("Annex");
        })) << "the new map is not shown";
        tarvex_toolkit::canvas::CanvasWidget* second_canvas = editor_canvas(*second);
        ASSERT_NE(second_canvas, nullptr);
        gui.click(*second_canvas);
        gui.press(*second_canvas, Qt::Key_V, Qt::ControlModifier);
        gui.settle();
        second_picture("15_pasted_into_second_editor");
        second->close();
        ASSERT_TRUE(gui.wait_until([&] { return gui.windows().size() == 2; }));

        editor->close();
        ASSERT_TRUE(gui.wait_until([&] { return gui.windows().size() == 1; }));
        close_main_window(gui);
    };

    expect_clean_end(run_driven_gui(&io, script, kMapEditorRunLimit), kJoinDeadline);

    tarvex_maps::storage::LocalBackend backend(*store);
    auto stored = on_mapper_strand(backend.get_area(town_id()));
    ASSERT_TRUE(stored.has_value());
    std::vector<std::int32_t> numbers;
    for (const auto& room : stored->rooms) {
        numbers.push_back(room.room_number);
    }
    std::ranges::sort(numbers);
    EXPECT_EQ(numbers, (std::vector<std::int32_t>{1, 2, 3})) << "the pasted copy was deleted";
    const auto market = std::ranges::find(stored->rooms, 3, &map::RoomWithDetails::room_number);
    ASSERT_NE(market, stored->rooms.end());
    EXPECT_EQ(market->title, "Market");
    EXPECT_EQ(market->x, 2) << "the nudge was redone";
    EXPECT_EQ(market->y, 1);
    EXPECT_EQ(market->level, 1);
    const auto gate = std::ranges::find(stored->rooms, 1, &map::RoomWithDetails::room_number);
    ASSERT_NE(gate, stored->rooms.end());
    ASSERT_EQ(gate->exits.size(), 1U);
    EXPECT_EQ(gate->exits[0].to_room_number, 3);
    EXPECT_EQ(stored->labels.size(), 1U);
    EXPECT_EQ(stored->shapes.size(), 1U);

    // The second editor's map is stored in its folder with the pasted market.
    auto areas = on_mapper_strand(backend.list_areas());
    ASSERT_TRUE(areas.has_value());
    const auto annex = std::ranges::find(*areas, std::string("Annex"), &map::Area::name);
    ASSERT_NE(annex, areas->end()) << "the new map was not stored";
    auto folders = on_mapper_strand(backend.list_atlases());
    ASSERT_TRUE(folders.has_value());
    ASSERT_EQ(folders->size(), 1U);
    EXPECT_EQ(folders->front().name, "Wing");
    EXPECT_EQ(annex->atlas_id, folders->front().id);
    auto annex_rooms = on_mapper_strand(backend.get_area(annex->id));
    ASSERT_TRUE(annex_rooms.has_value());
    ASSERT_EQ(annex_rooms->rooms.size(), 1U) << "the paste reached the second editor's map";
    EXPECT_EQ(annex_rooms->rooms[0].title, "Market");

    // The game server takes one connection: the restart connects to a second one.
    tarvex_testing::MudServer again(io);
    ASSERT_TRUE(write_test_realm(home, again.port()));
    const auto restart = [&](GuiDriver& gui) {
        ASSERT_TRUE(gui.wait_until([&] { return gui.windows().size() == 1; }));
        QWidget* editor = connect_and_open_editor(gui, again);
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(gui.wait_until([&] {
            return gui.shows_text("Annex") && gui.shows_text("Wing");
        })) << "the area list lacks the made folder and map";
        EXPECT_TRUE(gui.wait_until([&] { return editor_canvas(*editor) != nullptr; }));
        gui.settle();
        EXPECT_THAT(gui.save_picture(*editor, pictures, "16_after_restart"), IsOk());
        editor->close();
        ASSERT_TRUE(gui.wait_until([&] { return gui.windows().size() == 1; }));
        close_main_window(gui);
    };
    expect_clean_end(run_driven_gui(&io, restart, kMapEditorRunLimit), kJoinDeadline);
}

} // namespace
} // namespace tarvex_app::e2e::map_editor_run
