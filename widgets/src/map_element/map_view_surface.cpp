/*
 * Draws map view elements with the plain map view and feeds their input back into its state.
 * `view` puts a canvas over the shared state and wraps what it emits in widget messages carrying
 * the view id; `update` casts such a message back and applies it. Frame ticks take a shorter path
 * and change the state inside the canvas program, without a message.
 */
#include "map_element/map_view_surface.hpp"

#include "canvas/program.hpp"
#include "draw/map_programs.hpp"
#include "extension/widget_message.hpp"

#include <utility>

namespace tarvex_widgets::map_element {
namespace {

namespace canvas = tarvex_toolkit::canvas;
namespace el = tarvex_toolkit::element;
namespace view = tarvex_mapview::view;
using extension::WidgetMessage;

view::PlainMapViewState& plain(render::MapViewState& state) {
    // The cast is unchecked: the state has to be one that this surface's `make_state` returned.
    return *static_cast<PlainMapViewHolder&>(state).view();
}

// The plain view's program with the animation drivers around it: a tick advances the camera
// and the fade in place and asks for the next one while either still moves.
canvas::Program<view::PlainMapMessage, tarvex_mapview::input::PlainCanvasState>
animated_program(const std::shared_ptr<view::PlainMapViewState>& state) {
    auto program = tarvex_mapview::draw::plain_map_view_program(state);
    // The capture takes over the program's own handler before the assignment replaces it; every
    // event other than a frame tick still goes there.
    program.update = [state, input = std::move(program.update)](
                         tarvex_mapview::input::PlainCanvasState& canvas_state,
                         const canvas::Event& event, el::Rectangle bounds,
                         std::optional<el::Point> cursor) {
        if (const auto* tick = std::get_if<canvas::FrameTick>(&event)) {
            const bool moving = view::map_view_frame(*state, tick->now);
            // A redraw is asked for even when `moving` is false, so the last step of a glide is
            // shown before the ticks stop.
            return canvas::Action<view::PlainMapMessage>{.redraw = true, .next_frame = moving};
        }
        return input(canvas_state, event, bounds, cursor);
    };
    // Motion can also begin outside the canvas, through `update` or `player_moved`; this reads
    // from the shared state whether frames are needed.
    program.wants_frame = [state](const tarvex_mapview::input::PlainCanvasState&) {
        return view::plain_view_animating(*state);
    };
    return program;
}

} // namespace

std::shared_ptr<render::MapViewState>
PlainMapViewSurface::make_state(const tarvex_core::session::runtime::SharedMapper& mapper) {
    auto state = std::make_shared<view::PlainMapViewState>();
    state->mapper = mapper;
    return std::make_shared<PlainMapViewHolder>(std::move(state));
}

el::NodePtr PlainMapViewSurface::view(render::MapViewState& state, std::uint64_t view_id) {
    const auto& shared = static_cast<PlainMapViewHolder&>(state).view();
    el::Element<view::PlainMapMessage> shown =
        canvas::canvas<view::PlainMapMessage>(animated_program(shared)).into();
    return shown
        .map([view_id](view::PlainMapMessage message) {
            // The message type is erased here and restored by the cast in `update`, so both places
            // have to name the same type. The shared pointer still destroys the message as the
            // type it was made with.
            return WidgetMessage{WidgetMessage::MapViewMessage{
                .message = std::make_shared<const view::PlainMapMessage>(std::move(message)),
                .view_id = view_id}};
        })
        .shared_node();
}

void PlainMapViewSurface::update(render::MapViewState& state,
                                 const std::shared_ptr<const void>& message) {
    // Only this surface's views make the messages of its states.
    if (!message) return;
    view::map_view_animate(plain(state), *static_cast<const view::PlainMapMessage*>(message.get()));
}

void PlainMapViewSurface::player_moved(render::MapViewState& state,
                                       const tarvex_platform::uuid::Uuid& area,
                                       std::optional<std::int32_t> room) {
    view::map_view_animate(plain(state),
                           view::plain_message::PlayerMoved{.area = area, .room = room});
}

void install_plain_map_view_surface() {
    // Until a surface is installed, `render_map_view` shows a text in place of the map.
    render::install_map_view_surface(std::make_shared<PlainMapViewSurface>());
}

} // namespace tarvex_widgets::map_element
