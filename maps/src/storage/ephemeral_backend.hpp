#pragma once

#include "storage/document_tier.hpp"
#include "storage/id_hash.hpp"

#include <shared_mutex>
#include <unordered_map>

namespace tarvex_maps::storage {

namespace map = tarvex_cloud::map;
using tarvex_cloud::cloud_api::CloudResult;

/// The session tier: the session maps of one session, held in memory only, never written to
/// a file or sent to the cloud, gone with the last holder. It keeps every other default of
/// `MapBackend` (so its atlas operations fail and it reports no ids of its own).
///
/// One blocking read-write lock guards the whole map; every operation does all its work under
/// it without waiting on anything else and completes at once, so tasks on any worker thread
/// may call it together. Copies handed out are deep: later edits do not show in them. Each
/// successful change raises its area's `rev` by one; a failed one leaves the area as it was.
/// Floats that are not finite are refused, so every area stays writable.
class EphemeralBackend : public DocumentTier {
public:
    Task<map::Area> create_area(map::NewArea request) override;
    Task<std::vector<map::Area>> list_areas() override;
    Task<map::AreaWithDetails> get_area(map::AreaId area) override;
    /// Refuses to file a session map into an atlas before it renames anything.
    Task<void> update_area(map::AreaId area, std::optional<std::string> name,
                           map::AtlasChange atlas) override;
    /// Succeeds whether or not the area is stored.
    Task<void> delete_area(map::AreaId area) override;

protected:
    boost::asio::awaitable<std::vector<CloudResult<void>>>
    edit_documents(map::AreaId area, std::vector<DocumentEdit> edits) override;

private:
    mutable std::shared_mutex mutex_;
    std::unordered_map<map::AreaId, map::AreaWithDetails, IdHash> areas_;
};

} // namespace tarvex_maps::storage
