#include "canvas/canvas_widget.hpp"
#include "draw/map_programs.hpp"
#include "map_fixture.hpp"

#include <QCoreApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace tarvex_mapview::draw {
namespace {

using namespace tarvex_mapview::testing;

// The editor's cursor on a real canvas: resize arrows over the handles of the one selected
// label, the move cursor while a selection is dragged past the threshold.
TEST(EditorCanvasCursor, ShowsTheArrowOfTheHandleUnderIt) {
    MapperHarness maps;
    map::AreaWithDetails area = area_of(area_id(1), {room_at(1, 5, 5)});
    // A 2 by 1 label with its top-left corner at the canvas centre, map (0, 0).
    area.labels = {label_at(1, 0, 0, 2, 1)};
    maps.put(std::move(area));
    auto state = std::make_shared<view::MapEditorViewState>();
    state->snapshot = maps.snapshot();
    view::map_view_set_area(*state, area_id(1));
    state->translation = {0, 0};
    state->selection.insert(view::MapItem::label(label_at(1, 0, 0, 0, 0).id));
    canvas::CanvasWidget widget;
    widget.resize(400, 300);
    widget.set_program(canvas::erase(map_editor_program(state, element::Color::white())));
    const auto cursor_at = [&](QPointF at) {
        QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&widget, &move);
        return widget.cursor().shape();
    };
    // At zoom 40 the label spans pixels 200..280 by 150..190.
    struct Case {
        QPointF at;
        Qt::CursorShape shape;
        const char* where;
    };
    for (const Case& c : {Case{{200, 150}, Qt::SizeFDiagCursor, "top left"},
                          Case{{240, 150}, Qt::SizeVerCursor, "top"},
                          Case{{280, 150}, Qt::SizeBDiagCursor, "top right"},
                          Case{{280, 170}, Qt::SizeHorCursor, "right"},
                          Case{{283, 193}, Qt::SizeFDiagCursor, "bottom right, 3 pixels off"},
                          Case{{240, 170}, Qt::PointingHandCursor, "inside the label"},
                          Case{{100, 100}, Qt::ArrowCursor, "empty space"}}) {
        EXPECT_EQ(cursor_at(c.at), c.shape) << c.where;
    }
}

} // namespace
} // namespace tarvex_mapview::draw
