#pragma once

#include "engine.hpp"
#include "runtime/extension.hpp"
#include "widget/widget_root.hpp"

#include <cstddef>
#include <vector>

namespace tarvex_widgets::extension {

/// `op_tarvex_widget_create`, `_remove`, `_set_enabled`, `_list` and `_exists`, in that order:
/// the mount operations over the session's widget registry in the isolate's op state.
[[nodiscard]] std::vector<tarvex_jsrt::runtime::OpDecl> registry_ops();

/// After an engine build: unmounts the widgets of every package creator that build did not load
/// at that version, so nothing is left of them to draw or to call back. The user's, modules' and
/// loaded packages' widgets stay. The number unmounted.
std::size_t remove_unloaded_package_widgets(widget::WidgetRoot& root,
                                            const tarvex_engine::PackageLoaded& loaded);

} // namespace tarvex_widgets::extension
