#pragma once

#include "storage/document_edits.hpp"
#include "storage/map_backend.hpp"

#include <functional>

namespace tarvex_maps::storage {

namespace map = tarvex_cloud::map;
using tarvex_cloud::cloud_api::CloudResult;

/// A tier that holds whole area documents (the session tier in memory, the local tier on
/// disk): it gives one frame, `edit_document`, and gets the seventeen content operations on
/// it, each the matching edit of `document_edits.hpp`, so both tiers change areas alike.
class DocumentTier : public MapBackend {
public:
    /// Changes one area in place; fails, leaving the area as it was, when the edit fails.
    using DocumentEdit = std::function<CloudResult<void>(Document&)>;

    Task<void> set_area_property(map::AreaId area, std::string name, std::string value) override;
    Task<void> delete_area_property(map::AreaId area, std::string name) override;
    Task<map::Room> upsert_room(map::RoomKey room, map::RoomUpdate update) override;
    Task<void> delete_room(map::RoomKey room) override;
    Task<void> set_room_property(map::RoomKey room, std::string name, std::string value) override;
    Task<void> delete_room_property(map::RoomKey room, std::string name) override;
    Task<void> add_room_tag(map::RoomKey room, std::string tag) override;
    Task<void> remove_room_tag(map::RoomKey room, std::string tag) override;
    Task<map::Exit> create_exit(map::RoomKey from, map::NewExit exit) override;
    Task<void> update_exit(map::AreaId area, map::ExitId exit, map::ExitChanges changes) override;
    Task<void> delete_exit(map::AreaId area, map::ExitId exit) override;
    Task<map::Label> create_label(map::AreaId area, map::NewLabel label) override;
    Task<void> update_label(map::AreaId area, map::LabelId label, map::LabelUpdate update) override;
    Task<void> delete_label(map::AreaId area, map::LabelId label) override;
    Task<map::Shape> create_shape(map::AreaId area, map::NewShape shape) override;
    Task<void> update_shape(map::AreaId area, map::ShapeId shape, map::ShapeUpdate update) override;
    Task<void> delete_shape(map::AreaId area, map::ShapeId shape) override;
    /// All on one read of the stored area, kept once.
    boost::asio::awaitable<std::vector<CloudResult<void>>>
    apply_area_edits(map::AreaId area, std::vector<AreaEdit> edits) override;

protected:
    /// Runs `edits` in order on the stored area, keeping it once after them all and raising
    /// its `rev` by one for each edit that succeeded; one that fails leaves the area as it was
    /// before it. One outcome per edit. An area the tier does not hold fails every edit with
    /// `CloudError::NotFoundOrNoAccess` before any runs; when the changed area cannot be kept,
    /// the edits that had succeeded fail with that error and none of them stays.
    virtual boost::asio::awaitable<std::vector<CloudResult<void>>>
    edit_documents(map::AreaId area, std::vector<DocumentEdit> edits) = 0;
    /// `edit_documents` with one edit.
    Task<void> edit_document(map::AreaId area, DocumentEdit edit);

private:
    // `edit_document` for an edit given as a value.
    Task<void> edit_one(AreaEdit edit);
    // `edit_document` for an edit with a result, which is handed back once the area is kept.
    template <typename T, typename Edit> Task<T> edit_for(map::AreaId area, Edit edit);
};

} // namespace tarvex_maps::storage
