#pragma once

#include "map/area_with_details.hpp"
#include "map/atlas.hpp"
#include "map_service/share_book.hpp"
#include "testing/http_server.hpp"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex_testing::services {

namespace map = tarvex_cloud::map;

/// The cloud service's map API over areas held in memory, served by `server` for every path:
/// the viewer, the sync listing, the area list and documents, the folders areas are filed in,
/// an area's new name, and the edits of an area (each
/// accepted one raising its revision; an edit naming a room, label or shape the area lacks is
/// refused with 404), its secret marks among them (answering how many items changed). Labels
/// and shapes are kept as posted, under a new id, answered whole, changed by the members an
/// update names and removed. Beside them an area's
/// secrets, its copy (a new area of the user's, without the secrets the user may not see), its
/// preview for a grant or a user, and share grants of areas and folders (created, listed given
/// and received, changed, revoked with those made under them; an area's grant tree). Answers
/// 401 to a request without "Bearer " and a known token: `token` is the user `kDefaultUser`,
/// whose rights on an area are its `access` (none: the owner). Counts every request by method
/// and path. Safe from any thread.
class MapService {
public:
    MapService(HttpServer& server, std::string token);
    /// Waits for a request being answered; later ones get 503. The server may outlive this.
    ~MapService();
    MapService(const MapService&) = delete;
    MapService& operator=(const MapService&) = delete;

    static constexpr std::string_view kDefaultUser = "0f4a2b3c-0000-4000-8000-00000000abcd";

    /// Another account: requests with `token` are that user's, named `nickname` in grants.
    void add_user(std::string token, map::Uuid user, std::string nickname = {});
    /// The nickname grants name `user` by (the account service's).
    void set_nickname(const map::Uuid& user, std::string nickname);
    /// The share grants held now, in the order made.
    [[nodiscard]] std::vector<share_records::ShareGrant> grants() const;
    void put(map::AreaWithDetails area);
    /// The area as the service holds it now.
    [[nodiscard]] map::AreaWithDetails area(const map::AreaId& id) const;
    void remove(const map::AreaId& id);
    /// Another client's edit: a new title of the first room and a higher revision.
    void edit_elsewhere(const map::AreaId& id, std::string title);
    void set_access(const map::AreaId& id, std::optional<map::AreaAccess> access);
    /// The sync listing is refused until the user's e-mail address is verified.
    void set_unverified(bool unverified);
    void fail_fetches_of(std::optional<map::AreaId> id);
    /// Secret marks of that area are refused with 404, as for a user who may not change them.
    void refuse_secret_marks_of(std::optional<map::AreaId> id);
    /// The name of the area (`kind` "area") or atlas ("atlas") `id` while `owner` owns it.
    [[nodiscard]] std::optional<std::string> owned_name(std::string_view kind, const map::Uuid& id,
                                                        const map::Uuid& owner) const;
    /// The area or every area of the atlas becomes `owner`'s, known by `nickname`: as after
    /// an accepted transfer.
    void hand_over(std::string_view kind, const map::Uuid& id, const map::Uuid& owner,
                   const std::optional<std::string>& nickname);
    /// Runs on the server's thread for each request, with its method and path, before the
    /// answer is sent.
    void on_request(std::function<void(const std::string&)> hook);

    /// Requests of "METHOD /path" so far.
    [[nodiscard]] int count(const std::string& method_and_path) const;
    [[nodiscard]] int fetches(const map::AreaId& id) const;
    /// The id the service gave the last exit, label, shape or copy it created.
    [[nodiscard]] map::Uuid last_created_id() const;

private:
    HttpReply answer(const RecordedRequest& request);
    HttpReply answer_locked(const RecordedRequest& request);

    HttpReply answer_edit(map::AreaWithDetails& area, const RecordedRequest& request,
                          std::string_view below);
    /// A new name of the area; a move between folders is not kept.
    HttpReply answer_area_update(map::AreaWithDetails& area, const RecordedRequest& request);
    HttpReply answer_secret_marks(map::AreaWithDetails& area, const RecordedRequest& request);
    HttpReply answer_copy(const map::AreaWithDetails& area, const RecordedRequest& request,
                          const map::Uuid& user);
    HttpReply answer_preview(const map::AreaWithDetails& area, const RecordedRequest& request);
    /// The folders areas are filed in, as "GET /atlases" lists them to `user`.
    [[nodiscard]] std::vector<map::AtlasListItem> atlases_of(const map::Uuid& user) const;
    /// Whether `user` owns `area`: the area names its user, else it is the default user's own.
    [[nodiscard]] bool owns(const map::AreaWithDetails& area, const map::Uuid& user) const;
    /// Whether `user` sees the secrets of `area`: its owner, or a right that includes them.
    [[nodiscard]] bool sees_secrets(const map::AreaWithDetails& area, const map::Uuid& user) const;
    [[nodiscard]] bool may_share(const share_records::ShareScope& scope,
                                 const map::Uuid& user) const;
    map::Uuid next_id();

    std::map<std::string, map::Uuid> users_;
    ShareBook shares_;
    std::uint64_t created_ = 0;
    map::Uuid last_created_{};
    mutable std::mutex mutex_;
    std::map<map::AreaId, map::AreaWithDetails> areas_;
    std::map<std::string, int> counts_;
    std::optional<map::AreaId> failing_;
    std::optional<map::AreaId> refusing_marks_;
    bool unverified_ = false;
    std::function<void(const std::string&)> on_request_;
    // What the server's handler reaches this through, so that a request still arriving from a
    // client being shut down never reaches a service already gone.
    struct Gate {
        std::mutex mutex;
        MapService* service = nullptr;
    };
    std::shared_ptr<Gate> gate_;
};

} // namespace tarvex_testing::services
