/*
 * Registry calls run under one mutex, while cells are handed out as shared pointers, so a cell
 * from `find` outlives a later `clear`.
 */
#include "session/runtime/store/store_binding.hpp"

#include <functional>

namespace tarvex_core::session::runtime::store {

std::shared_ptr<BindingCell> BindingRegistry::find(BindingId id) const {
    std::lock_guard lock(mutex_);
    auto found = cells_.find(id);
    return found != cells_.end() ? found->second : nullptr;
}

void BindingRegistry::insert(BindingId id, std::shared_ptr<BindingCell> cell) {
    std::lock_guard lock(mutex_);
    cells_.insert_or_assign(id, std::move(cell));
}

void BindingRegistry::clear() {
    // Locals are destroyed in reverse order: declared before the lock, this map dies after the
    // mutex is released, so freeing the cells never holds up a `find`.
    std::unordered_map<BindingId, std::shared_ptr<BindingCell>> dropped; // released unlocked
    std::lock_guard lock(mutex_);
    dropped.swap(cells_);
}

std::size_t BindingKeyHash::operator()(const BindingKey& key) const {
    std::size_t hash = OriginHash{}(key.origin);
    for (const std::string& segment : key.path) {
        hash = hash * 31 + std::hash<std::string>{}(segment);
    }
    return hash;
}

} // namespace tarvex_core::session::runtime::store
