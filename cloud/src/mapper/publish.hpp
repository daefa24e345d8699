#pragma once

#include "mapper/mapper.hpp"

#include <memory>
#include <utility>

namespace tarvex_cloud::mapper {

/// Publishes what `change` makes of the current snapshot, computing it afresh from the newer
/// snapshot each time another writer won the race. `change` answers null when there is
/// nothing to change; then nothing is swapped in.
template <typename Change> void publish_change(Mapper& mapper, Change&& change) {
    SharedSnapshot current = mapper.snapshot();
    for (;;) {
        SharedSnapshot next = change(*current);
        if (!next || mapper.publish(current, std::move(next))) return;
    }
}

/// The snapshot `current` with the area `id` replaced by `index`.
inline SharedSnapshot commit(const MapperSnapshot& current, const map::AreaId& id,
                             AreaIndex index) {
    return std::make_shared<const MapperSnapshot>(
        mapper_commit(current, id, std::make_shared<const AreaIndex>(std::move(index))));
}

/// The loaded area `id`, or null.
inline const AreaIndex* find_area(const MapperSnapshot& snapshot, const map::AreaId& id) {
    const SharedAreaIndex* found = snapshot.areas.get(id);
    return found == nullptr ? nullptr : found->get();
}

} // namespace tarvex_cloud::mapper
