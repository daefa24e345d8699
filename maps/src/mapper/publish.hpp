#pragma once

#include "mapper/mapper.hpp"

#include <memory>
#include <utility>

namespace tarvex_maps::mapper {

namespace map = tarvex_cloud::map;

/// Publishes what `change` makes of the current snapshot, computing it afresh from the newer
/// snapshot each time another writer won the race. `change` answers null when there is
/// nothing to change; then nothing is swapped in.
template <typename Change> void publish_change(Mapper& mapper, Change&& change) {
    model::SharedSnapshot current = mapper.snapshot();
    for (;;) {
        model::SharedSnapshot next = change(*current);
        if (!next || mapper.publish(current, std::move(next))) return;
    }
}

/// The snapshot `current` with the area `id` replaced by `index`.
inline model::SharedSnapshot commit(const model::MapperSnapshot& current, const map::AreaId& id,
                                    model::AreaIndex index) {
    return std::make_shared<const model::MapperSnapshot>(model::mapper_commit(
        current, id, std::make_shared<const model::AreaIndex>(std::move(index))));
}

/// The loaded area `id`, or null.
inline const model::AreaIndex* find_area(const model::MapperSnapshot& snapshot,
                                         const map::AreaId& id) {
    const model::SharedAreaIndex* found = snapshot.areas.get(id);
    return found == nullptr ? nullptr : found->get();
}

} // namespace tarvex_maps::mapper
