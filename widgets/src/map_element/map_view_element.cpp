/*
 * Builds map view elements for scripts and draws them. Building only hands out a view id and
 * captures the mapper. The view's state is made when it is first rendered with a surface at hand,
 * then kept in the session's registries under that id, so later renders find the same state.
 */
#include "element/element.hpp"
#include "extension/build_frame.hpp"
#include "extension/editor_ops.hpp"
#include "extension/element_ops.hpp"
#include "extension/widgets_state.hpp"
#include "ops/op_binding.hpp"
#include "render/render_context.hpp"

#include <v8.h>

#include <atomic>

namespace tarvex_widgets::extension {
namespace {

namespace el = tarvex_toolkit::element;
using tarvex_jsrt::ops::OpCall;
using tarvex_jsrt::ops::OpError;

// One counter for the whole process, so views built in different isolates do not share an id. The
// first view gets 0.
std::atomic<std::uint64_t> next_map_view{0};

el::NodePtr render_map_view(const tarvex_core::session::runtime::SharedMapper& mapper,
                            std::uint64_t view_id) {
    if (!mapper) return el::text("map unavailable (no mapper)").shared_node();
    const render::WidgetRegistries* registries = render::current_registries();
    const auto surface = render::map_view_surface();
    if (registries == nullptr || !registries->map_views || !surface) {
        return el::text("map unavailable").shared_node();
    }
    // Indexing adds an empty entry for an id seen for the first time, and the reference puts the
    // result of `make_state` straight into the registry. If that result is null, the entry stays
    // empty and the next render tries again.
    auto& state = (*registries->map_views)[view_id];
    if (!state) {
        state = surface->make_state(mapper);
        // A view mounted after the player last moved starts on the player, not blank.
        if (state && registries->player && *registries->player) {
            surface->player_moved(*state, (*registries->player)->area, (*registries->player)->room);
        }
    }
    if (!state) return el::text("map unavailable").shared_node();
    return surface->view(*state, view_id);
}

std::expected<v8::Local<v8::Value>, OpError> op_tarvex_widget_build_map_view(OpCall& call) {
    if (auto outside = check_not_building(call); !outside) {
        return std::unexpected(outside.error());
    }
    tarvex_core::session::runtime::SharedMapper mapper;
    if (call.state().has<WidgetsMapper>()) {
        // Having no mapper is not a script error: the element is still built and shows a text in
        // place of the map.
        if (auto held = call.state().borrow<WidgetsMapper>()) mapper = (*held)->mapper;
    }
    auto view = std::make_shared<const render::MapViewHold>(next_map_view.fetch_add(1));
    // The closure shares the hold, which therefore lives at least as long as the element can be
    // rendered.
    return wrap_element(
        call, make_element([mapper, view] { return render_map_view(mapper, view->view_id()); }));
}

} // namespace

tarvex_jsrt::runtime::OpDecl map_view_op() {
    return tarvex_jsrt::ops::sync_op<op_tarvex_widget_build_map_view>(
        "op_tarvex_widget_build_map_view");
}

} // namespace tarvex_widgets::extension
