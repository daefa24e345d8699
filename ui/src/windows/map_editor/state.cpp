#include "windows/map_editor/state.hpp"

#include "view/editor_state.hpp"
#include "windows/map_editor/area_list/area_choice.hpp"
#include "windows/map_editor/inspector/update.hpp"
#include "windows/map_editor/pane_cache.hpp"

namespace tarvex_ui::windows::map_editor {
namespace {

namespace pane_grid = tarvex_toolkit::pane_grid;

// The area list takes this share of the width, the map this share of what remains.
constexpr float kAreaListRatio = 0.18F;
constexpr float kMapRatio = 0.72F;

} // namespace

State make_state(Opening opening) {
    std::shared_ptr<tarvex_maps::mapper::Mapper> maps;
    if (opening.mapper) maps = opening.mapper->maps();
    auto view = std::make_shared<EditorView>();
    tarvex_maps::mapper::PublishedSnapshot published;
    if (maps) {
        published = maps->published();
        view->snapshot = published.snapshot;
        const auto shown = pick_default_area(
            *published.snapshot, tarvex_maps::mapper::stores_of(published).session_areas);
        if (shown) tarvex_mapview::view::map_view_set_area(*view, shown);
    }
    commands::SharedClipboard clipboard = std::move(opening.clipboard);
    if (!clipboard) clipboard = std::make_shared<commands::ClipboardCell>();
    auto account = opening.cloud.account.load();
    State state{.id = opening.id,
                .mapper = std::move(opening.mapper),
                .maps = std::move(maps),
                .published = std::move(published),
                .cloud = std::move(opening.cloud),
                .account = std::move(account),
                .secret_marks = std::move(opening.secret_marks),
                .server_name = std::move(opening.server_name),
                .home = std::move(opening.home),
                .map_scopes = std::move(opening.map_scopes),
                .panes = initial_panes(),
                .signin_banner_dismissed = opening.signin_banner_dismissed,
                .copy_refused = std::nullopt,
                .write_refused = std::nullopt,
                .dialog = std::nullopt,
                .view = std::move(view),
                .history = {},
                .inspector = {},
                .catalogue = {},
                .inspector_area_rev = std::nullopt,
                .pending_selection_command = std::nullopt,
                .awaited_selection = std::nullopt,
                .paste_count = 0,
                .clipboard = std::move(clipboard),
                .servers = {},
                .area_family_tokens = {},
                .received_shares = std::nullopt,
                .area_list = {},
                .sync = {},
                .sync_generation_seen = std::nullopt,
                .pending_area = std::nullopt,
                .panes_revision = 0,
                .inspector_revision = 0,
                .pane_cache = std::make_shared<PaneCache>()};
    inspector::inspector_sync(state);
    return state;
}

pane_grid::State<PaneKind> initial_panes() {
    using Configuration = pane_grid::Configuration<PaneKind>;
    return pane_grid::State<PaneKind>(Configuration::split(
        pane_grid::SplitAxis::Vertical, kAreaListRatio, Configuration::leaf(PaneKind::AreaList),
        Configuration::split(pane_grid::SplitAxis::Vertical, kMapRatio,
                             Configuration::leaf(PaneKind::Map),
                             Configuration::leaf(PaneKind::Inspector))));
}

const std::shared_ptr<tarvex_maps::mapper::Mapper>& editor_maps(const State& state) {
    return state.maps;
}

const tarvex_maps::model::SharedSnapshot& editor_snapshot(const State& state) {
    return state.published.snapshot;
}

const tarvex_maps::mapper::MapStores& editor_stores(const State& state) {
    return tarvex_maps::mapper::stores_of(state.published);
}

bool editor_area_active(const State& state, const AreaId& area) {
    const auto& snapshot = editor_snapshot(state);
    return !snapshot || !snapshot->disabled_areas->contains(area);
}

void take_published(State& state, tarvex_maps::mapper::PublishedSnapshot published) {
    if (!published.snapshot) return;
    if (state.published.snapshot && published.serial <= state.published.serial) return;
    state.published = std::move(published);
    if (state.view) state.view->snapshot = state.published.snapshot;
}

std::optional<tarvex_cloud::map::AreaAccess> active_area_access(const State& state) {
    if (!state.view || !state.view->area) return std::nullopt;
    const auto* area = tarvex_mapview::view::loaded_area(editor_snapshot(state), state.view->area);
    if (area == nullptr) return std::nullopt;
    if (!area->access) {
        return tarvex_cloud::map::AreaAccess{.is_owner = true,
                                             .can_edit = true,
                                             .can_reshare = true,
                                             .can_copy = true,
                                             .can_admin = true,
                                             .include_secrets = true};
    }
    return area->access;
}

std::optional<std::int64_t> shown_area_revision(const State& state) {
    if (!state.view) return std::nullopt;
    const auto* area = tarvex_mapview::view::loaded_area(editor_snapshot(state), state.view->area);
    if (area == nullptr) return std::nullopt;
    return area->rev;
}

bool shown_area_editable(const State& state) {
    const auto access = active_area_access(state);
    return access && access->can_edit;
}

} // namespace tarvex_ui::windows::map_editor
