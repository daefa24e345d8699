#include "extension/element_ops.hpp"

#include "ops/op_binding.hpp"
#include "ops_state.hpp"

#include <v8.h>

#include <memory>
#include <string>

namespace tarvex_widgets::extension {
namespace {

using tarvex_engine::LinkIsolateToken;
using tarvex_jsrt::ops::OpCall;
using tarvex_jsrt::ops::Wrapped;

constexpr std::string_view kMainIsolateToken = "main";

v8::Local<v8::Value> wrap(OpCall& call, const tarvex_jsrt::handles::WrapperType& type,
                          auto payload) {
    v8::Local<v8::Object> object;
    if (!call.wrappers().wrap(call.context(), type, std::move(payload)).ToLocal(&object)) {
        return v8::Undefined(call.isolate());
    }
    return object;
}

v8::Local<v8::Value> op_tarvex_widget_build_element_list(OpCall& call) {
    return wrap(call, ElementList::kWrapperType, std::make_unique<ElementList>());
}

void op_tarvex_widget_push_element(OpCall&, Wrapped<ElementList> list, Wrapped<Element> child) {
    list.payload->push(*child.payload);
}

tarvex_platform::Result<std::string> op_tarvex_widget_isolate_token(OpCall& call) {
    if (!call.state().has<LinkIsolateToken>()) return std::string(kMainIsolateToken);
    auto token = call.state().borrow<LinkIsolateToken>();
    if (!token) return std::unexpected(std::move(token.error()));
    return (*token)->text;
}

} // namespace

std::vector<tarvex_jsrt::runtime::OpDecl> element_ops() {
    using tarvex_jsrt::ops::sync_op;
    return {
        sync_op<op_tarvex_widget_build_element_list>("op_tarvex_widget_build_element_list"),
        sync_op<op_tarvex_widget_push_element>("op_tarvex_widget_push_element"),
        sync_op<op_tarvex_widget_isolate_token>("op_tarvex_widget_isolate_token"),
    };
}

v8::Local<v8::Value> wrap_element(OpCall& call, Element element) {
    return wrap(call, Element::kWrapperType, std::make_unique<Element>(std::move(element)));
}

} // namespace tarvex_widgets::extension
