/*
 * Lays out the map editor window from State: notices on top, then a resizable grid of area list,
 * map and inspector, with an open dialog layered over it all. The side panes are kept in
 * state.pane_cache and built again only when their inputs differ, while the map pane is built on
 * every call. This relies on map_editor_update, which raises panes_revision or inspector_revision
 * when a message may change what the panes show.
 */
#include "windows/map_editor/view.hpp"

#include "mapper/mapper.hpp"
#include "pane_grid/view.hpp"
#include "view/editor_state.hpp"
#include "windows/map_editor/area_list/view.hpp"
#include "windows/map_editor/canvas/map_canvas.hpp"
#include "windows/map_editor/dialogs/view.hpp"
#include "windows/map_editor/inspector/view.hpp"
#include "windows/map_editor/pane_cache.hpp"
#include "windows/map_editor/toolbar.hpp"

namespace tarvex_ui::windows::map_editor {
namespace {

namespace element = tarvex_toolkit::element;
namespace pane_grid = tarvex_toolkit::pane_grid;
using element::Element;

// Fills the pane as the canvas would, so the toolbar above it stays where it is when no area is
// shown.
Element<Message> placeholder(std::string title, std::string detail) {
    return element::container<Message>(
               element::column<Message>({element::text(std::move(title)).size(16),
                                         element::text(std::move(detail)).size(13)})
                   .spacing(6))
        .padding(12)
        .width(element::fill)
        .height(element::fill);
}

constexpr double kNoticeTextSize = 13;
constexpr double kPaneSpacing = 4;
constexpr double kPaneMinSize = 50;
constexpr double kPaneGrabLeeway = 8;

Element<Message> notice(Element<Message> content) {
    return element::container<Message>(std::move(content))
        .padding(element::Padding::axes(6, 12))
        .width(element::fill);
}

// The sign-in press ends in a request to open the account settings. The dismiss press sets
// signin_banner_dismissed, which frame() tests before it adds the banner.
Element<Message> signin_banner() {
    using M = Message;
    return notice(
        element::row<M>(
            {element::text("Local maps are saved on this device. Sign in to also use cloud maps "
                           "that sync across devices and can be shared.")
                 .size(kNoticeTextSize),
             element::button<M>(element::text("Sign in or create account").size(12))
                 .id("signin-banner-sign-in")
                 .padding(element::Padding::axes(2, 8))
                 .on_press(SignInPressed{}),
             element::horizontal_space(),
             element::button<M>(element::text("\u00d7").size(14))
                 .id("signin-banner-dismiss")
                 .padding(element::Padding::axes(2, 8))
                 .on_press(DismissSigninBanner{})})
            .spacing(12)
            .align_y(element::Alignment::Center));
}

// Gathers what the kept side panes are compared by. Anything a pane shows must be covered by one
// of these fields, or by a revision raised in the update code; otherwise the pane keeps its old
// content after a change.
PaneInputs pane_inputs(const State& state, std::shared_ptr<const looks::MapEditorLook> look) {
    PaneInputs inputs{.revision = state.panes_revision,
                      .inspector_revision = state.inspector_revision,
                      .snapshot = {},
                      .stores = state.published.stores,
                      .signed_in = state.account->signed_in,
                      .look = std::move(look)};
    // Without a view the snapshot stays empty, so gaining or losing one can show up as a change of
    // inputs.
    if (state.view) inputs.snapshot = editor_snapshot(state);
    return inputs;
}

// A side pane as built for the same inputs, else built now and kept.
template <typename Build>
Element<Message> kept_pane(PaneCache* cache, std::optional<Element<Message>> PaneCache::*slot,
                           Build build) {
    if (cache == nullptr) return build();
    std::optional<Element<Message>>& kept = cache->*slot;
    if (!kept) kept = build();
    return *kept;
}

Element<Message> frame(const State& state, const looks::WindowLooks& looks) {
    using M = Message;
    const looks::MapEditorLook& look = *looks.map_editor;
    // A pan redraws the canvas only: the side panes' elements are handed back as they were.
    PaneCache* cache = state.pane_cache.get();
    if (cache != nullptr) {
        PaneInputs now = pane_inputs(state, looks.map_editor);
        if (!(cache->inputs == now)) {
            // Takes the old inputs with only the inspector's revision brought up to date. If that
            // equals the new inputs, nothing else changed and the area list is kept. When a hover
            // moves inspector_revision from 7 to 8, only the inspector is reset; when revision
            // goes from 4 to 5, both are.
            PaneInputs inspector_only = cache->inputs;
            inspector_only.inspector_revision = now.inspector_revision;
            if (!(inspector_only == now)) cache->area_list.reset();
            cache->inspector.reset();
            // Must come after the comparison above, which still needs the old inputs. Storing them
            // lets the next call find the panes up to date.
            cache->inputs = std::move(now);
        }
    }
    // Built only when the grid asks for this pane, by which time the outdated slots have been
    // cleared.
    const auto area_list_pane = [&] {
        return kept_pane(cache, &PaneCache::area_list,
                         [&] { return area_list::area_list_view(state, look); });
    };
    const auto inspector_pane = [&] {
        return kept_pane(cache, &PaneCache::inspector,
                         [&] { return inspector::area_inspector_view(state, look); });
    };
    auto grid =
        pane_grid::PaneGrid<M>(state.panes,
                               [&](pane_grid::PaneId, PaneKind kind, bool) {
                                   switch (kind) {
                                   case PaneKind::AreaList:
                                       return pane_grid::Content<M>{.body = area_list_pane()};
                                   case PaneKind::Map:
                                       return pane_grid::Content<M>{.body = map_view(state, look)};
                                   case PaneKind::Inspector:
                                       return pane_grid::Content<M>{.body = inspector_pane()};
                                   }
                                   // A kind outside the three cases gets the inspector too, so
                                   // each path returns a content.
                                   return pane_grid::Content<M>{.body = inspector_pane()};
                               })
            .id("map-editor-panes")
            .spacing(kPaneSpacing)
            .min_size(kPaneMinSize);
    // Dividers can be dragged only while no pane is maximized. The drag comes back as PaneResized,
    // and the update code then stores the new ratio in state.panes.
    if (!state.panes.maximized()) {
        grid.leeway(kPaneGrabLeeway).on_resize([](pane_grid::ResizeEvent resized) {
            return M(PaneResized{resized.split, resized.ratio});
        });
    }
    auto column = element::column<M>();
    // Both refusal notices go away by themselves: a tick clears each one five seconds after the
    // first tick that saw it. They and the sign-in banner can show together, stacked above the
    // grid in this order.
    if (state.copy_refused) {
        column.push(notice(
            element::text("This map's owner hasn't allowed copying rooms.").size(kNoticeTextSize)));
    }
    if (state.write_refused) {
        column.push(notice(element::text(state.write_refused->text).size(kNoticeTextSize)));
    }
    if (!state.account->signed_in && !state.signin_banner_dismissed) {
        column.push(signin_banner());
    }
    column.push(grid.into());
    Element<M> frame = column.width(element::fill).height(element::fill).into();
    // The frame stays the first layer whether a dialog is over it or not: a new root on
    // opening or closing one would build the frame's widgets again at a default size, laid
    // out only once the window next lays itself out, and a press before that lands on
    // whatever sits where the button will be.
    if (!state.dialog) return element::stack<M>({std::move(frame)}).into();
    return dialogs::dialog_layer(std::move(frame), *state.dialog, look, editor_snapshot(state));
}

} // namespace

Element<Message> map_editor_view(const State& state, const looks::WindowLooks& looks) {
    return frame(state, looks);
}

// The toolbar is there with or without an area; only the part below it changes between canvas and
// placeholder.
Element<Message> map_view(const State& state, const looks::MapEditorLook& look) {
    Element<Message> canvas = state.view && state.view->area
                                  ? map_canvas_view(state)
                                  : placeholder("Map", "No area is shown.");
    return element::column<Message>({map_editor_toolbar_view(state, look), std::move(canvas)})
        .width(element::fill)
        .height(element::fill);
}

} // namespace tarvex_ui::windows::map_editor
