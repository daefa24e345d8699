#pragma once

#include "windows/box.hpp"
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

/// The window's message under a name of its own, which the application's box of it declares
/// ahead.
struct Envelope {
    Message message;
};

/// `message` boxed, for a send from outside the window.
[[nodiscard]] Box<Envelope> boxed(Message message);

} // namespace tarvex_ui::windows::settings
