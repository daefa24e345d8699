#pragma once

#include "extension/prop_values.hpp"

#include <v8.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tarvex_widgets::extension {

/// The live cell of a binding id as the calling isolate may see it: null for an id the
/// session never minted, or one this isolate's own `bind` did not return.
using BindingLookup = std::function<std::shared_ptr<const BindingCell>(BindingId)>;

/// The binding a script value stands for: an object whose `__tarvexStoreBinding` is a number
/// naming a cell `lookup` finds, with its `fallback` (JSON text; dropped when it does not parse)
/// and its `format` text. None for any other value; an unknown id is logged as a warning.
/// Never leaves an exception pending, except the engine's termination.
[[nodiscard]] std::optional<ResolvedBinding> resolve_store_binding(v8::Local<v8::Context> context,
                                                                   const BindingLookup& lookup,
                                                                   v8::Local<v8::Value> value);

/// The display text of a bound text part now: the cell's value (the fallback while it holds
/// null), a string as it is, null as the empty text, anything else as compact JSON; with a
/// format, every `{}` in it replaced by that text. Reads the cell without a lock.
[[nodiscard]] std::string format_bound_value(const ResolvedBinding& binding);

} // namespace tarvex_widgets::extension
