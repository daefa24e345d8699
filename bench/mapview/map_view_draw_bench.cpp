// The map canvases' draw pass, offscreen on the raster engine: the plain view over a typical
// stretch of a big area and over the whole area zoomed out, the editor zoomed in with its grid
// and many labels and shapes, and the editor's hit test on every cursor move.
#include "canvas/canvas_widget.hpp"
#include "canvas/program.hpp"
#include "draw/map_programs.hpp"
#include "input/map_input.hpp"
#include "mapper/mapper.hpp"
#include "storage/ephemeral_backend.hpp"
#include "support/qt_application.hpp"
#include "testing/temp_dir.hpp"

#include <QImage>
#include <benchmark/benchmark.h>
#include <boost/asio/io_context.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace tarvex_cloud;
namespace maps = tarvex_maps;
namespace view = tarvex_mapview::view;
namespace input = tarvex_mapview::input;
namespace draw = tarvex_mapview::draw;
namespace canvas = tarvex_toolkit::canvas;
namespace element = tarvex_toolkit::element;

// 160 by 125 rooms, 1.25 units apart: about 1,000 show at zoom 40 on 1920x1080, all of them
// at zoom 2.
constexpr int kColumns = 160;
constexpr int kRows = 125;
constexpr float kSpacing = 1.25F;
constexpr int kItems = 1000;

map::AreaId area_id() {
    map::AreaId id;
    id.bytes[0] = 0x42;
    return id;
}

map::Exit exit_to(std::uint32_t id, map::Direction from, std::int32_t to, map::Direction back) {
    map::Exit exit;
    exit.id.bytes[0] = 0xe0;
    exit.id.bytes[4] = static_cast<std::uint8_t>(id >> 16);
    exit.id.bytes[5] = static_cast<std::uint8_t>(id >> 8);
    exit.id.bytes[6] = static_cast<std::uint8_t>(id);
    exit.from_direction = from;
    exit.to_area_id = area_id();
    exit.to_room_number = to;
    exit.to_direction = back;
    exit.weight = 1;
    return exit;
}

/// A grid area: every room joined both ways to its east and south neighbours, a colour on
/// every third, a dashed or dotted style, secret marks and an exit with no destination here
/// and there; `items` labels and as many shapes spread over the middle.
map::AreaWithDetails grid_area(int items) {
    map::AreaWithDetails area;
    area.area.id = area_id();
    area.area.name = "Grid";
    std::uint32_t exit_ids = 0;
    const auto number_at = [](int column, int row) { return row * kColumns + column + 1; };
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const int n = number_at(column, row);
            map::RoomWithDetails& room = area.rooms.emplace_back();
            room.room_number = n;
            room.x = static_cast<float>(column) * kSpacing;
            room.y = static_cast<float>(row) * kSpacing;
            if (n % 3 == 0) room.color = "#6a8caf";
            room.is_secret = n % 29 == 0;
            const auto style = n % 11 == 0   ? map::ExitStyle::Dashed
                               : n % 13 == 0 ? map::ExitStyle::Dotted
                                             : map::ExitStyle::Normal;
            if (column + 1 < kColumns) {
                room.exits.push_back(exit_to(++exit_ids, map::Direction::East,
                                             number_at(column + 1, row), map::Direction::West));
                room.exits.back().style = style;
            }
            if (column > 0) {
                room.exits.push_back(exit_to(++exit_ids, map::Direction::West,
                                             number_at(column - 1, row), map::Direction::East));
                room.exits.back().style = style;
            }
            if (row + 1 < kRows) {
                room.exits.push_back(exit_to(++exit_ids, map::Direction::South,
                                             number_at(column, row + 1), map::Direction::North));
            }
            if (row > 0) {
                room.exits.push_back(exit_to(++exit_ids, map::Direction::North,
                                             number_at(column, row - 1), map::Direction::South));
            }
            if (n % 17 == 0) {
                map::Exit nowhere =
                    exit_to(++exit_ids, map::Direction::Up, 0, map::Direction::Down);
                nowhere.to_room_number.reset();
                room.exits.push_back(nowhere);
            }
        }
    }
    const float middle_x = kColumns * kSpacing / 2;
    const float middle_y = kRows * kSpacing / 2;
    for (int i = 0; i < items; ++i) {
        const float x = middle_x - 90 + static_cast<float>((i * 37) % 180);
        const float y = middle_y - 50 + static_cast<float>((i * 53) % 100);
        map::Label& label = area.labels.emplace_back();
        label.id.bytes[0] = 0x1a;
        label.id.bytes[14] = static_cast<std::uint8_t>(i >> 8);
        label.id.bytes[15] = static_cast<std::uint8_t>(i);
        label.x = x + 0.3F;
        label.y = y + 0.3F;
        label.width = 3;
        label.height = 0.6F;
        label.text = "Label " + std::to_string(i);
        label.color = "#f0e0a0";
        label.background_color = i % 2 == 0 ? "#3a2f4a" : "";
        label.font_size = 16;
        label.font_weight = 400;
        map::Shape& shape = area.shapes.emplace_back();
        shape.id = label.id;
        shape.id.bytes[0] = 0x5a;
        shape.x = x - 0.4F;
        shape.y = y + 0.6F;
        shape.width = 2;
        shape.height = 1.5F;
        shape.shape_type =
            i % 2 == 0 ? map::ShapeType::Rectangle : map::ShapeType::RoundedRectangle;
        shape.border_radius = 0.3F;
        shape.background_color = "#24303c";
        shape.stroke_color = "#5a7890";
        shape.stroke_width = i % 3 == 0 ? 2 : 0;
    }
    return area;
}

/// A mapper whose snapshot holds the grid area; nothing is ever queued, so its actor never
/// needs to run.
struct Maps {
    tarvex_testing::TempDir cache;
    boost::asio::io_context io;
    std::shared_ptr<maps::mapper::Mapper> mapper;

    explicit Maps(int items)
        : mapper(maps::mapper::mapper_new(std::make_shared<maps::storage::EphemeralBackend>(),
                                          cache.path() / "cache", io.get_executor())) {
        map::AreaWithDetails area = grid_area(items);
        const map::AreaId id = area.area.id;
        auto index = std::make_shared<const maps::model::AreaIndex>(
            maps::model::area_index_build(std::move(area)));
        maps::model::SharedSnapshot current = mapper->snapshot();
        while (!mapper->publish(current, std::make_shared<const maps::model::MapperSnapshot>(
                                             maps::model::mapper_commit(*current, id, index)))) {
        }
    }
};

Maps& shared_maps() {
    static Maps maps(kItems);
    return maps;
}

element::Vector middle() { return {-kColumns * kSpacing / 2, -kRows * kSpacing / 2}; }

/// Pans the view by `by` units, the canvas's state changed from outside.
using Pan = std::function<void(element::Vector by)>;

/// Pans `program`'s view to and fro by a tenth of a unit, then records, compares and draws it
/// into a `width` by `height` image, per iteration: a frame that changes whole.
void run_draws(benchmark::State& state,
               std::shared_ptr<const canvas::detail::ErasedProgram> program, int width, int height,
               const Pan& pan) {
    tarvex_bench::qt_application();
    canvas::CanvasWidget widget;
    widget.resize(width, height);
    widget.set_program(std::move(program));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    float step = 0.1F;
    for (auto _ : state) {
        pan({step, 0});
        step = -step;
        widget.refresh();
        image.fill(Qt::black);
        widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(image.constBits());
    }
}

/// The plain view at `zoom` over the middle of the area, 1920x1080.
void BM_MapViewDrawPlain(benchmark::State& state) {
    auto view_state = std::make_shared<view::PlainMapViewState>();
    view_state->mapper = shared_maps().mapper;
    view_state->area = area_id();
    view_state->zoom = static_cast<float>(state.range(0));
    view_state->translation.settle_at(middle());
    view_state->player_position = map::RoomKey{area_id(), kColumns * kRows / 2};
    // The counts of one draw, for the report.
    canvas::RecordingFrame counting({1920, 1080});
    const auto counts = draw::map_view_draw(*view_state, counting, {0, 0, 1920, 1080});
    run_draws(state, canvas::erase(draw::plain_map_view_program(view_state)), 1920, 1080,
              [&](element::Vector by) {
                  const element::Vector at = view_state->translation.value();
                  view_state->translation.settle_at({at.x + by.x, at.y + by.y});
              });
    state.counters["rooms"] = static_cast<double>(counts ? counts->rooms : 0);
    state.counters["connections"] = static_cast<double>(counts ? counts->connections : 0);
}
BENCHMARK(BM_MapViewDrawPlain)->Arg(40)->Arg(2)->Unit(benchmark::kMillisecond);

// The editor at zoom 21 on 3840x2160 over the area's middle, with its first label selected or
// all of them.
void run_editor_draws(benchmark::State& state, bool all_labels) {
    auto view_state = std::make_shared<view::MapEditorViewState>();
    view_state->snapshot = shared_maps().mapper->snapshot();
    view::map_view_set_area(*view_state, area_id());
    view_state->zoom = 21;
    view_state->translation = middle();
    const auto& labels = view_state->snapshot->areas.at(area_id())->labels;
    for (const map::Label& label : labels) {
        view_state->selection.insert(view::MapItem::label(label.id));
        if (!all_labels) break;
    }
    run_draws(
        state,
        canvas::erase(draw::map_editor_program(view_state, element::Color::from_hex(0x78c8e6))),
        3840, 2160, [&](element::Vector by) {
            view_state->translation = {view_state->translation.x + by.x,
                                       view_state->translation.y + by.y};
        });
}

/// The editor: the grid's dots, the rooms and exits and 1,000 labels and 1,000 shapes in view,
/// one label selected with its handles.
void BM_MapViewDrawEditor(benchmark::State& state) { run_editor_draws(state, false); }
BENCHMARK(BM_MapViewDrawEditor)->Unit(benchmark::kMillisecond);

/// As above with all 1,000 labels selected (a select-all): each outline goes around its
/// label's text, measured as it is drawn.
void BM_MapViewDrawEditorAllLabelsSelected(benchmark::State& state) {
    run_editor_draws(state, true);
}
BENCHMARK(BM_MapViewDrawEditorAllLabelsSelected)->Unit(benchmark::kMillisecond);

/// One cursor move over the editor: the hover hit test against rooms, then 1,000 labels and
/// 1,000 shapes, from points over rooms, items and empty space in turn.
void BM_MapEditorHitTestPerMove(benchmark::State& state) {
    view::MapEditorViewState view_state;
    view_state.snapshot = shared_maps().mapper->snapshot();
    view::map_view_set_area(view_state, area_id());
    view_state.translation = middle();
    input::MapInteraction interaction;
    const element::Rectangle bounds{0, 0, 1920, 1080};
    int step = 0;
    for (auto _ : state) {
        // Wanders over the canvas, half a room at a time.
        const element::Point cursor{static_cast<float>((step * 20) % 1920),
                                    static_cast<float>((step * 7) % 1080)};
        ++step;
        auto action = input::map_editor_canvas_update(interaction, view_state,
                                                      canvas::CursorMoved{cursor}, bounds, cursor);
        benchmark::DoNotOptimize(action);
    }
}
BENCHMARK(BM_MapEditorHitTestPerMove)->Unit(benchmark::kMicrosecond);

} // namespace
