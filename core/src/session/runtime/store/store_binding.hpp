#pragma once

#include "session/runtime/origin.hpp"
#include "session/runtime/store/store_node.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarvex_core::session::runtime::store {

/// The committed value at a bound path, or null when nothing is published there. The runtime
/// thread is the only writer (an atomic swap); the GUI reads it without a lock and keeps what
/// it read alive for as long as it uses it.
using BindingCell = std::atomic<std::shared_ptr<const StoreNode>>;

/// Position of a binding in the store's binding list.
using BindingId = std::uint32_t;

struct StoreBinding {
    StorePath path;
    Origin origin;
    std::shared_ptr<BindingCell> cell; // shared with the binding registry
};

/// Binding cells by id, for the widgets that resolve binding tokens on the GUI thread. Shared
/// by reference count between the store and the widgets side; every access takes the lock.
class BindingRegistry {
public:
    /// The cell of `id`, or null when no binding has it.
    [[nodiscard]] std::shared_ptr<BindingCell> find(BindingId id) const;
    void insert(BindingId id, std::shared_ptr<BindingCell> cell);
    void clear();

private:
    mutable std::mutex mutex_;
    std::unordered_map<BindingId, std::shared_ptr<BindingCell>> cells_;
};

/// The bindings at one path of a producer and, by ASCII-lower-cased next segment, below it.
struct BindingIndexNode {
    std::vector<BindingId> ids;
    std::unordered_map<std::string, std::unique_ptr<BindingIndexNode>> children;
};

/// Exact (producer, path) of a binding: here paths spelled in other letter case differ.
struct BindingKey {
    Origin origin;
    StorePath path;

    friend bool operator==(const BindingKey&, const BindingKey&) = default;
};

struct BindingKeyHash {
    [[nodiscard]] std::size_t operator()(const BindingKey& key) const;
};

} // namespace tarvex_core::session::runtime::store
