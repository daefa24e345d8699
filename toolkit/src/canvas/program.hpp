#pragma once

#include "canvas/erased_program.hpp"
#include "element/element.hpp"

#include <memory>
#include <optional>
#include <utility>

namespace tarvex_toolkit::canvas {

/// What a canvas program answers to an event.
template <typename M> struct Action {
    std::optional<M> message = {};
    /// Draw again (the canvas also redraws whenever the view gives it a new program).
    bool redraw = false;
    /// Keep the event from widgets behind the canvas.
    bool capture = false;
    /// Be called again with a `FrameTick` at the display's next frame, then redrawn. Ticks
    /// stop as soon as an answer no longer asks, so an idle canvas costs no timer.
    bool next_frame = false;
};

/// A drawing program with its own state of type `S`, kept by the canvas widget between
/// events and rebuilds (reset only when the state type changes). `draw` reads the state
/// and whatever the view captured in the program; `update` may change the state.
template <typename M, typename S> struct Program {
    std::function<S()> initial_state = [] { return S{}; };
    std::function<void(const S&, Frame&, Rectangle, std::optional<Point>)> draw;
    std::function<Action<M>(S&, const Event&, Rectangle, std::optional<Point>)> update = {};
    std::function<Cursor(const S&, Rectangle, std::optional<Point>)> cursor = {};
    /// Asked whenever the canvas gets this program: true starts frame ticks, for animations
    /// set going outside the canvas's own events. May be empty: never.
    std::function<bool(const S&)> wants_frame = {};
};

template <typename M, typename S>
std::shared_ptr<const detail::ErasedProgram> erase(Program<M, S> program) {
    auto erased = std::make_shared<detail::ErasedProgram>();
    erased->state_type = typeid(S);
    erased->initial_state = [initial = program.initial_state] { return std::any(initial()); };
    erased->draw = [draw = program.draw](const std::any& state, Frame& frame, Rectangle bounds,
                                         std::optional<Point> cursor) {
        if (draw) draw(std::any_cast<const S&>(state), frame, bounds, cursor);
    };
    if (program.update) {
        erased->update = [update = program.update](std::any& state, const Event& event,
                                                   Rectangle bounds, std::optional<Point> cursor) {
            Action<M> action = update(std::any_cast<S&>(state), event, bounds, cursor);
            detail::ErasedAction erased_action{.message = std::nullopt,
                                               .redraw = action.redraw,
                                               .capture = action.capture,
                                               .next_frame = action.next_frame};
            if (action.message) erased_action.message = std::any(M(std::move(*action.message)));
            return erased_action;
        };
    }
    if (program.cursor) {
        erased->cursor = [cursor = program.cursor](const std::any& state, Rectangle bounds,
                                                   std::optional<Point> at) {
            return cursor(std::any_cast<const S&>(state), bounds, at);
        };
    }
    if (program.wants_frame) {
        erased->wants_frame = [wants = program.wants_frame](const std::any& state) {
            return wants(std::any_cast<const S&>(state));
        };
    }
    return erased;
}

template <typename M>
class Canvas : public element::detail::Typed<M, Canvas<M>, element::CanvasProps> {
public:
    template <typename S>
    explicit Canvas(Program<M, S> program) : Canvas::Typed(element::CanvasProps{}) {
        this->props().program = erase(std::move(program));
        this->width(element::fill).height(element::fill);
    }
    /// A press on the canvas takes the keyboard focus (see `CanvasProps::takes_focus`).
    Canvas& takes_focus() {
        this->props().takes_focus = true;
        return *this;
    }
};

/// A canvas running `program`; fills its room unless sized.
template <typename M, typename S> Canvas<M> canvas(Program<M, S> program) {
    return Canvas<M>(std::move(program));
}

} // namespace tarvex_toolkit::canvas
