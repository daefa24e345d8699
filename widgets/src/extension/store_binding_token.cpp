#include "extension/store_binding_token.hpp"

#include "convert/strings.hpp"
#include "extension/prop_lookup.hpp"
#include "json/value.hpp"
#include "logging/log.hpp"

#include <string>
#include <string_view>

namespace tarvex_widgets::extension {
namespace {

namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_widgets::extension"};

std::optional<StoreNode> fallback_node(v8::Local<v8::Context> context,
                                       v8::Local<v8::Object> token) {
    v8::Local<v8::Value> value;
    if (!lookup_prop(context, token, "fallback").ToLocal(&value) || !value->IsString()) {
        return std::nullopt;
    }
    const std::string text =
        tarvex_jsrt::convert::utf8(context->GetIsolate(), value.As<v8::String>());
    auto parsed = tarvex_platform::json::parse(text);
    if (!parsed) return std::nullopt;
    return tarvex_core::session::runtime::store::store_node_from_json_value(*parsed).node;
}

std::optional<std::string> format_text(v8::Local<v8::Context> context,
                                       v8::Local<v8::Object> token) {
    v8::Local<v8::Value> value;
    if (!lookup_prop(context, token, "format").ToLocal(&value) || !value->IsString()) {
        return std::nullopt;
    }
    return tarvex_jsrt::convert::utf8(context->GetIsolate(), value.As<v8::String>());
}

constexpr std::string_view kPlaceholder = "{}";

std::string display_text(const StoreNode& node) {
    if (node.is_null()) return {};
    if (const std::string* text = node.as_string()) return *text;
    return tarvex_core::session::runtime::store::store_node_to_json(node);
}

} // namespace

std::optional<ResolvedBinding> resolve_store_binding(v8::Local<v8::Context> context,
                                                     const BindingLookup& lookup,
                                                     v8::Local<v8::Value> value) {
    if (!value->IsObject()) return std::nullopt;
    const v8::Local<v8::Object> token = value.As<v8::Object>();
    v8::Local<v8::Value> id_value;
    if (!lookup_prop(context, token, "__tarvexStoreBinding").ToLocal(&id_value) ||
        !id_value->IsNumber()) {
        return std::nullopt;
    }
    // ToInt32 of a number cannot run script; its bits are the id.
    const auto id = static_cast<BindingId>(id_value->Int32Value(context).FromMaybe(0));
    std::shared_ptr<const BindingCell> cell = lookup ? lookup(id) : nullptr;
    if (!cell) {
        logging::warn(
            kLog, "tarvex widgets: unknown store-binding token id {}; rendering it as absent", id);
        return std::nullopt;
    }
    return ResolvedBinding{.format = format_text(context, token),
                           .fallback = fallback_node(context, token),
                           .cell = std::move(cell)};
}

std::string format_bound_value(const ResolvedBinding& binding) {
    const std::shared_ptr<const StoreNode> current = binding.cell ? binding.cell->load() : nullptr;
    const StoreNode* shown = current.get();
    if ((!shown || shown->is_null()) && binding.fallback) shown = &*binding.fallback;
    const std::string value = shown ? display_text(*shown) : std::string();
    if (!binding.format) return value;

    const std::string_view format = *binding.format;
    std::string text;
    std::size_t copied = 0;
    for (std::size_t at = format.find(kPlaceholder); at != std::string_view::npos;
         at = format.find(kPlaceholder, copied)) {
        text.append(format.substr(copied, at - copied)).append(value);
        copied = at + kPlaceholder.size();
    }
    text.append(format.substr(copied));
    return text;
}

} // namespace tarvex_widgets::extension
