#include "session/runtime/store/session_store.hpp"

#include "session/runtime/store/store_path.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <functional>

namespace tarvex_core::session::runtime::store {

namespace json = tarvex_platform::json;

namespace {

const StoreNode* find_root(const SessionStore::RootMap& roots, const Origin& origin) {
    auto found = roots.find(origin);
    return found != roots.end() ? &found->second : nullptr;
}

std::optional<StoreNode> committed_node_at(const SessionStore& store, const Origin& origin,
                                           std::span<const std::string> path) {
    const StoreNode* root = find_root(store.committed, origin);
    if (root == nullptr) return std::nullopt;
    const StoreNode* node = store_node_get_path(*root, path);
    if (node == nullptr) return std::nullopt;
    return *node;
}

bool is_own_write(const StoreWrite& write, const Origin& origin, const IsolateId& reader) {
    return write.origin == origin && write.writer == reader;
}

/// What a write replaces along its path: the replaced size, how many path segments it
/// creates and whether the walk met a node that becomes a new object.
struct Replaced {
    StoreSize old_size;
    std::size_t missing = 0;
    bool new_object = false;
};

Replaced find_replaced(const StoreNode* root, std::span<const std::string> path) {
    if (root == nullptr) return {.old_size = {}, .missing = path.size(), .new_object = true};
    const StoreNode* current = root;
    for (std::size_t k = 0; k < path.size(); ++k) {
        const StoreObject* object = current->as_object();
        if (object == nullptr) {
            return {.old_size = store_node_size(*current),
                    .missing = path.size() - k,
                    .new_object = true};
        }
        const StoreNode* child = object->find(path[k]);
        if (child == nullptr) return {.old_size = {}, .missing = path.size() - k};
        current = child;
    }
    return {.old_size = store_node_size(*current)};
}

StoreSize usage_after(std::optional<StoreSize> usage, const Replaced& replaced,
                      std::span<const std::string> path, StoreSize written) {
    StoreSize result = written;
    if (usage) {
        result = {
            saturating_add(saturating_sub(usage->entries, replaced.old_size.entries),
                           written.entries),
            saturating_add(saturating_sub(usage->bytes, replaced.old_size.bytes), written.bytes)};
    }
    if (replaced.missing == 0) return result;
    // Each created segment costs its key, quotes, colon and separator; each created object
    // but the innermost also its braces.
    constexpr std::uint64_t kObjectBraces = 2;
    constexpr std::uint64_t kKeyOverhead = 5;
    result.entries =
        saturating_add(result.entries, (replaced.new_object ? 1 : 0) + (replaced.missing - 1));
    result.bytes = saturating_add(result.bytes, replaced.new_object ? kObjectBraces : 0);
    const auto created = path.last(replaced.missing);
    for (std::size_t i = 0; i < created.size(); ++i) {
        result.bytes = saturating_add(result.bytes, created[i].size() + kKeyOverhead);
        if (i + 1 < created.size()) result.bytes = saturating_add(result.bytes, kObjectBraces);
    }
    return result;
}

std::optional<StoreSize> current_usage(const SessionStore& store, const Origin& origin) {
    if (auto found = store.pending_usage.find(origin); found != store.pending_usage.end()) {
        return found->second;
    }
    if (auto found = store.committed_usage.find(origin); found != store.committed_usage.end()) {
        return found->second;
    }
    return std::nullopt;
}

StoreNode& pending_root(SessionStore& store, const Origin& origin) {
    auto [slot, inserted] = store.pending.try_emplace(origin);
    if (!inserted) return slot->second;
    const StoreNode* committed = find_root(store.committed, origin);
    slot->second = committed != nullptr ? *committed : store_node_new_object();
    return slot->second;
}

} // namespace

std::string StoreBudgetError::text() const {
    return fmt::format("session store budget exceeded for {}: the write would put its subtree at "
                       "{} entries / {} bytes (limit {} entries / {} bytes); the write was "
                       "rejected",
                       producer, entries, bytes, max_entries, max_bytes);
}

std::size_t OriginIsolateHash::operator()(const std::pair<Origin, IsolateId>& key) const {
    std::size_t hash = OriginHash{}(key.first);
    if (const auto* package = std::get_if<IsolateId::Package>(&key.second.value)) {
        for (const SharedText* text : {&package->owner, &package->name, &package->version}) {
            hash = hash * 31 + std::hash<std::string_view>{}(text->view());
        }
    }
    return hash;
}

std::expected<StoreWritten, StoreBudgetError> store_write(SessionStore& store, const Origin& origin,
                                                          StorePath path, const json::Value& value,
                                                          const IsolateId& writer,
                                                          std::uint32_t depth) {
    StoreNodeConversion converted = store_node_from_json_value(value);
    const StoreSize written = store_node_size(converted.node);

    const StoreNode* root = find_root(store.pending, origin);
    if (root == nullptr) root = find_root(store.committed, origin);
    const Replaced replaced = find_replaced(root, path);
    const StoreSize usage = usage_after(current_usage(store, origin), replaced, path, written);
    if (usage.entries > store.max_entries || usage.bytes > store.max_bytes) {
        return std::unexpected(StoreBudgetError{.producer = origin_display(origin),
                                                .entries = usage.entries,
                                                .bytes = usage.bytes,
                                                .max_entries = store.max_entries,
                                                .max_bytes = store.max_bytes});
    }
    store.pending_usage.insert_or_assign(origin, usage);
    store_node_set_path(pending_root(store, origin), path, converted.node);

    auto [writers, first_write] = store.batch_writers.try_emplace(origin, writer);
    if (!first_write && writers->second && !(*writers->second == writer)) writers->second.reset();

    StoreWritten result;
    if (converted.duplicate_keys) {
        result.first_duplicate_keys = store.duplicate_key_warned.insert(origin).second;
    }
    store.journal.push_back({.path = std::move(path),
                             .origin = origin,
                             .value = std::move(converted.node),
                             .writer = writer,
                             .depth = depth});
    return result;
}

namespace {

// A sole writer's head is its pending root, which holds the batch's writes already applied.
bool reads_own_pending(const SessionStore& store, const Origin& origin, const IsolateId& reader) {
    auto writers = store.batch_writers.find(origin);
    return writers != store.batch_writers.end() && writers->second && *writers->second == reader;
}

} // namespace

std::optional<StoreNode> store_get_node(const SessionStore& store, const Origin& origin,
                                        std::span<const std::string> path,
                                        const IsolateId& reader) {
    if (reads_own_pending(store, origin, reader)) {
        const StoreNode* node = store_node_get_path(store.pending.at(origin), path);
        if (node == nullptr) return std::nullopt;
        return *node;
    }
    enum class Found { Unset, Absent, Node };
    Found state = Found::Unset;
    StoreNode result;
    for (const StoreWrite& write : store.journal) {
        if (!is_own_write(write, origin, reader)) continue;
        if (store_path_starts_with(path, write.path)) {
            const auto rest = path.subspan(write.path.size());
            const StoreNode* node = store_node_get_path(write.value, rest);
            state = node != nullptr ? Found::Node : Found::Absent;
            if (node != nullptr) result = *node;
            continue;
        }
        if (!store_path_starts_with(write.path, path)) continue;
        if (state == Found::Unset) {
            auto committed = committed_node_at(store, origin, path);
            result = committed ? std::move(*committed) : store_node_new_object();
        } else if (state == Found::Absent) {
            result = store_node_new_object();
        }
        store_node_set_path(result, std::span(write.path).subspan(path.size()), write.value);
        state = Found::Node;
    }
    switch (state) {
    case Found::Unset:
        return committed_node_at(store, origin, path);
    case Found::Absent:
        return std::nullopt;
    case Found::Node:
        return result;
    }
    return std::nullopt;
}

std::optional<json::Value> store_get_value(const SessionStore& store, const Origin& origin,
                                           std::span<const std::string> path) {
    auto node = store_get_node(store, origin, path, IsolateId{});
    if (!node) return std::nullopt;
    return store_node_to_json_value(*node);
}

std::optional<StoreLookup> store_lookup_path(const SessionStore& store, const Origin& origin,
                                             std::span<const std::string> path,
                                             const IsolateId& reader) {
    if (reads_own_pending(store, origin, reader)) {
        const StoreNode* node = store_node_get_path(store.pending.at(origin), path);
        if (node == nullptr) return std::nullopt;
        return StoreLookup{.node = *node, .extra_keys = {}};
    }
    StoreLookup lookup;
    bool decided = false;
    for (const StoreWrite& write : store.journal) {
        if (!is_own_write(write, origin, reader)) continue;
        if (store_path_starts_with(path, write.path)) {
            const StoreNode* node =
                store_node_get_path(write.value, path.subspan(write.path.size()));
            lookup.node = node != nullptr ? std::optional(*node) : std::nullopt;
            lookup.extra_keys.clear();
            decided = true;
        } else if (store_path_starts_with(write.path, path)) {
            lookup.extra_keys.push_back(write.path[path.size()]);
        }
    }
    if (!decided) lookup.node = committed_node_at(store, origin, path);
    if (!lookup.node && lookup.extra_keys.empty()) return std::nullopt;
    return lookup;
}

std::vector<std::string> store_lookup_keys(const StoreLookup& lookup) {
    std::vector<std::string> keys;
    StoreObject listed;
    if (lookup.node) {
        if (const StoreObject* object = lookup.node->as_object()) {
            for (const auto& [key, value] : object->entries)
                keys.push_back(key);
            listed = *object;
        }
    }
    for (const std::string& key : lookup.extra_keys) {
        if (listed.find(key) != nullptr) continue;
        listed.set(key, StoreNode());
        keys.push_back(key);
    }
    return keys;
}

std::optional<StoreNode> store_previous_node(const SessionStore& store, const Origin& origin,
                                             std::span<const std::string> path,
                                             const IsolateId& reader) {
    const bool in_own_batch =
        std::any_of(store.journal.begin(), store.journal.end(),
                    [&](const StoreWrite& write) { return is_own_write(write, origin, reader); });
    const StoreNode* base = find_root(in_own_batch ? store.committed : store.previous, origin);
    if (base == nullptr) return std::nullopt;
    const StoreNode* node = store_node_get_path(*base, path);
    if (node == nullptr) return std::nullopt;
    return *node;
}

std::vector<StoreWrite> store_commit(SessionStore& store) {
    std::vector<StoreWrite> journal = std::move(store.journal);
    store.journal.clear();
    for (auto& [origin, root] : store.pending) {
        auto committed = store.committed.find(origin);
        if (committed == store.committed.end()) {
            store.committed.emplace(origin, std::move(root));
            continue;
        }
        auto [previous, inserted] = store.previous.try_emplace(origin);
        if (!inserted && store.retired.size() < kMaxRetiredRoots) {
            store.retired.push_back(std::move(previous->second));
        }
        previous->second = std::move(committed->second);
        committed->second = std::move(root);
    }
    store.pending.clear();
    store.batch_writers.clear();
    for (auto& [origin, usage] : store.pending_usage) {
        store.committed_usage.insert_or_assign(origin, usage);
    }
    store.pending_usage.clear();
    return journal;
}

void store_reset_for_reload(SessionStore& store) {
    store.journal.clear();
    store.watches.clear();
    store.bindings.clear();
    store.binding_keys.clear();
    store.binding_index.clear();
    store.binding_registry->clear();
    store.bindings_dirty = false;
    store.pending_usage.clear();
    store.pending.clear();
    store.batch_writers.clear();
    store.duplicate_key_warned.clear();
    store.foreign_write_warned.clear();
}

} // namespace tarvex_core::session::runtime::store
