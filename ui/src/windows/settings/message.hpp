#pragma once

#include "windows/box.hpp"
#include "windows/settings/account/message.hpp"
#include "windows/settings/licenses/message.hpp"
#include "windows/settings/preferences/message.hpp"
#include "windows/settings/request.hpp"
#include "windows/settings/security/message.hpp"
#include "windows/settings/social/message.hpp"
#include "windows/settings/state.hpp"
#include "windows/wrapped.hpp"

#include <utility>
#include <variant>

namespace tarvex_ui::windows::settings {

struct SelectSection {
    Section section = Section::Account;
};
struct Account : Wrapped<account::Message> {
    using Wrapped::Wrapped;
};
struct Preferences : Wrapped<preferences::Message> {
    using Wrapped::Wrapped;
};
struct Security : Wrapped<security::Message> {
    using Wrapped::Wrapped;
};
struct Social : Wrapped<social::Message> {
    using Wrapped::Wrapped;
};
struct Licenses : Wrapped<licenses::Message> {
    using Wrapped::Wrapped;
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

TARVEX_WRAPPED_COMPILED_APART(tarvex_ui::windows::settings::account::Message);
TARVEX_WRAPPED_COMPILED_APART(tarvex_ui::windows::settings::preferences::Message);
TARVEX_WRAPPED_COMPILED_APART(tarvex_ui::windows::settings::security::Message);
TARVEX_WRAPPED_COMPILED_APART(tarvex_ui::windows::settings::social::Message);
TARVEX_WRAPPED_COMPILED_APART(tarvex_ui::windows::settings::licenses::Message);
