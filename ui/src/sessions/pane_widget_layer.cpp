#include "sessions/pane_widget_layer.hpp"

#include "automations/isolate_token.hpp"
#include "element/element.hpp"
#include "logging/log.hpp"
#include "render/render_context.hpp"
#include "sessions/link_actions.hpp"
#include "variant/overloaded.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarvex_ui::sessions {
namespace {

namespace element = tarvex_toolkit::element;
namespace logging = tarvex_platform::logging;
namespace action = tarvex_core::session::runtime::action;
using tarvex_core::session::runtime::RuntimeAction;
using tarvex_widgets::extension::SharedCallback;
using tarvex_widgets::extension::WidgetMessage;

constexpr logging::Target kLog{"tarvex_ui::session_store"};

bool shown_here(const tarvex_widgets::widget::MountedWidget& widget, PaneId pane, bool main_pane) {
    if (!widget.enabled) return false;
    if (main_pane) return !widget.target || *widget.target == 0;
    return widget.target && *widget.target == static_cast<std::int64_t>(pane);
}

// The same road as every other GUI action towards the runtime, with the same log lines.
void send_to_runtime(const WidgetMessageRoute& route, RuntimeAction runtime_action) {
    if (!route.runtime_tx) {
        logging::warn(kLog, "Session {}: dropping runtime action: session runtime not ready",
                      route.session);
        return;
    }
    if (!route.runtime_tx->send(std::move(runtime_action))) {
        logging::error(kLog, "Session {}: failed to send action to session runtime: {}",
                       route.session, "channel closed");
    }
}

// A token that does not parse names no live isolate: instance 0 and the main identity, which
// the runtime drops as stale.
void call_back(const WidgetMessageRoute& route, const std::string& token,
               std::vector<std::string> args, const SharedCallback& callback) {
    if (!callback) return;
    const tarvex_records::automations::IsolateToken parsed =
        tarvex_records::automations::parse_isolate_token(token).value_or(
            tarvex_records::automations::IsolateToken{});
    send_to_runtime(route,
                    action::CallScriptFunction{
                        .args = std::make_shared<const std::vector<std::string>>(std::move(args)),
                        .function = {callback->id()},
                        .isolate = parsed.isolate,
                        .token_number = parsed.instance,
                    });
}

// The default Markdown link handler's click, on the road of terminal links: a web link is
// opened once its host is trusted; a command goes as the script's own unless its label hid
// it, when it waits for the user's consent like a server's.
SessionMessage default_link_click(WidgetMessage::DefaultLink link) {
    using tarvex_core::session::LinkTarget;
    using tarvex_records::terminal_text::SharedText;
    if (link_trust_host(link.url)) {
        return session_message::LinkClicked{
            TerminalLinkClick{.link = LinkTarget::Url{SharedText(std::move(link.url))}}};
    }
    // Sent as the widget's isolate's own, which must be allowed to send, with or without the
    // user's consent; a token that does not parse names no isolate that could be.
    auto token = tarvex_records::automations::parse_isolate_token(link.token);
    if (!token) {
        logging::error(kLog, "Refused a widget link with a malformed isolate token");
        return session_message::Redraw{};
    }
    if (link.relabelled) {
        return session_message::LinkClicked{TerminalLinkClick{
            .link = LinkTarget::ServerCommand{SharedText(std::move(link.url)), token->isolate}}};
    }
    return session_message::LinkClicked{TerminalLinkClick{
        .link = LinkTarget::ScriptCommand{SharedText(std::move(link.url)), token->isolate}}};
}

} // namespace

SessionMessage handle_widget_message(const WidgetMessageRoute& route, WidgetMessage message) {
    if (auto* link = std::get_if<WidgetMessage::DefaultLink>(&message.value)) {
        return default_link_click(std::move(*link));
    }
    std::visit(tarvex_platform::variant::Overloaded{
                   [&](WidgetMessage::Callback& callback) {
                       call_back(route, callback.token, std::move(callback.args),
                                 callback.callback);
                   },
                   [](WidgetMessage::Noop&) {},
                   [&](WidgetMessage::EditorAction& edit) {
                       if (!route.registries.editors) return;
                       auto text = tarvex_widgets::render::apply_editor_action(
                           *route.registries.editors, edit.key, edit.action);
                       if (text && edit.on_change) {
                           call_back(route, edit.token, {std::move(*text)}, edit.on_change);
                       }
                   },
                   [&](WidgetMessage::MapViewMessage& view) {
                       if (!route.registries.map_views) return;
                       tarvex_widgets::render::apply_map_view_message(*route.registries.map_views,
                                                                      view.view_id, view.message);
                   },
                   [](WidgetMessage::DefaultLink&) {},
               },
               message.value);
    return session_message::Redraw{};
}

element::Element<SessionMessage> pane_widget_layer(const app::SessionRecord& record, PaneId pane,
                                                   bool main_pane) {
    const SessionData& data = record.data;
    if (!data.widget_root) return element::column<SessionMessage>();
    const tarvex_widgets::render::RenderContextScope context(data.widget_registries);
    const auto snapshot = data.widget_root->snapshot();
    std::vector<element::Element<WidgetMessage>> layers;
    for (const auto& [key, widget] : snapshot->widgets) {
        if (!shown_here(widget, pane, main_pane) || !widget.render) continue;
        element::NodePtr node = (*widget.render)();
        if (!node) continue;
        // A layer of a stack already gets what a fluid container around it would (filling
        // lengths the stack's room, the rest their own size); one widget fewer per layer is
        // one layer less for Qt to weigh at every repaint.
        layers.emplace_back(std::move(node));
    }
    if (layers.empty()) return element::column<SessionMessage>();
    // A stack takes the size of its first layer: the layer spans the pane instead, so a widget
    // is not cut to the bounds of one that sorts before it.
    element::Element<WidgetMessage> stack =
        element::stack<WidgetMessage>(std::move(layers)).width(element::fill).height(element::fill);
    return stack.map([route = WidgetMessageRoute{.session = record.id,
                                                 .runtime_tx = record.runtime_tx,
                                                 .registries = data.widget_registries}](
                         WidgetMessage message) -> SessionMessage {
        return handle_widget_message(route, std::move(message));
    });
}

} // namespace tarvex_ui::sessions
