#include "storage/id_hash.hpp"

#include <bit>
#include <cstdint>
#include <cstring>
#include <random>

namespace tarvex_maps::storage {

std::size_t IdHash::operator()(const tarvex_platform::uuid::Uuid& id) const {
    static const std::uint64_t kSeed = std::random_device{}();
    std::uint64_t halves[2];
    std::memcpy(halves, id.bytes.data(), sizeof halves);
    // A final mix of both halves with the seed (the finaliser of MurmurHash3).
    std::uint64_t mixed = halves[0] ^ std::rotl(halves[1], 31) ^ kSeed;
    mixed ^= mixed >> 33;
    mixed *= 0xff51afd7ed558ccdULL;
    mixed ^= mixed >> 33;
    mixed *= 0xc4ceb9fe1a85ec53ULL;
    mixed ^= mixed >> 33;
    return static_cast<std::size_t>(mixed);
}

} // namespace tarvex_maps::storage
