#pragma once

#include "components/share_picker/message.hpp"
#include "components/share_picker/state.hpp"

#include <optional>
#include <vector>

// The picker's update: it only changes `recipients`, and starts nothing.
namespace tarvex_ui::components::share_picker {

/// The one picked friend; none when nobody (or, never through `ChooseFriend`, several) is.
[[nodiscard]] std::optional<UserId> chosen(const Recipients& recipients);
/// The loaded friends; none while they load or when the load failed.
[[nodiscard]] const std::vector<FriendView>* loaded_friends(const Recipients& recipients);

/// A loaded list replaces the friends, a failure shows its text instead; the filter and the
/// picks follow their messages.
void share_picker_update(Recipients& recipients, PickerMessage message);

} // namespace tarvex_ui::components::share_picker
