#pragma once

#include "json/value.hpp"
#include "session/runtime/catalogue/runtime_catalogue.hpp"
#include "session/runtime/gmcp/gmcp_state.hpp"
#include "session/runtime/store/session_store.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_core::session::runtime::gmcp {

/// Most segments of the store path a message name maps to.
constexpr std::size_t kMaxNameSegments = 64;

/// Stores one inbound message under the gmcp producer: at the path of its dot-separated name,
/// its data parsed as JSON (kept as a string when it is not JSON; null without data), merged
/// into the stored object for merge keys, with the player list and item list kept up to date
/// for Room.AddPlayer/RemovePlayer and Char.Items.Add/Remove/Update. Every message is counted
/// in the catalogue first, even one whose name maps to no path (then nothing is stored).
///
/// Returns the notices to echo, in order: Core.Goodbye's, then the store-budget notice (once
/// per session runtime). The caller holds the store for the call; `catalogue` is touched
/// before the store.
[[nodiscard]] std::vector<std::string> gmcp_ingest_message(GmcpState& state,
                                                           store::SessionStore& store,
                                                           catalogue::RuntimeCatalogue& catalogue,
                                                           std::string_view name,
                                                           std::optional<std::string_view> data);

/// One store write under the gmcp producer as the main isolate; a refusal for the producer's
/// budget is logged (at a bounded rate) and adds the budget notice to `notices` the first time.
void gmcp_store_write(GmcpState& state, store::SessionStore& store, store::StorePath path,
                      const tarvex_platform::json::Value& value, std::vector<std::string>& notices);

/// An item's id as text: an object's "id" member when it is a number or a string, a number's
/// JSON text, a string itself; none otherwise. So 5 and "5" are the same id; 5 and 5.0 are not.
[[nodiscard]] std::optional<std::string>
gmcp_item_id_text(const tarvex_platform::json::Value& value);

/// Same kind and value; object members compared by name whatever their order; an integer never
/// equals a float.
[[nodiscard]] bool json_equal(const tarvex_platform::json::Value& a,
                              const tarvex_platform::json::Value& b);

/// `incoming`'s members set into `stored`: objects under the same name merge recursively, any
/// other value replaces the stored one in its place or is appended when new.
void json_object_deep_merge(tarvex_platform::json::Object& stored,
                            const tarvex_platform::json::Object& incoming);

} // namespace tarvex_core::session::runtime::gmcp
