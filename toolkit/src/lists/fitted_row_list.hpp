#pragma once

#include "element/element.hpp"
#include "lists/row_list.hpp"

#include <functional>
#include <memory>
#include <utility>

namespace tarvex_toolkit::lists {

namespace detail {
/// A responsive element with the child its owner built for a room of `known` (the last it heard
/// of): shown while the room is that size, built afresh for any other. It is the element's
/// child in the tree, where a view's tests find it.
template <typename M> class BuiltFor : public element::Responsive<M> {
public:
    template <typename F>
    BuiltFor(F build, element::Size known, element::Element<M> child)
        : element::Responsive<M>(std::move(build)) {
        element::NodePtr node = child.shared_node();
        auto& made = this->props().build;
        made = [known, node, made = std::move(made)](element::Size room) -> element::NodePtr {
            return room == known ? node : made(room);
        };
        this->push_child(std::move(node));
    }
};
} // namespace detail

/// A `row_list` whose rows' heights follow the list's width (rows that wrap): `measure(room)`
/// lays the rows out for a room, and `layout` is that for `known`, the room the owner last
/// heard of. The widget lays the rows out again for the room it really gets when that
/// differs, so a resize shows rows of the right heights before the owner's next view; the
/// owner still hears of the room through `on_event`. `measure` and `row` are called again at
/// layout time: they own what they read.
template <typename M, typename Measure, typename Row, typename OnEvent>
requires std::invocable<const Measure&, element::Size> && std::invocable<const Row&, std::size_t> &&
    std::invocable<const OnEvent&, ListEvent>
        element::Element<M> fitted_row_list(const std::shared_ptr<const RowLayout>& layout,
                                            element::Size known, Measure measure,
                                            const ListScroll& scroll, Row row, OnEvent on_event,
                                            const ListLook& look = {}) {
    std::function<M(ListEvent)> send = [on_event = std::move(on_event)](ListEvent event) {
        return M(on_event(std::move(event)));
    };
    const float offset = scroll.offset;
    const float room = scroll.room > 0 ? scroll.room : kUnsizedRoom;
    auto shown = detail::rows_and_bar<M>(*layout, offset, room, row, send, look);
    auto fitted =
        detail::BuiltFor<M>(
            [measure = std::move(measure), row, send, look,
             offset](element::Size size) -> element::Element<M> {
                const std::shared_ptr<const RowLayout> laid_out = measure(size);
                return detail::rows_and_bar<M>(*laid_out, offset, size.height, row, send, look);
            },
            known, std::move(shown))
            .on_resize([send](element::Size size) { return send(list_event::Resized{size}); });
    return element::mouse_area<M>(fitted).on_scroll(
        [send](element::ScrollDelta delta) { return send(list_event::Wheel{delta}); });
}

} // namespace tarvex_toolkit::lists
