#pragma once

#include "account_service/account_service.hpp"
#include "map_service/map_service.hpp"
#include "testing/http_server.hpp"

#include <string>

namespace tarvex_testing::services {

/// Offers on `accounts` name areas and atlases that `maps` holds, and an accepted one makes
/// the receiver their owner there. `maps` must outlive `accounts`' requests.
inline void offer_maps_of(AccountService& accounts, MapService& maps) {
    accounts.serve_subjects(
        {.owned_name =
             [&maps](std::string_view kind, const cloud_api::Uuid& id,
                     const cloud_api::Uuid& owner) { return maps.owned_name(kind, id, owner); },
         .accepted =
             [&maps](const cloud_api::TransferView& transfer,
                     const std::optional<std::string>& nickname) {
                 const std::optional<cloud_api::Uuid>& subject =
                     transfer.subject_kind == "area" ? transfer.area_id : transfer.atlas_id;
                 if (subject) {
                     maps.hand_over(transfer.subject_kind, *subject, transfer.to_user_id, nickname);
                 }
             }});
}

/// Both stand-ins on one server, as the program has one service address: the map service
/// under the map paths, the account service under every other and the offers of areas and
/// atlases, which name the maps held here. `email` is signed in, and its token is the map
/// service's user.
class CloudStandIns {
public:
    CloudStandIns(HttpServer& server, const std::string& email)
        : accounts(server), token(accounts.sign_in_elsewhere(email)),
          account_paths_(server.fallback_for("/")), maps(server, token),
          map_paths_(server.fallback_for("/")) {
        server.fallback("/", account_paths_);
        server.fallback("/areas", [offers = account_paths_,
                                   areas = map_paths_](const RecordedRequest& request) {
            return request.path.ends_with("/transfer") ? offers(request) : areas(request);
        });
        server.fallback("/sync", map_paths_);
        offer_maps_of(accounts, maps);
    }

    AccountService accounts;
    std::string token;

private:
    HttpServer::Handler account_paths_;

public:
    MapService maps;

private:
    HttpServer::Handler map_paths_;
};

} // namespace tarvex_testing::services
