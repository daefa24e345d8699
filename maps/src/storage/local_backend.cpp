#include "storage/local_backend.hpp"

#include "date_time/utc_time.hpp"
#include "files/path_lock.hpp"
#include "logging/log.hpp"
#include "storage/area_file.hpp"
#include "storage/blocking_job.hpp"
#include "uuid/uuid.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>

namespace tarvex_maps::storage {

namespace cloud_api = tarvex_cloud::cloud_api;
namespace map = tarvex_cloud::map;
using tarvex_cloud::cloud_api::CloudError;
using tarvex_cloud::cloud_api::CloudResult;
namespace {

namespace fs = std::filesystem;
using tarvex_platform::files::lock_path;

constexpr tarvex_platform::logging::Target kLog{"tarvex_maps::storage::local"};

CloudResult<void> write_document(const fs::path& store, const map::AreaWithDetails& document) {
    return write_area_file(document, local_areas_dir(store),
                           local_area_file(store, document.area.id));
}

} // namespace

LocalBackend::LocalBackend(fs::path store_dir) : dir_(std::move(store_dir)) {}

void LocalBackend::replace_caches(LocalStoreScan scan) {
    {
        const std::unique_lock lock(areas_mutex_);
        areas_ = std::move(scan.areas);
        area_file_sizes_ = std::move(scan.area_file_sizes);
    }
    const std::unique_lock lock(atlases_mutex_);
    atlases_ = std::move(scan.atlases);
}

void LocalBackend::cache_area(map::Area header) {
    const std::unique_lock lock(areas_mutex_);
    const map::AreaId id = header.id;
    areas_.insert_or_assign(id, std::move(header));
}

void LocalBackend::cache_atlas(map::Atlas atlas) {
    const std::unique_lock lock(atlases_mutex_);
    const map::AtlasId id = atlas.id;
    atlases_.insert_or_assign(id, std::move(atlas));
}

boost::asio::awaitable<void> LocalBackend::ensure_loaded() {
    if (loaded_.load(std::memory_order_acquire)) co_return;
    // Concurrent first callers queue on the mutex; the first scans, the others find it done.
    // A scan cannot fail; a job that did leaves the caches empty, as an empty store would.
    auto job = [this]() -> CloudResult<void> {
        const std::lock_guard lock(load_mutex_);
        if (loaded_.load(std::memory_order_acquire)) return {};
        replace_caches(local_store_scan(local_areas_dir(dir_), local_atlases_dir(dir_)));
        loaded_.store(true, std::memory_order_release);
        return {};
    };
    static_cast<void>(co_await run_blocking(std::move(job)));
}

boost::asio::awaitable<void> LocalBackend::refresh() {
    auto job = [store = dir_]() -> CloudResult<LocalStoreScan> {
        return local_store_scan(local_areas_dir(store), local_atlases_dir(store));
    };
    auto scanned = co_await run_blocking(std::move(job));
    if (!scanned) {
        tarvex_platform::logging::warn(kLog, "local map store scan failed: {}",
                                       cloud_api::cloud_error_text(scanned.error()));
        co_return;
    }
    replace_caches(std::move(*scanned));
    loaded_.store(true, std::memory_order_release);
}

boost::asio::awaitable<std::vector<CloudResult<void>>>
LocalBackend::edit_documents(map::AreaId area, std::vector<DocumentEdit> edits) {
    co_await ensure_loaded();
    struct Edited {
        std::vector<CloudResult<void>> outcomes;
        std::optional<map::Area> saved;
    };
    const std::size_t count = edits.size();
    auto job = [store = dir_, area, edits = std::move(edits)]() mutable -> CloudResult<Edited> {
        const auto lock = lock_path(store);
        auto document = read_area_file(local_area_file(store, area), area);
        if (!document) return std::unexpected(std::move(document.error()));
        Edited edited;
        edited.outcomes.reserve(edits.size());
        std::int64_t kept = 0;
        for (DocumentEdit& edit : edits) {
            auto& outcome = edited.outcomes.emplace_back(edit(*document));
            if (outcome) ++kept;
        }
        if (kept == 0) return edited;
        document->area.rev += kept;
        if (auto written = write_document(store, *document); !written) {
            for (CloudResult<void>& outcome : edited.outcomes) {
                if (outcome) outcome = std::unexpected(written.error());
            }
            return edited;
        }
        edited.saved = std::move(document->area);
        return edited;
    };
    auto edited = co_await run_blocking(std::move(job));
    if (!edited) co_return std::vector<CloudResult<void>>(count, std::unexpected(edited.error()));
    if (edited->saved) cache_area(std::move(*edited->saved));
    co_return std::move(edited->outcomes);
}

MapBackend::Task<map::Area> LocalBackend::create_area(map::NewArea request) {
    map::AreaWithDetails document;
    document.area.id = tarvex_platform::uuid::random_uuid_v4();
    document.area.atlas_id = request.atlas_id;
    document.area.name = std::move(request.name);
    document.area.created_at = tarvex_platform::date_time::utc_now();
    document.area.rev = 1;
    document.area.access = map::AreaAccess{true, true, true, true, true, true};
    map::Area created = document.area;
    // Awaited apart from the `if`: g++ 12 miscompiles a co_await in an if's initialiser.
    auto stored = co_await import_area(std::move(document));
    if (!stored) co_return std::unexpected(std::move(stored.error()));
    co_return created;
}

MapBackend::Task<std::vector<map::Area>> LocalBackend::list_areas() {
    co_await refresh();
    std::vector<map::Area> listed;
    const std::shared_lock lock(areas_mutex_);
    listed.reserve(areas_.size());
    for (const auto& [id, area] : areas_)
        listed.push_back(area);
    co_return listed;
}

MapBackend::Task<map::AreaWithDetails> LocalBackend::get_area(map::AreaId area) {
    co_await ensure_loaded();
    auto job = [store = dir_, area]() {
        return read_area_file(local_area_file(store, area), area);
    };
    co_return co_await run_blocking(std::move(job));
}

std::uint64_t LocalBackend::area_read_cost(const map::AreaId& area) const {
    const std::shared_lock lock(areas_mutex_);
    const auto found = area_file_sizes_.find(area);
    return found == area_file_sizes_.end() ? 0 : found->second;
}

MapBackend::Task<void> LocalBackend::import_area(map::AreaWithDetails area) {
    co_await ensure_loaded();
    map::Area header = area.area;
    auto job = [store = dir_, document = std::move(area)]() {
        const auto lock = lock_path(store);
        return write_document(store, document);
    };
    auto stored = co_await run_blocking(std::move(job));
    if (!stored) co_return stored;
    cache_area(std::move(header));
    co_return stored;
}

MapBackend::Task<void> LocalBackend::update_area(map::AreaId area, std::optional<std::string> name,
                                                 map::AtlasChange atlas) {
    DocumentEdit edit = [name, atlas](map::AreaWithDetails& document) {
        if (name) document.area.name = *name;
        if (const auto* into = std::get_if<map::AtlasChange::FileInto>(&atlas.change)) {
            document.area.atlas_id = into->atlas_id;
        } else if (std::holds_alternative<map::AtlasChange::TakeOut>(atlas.change)) {
            document.area.atlas_id.reset();
        }
        return CloudResult<void>();
    };
    co_return co_await edit_document(area, std::move(edit));
}

MapBackend::Task<void> LocalBackend::delete_area(map::AreaId area) {
    co_await ensure_loaded();
    auto job = [store = dir_, area]() {
        const auto lock = lock_path(store);
        return remove_map_file(local_area_file(store, area));
    };
    auto removed = co_await run_blocking(std::move(job));
    if (!removed) co_return removed;
    const std::unique_lock lock(areas_mutex_);
    areas_.erase(area);
    co_return removed;
}

MapBackend::Task<std::vector<map::AtlasListItem>> LocalBackend::list_atlases() {
    co_await refresh();
    std::vector<map::AtlasListItem> listed;
    {
        const std::shared_lock areas_lock(areas_mutex_);
        const std::shared_lock atlases_lock(atlases_mutex_);
        listed.reserve(atlases_.size());
        for (const auto& [id, atlas] : atlases_) {
            const auto filed = std::ranges::count_if(
                areas_, [&](const auto& entry) { return entry.second.atlas_id == id; });
            listed.push_back({.id = atlas.id,
                              .name = atlas.name,
                              .created_at = atlas.created_at,
                              .area_count = static_cast<std::int64_t>(filed),
                              .is_owner = true,
                              .can_admin = true,
                              .owner_nickname = std::nullopt});
        }
    }
    std::ranges::stable_sort(listed, {}, &map::AtlasListItem::name);
    co_return listed;
}

MapBackend::Task<void> LocalBackend::save_atlas(map::Atlas atlas) {
    auto job = [store = dir_, atlas]() {
        const auto lock = lock_path(store);
        return write_atlas_file(atlas, local_atlases_dir(store), local_atlas_file(store, atlas.id));
    };
    auto stored = co_await run_blocking(std::move(job));
    if (stored) cache_atlas(std::move(atlas));
    co_return stored;
}

MapBackend::Task<map::Atlas> LocalBackend::create_atlas(std::string name) {
    co_await ensure_loaded();
    map::Atlas atlas{.id = tarvex_platform::uuid::random_uuid_v4(),
                     .user_id = std::nullopt,
                     .name = std::move(name),
                     .created_at = tarvex_platform::date_time::utc_now()};
    auto stored = co_await save_atlas(atlas);
    if (!stored) co_return std::unexpected(std::move(stored.error()));
    co_return atlas;
}

MapBackend::Task<map::Atlas> LocalBackend::rename_atlas(map::AtlasId atlas, std::string name) {
    co_await refresh();
    std::optional<map::Atlas> renamed;
    {
        const std::shared_lock lock(atlases_mutex_);
        if (const auto found = atlases_.find(atlas); found != atlases_.end()) {
            renamed = found->second;
        }
    }
    if (!renamed) co_return std::unexpected(CloudError{CloudError::NotFoundOrNoAccess{}});
    renamed->name = std::move(name);
    auto stored = co_await save_atlas(*renamed);
    if (!stored) co_return std::unexpected(std::move(stored.error()));
    co_return std::move(*renamed);
}

MapBackend::Task<void> LocalBackend::delete_atlas(map::AtlasId atlas) {
    co_await refresh();
    std::vector<map::AreaId> filed;
    {
        const std::shared_lock lock(areas_mutex_);
        for (const auto& [id, area] : areas_) {
            if (area.atlas_id == atlas) filed.push_back(id);
        }
    }
    for (const map::AreaId& area : filed) {
        auto taken_out = co_await update_area(area, std::nullopt, {map::AtlasChange::TakeOut{}});
        if (!taken_out) co_return taken_out;
    }
    auto job = [store = dir_, atlas]() {
        const auto lock = lock_path(store);
        return remove_map_file(local_atlas_file(store, atlas));
    };
    auto removed = co_await run_blocking(std::move(job));
    if (!removed) co_return removed;
    const std::unique_lock lock(atlases_mutex_);
    atlases_.erase(atlas);
    co_return removed;
}

} // namespace tarvex_maps::storage
