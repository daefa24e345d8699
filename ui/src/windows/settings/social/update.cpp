#include "windows/settings/social/update.hpp"

#include "variant/overloaded.hpp"
#include "windows/settings/show_failure.hpp"
#include "windows/settings/social/tasks.hpp"

namespace tarvex_ui::windows::settings::social {
namespace {

Task reload(State& state) {
    state.loading = true;
    return list_friends(state.cloud);
}

void on_loaded(State& state, FriendsLoaded loaded) {
    state.loading = false;
    if (loaded.result) {
        state.friends = std::move(*loaded.result);
        state.error.reset();
        state.email_verification_needed = false;
        return;
    }
    // The section shows its own prompt for this one, so no error line as well.
    if (loaded.result.error().is<cloud::CloudError::EmailNotVerified>()) {
        state.email_verification_needed = true;
        return;
    }
    state.error = settings_error_text(loaded.result.error());
}

} // namespace

State make_state(cloud::CloudAccountHandle cloud) {
    State state;
    state.cloud = std::move(cloud);
    return state;
}

Task social_panel_open(State& state) {
    if (!state.cloud.account.load()->email_verified || state.friends || state.loading) return {};
    return reload(state);
}

Task social_panel_update(State& state, Message message) {
    return std::visit(tarvex_platform::variant::Overloaded{
                          [&](Reload&) { return reload(state); },
                          [&](FriendsLoaded& loaded) {
                              on_loaded(state, std::move(loaded));
                              return Task();
                          },
                      },
                      message);
}

} // namespace tarvex_ui::windows::settings::social
