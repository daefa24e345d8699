#pragma once

#include "map/area_with_details.hpp"
#include "shares/records/share_grant.hpp"
#include "testing/http_server.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvex_testing::services {

namespace map = tarvex_cloud::map;
namespace share_records = tarvex_cloud::shares::records;

/// The share grants of the map service's stand-in and the answers of their routes: "POST
/// /shares", "GET /shares?direction=given|received", "PATCH" and "DELETE /shares/{id}", and an
/// area's grant tree. Not locked: the service calls it under its own lock.
class ShareBook {
public:
    /// Whether `user` may share the area or folder a grant names: the service's answer.
    using MayShare = std::function<bool(const share_records::ShareScope&, const map::Uuid& user)>;

    explicit ShareBook(MayShare may_share) : may_share_(std::move(may_share)) {}

    /// The nickname the grants name `user` by.
    void set_nickname(const map::Uuid& user, std::string nickname);
    [[nodiscard]] std::vector<share_records::ShareGrant> grants() const;
    /// The grant on `area` to `user`, when there is one.
    [[nodiscard]] const share_records::ShareGrant* grant_of(const map::AreaId& area,
                                                            const map::Uuid& user) const;
    [[nodiscard]] const share_records::ShareGrant* find(const map::Uuid& grant) const;

    /// The reply to a share request of `user` below "/shares" (`below` is "" or "/{id}").
    HttpReply answer(const RecordedRequest& request, std::string_view below, const map::Uuid& user,
                     const map::Uuid& made_id);
    /// The grants on `area`, each with its depth below the owner's.
    [[nodiscard]] HttpReply tree(const map::AreaId& area) const;

private:
    HttpReply create(const RecordedRequest& request, const map::Uuid& user,
                     const map::Uuid& made_id);
    HttpReply change(const map::Uuid& grant, const RecordedRequest& request, const map::Uuid& user);
    HttpReply revoke(const map::Uuid& grant, const map::Uuid& user);
    [[nodiscard]] std::int32_t depth_of(const share_records::ShareGrant& grant) const;
    [[nodiscard]] std::string row_text(const share_records::ShareGrant& grant,
                                       bool with_nickname) const;

    MayShare may_share_;
    std::map<map::Uuid, std::string> nicknames_;
    /// In the order made.
    std::vector<share_records::ShareGrant> grants_;
};

} // namespace tarvex_testing::services
