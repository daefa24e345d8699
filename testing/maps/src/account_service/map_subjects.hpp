#pragma once

#include "account_service/account_service.hpp"
#include "map_service/map_service.hpp"

namespace tarvex_testing::maps {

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

} // namespace tarvex_testing::maps
