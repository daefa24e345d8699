/*
 * Checks an area's access record before a script write and turns a refusal into an error value for
 * the caller. The write path runs in a fixed order: the mapper is fetched under the write grant,
 * the area is looked up in the current snapshot, and the right is tested on that area. The mapper
 * comes back when each step passes, so a caller that needs it for the write has already been
 * through the test.
 */
#include "api_ops/mapper/area_rights.hpp"

#include "mapper/mapper.hpp"

namespace tarvex_engine::api_ops::mapper {

using tarvex_core::session::runtime::SharedMapper;

namespace {

constexpr std::string_view kCannotEdit = "Permission denied: you may not edit this map";
constexpr std::string_view kCannotAdminister =
    "Permission denied: only the map's owner or an admin may rename, move or delete it";

} // namespace

MapperResult<void> check_area_right(const tarvex_maps::model::AreaIndex* index, AreaRight right) {
    if (index == nullptr || !index->access) return {};
    const tarvex_cloud::map::AreaAccess& access = *index->access;
    switch (right) {
    case AreaRight::Edit:
        // The two flags are tested apart: an admin who is neither owner nor editor is refused
        // here.
        if (access.is_owner || access.can_edit) return {};
        return std::unexpected(MapperApiError{MapperApiError::Refused{std::string(kCannotEdit)}});
    case AreaRight::Administer:
        if (access.is_owner || access.can_admin) return {};
        return std::unexpected(
            MapperApiError{MapperApiError::Refused{std::string(kCannotAdminister)}});
    }
    return {};
}

tarvex_maps::model::SharedAreaIndex loaded_area(const tarvex_maps::mapper::Mapper& mapper,
                                                const tarvex_platform::uuid::Uuid& area) {
    // Held in a local so that the map, and the iterator into it, outlive the lookup.
    tarvex_maps::model::SharedSnapshot snapshot = mapper.snapshot();
    const auto found = snapshot->areas.find(area);
    return found == snapshot->areas.end() ? nullptr : found->second;
}

MapperResult<SharedMapper>
checked_area_write(OpState& state, const tarvex_platform::uuid::Uuid& area, AreaRight right) {
    auto mapper = checked_mapper(state, Grant::MapperWrite);
    if (!mapper) return mapper;
    // Kept by value, so the raw pointer passed on stays valid for the whole test.
    const tarvex_maps::model::SharedAreaIndex index = loaded_area(**mapper, area);
    if (auto allowed = check_area_right(index.get(), right); !allowed) {
        return std::unexpected(std::move(allowed.error()));
    }
    return mapper;
}

} // namespace tarvex_engine::api_ops::mapper
