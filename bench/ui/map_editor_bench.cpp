// The map editor window on the published map with a 1,000-room and a 100,000-room area beside
// it: a whole window pass while panning the big area, the GUI-thread time of its commands, and
// how soon typed edits of a big local area are stored.
#include "account/client/account_handle.hpp"
#include "canvas/canvas_widget.hpp"
#include "looks/window_looks.hpp"
#include "map_generator/seeded_maps.hpp"
#include "mapper/mapper.hpp"
#include "mapper/mapper_pool.hpp"
#include "reconcile/reconciler.hpp"
#include "storage/ephemeral_backend.hpp"
#include "storage/local_backend.hpp"
#include "support/percentile.hpp"
#include "support/qt_application.hpp"
#include "task/send.hpp"
#include "testing/temp_dir.hpp"
#include "view/editor_state.hpp"
#include "windows/map_editor/canvas/map_canvas.hpp"
#include "windows/map_editor/inspector/update.hpp"
#include "windows/map_editor/snapshot_stream.hpp"
#include "windows/map_editor/tasks.hpp"
#include "windows/map_editor/update.hpp"
#include "windows/map_editor/view.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tarvex_cloud;
namespace maps = tarvex_maps;
namespace editor = tarvex_ui::windows::map_editor;
namespace view = tarvex_mapview::view;
namespace im = editor::inspector::inspector_message;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kMapSeed = 4817;
constexpr std::size_t kBigRooms = 100'000;
constexpr std::size_t kSmallRooms = 1'000;

double millis_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One generated area of `rooms` rooms, with an id of its own.
map::AreaWithDetails area_of(std::size_t rooms, std::uint8_t tag, std::string name) {
    tarvex_testing::services::MapShape shape = tarvex_testing::services::published_game_shape();
    shape.rooms = rooms;
    shape.areas = 1;
    shape.min_area_rooms = rooms;
    shape.max_area_rooms = rooms;
    auto areas = tarvex_testing::services::seeded_map(shape, kMapSeed + tag);
    const map::AreaId generated = areas.front().area.id;
    map::AreaWithDetails area = std::move(areas.front());
    area.area.id = map::AreaId{};
    area.area.id.bytes[0] = 0xbe;
    area.area.id.bytes[15] = tag;
    area.area.name = std::move(name);
    area.area.access.reset();
    for (auto& room : area.rooms) {
        for (auto& exit : room.exits) {
            if (exit.to_area_id == generated) {
                exit.to_area_id = area.area.id;
            } else {
                exit.to_area_id.reset();
                exit.to_room_number.reset();
            }
        }
    }
    return area;
}

// A room with twenty exits, for the inspector to show.
void add_busy_room(map::AreaWithDetails& area) {
    map::RoomWithDetails& room = area.rooms.front();
    for (int i = 0; i < 20; ++i) {
        map::Exit exit;
        exit.id.bytes[0] = 0xee;
        exit.id.bytes[15] = static_cast<std::uint8_t>(i);
        exit.from_direction = static_cast<map::Direction>(i % 14);
        exit.to_area_id = area.area.id;
        exit.to_room_number = area.rooms[static_cast<std::size_t>(i + 1)].room_number;
        exit.weight = 1;
        room.exits.push_back(exit);
    }
}

class Handle final : public editor::MapperHandle {
public:
    explicit Handle(std::shared_ptr<maps::mapper::Mapper> maps) : maps_(std::move(maps)) {}
    void set_disabled_areas(std::set<map::AreaId>) override {}
    void set_hidden_maps(std::set<map::AreaId>, std::set<editor::AtlasId>) override {}
    std::shared_ptr<maps::mapper::Mapper> maps() const override { return maps_; }

private:
    std::shared_ptr<maps::mapper::Mapper> maps_;
};

// Storage that keeps nothing and, while `cloud` names them, calls some areas the cloud's (the
// secret controls act on cloud maps only).
class EphemeralCloud final : public maps::storage::EphemeralBackend {
public:
    std::set<map::AreaId> cloud_area_ids() const override {
        const std::lock_guard lock(mutex_);
        return cloud_;
    }
    std::uint64_t store_ids_version() const override {
        const std::lock_guard lock(mutex_);
        return changes_;
    }
    void set_cloud(std::set<map::AreaId> cloud) {
        const std::lock_guard lock(mutex_);
        cloud_ = std::move(cloud);
        ++changes_;
    }

private:
    mutable std::mutex mutex_;
    std::set<map::AreaId> cloud_;
    std::uint64_t changes_ = 0;
};

// Fifty labels on a level nothing else uses, so that the frames never draw them.
constexpr std::int32_t kLabelLevel = 77;
void add_labels(map::AreaWithDetails& area) {
    for (std::uint8_t n = 0; n < 50; ++n) {
        map::Label label;
        label.id.bytes[0] = 0x1a;
        label.id.bytes[14] = area.area.id.bytes[15];
        label.id.bytes[15] = n;
        label.level = kLabelLevel;
        label.text = "Label";
        area.labels.push_back(label);
    }
}

// The published map and the two areas in one snapshot of a mapper that stores nothing.
struct Maps {
    tarvex_testing::TempDir cache;
    std::shared_ptr<EphemeralCloud> storage = std::make_shared<EphemeralCloud>();
    std::shared_ptr<maps::mapper::Mapper> mapper;
    map::AreaId big;
    map::AreaId small;

    Maps()
        : mapper(maps::mapper::mapper_new(storage, cache.path() / "cache",
                                          maps::mapper::mapper_strand())) {
        auto areas = tarvex_testing::services::seeded_map(
            tarvex_testing::services::published_game_shape(), kMapSeed);
        map::AreaWithDetails big_area = area_of(kBigRooms, 1, "Big");
        add_busy_room(big_area);
        add_labels(big_area);
        big = big_area.area.id;
        map::AreaWithDetails small_area = area_of(kSmallRooms, 2, "Small");
        add_labels(small_area);
        small = small_area.area.id;
        areas.push_back(std::move(big_area));
        areas.push_back(std::move(small_area));
        maps::model::AreaMap map;
        for (auto& area : areas) {
            const map::AreaId id = area.area.id;
            map.insert_or_assign(id, std::make_shared<const maps::model::AreaIndex>(
                                         maps::model::area_index_build(std::move(area))));
        }
        auto built = std::make_shared<const maps::model::MapperSnapshot>(
            maps::model::snapshot_build(std::move(map), nullptr, nullptr, nullptr));
        auto current = mapper->snapshot();
        while (!mapper->publish(current, built)) {
        }
    }
};

Maps& shared_maps() {
    static Maps maps;
    return maps;
}

editor::State window_on(const map::AreaId& area) {
    editor::State state =
        editor::make_state({.id = tarvex_toolkit::window::WindowId{1},
                            .mapper = std::make_shared<Handle>(shared_maps().mapper)});
    (void)editor::map_editor_update(state, editor::area_list::SelectArea{area});
    return state;
}

std::vector<view::MapItem> rooms_of(const map::AreaId& area, std::size_t count,
                                    std::size_t skip = 0) {
    std::vector<view::MapItem> items;
    const auto snapshot = shared_maps().mapper->snapshot();
    for (const auto& room : snapshot->areas.at(area)->rooms) {
        if (skip > 0) {
            --skip;
            continue;
        }
        if (items.size() == count) break;
        items.push_back(view::MapItem::room(room->room_number));
    }
    return items;
}

// What the mapper announced since the window last heard (the setup's own writes) reaches it
// first, as the window's subscription brings it.
void hear_mapper(editor::State& state) {
    const maps::mapper::PublishedSnapshot now = state.maps->published();
    if (now.serial == state.published.serial) return;
    (void)editor::map_editor_update(state, editor::SnapshotPublished{now});
}

void select(editor::State& state, const std::vector<view::MapItem>& items) {
    hear_mapper(state);
    state.view->selection.clear();
    state.view->selection.insert(items.begin(), items.end());
    editor::inspector::inspector_sync(state);
}

editor::Update updated(editor::State& state, editor::Message message);

// The update with its edits run as the runtime runs them, each answer handled at once; what is
// left is its other tasks and the answers'.
editor::Update answered(editor::State& state, editor::Update update) {
    std::vector<tarvex_toolkit::task::Action> left;
    for (const tarvex_toolkit::task::Action& action : update.task.actions()) {
        if (action.name != editor::kRunEditTask &&
            action.name != editor::kSetInspectorSecretMarksTask) {
            left.push_back(action);
            continue;
        }
        for (editor::Message& reply :
             tarvex_toolkit::task::run_replies<editor::Message>({action})) {
            std::vector<tarvex_toolkit::task::Action> more =
                updated(state, std::move(reply)).task.actions();
            left.insert(left.end(), more.begin(), more.end());
        }
    }
    return {.task = tarvex_toolkit::task::Task<editor::Message>(std::move(left)),
            .request = std::move(update.request)};
}

editor::Update updated(editor::State& state, editor::Message message) {
    hear_mapper(state);
    return answered(state, editor::map_editor_update(state, std::move(message)));
}

// The creations a command started, made here so the next round finds what undo restored.
void finish(editor::State& state, const editor::Update& update) {
    update.task.run_now(
        [&state](editor::Message message) { finish(state, updated(state, std::move(message))); });
}

// A clipboard of `rooms` rooms, 2.5 exits and 5 properties each, the exits among the copies.
editor::commands::MapClipboard big_clipboard(const map::AreaId& source, int rooms) {
    editor::commands::MapClipboard clipboard;
    clipboard.source_area = source;
    for (int n = 1; n <= rooms; ++n) {
        editor::commands::RoomCopy& copy = clipboard.rooms.emplace_back();
        copy.room_number = 900'000 + n;
        copy.title = "Copied " + std::to_string(n);
        copy.x = static_cast<float>(n % 40);
        copy.y = static_cast<float>(n / 40);
        for (int p = 0; p < 5; ++p) {
            copy.properties.push_back({"key" + std::to_string(p), "value", false});
        }
        const int exits = n % 2 == 0 ? 3 : 2;
        for (int e = 0; e < exits; ++e) {
            editor::commands::ExitCopy& exit = copy.exits.emplace_back();
            exit.to_area_id = source;
            exit.to_room_number = 900'000 + (n + e) % rooms + 1;
            exit.from_direction = static_cast<map::Direction>(e);
        }
    }
    return clipboard;
}

// 500 rooms of ten properties and four exits each, added to the area once for the deletions.
std::vector<view::MapItem> doomed_rooms(const map::AreaId& area) {
    static std::map<map::AreaId, std::vector<view::MapItem>> made;
    if (const auto found = made.find(area); found != made.end()) return found->second;
    auto& maps = *shared_maps().mapper;
    std::vector<std::pair<std::int32_t, map::RoomUpdate>> rooms;
    const std::int32_t first = maps.snapshot()->areas.at(area)->highest_room_number + 1;
    for (std::int32_t n = first; n < first + 500; ++n) {
        rooms.push_back({n, {.title = "Doomed", .x = static_cast<float>(n % 30), .y = 90}});
    }
    (void)maps::mapper::mapper_update_rooms(maps, area, rooms);
    std::vector<maps::mapper::RoomDetailEdit> details;
    for (const auto& [n, patch] : rooms) {
        for (int p = 0; p < 10; ++p) {
            details.push_back(
                maps::mapper::room_detail::SetProperty{n, "p" + std::to_string(p), "v"});
        }
    }
    maps::mapper::mapper_edit_room_details(maps, area, std::move(details));
    auto snapshot = maps.snapshot();
    auto index = std::make_shared<maps::model::AreaIndex>(*snapshot->areas.at(area));
    std::vector<view::MapItem> items;
    std::uint32_t exit_id = 0;
    for (const auto& [n, patch] : rooms) {
        auto room =
            std::make_shared<maps::model::IndexedRoom>(*maps::model::area_find_room(*index, n));
        for (int e = 0; e < 4; ++e) {
            map::Exit exit;
            exit.id.bytes[0] = 0xd0;
            exit.id.bytes[12] = static_cast<std::uint8_t>(++exit_id >> 16);
            exit.id.bytes[13] = static_cast<std::uint8_t>(exit_id >> 8);
            exit.id.bytes[14] = static_cast<std::uint8_t>(exit_id);
            exit.from_direction = static_cast<map::Direction>(e);
            exit.to_area_id = area;
            exit.to_room_number = first + (n - first + e + 1) % 500;
            exit.weight = 1;
            room->exits.push_back(maps::model::normalize_exit(exit));
        }
        room->visible_exits = maps::model::visible_exit_mask(room->exits);
        *index = maps::model::area_index_replace_room(*index, n, std::move(room));
        items.push_back(view::MapItem::room(n));
    }
    while (!maps.publish(snapshot, std::make_shared<const maps::model::MapperSnapshot>(
                                       maps::model::mapper_commit(*snapshot, area, index)))) {
    }
    made.emplace(area, items);
    return items;
}

// The area's first 1,000 rooms and its 50 labels, the even ones marked secret.
struct HalfSecret {
    std::vector<view::MapItem> items;
    maps::mapper::SecretMarks marked;
    maps::mapper::SecretMarks all;
};
HalfSecret half_secret(const map::AreaId& area) {
    HalfSecret half{.items = rooms_of(area, 1000),
                    .marked = {.area_id = area, .secret = true},
                    .all = {.area_id = area, .secret = false}};
    for (std::size_t n = 0; n < half.items.size(); ++n) {
        half.all.rooms.push_back(half.items[n].room_number);
        if (n % 2 == 0) half.marked.rooms.push_back(half.items[n].room_number);
    }
    const auto snapshot = shared_maps().mapper->snapshot();
    const auto& labels = snapshot->areas.at(area)->labels;
    for (std::size_t n = 0; n < labels.size(); ++n) {
        half.items.push_back(view::MapItem::label(labels[n].id));
        half.all.labels.push_back(labels[n].id);
        if (n % 2 == 0) half.marked.labels.push_back(labels[n].id);
    }
    return half;
}

// "Mark secret" on the selection through the update to its started task, then the cloud's
// success and its summary; the marks are taken off again between rounds.
double secret_marking_ms(benchmark::State& bench, editor::State& state, const HalfSecret& half) {
    auto& maps = *shared_maps().mapper;
    bench.PauseTiming();
    maps::mapper::mapper_set_secret_marks(maps, half.marked);
    select(state, half.items);
    bench.ResumeTiming();
    const auto start = Clock::now();
    const editor::Update started = updated(state, editor::Inspector{im::SetSelectionSecret{true}});
    const std::vector<std::string> names = started.task.names();
    maps::mapper::SecretMarks sent = half.all;
    sent.secret = true;
    (void)updated(
        state,
        editor::Inspector{im::SecretMarksSaved{
            .marks = std::move(sent),
            .result = tarvex_cloud::shares::records::SecretMarksResult{.rooms = 500, .labels = 25},
            .report = true}});
    const double took = millis_since(start);
    bench.PauseTiming();
    if (names.size() != 1 ||
        state.inspector.secret_status != "500 rooms, 25 labels marked secret") {
        bench.SkipWithError("the marking did not run as it should");
    }
    maps::mapper::mapper_set_secret_marks(maps, half.all);
    bench.ResumeTiming();
    return took;
}

void bm_map_editor_commands(benchmark::State& bench, bool big) {
    const map::AreaId area = big ? shared_maps().big : shared_maps().small;
    editor::State state = window_on(area);
    // Signed in for the marks' task, which is started but never run here.
    state.cloud = tarvex_cloud::account::client::cloud_account_handle(
        "http://127.0.0.1:9", tarvex_cloud::account::client::CredentialSlot(
                                  tarvex_cloud::account::client::CloudCredential{"token"}));
    shared_maps().storage->set_cloud({area});
    shared_maps().mapper->announce_store_changes();
    const HalfSecret half = half_secret(area);
    std::vector<double> secret_marks;
    std::vector<double> keystrokes;
    std::vector<double> nudges;
    std::vector<double> pastes;
    std::vector<double> deletions;
    const std::vector<view::MapItem> nudged = rooms_of(area, 200, 10);
    const std::vector<view::MapItem> doomed = doomed_rooms(area);
    const auto pasted = big_clipboard(area, 1000);
    for (auto _ : bench) {
        // A title typed letter by letter into one room.
        select(state, {rooms_of(area, 1, 3)});
        std::string title;
        for (int key = 0; key < 50; ++key) {
            title += static_cast<char>('a' + key % 26);
            const auto start = Clock::now();
            (void)updated(state, editor::Inspector{im::RoomFieldChanged{
                                     editor::inspector::RoomField::Title, title}});
            editor::inspector::inspector_sync(state);
            keystrokes.push_back(millis_since(start) * 1000);
        }
        select(state, nudged);
        auto start = Clock::now();
        (void)updated(state, editor::Shortcut{state.id, editor::canvas_action::Nudge{1, 0}});
        nudges.push_back(millis_since(start));

        state.clipboard->store(pasted);
        start = Clock::now();
        const editor::Update paste =
            updated(state, editor::Shortcut{state.id, editor::canvas_action::Paste{}});
        pastes.push_back(millis_since(start));
        bench.PauseTiming();
        (void)updated(state, editor::Shortcut{state.id, editor::canvas_action::Undo{}});
        bench.ResumeTiming();

        select(state, doomed);
        start = Clock::now();
        (void)updated(state, editor::Shortcut{state.id, editor::canvas_action::DeleteSelection{}});
        const editor::Update undone =
            updated(state, editor::Shortcut{state.id, editor::canvas_action::Undo{}});
        deletions.push_back(millis_since(start));
        bench.PauseTiming();
        finish(state, undone);
        bench.ResumeTiming();
        (void)paste;

        secret_marks.push_back(secret_marking_ms(bench, state, half));
    }
    shared_maps().storage->set_cloud({});
    shared_maps().mapper->announce_store_changes();
    bench.counters["keystroke_p99_us"] = tarvex_bench::percentile(keystrokes, 0.99);
    bench.counters["nudge_ms"] = tarvex_bench::percentile(nudges, 0.5);
    bench.counters["paste_ms"] = tarvex_bench::percentile(pastes, 0.5);
    bench.counters["delete_undo_ms"] = tarvex_bench::percentile(deletions, 0.5);
    bench.counters["secret_mark_ms"] = tarvex_bench::percentile(secret_marks, 0.5);
}
BENCHMARK_CAPTURE(bm_map_editor_commands, area_1k, false)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_map_editor_commands, area_100k, true)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// Counts the paint events Qt sends a widget.
class PaintCount final : public QObject {
public:
    int paints = 0;

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// How a frame reaches the screen: as the window repaints itself (Qt paints the widgets whose
// regions changed into the window's backing store, here the canvas), or the whole window
// drawn into an image, every pane painted again.
enum class Draw { Repaint, WholeWindow };

// One whole pass of the window: the update of a pan, the views (a 20-exit room inspected), the
// reconcile onto the widgets and the draw, at 1920x1080. The `_rebuilding_panes` cases build
// the side panes every frame, as the window did before it kept them.
// With `live`, the pan goes on while the pointer crosses a room every tenth frame, a tick comes
// every thirtieth and the player steps every sixtieth.
void bm_map_editor_frame(benchmark::State& bench, float zoom, bool keep_panes, Draw draw,
                         bool live = false) {
    tarvex_bench::qt_application();
    const tarvex_ui::looks::WindowLooks looks = tarvex_ui::looks::default_window_looks();
    editor::State state = window_on(shared_maps().big);
    const std::vector<view::MapItem> walked = rooms_of(shared_maps().big, 2, 5);
    if (!keep_panes) state.pane_cache.reset();
    select(state, rooms_of(shared_maps().big, 1));
    state.view->zoom = zoom;
    QWidget host;
    host.resize(1920, 1080);
    host.show();
    tarvex_toolkit::reconcile::Reconciler reconciler(host,
                                                     [](tarvex_toolkit::element::AnyMessage) {});
    reconciler.reconcile(editor::map_editor_view(state, looks).shared_node());
    QCoreApplication::processEvents();
    // The map is the largest canvas. A canvas has no meta-object of its own for `findChild` to
    // tell it by.
    tarvex_toolkit::canvas::CanvasWidget* canvas = nullptr;
    for (QWidget* each : host.findChildren<QWidget*>()) {
        auto* found = dynamic_cast<tarvex_toolkit::canvas::CanvasWidget*>(each);
        if (found != nullptr && (canvas == nullptr || found->width() * found->height() >
                                                          canvas->width() * canvas->height())) {
            canvas = found;
        }
    }
    if (canvas == nullptr) {
        bench.SkipWithError("the window shows no map canvas");
        return;
    }
    PaintCount canvas_paints;
    canvas->installEventFilter(&canvas_paints);
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> frames;
    const auto centre = state.view->translation;
    // Each frame pans away from the last: from the first on, there is a moved map to paint.
    int step = 1;
    int unpainted = 0;
    double damaged = 0;
    for (auto _ : bench) {
        const auto start = Clock::now();
        const int painted_before = canvas_paints.paints;
        // Ten pixels a frame at either zoom, as a drag moves the map.
        const float offset = static_cast<float>(step++ % 200) * (10.0F / zoom);
        (void)editor::map_editor_update(state, editor::map_canvas_message(view::editor_message::Pan{
                                                   {centre.x - offset, centre.y}}));
        if (live) {
            const map::AreaId& big = shared_maps().big;
            if (step % 10 == 0) {
                std::optional<map::RoomKey> under;
                if (step % 20 == 0) under = map::RoomKey{big, walked[0].room_number};
                (void)editor::map_editor_update(
                    state, editor::map_canvas_message(view::editor_message::Hover{under}));
            }
            if (step % 30 == 0) {
                (void)editor::map_editor_update(
                    state, editor::window_beat(state.maps.get(), Clock::now()));
            }
            if (step % 60 == 0) {
                (void)editor::map_editor_update(
                    state, editor::CurrentLocation{walked[(step / 60) % 2].room_number, big});
            }
        }
        reconciler.reconcile(editor::map_editor_view(state, looks).shared_node());
        QCoreApplication::processEvents();
        // The application's loop deletes the widgets a pass dropped; outside it they would
        // stay, hidden, for every later frame to walk.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (draw == Draw::WholeWindow) {
            host.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            benchmark::DoNotOptimize(image.constBits());
        } else {
            // The frame is done once the moved map is in the backing store.
            for (int round = 0; round < 100 && canvas_paints.paints == painted_before; ++round) {
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
            }
        }
        frames.push_back(millis_since(start));
        if (canvas_paints.paints == painted_before) ++unpainted;
        for (const QRect& rect : canvas->last_damage()) {
            damaged += static_cast<double>(rect.width()) * rect.height();
        }
    }
    if (unpainted > 0) {
        bench.SkipWithError(fmt::format("{} frames left the map unpainted", unpainted).c_str());
        return;
    }
    bench.counters["p99_ms"] = tarvex_bench::percentile(frames, 0.99);
    // The share of the canvas a frame repainted: a pan moves all of it.
    bench.counters["repainted"] =
        damaged / static_cast<double>(frames.size()) / (canvas->width() * canvas->height());
    bench.counters["canvas_px"] = canvas->width() * canvas->height();
    // Every widget is walked by a whole-window draw, shown or not.
    bench.counters["widgets"] = static_cast<double>(host.findChildren<QWidget*>().size());
    bench.counters["shown_widgets"] = static_cast<double>(
        std::ranges::count_if(host.findChildren<QWidget*>(),
                              [&](const QWidget* each) { return each->isVisibleTo(&host); }));
}
BENCHMARK_CAPTURE(bm_map_editor_frame, zoom40_live, 40.0F, true, Draw::Repaint, true)
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_map_editor_frame, zoom40, 40.0F, true, Draw::Repaint)
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_map_editor_frame, zoom2, 2.0F, true, Draw::Repaint)
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_map_editor_frame, zoom40_whole_window, 40.0F, true, Draw::WholeWindow)
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_map_editor_frame, zoom2_whole_window, 2.0F, true, Draw::WholeWindow)
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_map_editor_frame, zoom40_rebuilding_panes, 40.0F, false, Draw::Repaint)
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_map_editor_frame, zoom2_rebuilding_panes, 2.0F, false, Draw::Repaint)
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

// Fifty keys at ten a second into a room title of a 100,000-room local area: how long after
// the last key nothing is left to store.
void bm_map_editor_typing_store(benchmark::State& bench) {
    for (auto _ : bench) {
        bench.PauseTiming();
        tarvex_testing::TempDir home;
        const auto store = home.path() / "store";
        map::AreaWithDetails area = area_of(kBigRooms, 3, "Typed");
        const map::AreaId id = area.area.id;
        const auto imported =
            boost::asio::co_spawn(maps::mapper::mapper_strand(),
                                  maps::storage::LocalBackend(store).import_area(std::move(area)),
                                  boost::asio::use_future)
                .get();
        if (!imported) {
            bench.SkipWithError(tarvex_cloud::cloud_api::cloud_error_text(imported.error()).c_str());
            return;
        }
        auto mapper =
            maps::mapper::mapper_new(std::make_shared<maps::storage::LocalBackend>(store),
                                     home.path() / "cache", maps::mapper::mapper_strand());
        (void)boost::asio::co_spawn(maps::mapper::mapper_strand(),
                                    maps::mapper::mapper_load_areas(mapper),
                                    boost::asio::use_future)
            .get();
        editor::State state = editor::make_state({.id = tarvex_toolkit::window::WindowId{1},
                                                  .mapper = std::make_shared<Handle>(mapper)});
        (void)updated(state, editor::area_list::SelectArea{id});
        const auto first = mapper->snapshot()->areas.at(id)->rooms.front()->room_number;
        select(state, {view::MapItem::room(first)});
        bench.ResumeTiming();
        std::string title;
        for (int key = 0; key < 50; ++key) {
            title += 'k';
            (void)updated(state, editor::Inspector{im::RoomFieldChanged{
                                     editor::inspector::RoomField::Title, title}});
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        const auto last_key = Clock::now();
        const auto& counters = mapper->sync_counters();
        while (counters.queued.load() != counters.applied.load() + counters.failed.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        bench.counters["idle_after_ms"] = millis_since(last_key);
        bench.counters["failed"] = static_cast<double>(counters.failed.load());
        bench.PauseTiming();
        boost::asio::co_spawn(maps::mapper::mapper_strand(), maps::mapper::mapper_close(mapper),
                              boost::asio::use_future)
            .get();
        bench.ResumeTiming();
    }
}
BENCHMARK(bm_map_editor_typing_store)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
