#include "extension/prop_reader.hpp"

#include "convert/strings.hpp"
#include "extension/prop_lookup.hpp"

namespace tarvex_widgets::extension {
namespace {

template <typename T>
std::optional<Bindable<T>> bound(std::optional<ResolvedBinding> binding,
                                 StoreConverter<T> convert) {
    if (!binding) return std::nullopt;
    return Bindable<T>(BoundProp<T>{std::move(*binding), convert});
}

template <typename T> std::optional<Bindable<T>> fixed(std::optional<T> value) {
    if (!value) return std::nullopt;
    return Bindable<T>(std::move(*value));
}

} // namespace

v8::MaybeLocal<v8::Value> PropReader::lookup(std::string_view key) const {
    return lookup_prop(context_, props_, key);
}

std::optional<ResolvedBinding> PropReader::resolve(v8::Local<v8::Value> value) const {
    return resolve_store_binding(context_, lookup_, value);
}

std::optional<Bindable<Length>> PropReader::length(std::string_view key, Binding binding) const {
    v8::Local<v8::Value> value;
    if (!lookup(key).ToLocal(&value)) return std::nullopt;
    if (binding == Binding::Allowed) {
        if (auto bound_length = bound<Length>(resolve(value), &length_from_store_node)) {
            return bound_length;
        }
    }
    // Read again: the value given as a plain one is what a getter answers now.
    if (!lookup(key).ToLocal(&value)) return std::nullopt;
    if (value->IsNumber()) return fixed(length_from_pixels(value.As<v8::Number>()->Value()));
    if (!value->IsString()) return std::nullopt;
    const std::string text =
        tarvex_jsrt::convert::utf8(context_->GetIsolate(), value.As<v8::String>());
    if (text == "fill") return Bindable<Length>(Length::fill());
    if (text == "shrink") return Bindable<Length>(Length::shrink());
    const auto number = script_number(context_, value);
    if (!number) return std::nullopt;
    return fixed(length_from_pixels(*number));
}

std::optional<Bindable<float>> PropReader::number(std::string_view key, NumberKind kind,
                                                  Binding binding) const {
    v8::Local<v8::Value> value;
    if (!lookup(key).ToLocal(&value)) return std::nullopt;
    const StoreConverter<float> convert =
        kind == NumberKind::Size ? &size_from_store_node : &number_from_store_node;
    if (binding == Binding::Allowed) {
        if (auto bound_number = bound<float>(resolve(value), convert)) return bound_number;
    }
    const auto number = script_number(context_, value);
    if (!number) return std::nullopt;
    return fixed(kind == NumberKind::Size ? size_from_number(*number)
                                          : number_from_double(*number));
}

std::optional<Bindable<Color>> PropReader::color(std::string_view key) const {
    v8::Local<v8::Value> value;
    if (!lookup(key).ToLocal(&value)) return std::nullopt;
    if (auto bound_color = bound<Color>(resolve(value), &color_from_store_node)) return bound_color;
    if (!lookup(key).ToLocal(&value)) return std::nullopt;
    return fixed(color_from_text(script_text(context_, value).value_or(std::string())));
}

std::optional<std::string> PropReader::text(std::string_view key) const {
    v8::Local<v8::Value> value;
    if (!lookup(key).ToLocal(&value)) return std::nullopt;
    return script_text(context_, value);
}

std::optional<Alignment> PropReader::horizontal_alignment(std::string_view key) const {
    const auto value = text(key);
    if (!value) return std::nullopt;
    return extension::horizontal_alignment(*value);
}

std::optional<Alignment> PropReader::vertical_alignment(std::string_view key) const {
    const auto value = text(key);
    if (!value) return std::nullopt;
    return extension::vertical_alignment(*value);
}

std::optional<std::string> PropReader::keyword(std::string_view key) const {
    v8::Local<v8::Value> value;
    if (!lookup(key).ToLocal(&value) || value->IsUndefined()) return std::nullopt;
    return script_text(context_, value);
}

} // namespace tarvex_widgets::extension
