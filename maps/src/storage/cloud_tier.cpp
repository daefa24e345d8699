/*
 * Carries map operations to the shared cloud client as single requests and hands the outcome,
 * value or error, back to the awaiting caller. Nothing is kept between calls apart from the client
 * pointer, so no answer is cached, no request is repeated and no credential is looked for before a
 * request goes out. Arguments arrive by value and live in the coroutine frame; names and update
 * structures are moved on into the client because each is used just once. The answers of
 * `sync_rows` and `me` are wrapped once more, since the storage interface allows for tiers that
 * have neither.
 */
#include "storage/cloud_tier.hpp"

#include <utility>

namespace tarvex_maps::storage {

namespace map = tarvex_cloud::map;

CloudTier::CloudTier(std::shared_ptr<map::client::CloudBackend> client)
    : client_(std::move(client)) {}

std::shared_ptr<map::client::CloudBackend> CloudTier::cloud_client() const { return client_; }

// Looks at the client's credential slot at each call, so the answer follows a sign-in or sign-out
// without any notice to this object. A credential being set is enough; the service is not asked
// whether it accepts it.
bool CloudTier::is_available() const { return client_->credential().credential() != nullptr; }

bool CloudTier::is_remote() const { return true; }

// Read straight from the slot, so that a caller can compare two readings to notice a credential
// change between them.
std::uint64_t CloudTier::credential_generation() const {
    return client_->credential().generation();
}

// Only the name and the atlas go to the service. The request's lifetime is dropped here, so a
// session area has to be sent to another tier beforehand, as `CompositeBackend::create_area` does.
MapBackend::Task<map::Area> CloudTier::create_area(map::NewArea request) {
    co_return co_await client_->create_area(std::move(request.name), request.atlas_id);
}

MapBackend::Task<std::optional<std::vector<map::SyncRow>>> CloudTier::sync_rows() {
    auto rows = co_await client_->sync_rows();
    // The client's result holds a plain list and this one an optional list, so the error has to be
    // moved over by hand.
    if (!rows) co_return std::unexpected(std::move(rows.error()));
    // The optional is set even when the list is empty: zero rows mean an account without areas,
    // while an unset optional would make `CompositeBackend::sync_rows` fall back to `list_areas`.
    co_return std::optional<std::vector<map::SyncRow>>(std::move(*rows));
}

MapBackend::Task<std::optional<map::Me>> CloudTier::me() {
    auto user = co_await client_->me();
    // A failed request stays an error and does not become an empty optional, which keeps "could
    // not ask" apart from "no user".
    if (!user) co_return std::unexpected(std::move(user.error()));
    co_return std::optional<map::Me>(std::move(*user));
}

MapBackend::Task<std::vector<map::Area>> CloudTier::list_areas() {
    co_return co_await client_->list_areas();
}

MapBackend::Task<map::AreaWithDetails> CloudTier::get_area(map::AreaId area) {
    co_return co_await client_->get_area(area);
}

// An absent name is passed on as absent, which differs from an empty text.
MapBackend::Task<void> CloudTier::update_area(map::AreaId area, std::optional<std::string> name,
                                              map::AtlasChange atlas) {
    co_return co_await client_->update_area(area, std::move(name), std::move(atlas));
}

MapBackend::Task<void> CloudTier::delete_area(map::AreaId area) {
    co_return co_await client_->delete_area(area);
}

MapBackend::Task<std::vector<map::AtlasListItem>> CloudTier::list_atlases() {
    co_return co_await client_->list_atlases();
}

MapBackend::Task<map::Atlas> CloudTier::create_atlas(std::string name) {
    co_return co_await client_->create_atlas(std::move(name));
}

MapBackend::Task<map::Atlas> CloudTier::rename_atlas(map::AtlasId atlas, std::string name) {
    co_return co_await client_->rename_atlas(atlas, std::move(name));
}

MapBackend::Task<void> CloudTier::delete_atlas(map::AtlasId atlas) {
    co_return co_await client_->delete_atlas(atlas);
}

MapBackend::Task<void> CloudTier::set_area_property(map::AreaId area, std::string name,
                                                    std::string value) {
    co_return co_await client_->set_area_property(area, std::move(name), std::move(value));
}

MapBackend::Task<void> CloudTier::delete_area_property(map::AreaId area, std::string name) {
    co_return co_await client_->delete_area_property(area, std::move(name));
}

MapBackend::Task<map::Room> CloudTier::upsert_room(map::RoomKey room, map::RoomUpdate update) {
    co_return co_await client_->upsert_room(room, std::move(update));
}

MapBackend::Task<void> CloudTier::delete_room(map::RoomKey room) {
    co_return co_await client_->delete_room(room);
}

MapBackend::Task<void> CloudTier::set_room_property(map::RoomKey room, std::string name,
                                                    std::string value) {
    co_return co_await client_->set_room_property(room, std::move(name), std::move(value));
}

MapBackend::Task<void> CloudTier::delete_room_property(map::RoomKey room, std::string name) {
    co_return co_await client_->delete_room_property(room, std::move(name));
}

MapBackend::Task<void> CloudTier::add_room_tag(map::RoomKey room, std::string tag) {
    co_return co_await client_->add_room_tag(room, std::move(tag));
}

MapBackend::Task<void> CloudTier::remove_room_tag(map::RoomKey room, std::string tag) {
    co_return co_await client_->remove_room_tag(room, std::move(tag));
}

MapBackend::Task<map::Exit> CloudTier::create_exit(map::RoomKey from, map::NewExit exit) {
    co_return co_await client_->create_exit(from, std::move(exit));
}

MapBackend::Task<void> CloudTier::update_exit(map::AreaId area, map::ExitId exit,
                                              map::ExitChanges changes) {
    co_return co_await client_->update_exit(area, exit, std::move(changes));
}

MapBackend::Task<void> CloudTier::delete_exit(map::AreaId area, map::ExitId exit) {
    co_return co_await client_->delete_exit(area, exit);
}

MapBackend::Task<map::Label> CloudTier::create_label(map::AreaId area, map::NewLabel label) {
    co_return co_await client_->create_label(area, std::move(label));
}

MapBackend::Task<void> CloudTier::update_label(map::AreaId area, map::LabelId label,
                                               map::LabelUpdate update) {
    co_return co_await client_->update_label(area, label, std::move(update));
}

MapBackend::Task<void> CloudTier::delete_label(map::AreaId area, map::LabelId label) {
    co_return co_await client_->delete_label(area, label);
}

MapBackend::Task<map::Shape> CloudTier::create_shape(map::AreaId area, map::NewShape shape) {
    co_return co_await client_->create_shape(area, std::move(shape));
}

MapBackend::Task<void> CloudTier::update_shape(map::AreaId area, map::ShapeId shape,
                                               map::ShapeUpdate update) {
    co_return co_await client_->update_shape(area, shape, std::move(update));
}

MapBackend::Task<void> CloudTier::delete_shape(map::AreaId area, map::ShapeId shape) {
    co_return co_await client_->delete_shape(area, shape);
}

} // namespace tarvex_maps::storage
