#pragma once

#include "components/share_picker/message.hpp"
#include "windows/map_editor/dialogs/sharing/state.hpp"

#include <concepts>
#include <string>
#include <utility>
#include <vector>

namespace tarvex_ui::windows::map_editor::dialogs {

/// What the share and transfer dialogs report alike; each dialog's own messages name these.
namespace share_dialog {
using components::share_picker::ChooseFriend;
using components::share_picker::FilterChanged;
using components::share_picker::FriendsLoaded;
using components::share_picker::ToggleRecipient;
/// The share picker's message as the dialog's: any of them converts to it.
struct Recipients {
    template <typename M>
    requires std::constructible_from<components::share_picker::PickerMessage, M>
    Recipients(M picked) : message(std::move(picked)) {}
    components::share_picker::PickerMessage message;
};
struct SetFlag {
    ShareFlag flag = ShareFlag::CanEdit;
    bool ticked = false;
};
struct ToggleServer {
    std::string host;
    bool ticked = false;
};
struct Share {};
struct Shared {
    std::vector<ShareResult> results;
};
/// Closes the dialog a moment after it did all it was asked.
struct AutoClose {};
struct Revoke {
    UserId grant;
};
struct CancelRevoke {};
struct ConfirmRevoke {};
} // namespace share_dialog

} // namespace tarvex_ui::windows::map_editor::dialogs
