#pragma once

#include "uuid/uuid.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tarvex_platform::uuid {

/// A hash of a UUID for hash maps: both halves mixed (the finaliser of MurmurHash3), so ids
/// that differ in any byte spread over the whole table. Not keyed: ids come from our own tiers.
struct UuidHash {
    using is_avalanching = std::true_type;

    std::size_t operator()(const Uuid& id) const noexcept {
        std::uint64_t halves[2];
        std::memcpy(halves, id.bytes.data(), sizeof halves);
        std::uint64_t mixed = halves[0] ^ std::rotl(halves[1], 31);
        mixed ^= mixed >> 33;
        mixed *= 0xff51afd7ed558ccdULL;
        mixed ^= mixed >> 33;
        mixed *= 0xc4ceb9fe1a85ec53ULL;
        mixed ^= mixed >> 33;
        return static_cast<std::size_t>(mixed);
    }
};

} // namespace tarvex_platform::uuid
