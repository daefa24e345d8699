#include "windows/main_window/resize_handles.hpp"

namespace tarvex_ui::windows::main_window {
namespace {

namespace element = tarvex_toolkit::element;
using element::Length;

constexpr float kThickness = 6;
constexpr float kCornerLength = 16;
constexpr float kCornerSide = 10;

element::Element<Message> handle(Length width, Length height, ResizeEdge edge,
                                 element::CursorShape cursor) {
    return element::mouse_area<Message>(element::space(width, height))
        .on_press(ResizeHandlePressed{edge})
        .cursor(cursor);
}

} // namespace

element::Element<Message> drag_handle_sized(float width, float height, ResizeEdge edge) {
    const bool falling = edge == kResizeTopLeft || edge == kResizeBottomRight;
    return handle(Length::fixed(width), Length::fixed(height), edge,
                  falling ? element::CursorShape::ResizeDiagonalDown
                          : element::CursorShape::ResizeDiagonalUp);
}

element::Element<Message> drag_handle_row(ResizeEdge edge) {
    return handle(element::fill, Length::fixed(kThickness), edge,
                  element::CursorShape::ResizeVertical);
}

element::Element<Message> drag_handle_column(ResizeEdge edge) {
    return handle(Length::fixed(kThickness), element::fill, edge,
                  element::CursorShape::ResizeHorizontal);
}

element::Element<Message> resize_handles() {
    auto top = element::row<Message>(
        {drag_handle_sized(kCornerLength, kThickness, kResizeTopLeft), drag_handle_row(kResizeTop),
         drag_handle_sized(kCornerLength, kThickness, kResizeTopRight)});
    auto left =
        element::column<Message>({drag_handle_sized(kThickness, kCornerSide, kResizeTopLeft),
                                  drag_handle_column(kResizeLeft),
                                  drag_handle_sized(kThickness, kCornerSide, kResizeBottomLeft)});
    auto right =
        element::column<Message>({drag_handle_sized(kThickness, kCornerSide, kResizeTopRight),
                                  drag_handle_column(kResizeRight),
                                  drag_handle_sized(kThickness, kCornerSide, kResizeBottomRight)});
    auto middle = element::row<Message>(
        {std::move(left), element::space(element::fill, element::fill), std::move(right)});
    auto bottom =
        element::row<Message>({drag_handle_sized(kCornerLength, kThickness, kResizeBottomLeft),
                               drag_handle_row(kResizeBottom),
                               drag_handle_sized(kCornerLength, kThickness, kResizeBottomRight)});
    return element::column<Message>({std::move(top), std::move(middle), std::move(bottom)})
        .id("resize-grips")
        .width(element::fill)
        .height(element::fill);
}

} // namespace tarvex_ui::windows::main_window
