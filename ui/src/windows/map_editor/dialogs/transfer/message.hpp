#pragma once

#include "cloud_api/cloud_error.hpp"
#include "windows/map_editor/dialogs/sharing/message.hpp"

#include <variant>

namespace tarvex_ui::windows::map_editor::dialogs {

/// The messages of the dialog that offers a map's or folder's ownership to a friend.
namespace transfer {
using share_dialog::AutoClose;
using share_dialog::ChooseFriend;
using share_dialog::FilterChanged;
using share_dialog::FriendsLoaded;
using share_dialog::Recipients;
struct SendOffer {};
struct OfferSent {
    tarvex_cloud::cloud_api::CloudResult<void> result;
};
} // namespace transfer
using TransferMessage = std::variant<transfer::Recipients, transfer::SendOffer, transfer::OfferSent,
                                     transfer::AutoClose>;

} // namespace tarvex_ui::windows::map_editor::dialogs
