#include "map_service/map_service.hpp"

namespace tarvex_testing::services {

namespace {

// Whether `area` is, or lies in, what `kind` and `id` name.
bool names(const map::Area& area, std::string_view kind, const map::Uuid& id) {
    if (kind == "area") return area.id == id;
    return kind == "atlas" && area.atlas_id == id;
}

} // namespace

std::optional<std::string> MapService::owned_name(std::string_view kind, const map::Uuid& id,
                                                  const map::Uuid& owner) const {
    const std::lock_guard lock(mutex_);
    std::optional<std::string> name;
    for (const auto& [area_id, held] : areas_) {
        if (!names(held.area, kind, id)) continue;
        // An atlas is its owner's only while each of its areas is.
        if (held.area.user_id != owner) return std::nullopt;
        name = kind == "area" ? held.area.name : held.area.atlas_name.value_or(held.area.name);
    }
    return name;
}

void MapService::hand_over(std::string_view kind, const map::Uuid& id, const map::Uuid& owner,
                           const std::optional<std::string>& nickname) {
    const std::lock_guard lock(mutex_);
    for (auto& [area_id, held] : areas_) {
        if (!names(held.area, kind, id)) continue;
        held.area.user_id = owner;
        held.area.owner_nickname = nickname;
        ++held.area.rev;
    }
}

} // namespace tarvex_testing::services
