/*
 * Keeps a session store's watches and bindings and works out which of them a batch of writes
 * affects. Registration appends to lists in the store, so positions serve as tokens and ids;
 * bindings are also filed per origin in a tree of lower-cased segments. A delivery pass commits
 * the journal, refreshes the cells of affected bindings, then builds per-write and coalesced
 * deliveries from that same journal. The deliveries are returned to the caller, not sent from
 * here.
 */
#include "session/runtime/store/store_watch.hpp"

#include "logging/log.hpp"
#include "session/runtime/store/store_path.hpp"
#include "text/ascii.hpp"

#include <algorithm>
#include <limits>
#include <set>

namespace tarvex_core::session::runtime::store {

namespace logging = tarvex_platform::logging;
using tarvex_platform::text::to_ascii_lowercase;

namespace {

constexpr logging::Target kLog{"tarvex_core::session::runtime::store"};

std::uint32_t capped_u32(std::size_t value) {
    return static_cast<std::uint32_t>(
        std::min<std::size_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

// Recurses once per tree level, so the stack it uses grows with the longest bound path.
void collect_subtree(const BindingIndexNode& node, std::set<BindingId>& ids) {
    ids.insert(node.ids.begin(), node.ids.end());
    for (const auto& [segment, child] : node.children)
        collect_subtree(*child, ids);
}

// Walks the binding tree along each written path, taking the ids at every node passed, then
// everything below the last one. With bindings at a, a.b.c and a.d, a write to a.b refreshes a and
// a.b.c but not a.d. The set keeps a binding touched by several writes from being refreshed twice.
std::set<BindingId> bindings_to_refresh(const SessionStore& store,
                                        const std::vector<StoreWrite>& journal) {
    std::set<BindingId> ids;
    for (const StoreWrite& write : journal) {
        auto root = store.binding_index.find(write.origin);
        if (root == store.binding_index.end()) continue;
        const BindingIndexNode* node = &root->second;
        ids.insert(node->ids.begin(), node->ids.end());
        bool followed_all = true;
        for (const std::string& segment : write.path) {
            auto child = node->children.find(to_ascii_lowercase(segment));
            if (child == node->children.end()) {
                followed_all = false;
                break;
            }
            node = child->second.get();
            ids.insert(node->ids.begin(), node->ids.end());
        }
        // If a segment was missing from the tree, nothing is bound at or below the written path,
        // and node still points at an ancestor. Collecting from there would refresh unrelated
        // siblings.
        if (followed_all) collect_subtree(*node, ids);
    }
    return ids;
}

std::shared_ptr<const StoreNode> committed_cell_value(const SessionStore& store,
                                                      const Origin& origin, const StorePath& path) {
    auto root = store.committed.find(origin);
    if (root == store.committed.end()) return nullptr;
    const StoreNode* node = store_node_get_path(root->second, path);
    // Copying the node shares its string, array or object, so this stays cheap for large values. A
    // missing origin or path gives a null pointer, which differs from a pointer to a node holding
    // null.
    return node != nullptr ? std::make_shared<const StoreNode>(*node) : nullptr;
}

std::shared_ptr<const std::vector<DeliveryField>> fields(std::vector<DeliveryField> list) {
    return std::make_shared<const std::vector<DeliveryField>>(std::move(list));
}

void deliver_per_write(const std::vector<StoreWrite>& journal, const SessionStore& store,
                       std::vector<StoreDelivery>& out) {
    for (const StoreWrite& write : journal) {
        for (const std::optional<StoreWatch>& watch : store.watches) {
            if (!watch || !watch->per_write || !(watch->origin == write.origin)) continue;
            if (!store_paths_related(watch->path, write.path)) continue;
            // A write at depth 63 is still delivered, at depth 64; a write made at depth 64 is
            // not. Only this delivery is dropped, the write itself being committed already.
            if (write.depth >= kMaxDeliveryDepth) {
                logging::warn(kLog,
                              "session store: per-write watch recursion limit reached at {}::{} "
                              "— dropping the delivery",
                              origin_display(watch->origin), store_path_display(watch->path));
                continue;
            }
            // Path and snapshot describe the write, not the watch: a watch on a that is triggered
            // by a write to a.b receives the path a.b and the value written there.
            out.push_back({.watcher = watch->watcher,
                           .callback_id = watch->callback_id,
                           .fields = fields({{store_path_display(write.path), "path"},
                                             {store_node_to_json(write.value), "snapshot"}}),
                           .depth = write.depth + 1,
                           .lease = watch->lease});
        }
    }
}

void deliver_coalesced(const std::vector<StoreWrite>& journal, const SessionStore& store,
                       std::vector<StoreDelivery>& out) {
    for (const std::optional<StoreWatch>& watch : store.watches) {
        if (!watch || watch->per_write) continue;
        std::optional<std::uint32_t> depth;
        for (const StoreWrite& write : journal) {
            if (!(write.origin == watch->origin)) continue;
            if (!store_paths_related(watch->path, write.path)) continue;
            // The shallowest matching write sets the depth, so writes at depths 5 and 0 give one
            // delivery at depth 1. The limit below therefore drops the delivery only when every
            // matching write has reached it.
            depth = std::min(depth.value_or(write.depth), write.depth);
        }
        if (!depth) continue;
        if (*depth >= kMaxDeliveryDepth) {
            logging::warn(kLog,
                          "session store: watch recursion limit reached at {}::{} — dropping "
                          "the delivery",
                          origin_display(watch->origin), store_path_display(watch->path));
            continue;
        }
        // Read from the committed state, so several writes in the batch show up as their combined
        // result at the watched path. A path without a value is sent as the text null.
        auto value = committed_cell_value(store, watch->origin, watch->path);
        out.push_back(
            {.watcher = watch->watcher,
             .callback_id = watch->callback_id,
             .fields = fields({{value ? store_node_to_json(*value) : "null", "snapshot"}}),
             .depth = *depth + 1,
             .lease = watch->lease});
    }
}

} // namespace

std::uint32_t store_watch(SessionStore& store, StoreWatch watch) {
    store.watches.emplace_back(std::move(watch));
    return capped_u32(store.watches.size() - 1);
}

void store_unwatch(SessionStore& store, std::uint32_t token, const IsolateId& caller) {
    if (token >= store.watches.size()) return;
    std::optional<StoreWatch>& slot = store.watches[token];
    // Emptying the slot instead of erasing it keeps the positions, and so the tokens, of later
    // watches unchanged.
    if (slot && slot->watcher == caller) slot.reset();
}

BindingId store_bind(SessionStore& store, const Origin& origin, StorePath path) {
    // One binding per path whatever its ASCII case, as the store matches keys.
    BindingKey key{.origin = origin, .path = {}};
    key.path.reserve(path.size());
    for (const std::string& segment : path)
        key.path.push_back(to_ascii_lowercase(segment));
    if (auto found = store.binding_keys.find(key); found != store.binding_keys.end()) {
        return found->second;
    }
    const BindingId id = capped_u32(store.bindings.size());
    // The path keeps its original spelling here and in the stored binding; only the lookup key and
    // the tree use lower case. It is moved away below, after its last use in this function.
    auto cell = std::make_shared<BindingCell>(committed_cell_value(store, origin, path));
    BindingIndexNode* node = &store.binding_index[origin];
    for (const std::string& segment : path) {
        auto& child = node->children[to_ascii_lowercase(segment)];
        if (!child) child = std::make_unique<BindingIndexNode>();
        node = child.get();
    }
    node->ids.push_back(id);
    store.bindings.push_back({.path = std::move(path), .origin = origin, .cell = cell});
    store.binding_keys.emplace(std::move(key), id);
    // The registry and the binding list share one cell, so a later refresh through the list
    // reaches whoever got the cell from the registry.
    store.binding_registry->insert(id, std::move(cell));
    return id;
}

StoreDeliveryBatch store_deliver_watches(SessionStore& store) {
    StoreDeliveryBatch batch;
    if (store.journal.empty()) return batch;
    batch.committed = true;
    // The commit has to come first, because the cells and the coalesced snapshots are read from
    // the committed state. The returned journal drives all the steps below.
    const std::vector<StoreWrite> journal = store_commit(store);

    const std::set<BindingId> refresh = bindings_to_refresh(store, journal);
    for (BindingId id : refresh) {
        if (id >= store.bindings.size()) continue;
        const StoreBinding& binding = store.bindings[id];
        binding.cell->store(committed_cell_value(store, binding.origin, binding.path));
    }
    if (!refresh.empty()) store.bindings_dirty = true;

    deliver_per_write(journal, store, batch.deliveries);
    deliver_coalesced(journal, store, batch.deliveries);

    // Reads and clears the flag in one step, so a later turn offers the event again only after the
    // flag has been set anew.
    batch.offer_store_changed = std::exchange(store.bindings_dirty, false);
    return batch;
}

} // namespace tarvex_core::session::runtime::store
