#pragma once

#include "extension/element.hpp"
#include "runtime/extension.hpp"

#include <vector>

namespace v8 {
class Value;
template <class T> class Local;
} // namespace v8

namespace tarvex_jsrt::ops {
class OpCall;
}

namespace tarvex_widgets::extension {

/// `op_tarvex_widget_build_element_list`, `op_tarvex_widget_push_element` and
/// `op_tarvex_widget_isolate_token`, in that order.
[[nodiscard]] std::vector<tarvex_jsrt::runtime::OpDecl> element_ops();

/// A new host object holding `element`: what every builder returns. Undefined, with the
/// engine's exception pending, when the object cannot be made.
[[nodiscard]] v8::Local<v8::Value> wrap_element(tarvex_jsrt::ops::OpCall& call, Element element);

} // namespace tarvex_widgets::extension
