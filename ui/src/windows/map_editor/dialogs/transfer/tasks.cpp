#include "windows/map_editor/dialogs/transfer/tasks.hpp"

#include "cloud_api/account_client.hpp"
#include "components/cloud_call/cloud_call.hpp"

#include <utility>

namespace tarvex_ui::windows::map_editor::dialogs {

namespace cloud_api = tarvex_cloud::cloud_api;

tarvex_toolkit::task::Task<Message>
offer_transfer(const tarvex_cloud::account::client::CloudAccountHandle& cloud,
               const TransferTarget& target, UserId to) {
    const cloud_api::TransferSubject subject = target.kind == TransferTarget::Kind::Map
                                                   ? cloud_api::TransferSubject::Area
                                                   : cloud_api::TransferSubject::Atlas;
    return components::cloud_call_task<Message>(
        cloud, "map editor: offer transfer",
        [subject, id = target.id, to](cloud_api::CloudApiClient client) {
            return cloud_api::transfer_offer(std::move(client), subject, id, to);
        },
        [](cloud_api::CloudResult<cloud_api::TransferView> sent) {
            cloud_api::CloudResult<void> result;
            if (!sent) result = std::unexpected(std::move(sent.error()));
            return Message(Transfer{transfer::OfferSent{std::move(result)}});
        });
}

} // namespace tarvex_ui::windows::map_editor::dialogs
