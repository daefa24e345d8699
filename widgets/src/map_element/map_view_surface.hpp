#pragma once

#include "render/render_context.hpp"
#include "view/plain_state.hpp"

#include <memory>

namespace tarvex_widgets::map_element {

/// The state a MapView element keeps in its session's registry: the plain map view's, shared
/// with the canvases that draw it.
class PlainMapViewHolder final : public render::MapViewState {
public:
    explicit PlainMapViewHolder(std::shared_ptr<tarvex_mapview::view::PlainMapViewState> view)
        : view_(std::move(view)) {}
    [[nodiscard]] const std::shared_ptr<tarvex_mapview::view::PlainMapViewState>& view() const {
        return view_;
    }

private:
    std::shared_ptr<tarvex_mapview::view::PlainMapViewState> view_;
};

/// MapView elements drawn by the plain map view: a canvas over the view state that follows the
/// player with the animated camera. Camera glides and fades run on the canvas's frame ticks,
/// which stop once nothing moves; pans, zooms and hovers go the widget message road.
class PlainMapViewSurface final : public render::MapViewSurface {
public:
    [[nodiscard]] std::shared_ptr<render::MapViewState>
    make_state(const tarvex_core::session::runtime::SharedMapper& mapper) override;
    [[nodiscard]] tarvex_toolkit::element::NodePtr view(render::MapViewState& state,
                                                        std::uint64_t view_id) override;
    void update(render::MapViewState& state, const std::shared_ptr<const void>& message) override;
    void player_moved(render::MapViewState& state, const tarvex_platform::uuid::Uuid& area,
                      std::optional<std::int32_t> room) override;
};

/// Makes MapView elements draw with `PlainMapViewSurface` from now on.
void install_plain_map_view_surface();

} // namespace tarvex_widgets::map_element
