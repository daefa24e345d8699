#include "damage/coalesce.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

namespace tarvex_renderer::damage {

namespace {

/// `value`'s place in the total order of floats, as an unsigned number: negatives below
/// positives, NaNs at the ends, so every key sorts somewhere.
std::uint32_t total_order(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    return (bits & 0x80000000U) != 0 ? ~bits : bits | 0x80000000U;
}

float centre_distance(const DamageRect& rect) {
    return std::hypot(rect.x + rect.width * 0.5f, rect.y + rect.height * 0.5f);
}

float area(const DamageRect& rect) { return rect.width * rect.height; }

} // namespace

std::vector<DamageRect> coalesce_damage(std::span<const DamageRect> damage,
                                        const DamageRect& bounds) {
    struct Keyed {
        std::uint32_t key;
        DamageRect rect;
    };
    std::vector<Keyed> sorted;
    sorted.reserve(damage.size());
    for (const DamageRect& rect : damage) {
        sorted.push_back({total_order(centre_distance(rect)), rect});
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    std::vector<DamageRect> regions;
    std::optional<DamageRect> current;
    for (const Keyed& keyed : sorted) {
        const std::optional<DamageRect> cut = intersect(keyed.rect, bounds);
        if (!cut) continue;
        if (!current) {
            current = cut;
            continue;
        }
        const DamageRect merged = unite(*current, *cut);
        // A NaN waste is no reason to merge.
        if (area(merged) - area(*current) - area(*cut) <= kMergeWaste) {
            current = merged;
        } else {
            regions.push_back(*current);
            current = cut;
        }
    }
    if (current) regions.push_back(*current);
    return regions;
}

} // namespace tarvex_renderer::damage
