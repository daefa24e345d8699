#include "element/element.hpp"
#include "extension/build_frame.hpp"
#include "extension/editor_ops.hpp"
#include "extension/element_ops.hpp"
#include "extension/prop_lookup.hpp"
#include "ops/op_binding.hpp"
#include "render/render_context.hpp"
#include "render/widget_look.hpp"

#include <v8.h>

#include <atomic>
#include <string>

namespace tarvex_widgets::extension {
namespace {

namespace el = tarvex_toolkit::element;
using tarvex_jsrt::ops::OpCall;
using tarvex_jsrt::ops::OpError;

constexpr char kSeparator = '\x1F';
constexpr double kLineHeightFactor = 1.3;
constexpr float kDefaultEditorSize = 16;

std::atomic<std::uint64_t> next_auto_editor{0};

// The token without its instance number, so an id names one content per isolate identity,
// across rebuilds.
std::string_view token_identity(std::string_view token) {
    const std::size_t at = token.find(kSeparator);
    return at == std::string_view::npos ? token : token.substr(at + 1);
}

std::optional<std::string> string_prop(const BuildFrame& frame, v8::Local<v8::Object> props,
                                       std::string_view key) {
    v8::Local<v8::Value> value;
    if (!lookup_prop(frame.context(), props, key).ToLocal(&value) || !value->IsString()) {
        return std::nullopt;
    }
    return tarvex_jsrt::convert::utf8(frame.context()->GetIsolate(), value.As<v8::String>());
}

struct EditorParts {
    std::shared_ptr<const render::EditorKeyHold> key;
    std::string token;
    std::string value;
    std::optional<std::string> placeholder;
    std::optional<float> padding;
    std::optional<float> size;
    std::optional<el::Length> height;
    SharedCallback on_change;
    std::shared_ptr<std::atomic<bool>> rendered = std::make_shared<std::atomic<bool>>(false);
};

template <typename T> std::optional<T> fixed_value(const std::optional<Bindable<T>>& prop) {
    if (!prop) return std::nullopt;
    return current_value(*prop);
}

el::NodePtr render_editor(const EditorParts& parts) {
    const bool first = !parts.rendered->exchange(true);
    const render::WidgetRegistries* registries = render::current_registries();
    if (registries == nullptr || !registries->editors) {
        return el::text("text editor unavailable").shared_node();
    }
    auto& editors = *registries->editors;
    auto& content = editors[parts.key->key()];
    if (first || !content) {
        content = std::make_shared<tarvex_toolkit::editor::Content>(parts.value);
    }
    const float size = parts.size.value_or(kDefaultEditorSize);
    auto editor =
        el::text_editor<WidgetMessage>(*content)
            .style(render::current_widget_styles()->text_editor)
            .line_height(el::LineHeight::relative(kLineHeightFactor))
            .on_action([key = parts.key->key(), token = parts.token,
                        on_change = parts.on_change](tarvex_toolkit::editor::Action action) {
                return WidgetMessage{
                    WidgetMessage::EditorAction{key, token, std::move(action), on_change}};
            });
    if (parts.padding) editor.padding(*parts.padding);
    if (parts.size) editor.size(size);
    if (parts.placeholder) editor.placeholder(*parts.placeholder);
    if (!parts.height) return editor.shared_node();
    el::Element<WidgetMessage> inner = editor;
    return el::scrollable<WidgetMessage>(std::move(inner)).height(*parts.height).shared_node();
}

std::expected<v8::Local<v8::Value>, OpError>
op_tarvex_widget_build_text_editor(OpCall& call, v8::Local<v8::Object> props, std::string token) {
    auto frame = BuildFrame::enter(call);
    if (!frame) return std::unexpected(frame.error());
    EditorParts parts;
    const std::optional<std::string> id = string_prop(*frame, props, "id");
    if (id && !id->empty()) {
        parts.key = std::make_shared<const render::EditorKeyHold>(
            std::string(token_identity(token)) + kSeparator + *id);
    } else {
        parts.key = std::make_shared<const render::EditorKeyHold>(
            std::string(1, kSeparator) + "auto" + kSeparator +
            std::to_string(next_auto_editor.fetch_add(1)));
    }
    parts.token = std::move(token);
    parts.value = string_prop(*frame, props, "value").value_or(std::string());
    parts.on_change = frame->callback(props, "onChange");
    const PropReader reader = frame->reader(props);
    parts.height = fixed_value(reader.length("height", Binding::Refused));
    parts.padding = fixed_value(reader.number("padding", NumberKind::Size, Binding::Refused));
    parts.size = fixed_value(reader.number("size", NumberKind::Size, Binding::Refused));
    parts.placeholder = string_prop(*frame, props, "placeholder");
    // The render procedure holds the key, so a mounted editor keeps its content.
    return wrap_element(call, make_element([parts] { return render_editor(parts); }));
}

} // namespace

tarvex_jsrt::runtime::OpDecl text_editor_op() {
    return tarvex_jsrt::ops::sync_op<op_tarvex_widget_build_text_editor>(
        "op_tarvex_widget_build_text_editor");
}

} // namespace tarvex_widgets::extension
