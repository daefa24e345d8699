#pragma once

#include "api_ops/ops_harness.hpp"
#include "channel/watch.hpp"
#include "element/node.hpp"
#include "extension/widget_message.hpp"
#include "extension/widgets_extension.hpp"
#include "session/runtime/store/store_watch.hpp"
#include "widget/widget_root.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tarvex_widgets::testing_support {

namespace el = tarvex_toolkit::element;

/// The engine's ops harness with the widgets extension in every isolate, over one registry.
/// Scripts reach the user's widget surface as `w`.
class WidgetHarness : public tarvex_engine::testing_support::OpsHarness {
protected:
    using TestIsolate = tarvex_engine::testing_support::TestIsolate;

    WidgetHarness() { extension_factory_ = extension::widgets_extension_factory(root_, nullptr); }

    /// A new isolate with `w`, the surface of the creator `creator` (a JSON text).
    TestIsolate&
    widget_isolate(tarvex_records::automations::IsolateId id = {},
                   std::optional<tarvex_records::script_packages::TarvexCapabilities> grants = {},
                   std::string_view creator = R"({"kind":"user"})") {
        TestIsolate& isolate = make_isolate(std::move(id), grants);
        run(isolate, "globalThis.w = __tarvex_make_widgets(" + std::string(creator) + ");");
        return isolate;
    }

    /// The node the widget `name` of `creator` renders now; null when it is not mounted.
    el::NodePtr render(std::string_view name, std::string_view creator = R"({"kind":"user"})") {
        const auto snapshot = root_.snapshot();
        auto found =
            snapshot->widgets.find(widget::WidgetKey{std::string(creator), std::string(name)});
        if (found == snapshot->widgets.end()) return nullptr;
        return (*found->second.render)();
    }

    /// Applies the open store writes to the bound cells.
    void commit_store() {
        (void)tarvex_core::session::runtime::store::store_deliver_watches(state_->store);
    }

    widget::WidgetRoot root_{std::make_shared<tarvex_platform::channel::WatchSender<std::uint64_t>>(
        tarvex_platform::channel::make_watch<std::uint64_t>(0).first)};
};

/// The content of the first text node at or below `node`, in tree order.
inline std::string first_text(const el::Node& node) {
    if (const auto* text = std::get_if<el::TextProps>(&node.props)) return text->content;
    for (const el::NodePtr& child : node.children) {
        std::string found = first_text(*child);
        if (!found.empty()) return found;
    }
    return {};
}

/// The contents of every text node below `node`, in tree order.
inline std::vector<std::string> all_texts(const el::Node& node) {
    std::vector<std::string> found;
    std::function<void(const el::Node&)> visit = [&](const el::Node& at) {
        if (const auto* text = std::get_if<el::TextProps>(&at.props))
            found.push_back(text->content);
        for (const el::NodePtr& child : at.children)
            visit(*child);
    };
    visit(node);
    return found;
}

/// The widget message a pressed button or mouse area below `node` sends, if any.
inline const extension::WidgetMessage* press_of(const el::Node& node) {
    if (const auto* button = std::get_if<el::ButtonProps>(&node.props)) {
        if (button->on_press) return std::any_cast<extension::WidgetMessage>(&*button->on_press);
    }
    if (const auto* area = std::get_if<el::MouseAreaProps>(&node.props)) {
        if (area->on_press) return std::any_cast<extension::WidgetMessage>(&*area->on_press);
    }
    for (const el::NodePtr& child : node.children) {
        if (const auto* found = press_of(*child)) return found;
    }
    return nullptr;
}

} // namespace tarvex_widgets::testing_support
