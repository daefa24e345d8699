#pragma once

#include "components/share_picker/message.hpp"
#include "components/share_picker/share_picker.hpp"
#include "components/share_picker/state.hpp"
#include "components/share_picker/update.hpp"
#include "element/element.hpp"
#include "uuid/uuid.hpp"

#include <functional>
#include <string>
#include <utility>
#include <vector>

// The picker drawn two ways, each over the window's own message (`wrap` lifts the picker's):
// a box a friend, for any number of recipients, and a button a friend, for the one.
namespace tarvex_ui::components::share_picker {

inline constexpr double kShareHint = 11;
inline constexpr double kRecipientListHeight = 140;

/// The ids a picker's elements carry: its filter's, and a prefix to each friend's user id.
struct PickerIds {
    std::string filter;
    std::string friend_prefix;
};

/// `content` in the picker's text at `size`.
[[nodiscard]] inline element::Text picker_text(std::string content, double size) {
    return element::text(std::move(content))
        .size(size)
        .line_height(element::LineHeight::relative(kLineHeight));
}

/// What shows instead of the friends while they load or when they failed; none once loaded.
template <typename M>
[[nodiscard]] std::optional<element::Element<M>> friends_placeholder(const PickerLook& look,
                                                                     const FriendsState& friends) {
    if (std::holds_alternative<Loading<FriendView>>(friends)) {
        return picker_text("Loading friends\u2026", kShareNote).color(look.muted);
    }
    if (const auto* failed = std::get_if<LoadFailed>(&friends)) {
        return picker_text(failed->text, kShareNote).color(look.theme.danger);
    }
    return std::nullopt;
}

/// "Recipients", the filter and a box a friend that the filter keeps, ticked when picked, in a
/// list at most 140 high; what the list holds instead when it loads, failed or keeps nobody.
template <typename M>
[[nodiscard]] element::Element<M>
recipient_checklist(const PickerLook& look, const Recipients& recipients, const PickerIds& ids,
                    std::function<M(PickerMessage)> wrap) {
    auto list = element::column<M>().spacing(2);
    if (auto placeholder = friends_placeholder<M>(look, recipients.friends)) {
        list.push(std::move(*placeholder));
    } else {
        const auto& friends = std::get<std::vector<FriendView>>(recipients.friends);
        bool any = false;
        for (const FriendView& friend_view : friends) {
            if (!friend_matches_filter(friend_view, recipients.filter)) continue;
            any = true;
            const UserId user = friend_view.user_id;
            list.push(
                element::checkbox<M>(friend_label(friend_view), recipients.selected.contains(user))
                    .id(ids.friend_prefix + tarvex_platform::uuid::format_uuid(user))
                    .text_size(kShareText)
                    .box_size(14)
                    .spacing(8)
                    .style(look.styles.checkbox)
                    .on_toggle([user, wrap](bool ticked) {
                        return wrap(ToggleRecipient{user, ticked});
                    }));
        }
        if (friends.empty()) {
            list.push(picker_text("No friends yet \u2014 add friends from the social panel first.",
                                  kShareNote)
                          .color(look.muted));
        } else if (!any) {
            list.push(picker_text("No friends match the filter.", kShareNote).color(look.muted));
        }
    }
    return element::column<M>(
               {picker_text("Recipients", kShareHint).color(look.muted),
                filter_input<M>(
                    look, recipients.filter, "filter by handle", ids.filter,
                    [wrap](std::string text) { return wrap(FilterChanged{std::move(text)}); }),
                scrolled<M>(look, list.width(element::fill), kRecipientListHeight)})
        .spacing(4);
}

/// The one friend to choose: the filter and a button a friend that it keeps, the chosen one
/// in the primary style; `no_friends` when there is nobody to choose, and what shows instead
/// while they load or when they failed.
template <typename M>
[[nodiscard]] std::vector<element::Element<M>>
friend_choices(const PickerLook& look, const Recipients& recipients, const PickerIds& ids,
               std::string no_friends, std::function<M(PickerMessage)> wrap) {
    std::vector<element::Element<M>> pieces;
    if (auto placeholder = friends_placeholder<M>(look, recipients.friends)) {
        pieces.push_back(std::move(*placeholder));
        return pieces;
    }
    const auto& friends = std::get<std::vector<FriendView>>(recipients.friends);
    if (friends.empty()) {
        pieces.push_back(picker_text(std::move(no_friends), kShareNote).color(look.muted));
        return pieces;
    }
    pieces.push_back(
        filter_input<M>(look, recipients.filter, "filter\u2026", ids.filter,
                        [wrap](std::string text) { return wrap(FilterChanged{std::move(text)}); }));
    const std::optional<UserId> picked = chosen(recipients);
    auto choices = element::column<M>().spacing(4);
    for (const FriendView& friend_view : friends) {
        if (!friend_matches_filter(friend_view, recipients.filter)) continue;
        const UserId user = friend_view.user_id;
        choices.push(element::button<M>(picker_text(friend_label(friend_view), kShareText))
                         .id(ids.friend_prefix + tarvex_platform::uuid::format_uuid(user))
                         .width(element::fill)
                         .style(picked == user ? look.styles.primary : look.styles.secondary)
                         .on_press(wrap(ChooseFriend{user})));
    }
    pieces.push_back(choices);
    return pieces;
}

} // namespace tarvex_ui::components::share_picker
