#pragma once

#include "model/area_index.hpp"
#include "model/persistent_map.hpp"
#include "uuid/uuid_hash.hpp"

#include <boost/unordered/unordered_flat_set.hpp>

#include <functional>
#include <memory>

namespace tarvex_maps::model {

namespace map = tarvex_cloud::map;
using tarvex_platform::uuid::UuidHash;

/// Shared between snapshots: a commit copies only the path to the area it replaces.
using AreaMap = PersistentMap<map::AreaId, SharedAreaIndex, UuidHash, std::equal_to<>>;
using AreaSet = boost::unordered_flat_set<map::AreaId, UuidHash>;
using SharedAreaSet = std::shared_ptr<const AreaSet>;

} // namespace tarvex_maps::model
