#pragma once

#include "windows/settings/account/message.hpp"
#include "windows/settings/licenses/message.hpp"
#include "windows/settings/preferences/message.hpp"
#include "windows/settings/request.hpp"
#include "windows/settings/security/message.hpp"
#include "windows/settings/social/message.hpp"
#include "windows/settings/state.hpp"

#include <utility>
#include <variant>

namespace tarvex_ui::windows::settings {

struct SelectSection {
    Section section = Section::Account;
};
struct Account {
    account::Message message;
};
struct Preferences {
    preferences::Message message;
};
struct Security {
    security::Message message;
};
struct Social {
    social::Message message;
};
struct Licenses {
    licenses::Message message;
};

using Message = std::variant<SelectSection, Account, Preferences, Security, Social, Licenses>;

/// Turns a section's message into the window's, wrapped in `Wrapper`: for `map` on the
/// section's tasks and view.
template <typename Wrapper> auto wrapped_in() {
    return [](auto message) { return Message(Wrapper{std::move(message)}); };
}

} // namespace tarvex_ui::windows::settings
