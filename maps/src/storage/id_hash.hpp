#pragma once

#include "uuid/uuid.hpp"

#include <cstddef>

namespace tarvex_maps::storage {

/// Hashes map ids (areas, atlases) for the tiers' hash maps and sets, with a seed drawn once
/// per process so that ids chosen from outside cannot be lined up into one bucket.
struct IdHash {
    std::size_t operator()(const tarvex_platform::uuid::Uuid& id) const;
};

} // namespace tarvex_maps::storage
