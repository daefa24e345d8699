#pragma once

#include "element/element.hpp"
#include "pane_grid/state.hpp"

#include <concepts>
#include <optional>
#include <string>

namespace tarvex_toolkit::pane_grid {

/// What a view shows in one pane.
template <typename M> struct Content {
    element::Element<M> body;
    /// With a title, the pane gets a title bar: title on the left, controls on the right.
    /// Dragging the title bar (not its controls) picks the pane up.
    std::optional<element::Element<M>> title = {};
    std::optional<element::Element<M>> controls = {};
    element::Padding title_padding = element::Padding::all(5);
    element::ContainerStyle title_style = {};
    element::ContainerStyle style = {};
    /// Keeps the pane's widgets across rebuilds and moves (a session key); empty: by place.
    std::string key = {};
};

template <typename M>
class PaneGrid : public element::detail::Typed<M, PaneGrid<M>, element::PaneGridProps> {
public:
    /// One pane per pane of `state`, each from `content(pane, data, maximized)`.
    template <typename T, typename F>
    requires std::invocable<const F&, PaneId, const T&, bool> PaneGrid(const State<T>& state,
                                                                       const F& content)
        : PaneGrid::Typed(element::PaneGridProps{}) {
        this->width(element::fill).height(element::fill);
        auto& props = this->props();
        props.layout = state.snapshot();
        const auto shown = state.maximized();
        std::size_t place = 0;
        for (const auto& [id, data] : state.panes()) {
            if (!data) continue;
            Content<M> pane = content(id, *data, shown == id);
            push(id, std::move(pane), place++);
        }
    }

    PaneGrid& spacing(double pixels) {
        this->props().spacing = element::sanitize_pixels(pixels);
        return *this;
    }
    PaneGrid& min_size(double pixels) {
        this->props().min_size = element::sanitize_pixels(pixels);
        return *this;
    }
    PaneGrid& leeway(double pixels) {
        this->props().leeway = element::sanitize_pixels(pixels);
        return *this;
    }
    PaneGrid& style(element::PaneGridStyle style) {
        this->props().style = std::move(style);
        return *this;
    }
    template <typename F>
    requires std::invocable<const F&, PaneId> PaneGrid& on_click(F f) {
        this->props().on_click = element::detail::make_handler<M, PaneId>(std::move(f));
        return *this;
    }
    template <typename F>
    requires std::invocable<const F&, DragEvent> PaneGrid& on_drag(F f) {
        this->props().on_drag = element::detail::make_handler<M, DragEvent>(std::move(f));
        return *this;
    }
    template <typename F>
    requires std::invocable<const F&, ResizeEvent> PaneGrid& on_resize(F f) {
        this->props().on_resize = element::detail::make_handler<M, ResizeEvent>(std::move(f));
        return *this;
    }

    /// Lets panes move between this grid and other grids that allow it, in any window of the
    /// process; `f` turns a pane received from another grid into a message.
    template <typename F>
    requires std::invocable<const F&, Received> PaneGrid& on_receive(F f) {
        this->props().on_receive = element::detail::make_handler<M, Received>(std::move(f));
        return *this;
    }

private:
    void push(PaneId id, Content<M> pane, std::size_t place) {
        using namespace element;
        const bool has_title = pane.title.has_value();
        std::string key = pane.key.empty() ? "#" + std::to_string(place) : std::move(pane.key);
        this->props().panes.push_back({id, std::move(key), has_title});
        Node& node = this->edit();
        node.children.push_back(container<M>(std::move(pane.body))
                                    .width(fill)
                                    .height(fill)
                                    .style(pane.style)
                                    .shared_node());
        if (!has_title) return;
        auto bar = row<M>({std::move(*pane.title)}).align_y(Alignment::Center).width(fill);
        bar.push(horizontal_space());
        if (pane.controls) bar.push(std::move(*pane.controls));
        node.children.push_back(container<M>(bar.into())
                                    .width(fill)
                                    .padding(pane.title_padding)
                                    .style(pane.title_style)
                                    .shared_node());
    }
};

} // namespace tarvex_toolkit::pane_grid
