#include "sessions/pane_widget_layer.hpp"

#include "automations/isolate_token.hpp"
#include "element/element.hpp"
#include "logging/log.hpp"
#include "render/render_context.hpp"
#include "sessions/link_actions.hpp"
#include "sessions/session_update.hpp"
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
using Task = tarvex_toolkit::task::Task<SessionMessage>;
using tarvex_widgets::extension::SharedCallback;
using tarvex_widgets::extension::WidgetMessage;

constexpr logging::Target kLog{"tarvex_ui::sessions"};

bool shown_here(const tarvex_widgets::widget::MountedWidget& widget, PaneId pane, LayerPane layer) {
    if (!widget.enabled) return false;
    if (layer == LayerPane::Main) return !widget.target || *widget.target == 0;
    return widget.target && *widget.target == static_cast<std::int64_t>(pane);
}

// A token that does not parse names no live isolate: instance 0 and the main identity, which
// the runtime drops as stale. The call takes the road of every other GUI action towards the
// runtime, with the same log lines.
Task call_back(const SessionRecord& record, const std::string& token, std::vector<std::string> args,
               const SharedCallback& callback) {
    if (!callback) return {};
    const tarvex_records::automations::IsolateToken parsed =
        tarvex_records::automations::parse_isolate_token(token).value_or(
            tarvex_records::automations::IsolateToken{});
    return session_send_runtime_message(
        record, action::CallScriptFunction{
                    .args = std::make_shared<const std::vector<std::string>>(std::move(args)),
                    .function = {callback->id()},
                    .isolate = parsed.isolate,
                    .token_number = parsed.instance,
                });
}

// The default Markdown link handler's click, on the road of terminal links: a web link is
// opened once its host is trusted; a command goes as the script's own unless its label hid
// it, when it waits for the user's consent like a server's.
Task default_link_click(WidgetMessage::DefaultLink link) {
    using tarvex_core::session::LinkTarget;
    using tarvex_records::terminal_text::SharedText;
    const auto clicked = [](LinkTarget target) {
        return tarvex_toolkit::task::done(SessionMessage(
            session_message::LinkClicked{TerminalLinkClick{.link = std::move(target)}}));
    };
    if (link_trust_host(link.url)) return clicked(LinkTarget::Url{SharedText(std::move(link.url))});
    // Sent as the widget's isolate's own, which must be allowed to send, with or without the
    // user's consent; a token that does not parse names no isolate that could be.
    auto token = tarvex_records::automations::parse_isolate_token(link.token);
    if (!token) {
        logging::error(kLog, "Refused a widget link with a malformed isolate token");
        return {};
    }
    if (link.relabelled) {
        return clicked(LinkTarget::ServerCommand{SharedText(std::move(link.url)), token->isolate});
    }
    return clicked(LinkTarget::ScriptCommand{SharedText(std::move(link.url)), token->isolate});
}

} // namespace

Task handle_widget_message(const SessionRecord& record, WidgetMessage message) {
    const tarvex_widgets::render::WidgetRegistries& registries = record.data.widget_registries;
    return std::visit(
        tarvex_platform::variant::Overloaded{
            [&](WidgetMessage::Callback& callback) {
                return call_back(record, callback.token, std::move(callback.args),
                                 callback.callback);
            },
            [](WidgetMessage::Noop&) { return Task{}; },
            [&](WidgetMessage::EditorAction& edit) {
                if (!registries.editors) return Task{};
                auto text = tarvex_widgets::render::apply_editor_action(*registries.editors,
                                                                        edit.key, edit.action);
                if (!text || !edit.on_change) return Task{};
                return call_back(record, edit.token, {std::move(*text)}, edit.on_change);
            },
            [&](WidgetMessage::MapViewMessage& view) {
                if (registries.map_views) {
                    tarvex_widgets::render::apply_map_view_message(*registries.map_views,
                                                                   view.view_id, view.message);
                }
                return Task{};
            },
            [](WidgetMessage::DefaultLink& link) { return default_link_click(std::move(link)); },
        },
        message.value);
}

element::Element<SessionMessage> pane_widget_layer(const SessionRecord& record, PaneId pane,
                                                   LayerPane layer) {
    const SessionData& data = record.data;
    if (!data.widget_root) return element::column<SessionMessage>();
    const tarvex_widgets::render::RenderContextScope context(data.widget_registries);
    const auto snapshot = data.widget_root->snapshot();
    std::vector<element::Element<WidgetMessage>> layers;
    for (const auto& [key, widget] : snapshot->widgets) {
        if (!shown_here(widget, pane, layer) || !widget.render) continue;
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
    return stack.map([](WidgetMessage message) {
        return SessionMessage(session_message::ScriptWidget{std::move(message)});
    });
}

} // namespace tarvex_ui::sessions
