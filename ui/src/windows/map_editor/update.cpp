#include "variant/overloaded.hpp"
#include "windows/map_editor/map_canvas.hpp"
#include "windows/map_editor/message.hpp"

namespace tarvex_ui::windows::map_editor {
namespace {

namespace element = tarvex_toolkit::element;
namespace pane_grid = tarvex_toolkit::pane_grid;
using element::Element;

// The area list takes this share of the width, the map this share of what remains.
constexpr float kAreaListRatio = 0.18F;
constexpr float kMapRatio = 0.72F;

Element<Message> placeholder(std::string title, std::string detail) {
    return element::container<Message>(
               element::column<Message>({element::text(std::move(title)).size(16),
                                         element::text(std::move(detail)).size(13)})
                   .spacing(6))
        .padding(12)
        .width(element::fill)
        .height(element::fill);
}

} // namespace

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

Update map_editor_update(State& state, Message message) {
    return std::visit(
        tarvex_platform::variant::Overloaded{
            [](SignInPressed) {
                return Update{.task = {}, .request = Request(request::OpenAccountSettings{})};
            },
            [&](DismissSigninBanner) {
                state.signin_banner_dismissed = true;
                return Update{.task = {}, .request = Request(request::DismissSigninBanner{})};
            },
            [&](CloseDialog) {
                state.dialog.reset();
                return Update{};
            },
            [&](PaneResized resized) {
                state.panes.resize(resized.split, resized.ratio);
                return Update{};
            },
            [&](CurrentLocation location) {
                state.room_number = location.room_number;
                state.area = location.area;
                map_canvas_locate(state, location);
                return Update{};
            },
            [&](MapView canvas) {
                if (!canvas.message) return Update{};
                return map_canvas_update(state, canvas.message->message);
            },
            [&](ItemCreated created) { return map_item_created(state, std::move(created)); },
        },
        std::move(message));
}

Element<Message> map_editor_toolbar_view(const State& state) {
    return element::container<Message>(element::text("Map editor - " + state.server_name).size(14))
        .padding(element::Padding::axes(8, 12))
        .width(element::fill);
}

Element<Message> area_list_view(const State&) {
    return placeholder("Areas", "The areas of this server's maps will be listed here.");
}

Element<Message> map_view(const State& state) {
    if (!state.view || !state.view->area) return placeholder("Map", "No current location.");
    return map_canvas_view(state);
}

Element<Message> area_inspector_view(const State&) {
    return placeholder("Inspector", "The selected area's details will show here.");
}

Element<Message> dialog_view(const State& state) {
    return element::container<Message>(element::text(state.dialog.value_or("")).size(16))
        .padding(16);
}

tarvex_toolkit::subscription::Subscription<Message> map_editor_subscription(const State&) {
    return {};
}

} // namespace tarvex_ui::windows::map_editor
