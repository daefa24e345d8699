/*
 * Folds picker messages into `Recipients` and reads the picks and the friends back out. Friends,
 * filter and picks change independently: a reload or a new filter leaves `selected` alone, so it
 * can hold ids that are hidden or no longer listed.
 */
#include "components/share_picker/update.hpp"

#include "variant/overloaded.hpp"

#include <utility>

namespace tarvex_ui::components::share_picker {

std::optional<UserId> chosen(const Recipients& recipients) {
    if (recipients.selected.size() != 1) return std::nullopt;
    return *recipients.selected.begin();
}

const std::vector<FriendView>* loaded_friends(const Recipients& recipients) {
    // Points into `recipients`, so it must not be kept across an update: a `FriendsLoaded`
    // replaces the value it refers to.
    return std::get_if<std::vector<FriendView>>(&recipients.friends);
}

void share_picker_update(Recipients& recipients, PickerMessage message) {
    using tarvex_platform::variant::Overloaded;
    std::visit(Overloaded{
                   [&](FriendsLoaded& loaded) {
                       if (!loaded.friends) {
                           recipients.friends = LoadFailed{
                               tarvex_cloud::cloud_api::cloud_error_text(loaded.friends.error())};
                           return;
                       }
                       recipients.friends = std::move(*loaded.friends);
                   },
                   [&](FilterChanged& changed) { recipients.filter = std::move(changed.text); },
                   [&](const ToggleRecipient& toggled) {
                       // Repeating a message changes nothing: the set ignores an id it already
                       // holds, and erasing an absent one has no effect.
                       if (toggled.ticked) {
                           recipients.selected.insert(toggled.user);
                       } else {
                           recipients.selected.erase(toggled.user);
                       }
                   },
                   [&](const ChooseFriend& choice) { recipients.selected = {choice.user}; },
               },
               message);
}

} // namespace tarvex_ui::components::share_picker
