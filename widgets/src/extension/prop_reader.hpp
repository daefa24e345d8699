#pragma once

#include "extension/prop_values.hpp"
#include "extension/store_binding_token.hpp"

#include <v8.h>

#include <optional>
#include <string>
#include <string_view>

namespace tarvex_widgets::extension {

/// Whether a prop may follow the store; where it may not, a token is an unusable value.
enum class Binding { Allowed, Refused };

/// What a number prop holds: a spacing, padding or size (limited like a length), or any
/// finite number (a range, a value).
enum class NumberKind { Size, Any };

/// Reads the props object of one builder call, on the session's runtime thread. No reader
/// raises into the script: a value it cannot use (a throwing getter included) makes the prop
/// absent, so the element keeps the toolkit's default for it.
class PropReader {
public:
    PropReader(v8::Local<v8::Context> context, v8::Local<v8::Object> props,
               const BindingLookup& lookup)
        : context_(context), props_(props), lookup_(lookup) {}

    /// A number of pixels, "fill" or "shrink", or another text read as a number.
    [[nodiscard]] std::optional<Bindable<Length>> length(std::string_view key,
                                                         Binding binding = Binding::Allowed) const;
    /// The script's number conversion (null is 0, "8px" absent).
    [[nodiscard]] std::optional<Bindable<float>> number(std::string_view key, NumberKind kind,
                                                        Binding binding = Binding::Allowed) const;
    /// The value's text as a CSS colour (the number 123 reads as the text "123").
    [[nodiscard]] std::optional<Bindable<Color>> color(std::string_view key) const;
    /// Never bound: "left", "start", "center", "right", "end".
    [[nodiscard]] std::optional<Alignment> horizontal_alignment(std::string_view key) const;
    /// Never bound: "top", "start", "center", "bottom", "end".
    [[nodiscard]] std::optional<Alignment> vertical_alignment(std::string_view key) const;
    /// Never bound: the value's text, for the builder to match; none when it is undefined.
    [[nodiscard]] std::optional<std::string> keyword(std::string_view key) const;

private:
    [[nodiscard]] v8::MaybeLocal<v8::Value> lookup(std::string_view key) const;
    [[nodiscard]] std::optional<ResolvedBinding> resolve(v8::Local<v8::Value> value) const;
    [[nodiscard]] std::optional<std::string> text(std::string_view key) const;

    v8::Local<v8::Context> context_;
    v8::Local<v8::Object> props_;
    const BindingLookup& lookup_;
};

} // namespace tarvex_widgets::extension
