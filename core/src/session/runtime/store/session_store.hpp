#pragma once

#include "automations/callback_lease.hpp"
#include "json/value.hpp"
#include "session/runtime/origin.hpp"
#include "session/runtime/store/store_binding.hpp"
#include "session/runtime/store/store_node.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tarvex_core::session::runtime::store {

using tarvex_records::automations::CallbackLease;

/// One write of the open batch, in the turn's journal.
struct StoreWrite {
    StorePath path;
    Origin origin;
    StoreNode value;
    IsolateId writer; // the main isolate for the runtime's own writers
    std::uint32_t depth = 0;
};

/// A watch on a store path: coalesced (once per turn, with the value after the batch) or
/// per-write (once for every related write, in write order).
struct StoreWatch {
    StorePath path;
    Origin origin;
    IsolateId watcher;
    std::uint64_t callback_id = 0; // index in the watcher's table of stored callbacks
    bool per_write = false;
    CallbackLease lease{};
};

/// A write refused because it would take its producer's subtree over a limit.
struct StoreBudgetError {
    std::string producer;
    std::uint64_t entries = 0;
    std::uint64_t bytes = 0;
    std::uint64_t max_entries = 0;
    std::uint64_t max_bytes = 0;

    [[nodiscard]] std::string text() const;
};

struct StoreWritten {
    /// This write is the producer's first to hold two keys equal ignoring ASCII case, so the
    /// caller tells the user once.
    bool first_duplicate_keys = false;
};

struct OriginIsolateHash {
    [[nodiscard]] std::size_t operator()(const std::pair<Origin, IsolateId>& key) const;
};

constexpr std::uint64_t kStoreMaxEntries = 100'000;
constexpr std::uint64_t kStoreMaxBytes = 16'777'216;
/// Displaced previous-generation roots kept for the catalogue notices to release.
constexpr std::size_t kMaxRetiredRoots = 64;

/// The session's tree of published values, one root per producer. Writes go into the
/// producer's pending root and the turn's journal at once; the writing isolate reads its own
/// writes immediately while every other isolate reads the committed state until the run loop
/// commits the batch, once per turn.
///
/// Lives on the session runtime thread and is touched only there, except the binding cells and
/// the binding registry, which the GUI reads.
struct SessionStore {
    using RootMap = std::unordered_map<Origin, StoreNode, OriginHash>;
    using UsageMap = std::unordered_map<Origin, StoreSize, OriginHash>;

    std::vector<StoreNode> retired;
    std::vector<StoreWrite> journal;
    std::vector<std::optional<StoreWatch>> watches; // a token is a position; slots stay empty
    std::vector<StoreBinding> bindings;
    RootMap committed;
    UsageMap committed_usage;
    RootMap previous;
    UsageMap pending_usage;
    RootMap pending;
    std::unordered_map<BindingKey, BindingId, BindingKeyHash> binding_keys;
    std::unordered_map<Origin, BindingIndexNode, OriginHash> binding_index;
    std::shared_ptr<BindingRegistry> binding_registry = std::make_shared<BindingRegistry>();
    std::unordered_set<Origin, OriginHash> duplicate_key_warned;
    std::unordered_set<std::pair<Origin, IsolateId>, OriginIsolateHash> foreign_write_warned;
    std::uint64_t max_entries = kStoreMaxEntries;
    std::uint64_t max_bytes = kStoreMaxBytes;
    bool bindings_dirty = false;
    /// Per producer written in the open batch: its only writer, or none when several isolates
    /// wrote. A sole writer's head read is its pending root, so reads need no journal walk.
    std::unordered_map<Origin, std::optional<IsolateId>, OriginHash> batch_writers;
};

/// Writes `value` at `path` of `origin`'s root, or refuses the whole write when it would take
/// the producer over its entry or byte budget (the store is then unchanged). A write through a
/// non-object value replaces it by an object.
[[nodiscard]] std::expected<StoreWritten, StoreBudgetError>
store_write(SessionStore& store, const Origin& origin, StorePath path,
            const tarvex_platform::json::Value& value, const IsolateId& writer,
            std::uint32_t depth);

/// The node at `path` as `reader` sees it: the committed state with `reader`'s own writes of
/// the open batch applied in order; never another isolate's pending writes.
[[nodiscard]] std::optional<StoreNode> store_get_node(const SessionStore& store,
                                                      const Origin& origin,
                                                      std::span<const std::string> path,
                                                      const IsolateId& reader);

/// `store_get_node` for the main isolate, as a JSON value.
[[nodiscard]] std::optional<tarvex_platform::json::Value>
store_get_value(const SessionStore& store, const Origin& origin, std::span<const std::string> path);

/// What a keys or kind read finds without building values: the node at the path, and the
/// keys that the reader's own pending writes below the path add.
struct StoreLookup {
    std::optional<StoreNode> node;
    std::vector<std::string> extra_keys; // spelled as written, in journal order
};

/// Absent when neither a node nor a pending key exists at `path` for `reader`.
[[nodiscard]] std::optional<StoreLookup> store_lookup_path(const SessionStore& store,
                                                           const Origin& origin,
                                                           std::span<const std::string> path,
                                                           const IsolateId& reader);

/// The keys a keys read lists: an object node's own keys in stored order, then each extra key
/// not already listed (ignoring ASCII case).
[[nodiscard]] std::vector<std::string> store_lookup_keys(const StoreLookup& lookup);

/// The node at `path` one generation back: during `reader`'s own open batch the committed
/// state, otherwise the previous generation (absent before the producer's second commit).
[[nodiscard]] std::optional<StoreNode> store_previous_node(const SessionStore& store,
                                                           const Origin& origin,
                                                           std::span<const std::string> path,
                                                           const IsolateId& reader);

/// Closes the batch: pending roots become committed, the roots they replace the previous
/// generation. Returns the batch's journal, possibly empty. Copies no value.
[[nodiscard]] std::vector<StoreWrite> store_commit(SessionStore& store);

/// Forgets the open batch and everything the old scripts registered (watches, bindings,
/// warnings given); published values, their previous generation and usage stay.
void store_reset_for_reload(SessionStore& store);

} // namespace tarvex_core::session::runtime::store
