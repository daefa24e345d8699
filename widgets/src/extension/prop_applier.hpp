#pragma once

#include "element/node.hpp"
#include "extension/prop_values.hpp"

#include <functional>
#include <utility>
#include <vector>

namespace tarvex_widgets::extension {

/// One render step of an element: applies one prop to the GUI node under construction. Kept in
/// the element's fixed prop order and run in that order at every render; a bound prop reads
/// its cell afresh each time and leaves the node alone when nothing converts.
using PropApplier = std::function<void(tarvex_toolkit::element::Node&)>;
using PropAppliers = std::vector<PropApplier>;

/// An applier setting `prop`'s current value with `set(node, value)`.
template <typename T, typename Set> [[nodiscard]] PropApplier applier(Bindable<T> prop, Set set) {
    return [prop = std::move(prop), set](tarvex_toolkit::element::Node& node) {
        if (auto value = current_value(prop)) set(node, *value);
    };
}

/// Appends the applier of `prop` when the prop is present.
template <typename T, typename Set>
void add_applier(PropAppliers& appliers, std::optional<Bindable<T>> prop, Set set) {
    if (prop) appliers.push_back(applier(std::move(*prop), set));
}

inline void apply_all(const PropAppliers& appliers, tarvex_toolkit::element::Node& node) {
    for (const PropApplier& apply : appliers)
        apply(node);
}

} // namespace tarvex_widgets::extension
