#pragma once

#include "storage/document_tier.hpp"
#include "storage/local_store.hpp"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <shared_mutex>

namespace tarvex_maps::storage {

namespace map = tarvex_cloud::map;
using tarvex_cloud::cloud_api::CloudResult;

/// The local tier: the areas and atlases of one server's local map store, kept as files
/// (`local_store.hpp`), with the headers of all of them cached in memory after one scan.
/// Area content is not cached for reads: every read works on a fresh read of the file. An
/// edit works on the file's content too, read afresh unless the document the last edit of a
/// big area wrote is still what the file holds (the process keeps that one document); every
/// edit rewrites the whole file atomically, raising `rev` by one. A rescan
/// reads again only the files changed since they were last read (by a scan or a read of the
/// area), so listings show changes made by other means without reading the whole store.
///
/// Every write of the store (each edit's read-modify-write, creating, importing, deleting,
/// atlas files) runs under the process-wide lock of the store folder, so backends of two
/// sessions over one store lose no edit, and an edit never brings a deleted area back. File
/// work runs on the blocking pool. Callers keep the backend alive while they await it.
class LocalBackend final : public DocumentTier {
public:
    /// Touches no file: the store and its folders are made by the first write.
    explicit LocalBackend(std::filesystem::path store_dir);

    [[nodiscard]] const std::filesystem::path& store_dir() const { return dir_; }

    /// A new empty area, rev 1 and every right, its file written before it is answered.
    Task<map::Area> create_area(map::NewArea request) override;
    /// Rescans the store first, so files changed by other means show.
    Task<std::vector<map::Area>> list_areas() override;
    /// Reads the file whatever the caches hold, and keeps its header for the next rescan.
    Task<map::AreaWithDetails> get_area(map::AreaId area) override;
    /// The areas by their files' names, none of them opened, and the atlases read.
    Task<TierIds> list_ids() override;
    /// The size of the area's file when the last scan or listing saw it.
    [[nodiscard]] std::uint64_t area_read_cost(const map::AreaId& area) const override;
    /// Stores the document whole under its own id, replacing any file of that id.
    Task<void> import_area(map::AreaWithDetails area) override;
    Task<void> update_area(map::AreaId area, std::optional<std::string> name,
                           map::AtlasChange atlas) override;
    /// An area without file is no failure.
    Task<void> delete_area(map::AreaId area) override;
    /// Sorted by name, byte by byte; owned and administrable.
    Task<std::vector<map::AtlasListItem>> list_atlases() override;
    /// From the atlas records of the last scan or listing.
    [[nodiscard]] std::optional<std::string> atlas_name(const map::AtlasId& atlas) const override;
    Task<map::Atlas> create_atlas(std::string name) override;
    Task<map::Atlas> rename_atlas(map::AtlasId atlas, std::string name) override;
    /// Takes each area out of the atlas (one edit each) before removing its file; the first
    /// failure stops it there. An atlas the store does not hold is no failure.
    Task<void> delete_atlas(map::AtlasId atlas) override;

protected:
    /// One read-modify-write of the area's file under the store's lock, whatever the number
    /// of edits.
    boost::asio::awaitable<std::vector<CloudResult<void>>>
    edit_documents(map::AreaId area, std::vector<DocumentEdit> edits) override;

private:
    // The first scan of the store, once for the backend's life; later callers wait for it.
    boost::asio::awaitable<void> ensure_loaded();
    // Rescans the store and replaces both caches; a failed scan keeps them as they were.
    boost::asio::awaitable<void> refresh();
    void replace_caches(LocalStoreScan scan);
    void cache_area(map::Area header);
    // The area's file was written: the next scan reads it again.
    void forget_area_file(const map::AreaId& area);
    [[nodiscard]] ReadAreaFiles read_area_files() const;
    void cache_atlas(map::Atlas atlas);
    Task<void> save_atlas(map::Atlas atlas);

    std::filesystem::path dir_;
    mutable std::shared_mutex areas_mutex_;
    AreaHeaders areas_;
    AreaFileSizes area_file_sizes_;
    ReadAreaFiles area_files_;
    mutable std::shared_mutex atlases_mutex_;
    AtlasRecords atlases_;
    std::mutex load_mutex_;
    std::atomic<bool> loaded_{false};
};

} // namespace tarvex_maps::storage
