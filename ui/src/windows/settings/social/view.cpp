#include "windows/settings/social/view.hpp"

#include "blocks/page_header.hpp"
#include "blocks/status_line.hpp"
#include "blocks/text_button.hpp"
#include "look/metrics.hpp"
#include "uuid/uuid.hpp"

namespace tarvex_ui::windows::settings::social {
namespace {

namespace element = tarvex_toolkit::element;
namespace look = tarvex_theme::look;
using Element = element::Element<Message>;

Element friends_list(const State& state) {
    auto list = element::column<Message>().spacing(look::kControlSpacing);
    list.push(element::row<Message>(
                  {blocks::section_heading("Friends").width(element::fill),
                   blocks::text_button<Message>("Reload", "settings-social-reload",
                                                state.loading ? std::nullopt
                                                              : std::optional<Message>(Reload{}))})
                  .spacing(look::kControlSpacing));
    list.push(blocks::status_line<Message>(state.error, "settings-social-error"));
    if (!state.friends) {
        list.push(element::text(state.loading ? "Loading…" : "Not loaded yet."));
        return list;
    }
    if (state.friends->empty()) list.push(element::text("No friends yet."));
    for (const cloud_api::FriendView& friend_info : *state.friends) {
        const std::string user_id = tarvex_platform::uuid::format_uuid(friend_info.user_id);
        list.push(
            element::text(friend_info.nickname.value_or(user_id)).id("social-friend-" + user_id));
    }
    return list;
}

} // namespace

bool social_panel_shown(const State& state) {
    return state.cloud.account.load()->email_verified && !state.email_verification_needed;
}

Element social_panel_view(const State& state) {
    return element::column<Message>({blocks::page_header("Friends"), friends_list(state)})
        .spacing(look::kControlSpacing);
}

} // namespace tarvex_ui::windows::settings::social
