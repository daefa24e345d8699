/*
 * Keeps whole area documents in one hash map and answers every operation from it under a single
 * read-write lock. Creating, editing and deleting take the lock exclusively, while listing and
 * reading take it shared and hand out copies. Content edits and renames reach `edit_documents`,
 * which runs them on the stored document itself and raises its `rev`. The lock is never held while
 * a coroutine awaits another.
 */
#include "storage/ephemeral_backend.hpp"

#include "date_time/utc_time.hpp"
#include "uuid/uuid.hpp"

#include <chrono>
#include <mutex>

namespace tarvex_maps::storage {

namespace map = tarvex_cloud::map;
using tarvex_cloud::cloud_api::CloudError;
using tarvex_cloud::cloud_api::CloudResult;
namespace {

std::unexpected<CloudError> not_stored() {
    return std::unexpected(CloudError{CloudError::NotFoundOrNoAccess{}});
}

std::unexpected<CloudError> invalid(std::string text) {
    return std::unexpected(CloudError{CloudError::InvalidInput{std::move(text)}});
}

} // namespace

boost::asio::awaitable<std::vector<CloudResult<void>>>
EphemeralBackend::edit_documents(map::AreaId area, std::vector<DocumentEdit> edits) {
    std::vector<CloudResult<void>> outcomes;
    outcomes.reserve(edits.size());
    // Held for the whole batch, so no reader sees the area between two of its edits.
    const std::unique_lock lock(mutex_);
    const auto found = areas_.find(area);
    // Edits check everything before they change anything, so one that fails left the area
    // as it was.
    for (DocumentEdit& edit : edits) {
        // Asked for each edit, so that the outcomes still match the edits one to one: three edits
        // of an unknown area give three failures.
        if (found == areas_.end()) {
            outcomes.emplace_back(not_stored());
            continue;
        }
        auto& outcome = outcomes.emplace_back(edit(found->second));
        // With `rev` at 4 and three edits of which the second fails, the area ends at 6.
        if (outcome) ++found->second.area.rev;
    }
    co_return outcomes;
}

MapBackend::Task<map::Area> EphemeralBackend::create_area(map::NewArea request) {
    map::AreaWithDetails document;
    map::Area& area = document.area;
    area.id = tarvex_platform::uuid::random_uuid_v4();
    area.name = std::move(request.name);
    area.rev = 1;
    area.created_at = tarvex_platform::date_time::utc_now();
    area.access = map::AreaAccess{true, true, true, true, true, true};
    // Copied now, because `area` refers into the document that is moved into the map below.
    map::Area created = area;
    {
        const std::unique_lock lock(mutex_);
        areas_.emplace(created.id, std::move(document));
    }
    co_return created;
}

MapBackend::Task<std::vector<map::Area>> EphemeralBackend::list_areas() {
    std::vector<map::Area> areas;
    {
        const std::shared_lock lock(mutex_);
        areas.reserve(areas_.size());
        for (const auto& [id, document] : areas_)
            areas.push_back(document.area);
    }
    co_return areas;
}

MapBackend::Task<map::AreaWithDetails> EphemeralBackend::get_area(map::AreaId area) {
    std::optional<map::AreaWithDetails> copy;
    {
        const std::shared_lock lock(mutex_);
        // The copy is made under the lock; a reference into the map could be changed or erased by
        // another task once the lock is released.
        if (const auto found = areas_.find(area); found != areas_.end()) copy = found->second;
    }
    if (!copy) co_return not_stored();
    co_return std::move(*copy);
}

MapBackend::Task<void> EphemeralBackend::update_area(map::AreaId area,
                                                     std::optional<std::string> name,
                                                     map::AtlasChange atlas) {
    const bool files_into_atlas = std::holds_alternative<map::AtlasChange::FileInto>(atlas.change);
    // A change with neither a name nor an atlas to file into still succeeds, and so raises `rev`.
    DocumentEdit edit = [name,
                         files_into_atlas](map::AreaWithDetails& document) -> CloudResult<void> {
        if (files_into_atlas) return invalid("session maps can't be filed into folders");
        if (name) document.area.name = *name;
        return {};
    };
    co_return co_await edit_document(area, std::move(edit));
}

MapBackend::Task<void> EphemeralBackend::delete_area(map::AreaId area) {
    {
        const std::unique_lock lock(mutex_);
        areas_.erase(area);
    }
    co_return CloudResult<void>();
}

} // namespace tarvex_maps::storage
