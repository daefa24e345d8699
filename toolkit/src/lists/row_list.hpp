#pragma once

#include "element/element.hpp"

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarvex_toolkit::lists {

/// Where the rows of a list sit: each row's height is known before layout, so the list can
/// tell which rows a scroll position shows without building the others.
class RowLayout {
public:
    RowLayout() = default;
    /// Rows of the given heights (negative or non-finite ones count as 0), `spacing` apart.
    explicit RowLayout(std::vector<float> heights, float spacing = 0);

    std::size_t size() const { return heights_.size(); }
    bool empty() const { return heights_.empty(); }
    float spacing() const { return spacing_; }
    float height(std::size_t index) const { return heights_[index]; }
    /// The top of row `index`; `size()` gives the bottom of the last row.
    float top(std::size_t index) const;
    /// The height of the whole list.
    float total() const { return top(size()); }
    /// The row whose span (with the spacing below it) holds `y`; `size()` past the end.
    std::size_t row_at(float y) const;

private:
    std::vector<float> heights_;
    /// `tops_[i]` is the top of row i; one more entry for the end.
    std::vector<float> tops_{0};
    float spacing_ = 0;
};

/// A list's scroll position, kept in its owner's state and changed by `ListEvent`s.
struct ListScroll {
    /// Pixels of the list above the room's top edge.
    float offset = 0;
    /// The height of the list's room when it was last laid out; 0 before.
    float room = 0;
    /// The scroll bar's thumb is held.
    bool dragging = false;
    /// Where the pointer last was over the scroll bar, from its top.
    float pointer = 0;
    bool operator==(const ListScroll&) const = default;
};

namespace list_event {
struct Wheel {
    element::ScrollDelta delta;
    bool operator==(const Wheel&) const = default;
};
/// The list's room got a new size.
struct Resized {
    element::Size size;
    bool operator==(const Resized&) const = default;
};
struct BarPointer {
    float y = 0;
    bool operator==(const BarPointer&) const = default;
};
struct BarPressed {
    bool operator==(const BarPressed&) const = default;
};
struct BarReleased {
    bool operator==(const BarReleased&) const = default;
};
} // namespace list_event

/// What the user did to a list: its owner applies it with `scrolled`.
using ListEvent = std::variant<list_event::Wheel, list_event::Resized, list_event::BarPointer,
                               list_event::BarPressed, list_event::BarReleased>;

/// `scroll` after `event`, kept inside the list.
[[nodiscard]] ListScroll scrolled(ListScroll scroll, const ListEvent& event,
                                  const RowLayout& layout);
/// `scroll` moved as little as shows row `index` whole (unchanged when it already shows).
[[nodiscard]] ListScroll revealed(ListScroll scroll, std::size_t index, const RowLayout& layout);
/// `scroll` kept inside a list that may have shrunk.
[[nodiscard]] ListScroll clamped(ListScroll scroll, const RowLayout& layout);

/// The rows `[first, last)` a room of `room` pixels shows at `offset`. Rows start whole at the
/// top; at the end of the list the last row ends whole at the bottom.
struct RowWindow {
    std::size_t first = 0;
    std::size_t last = 0;
    bool operator==(const RowWindow&) const = default;
};
[[nodiscard]] RowWindow rows_in_view(const RowLayout& layout, float offset, float room);

/// Where the scroll bar's thumb sits in a track as tall as the room; none when all fits.
struct Thumb {
    float top = 0;
    float height = 0;
    bool operator==(const Thumb&) const = default;
};
[[nodiscard]] std::optional<Thumb> thumb_of(const RowLayout& layout, float offset, float room);

/// How the list draws its scroll bar: by default as the toolkit's scrollable areas do.
struct ListLook {
    float bar_width = 10;
    element::Shared<element::ContainerStyle> rail{};
    element::Shared<element::ContainerStyle> thumb{bar_thumb(element::ScrollbarLook{})};

    /// A thumb drawn like the scroller of `look`.
    static element::ContainerStyle bar_thumb(const element::ScrollbarLook& look) {
        return {.text_color = std::nullopt,
                .background = look.scroller,
                .border = look.scroller_border,
                .shadow = {},
                .snap = false};
    }
};

/// The room a list assumes before it was laid out (a view inspected without a display, the
/// first frame): a screen's height, so it builds a screenful.
inline constexpr float kUnsizedRoom = 1200;

namespace detail {
template <typename M, typename Row>
element::Element<M> rows_and_bar(const RowLayout& layout, float offset, float room, const Row& row,
                                 const std::function<M(ListEvent)>& on_event,
                                 const ListLook& look) {
    const RowWindow window = rows_in_view(layout, offset, room);
    // Rows match by their kind and place among the rows in view, not by what they show: a
    // query or a scroll patches the row widgets in view, whatever ids the rows carry,
    // instead of building new ones and dropping the old.
    auto column = element::keyed_column<M>().spacing(layout.spacing()).reuse_children();
    column.width(element::fill);
    std::array<std::size_t, std::variant_size_v<element::Props>> seen{};
    for (std::size_t index = window.first; index < window.last; ++index) {
        element::Element<M> built = row(index);
        const auto kind = static_cast<std::size_t>(built.node().kind());
        column.push(std::to_string(kind) + "/" + std::to_string(seen[kind]++),
                    element::container<M>(std::move(built))
                        .width(element::fill)
                        .height(element::fixed(layout.height(index)))
                        .align_y(element::Alignment::Center));
    }
    auto line =
        element::row<M>(
            {element::container<M>(column).width(element::fill).height(element::fill).clip(true)})
            .width(element::fill)
            .height(element::fill);
    if (const std::optional<Thumb> thumb = thumb_of(layout, offset, room)) {
        auto track = element::column<M>(
            {element::space(element::fixed(look.bar_width), element::fixed(thumb->top)),
             element::container<M>(element::space(element::fill, element::fill))
                 .width(element::fixed(look.bar_width))
                 .height(element::fixed(thumb->height))
                 .style(look.thumb)});
        line.push(element::mouse_area<M>(element::container<M>(track)
                                             .width(element::fixed(look.bar_width))
                                             .height(element::fill)
                                             .style(look.rail))
                      .on_move([on_event](element::Point at) {
                          return on_event(list_event::BarPointer{at.y});
                      })
                      .on_press(on_event(list_event::BarPressed{}))
                      .on_release(on_event(list_event::BarReleased{})));
    }
    return line;
}
} // namespace detail

/// A column of rows of known heights that builds only the rows in view, so a list of ten
/// thousand rows costs the view and the reconciler a few dozen. `row(index)` builds one row;
/// each stands in a box of its height from `layout`. The owner keeps `scroll` and applies
/// what `on_event(event)` sends with `scrolled`: the wheel, the list's room as laid out, and
/// the scroll bar the list draws itself, sized to the whole list.
template <typename M, typename Row, typename OnEvent>
requires std::invocable<const Row&, std::size_t> && std::invocable<const OnEvent&, ListEvent>
    element::Element<M> row_list(const std::shared_ptr<const RowLayout>& layout,
                                 const ListScroll& scroll, const Row& row, OnEvent on_event,
                                 const ListLook& look = {}) {
    std::function<M(ListEvent)> send = [on_event = std::move(on_event)](ListEvent event) {
        return M(on_event(std::move(event)));
    };
    const float room = scroll.room > 0 ? scroll.room : kUnsizedRoom;
    // Under the rows, a layer as big as the list tells the owner the room it got; the rows
    // themselves stay in the tree, where a view's tests find them.
    auto probe =
        element::responsive<M>([](element::Size) {
            return element::Element<M>();
        }).on_resize([send](element::Size size) { return send(list_event::Resized{size}); });
    auto layers = element::stack<M>(
        {probe, detail::rows_and_bar<M>(*layout, scroll.offset, room, row, send, look)});
    return element::mouse_area<M>(layers).on_scroll(
        [send](element::ScrollDelta delta) { return send(list_event::Wheel{delta}); });
}

} // namespace tarvex_toolkit::lists
