#pragma once

#include "ops/errors.hpp"
#include "runtime/extension.hpp"

#include <v8.h>

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace tarvex_jsrt::ops {
class OpCall;
}

// The bodies of the `tarvex_mapper` operations, bound over the declarations that refuse as
// without a mapper. Each group binds its own.

namespace tarvex_engine::api_ops::mapper {

/// The accessors of `JSArea` and `JSRoom` handles: no grant, no mapper (but the ephemeral test).
void bind_handle_ops(std::vector<tarvex_jsrt::runtime::OpDecl>& decls);
/// Areas: listing, lookup, create, rename, delete, the text searches and external ids.
void bind_area_ops(std::vector<tarvex_jsrt::runtime::OpDecl>& decls);
/// Rooms, exits, tags, properties, labels and shapes.
void bind_room_ops(std::vector<tarvex_jsrt::runtime::OpDecl>& decls);
/// The route and nearest-room searches.
void bind_route_ops(std::vector<tarvex_jsrt::runtime::OpDecl>& decls);
/// Export and import of whole areas.
void bind_transfer_ops(std::vector<tarvex_jsrt::runtime::OpDecl>& decls);

/// Every group above.
void bind_mapper_ops(std::vector<tarvex_jsrt::runtime::OpDecl>& decls);

using ValueResult = std::expected<v8::Local<v8::Value>, tarvex_jsrt::ops::OpError>;

/// `text` as a string, or undefined when there is none.
[[nodiscard]] ValueResult text_or_undefined(tarvex_jsrt::ops::OpCall& call,
                                            const std::optional<std::string>& text);

} // namespace tarvex_engine::api_ops::mapper
