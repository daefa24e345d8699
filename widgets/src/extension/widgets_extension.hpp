#pragma once

#include "extensions.hpp"
#include "runtime/extension.hpp"
#include "session/runtime/mapper.hpp"
#include "widget/widget_root.hpp"

#include <span>
#include <string_view>

namespace tarvex_jsrt::runtime {
class OpState;
}

namespace tarvex_widgets::extension {

inline constexpr std::string_view kWidgetsExtensionName = "tarvex_widgets";
inline constexpr std::string_view kWidgetsEntrySpecifier = "ext:tarvex_widgets/widgets.ts";

/// The JavaScript of "ext:tarvex_widgets/widgets.ts", turned from TypeScript while building.
[[nodiscard]] std::string_view widgets_entry_source();

/// The extension's 21 operations by name, in table order.
[[nodiscard]] std::span<const std::string_view> widgets_op_names();

/// Puts the session's registry and mapper into a new isolate's op state, replacing earlier
/// entries of the same types, with a fresh callback release list.
void widgets_op_state_init(tarvex_jsrt::runtime::OpState& state, const widget::WidgetRoot& root,
                           const tarvex_core::session::runtime::SharedMapper& mapper);

/// The `tarvex_widgets` extension of one isolate over the session's registry and mapper.
[[nodiscard]] tarvex_jsrt::runtime::Extension
widgets_extension_init(widget::WidgetRoot root, tarvex_core::session::runtime::SharedMapper mapper);

/// What a session hands its engine: the widgets extension for every isolate it builds, reload
/// included, over copies of the session's registry handles and mapper.
[[nodiscard]] tarvex_engine::ExtensionFactory
widgets_extension_factory(widget::WidgetRoot root,
                          tarvex_core::session::runtime::SharedMapper mapper);

} // namespace tarvex_widgets::extension
