/*
 * Loads a friends list and draws it from a State value. A Reload message marks the state as
 * loading and returns a task that calls list_friends; its answer comes back as FriendsLoaded,
 * which social_panel_update hands to on_loaded to store. The view changes nothing: it reads the
 * stored list, error text and loading flag. The verification flag is not read by the view here, so
 * whoever places the panel has to check it first.
 */
#include "windows/settings_window/social_panel.hpp"

#include "uuid/uuid.hpp"
#include "variant/overloaded.hpp"

namespace tarvex_ui::windows::settings_window::social {
namespace {

namespace element = tarvex_toolkit::element;
namespace task = tarvex_toolkit::task;

constexpr double kSpacing = 8;

void on_loaded(State& state, FriendsLoaded loaded) {
    // Cleared before the branches because each outcome ends the load; otherwise a failed load
    // would leave the Reload button disabled.
    state.loading = false;
    if (loaded.result) {
        // A success also wipes what an earlier failure left behind.
        state.friends = std::move(*loaded.result);
        state.error.reset();
        state.email_verification_needed = false;
        return;
    }
    // The section shows its own prompt for this one, so no error line as well.
    if (loaded.result.error().is<cloud::CloudError::VerifiedEmailRequired>()) {
        state.email_verification_needed = true;
        return;
    }
    // The old list is left in place, so after a failed reload the error appears above the friends
    // already loaded.
    state.error = cloud::cloud_error_text(loaded.result.error());
}

} // namespace

State make_state(cloud::CloudAccountHandle cloud) {
    State state;
    state.cloud = std::move(cloud);
    return state;
}

task::Task<Message> social_panel_reload(State& state) {
    state.loading = true;
    // The work captures a copy of the client, not the state, so it doesn't depend on State staying
    // alive.
    return task::perform(
        "list_friends", [client = state.cloud.client] { return client->list_friends(); },
        [](cloud::CloudResult<std::vector<cloud_records::FriendInfo>> result) {
            return Message(FriendsLoaded{std::move(result)});
        });
}

task::Task<Message> social_panel_update(State& state, Message message) {
    return std::visit(tarvex_platform::variant::Overloaded{
                          [&](Reload&) { return social_panel_reload(state); },
                          [&](FriendsLoaded& loaded) {
                              on_loaded(state, std::move(loaded));
                              return task::Task<Message>();
                          },
                      },
                      message);
}

element::Element<Message> social_panel_view(const State& state) {
    auto panel = element::column<Message>().spacing(kSpacing);
    panel.push(
        element::row<Message>(
            {element::text("Friends").size(16).width(element::fill),
             element::button<Message>(element::text("Reload"))
                 .id("social-reload")
                 .on_press_maybe(state.loading ? std::nullopt : std::optional<Message>(Reload{}))})
            .spacing(kSpacing));
    if (state.error) panel.push(element::text(*state.error).id("social-error"));
    // Tests the list, not the loading flag: during a reload the previous friends stay visible.
    if (!state.friends) {
        panel.push(element::text(state.loading ? "Loading…" : "Not loaded yet."));
        return panel;
    }
    if (state.friends->empty()) panel.push(element::text("No friends yet."));
    for (const cloud_records::FriendInfo& friend_info : *state.friends) {
        panel.push(
            element::text(friend_info.nickname.value_or(
                              tarvex_platform::uuid::format_uuid(friend_info.user_id)))
                .id("social-friend-" + tarvex_platform::uuid::format_uuid(friend_info.user_id)));
    }
    return panel;
}

} // namespace tarvex_ui::windows::settings_window::social
