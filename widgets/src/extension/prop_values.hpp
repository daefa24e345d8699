#pragma once

#include "element/color.hpp"
#include "element/geometry.hpp"
#include "element/length.hpp"
#include "session/runtime/store/store_binding.hpp"
#include "session/runtime/store/store_node.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tarvex_widgets::extension {

using tarvex_core::session::runtime::store::BindingCell;
using tarvex_core::session::runtime::store::BindingId;
using tarvex_core::session::runtime::store::StoreNode;
using tarvex_toolkit::element::Alignment;
using tarvex_toolkit::element::Color;
using tarvex_toolkit::element::Length;

/// What an element keeps of a store-binding token: fixed when the element is built; only the
/// cell's content changes after that.
struct ResolvedBinding {
    /// A display template with `{}` placeholders; used by text parts only.
    std::optional<std::string> format;
    /// Shown while the cell holds nothing the prop can use.
    std::optional<StoreNode> fallback;
    /// The live value, written by the session store on the runtime thread and read here
    /// without a lock.
    std::shared_ptr<const BindingCell> cell;
};

template <typename T> using StoreConverter = std::optional<T> (*)(const StoreNode&);

/// A prop that follows the store: its binding and how a stored value becomes the prop's.
template <typename T> struct BoundProp {
    ResolvedBinding binding;
    StoreConverter<T> convert;
};

/// The value of one bindable prop: given once, or bound to a live store value.
template <typename T> using Bindable = std::variant<T, BoundProp<T>>;

/// What a prop shows at this render: the static value; or the bound cell's value converted,
/// else the converted fallback, else none (the prop keeps the toolkit's default this time).
/// Reads the cell afresh on every call and keeps nothing.
template <typename T> [[nodiscard]] std::optional<T> current_value(const Bindable<T>& prop) {
    if (const T* value = std::get_if<T>(&prop)) return *value;
    const auto& bound = std::get<BoundProp<T>>(prop);
    if (bound.binding.cell) {
        const std::shared_ptr<const StoreNode> node = bound.binding.cell->load();
        if (node) {
            if (auto converted = bound.convert(*node)) return converted;
        }
    }
    if (!bound.binding.fallback) return std::nullopt;
    return bound.convert(*bound.binding.fallback);
}

/// Pixels as a prop length: none when not finite; a negative count is 0 and a larger one than
/// the prop limit is the limit.
[[nodiscard]] std::optional<Length> length_from_pixels(double pixels);
/// A spacing, padding or size: limited like `length_from_pixels`.
[[nodiscard]] std::optional<float> size_from_number(double value);
/// Any other number (a range, a value): none when not finite as a 32-bit float.
[[nodiscard]] std::optional<float> number_from_double(double value);
/// A CSS colour text, or none.
[[nodiscard]] std::optional<Color> color_from_text(std::string_view text);

/// A number node gives pixels; "fill" and "shrink" their lengths; another string is read as a
/// decimal number, whole and without spaces. Anything else gives none.
[[nodiscard]] std::optional<Length> length_from_store_node(const StoreNode& node);
/// A number node only: a numeric string gives none.
[[nodiscard]] std::optional<float> number_from_store_node(const StoreNode& node);
/// As `number_from_store_node`, limited like a size.
[[nodiscard]] std::optional<float> size_from_store_node(const StoreNode& node);
/// A string node holding a CSS colour.
[[nodiscard]] std::optional<Color> color_from_store_node(const StoreNode& node);

/// "left", "start", "center", "right", "end"; anything else is none.
[[nodiscard]] std::optional<Alignment> horizontal_alignment(std::string_view text);
/// "top", "start", "center", "bottom", "end"; anything else is none.
[[nodiscard]] std::optional<Alignment> vertical_alignment(std::string_view text);

} // namespace tarvex_widgets::extension
