#include "windows/map_editor/state.hpp"

#include "view/editor_state.hpp"

namespace tarvex_ui::windows::map_editor {
namespace {

namespace pane_grid = tarvex_toolkit::pane_grid;

// The area list takes this share of the width, the map this share of what remains.
constexpr float kAreaListRatio = 0.18F;
constexpr float kMapRatio = 0.72F;

} // namespace

State make_state(Opening opening) {
    auto view = editor_view_for(opening.mapper);
    return State{.id = opening.id,
                 .mapper = std::move(opening.mapper),
                 .cloud = std::move(opening.cloud),
                 .server_name = std::move(opening.server_name),
                 .map_scopes = std::move(opening.map_scopes),
                 .panes = initial_panes(),
                 .signin_banner_dismissed = opening.signin_banner_dismissed,
                 .copy_denied = false,
                 .dialog = std::nullopt,
                 .room_number = std::nullopt,
                 .area = std::nullopt,
                 .hovered_room = std::nullopt,
                 .view = std::move(view)};
}

std::shared_ptr<EditorView> editor_view_for(const SharedMapperHandle& mapper) {
    auto view = std::make_shared<EditorView>();
    if (mapper) view->mapper = mapper->maps();
    return view;
}

pane_grid::State<PaneKind> initial_panes() {
    using Configuration = pane_grid::Configuration<PaneKind>;
    return pane_grid::State<PaneKind>(Configuration::split(
        pane_grid::SplitAxis::Vertical, kAreaListRatio, Configuration::leaf(PaneKind::AreaList),
        Configuration::split(pane_grid::SplitAxis::Vertical, kMapRatio,
                             Configuration::leaf(PaneKind::Map),
                             Configuration::leaf(PaneKind::Inspector))));
}

} // namespace tarvex_ui::windows::map_editor
