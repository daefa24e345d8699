#include "windows/settings/account/view.hpp"

#include "blocks/page_header.hpp"
#include "blocks/status_line.hpp"
#include "blocks/text_button.hpp"
#include "look/metrics.hpp"

namespace tarvex_ui::windows::settings::account {
namespace {

namespace element = tarvex_toolkit::element;
namespace look = tarvex_theme::look;
using Element = element::Element<Message>;

// The press of a button that starts an account request: none while one is running.
std::optional<Message> unless_busy(const State& state, Message press) {
    if (state.busy) return std::nullopt;
    return press;
}

Element signed_out_form(const State& state) {
    auto form = element::column<Message>().spacing(look::kControlSpacing);
    if (!state.pending_address) {
        form.push(element::text("Sign in with your email; we will send you a code."));
        form.push(
            element::text_input<Message>("you@example.com", state.email)
                .id("settings-account-email")
                .on_input([](std::string text) { return Message(EmailInput{std::move(text)}); })
                .on_submit(EmailCodeRequested{}));
        form.push(blocks::text_button<Message>("Email me a code", "settings-account-email-code",
                                               unless_busy(state, EmailCodeRequested{})));
        return form;
    }
    form.push(element::text("Enter the code we sent to " + *state.pending_address));
    form.push(element::text_input<Message>("123456", state.code)
                  .id("settings-account-code")
                  .on_input([](std::string text) { return Message(CodeInput{std::move(text)}); })
                  .on_submit(VerifyRequested{}));
    form.push(
        element::row<Message>(
            {blocks::text_button<Message>("Verify", "settings-account-verify",
                                          unless_busy(state, VerifyRequested{})),
             blocks::text_button<Message>("Send again", "settings-account-resend",
                                          unless_busy(state, ResendRequested{})),
             blocks::text_button<Message>("Use another address", "settings-account-change-address",
                                          SetPendingAddress{std::nullopt})})
            .spacing(look::kControlSpacing));
    return form;
}

// Where the nickname is typed while it is edited or the account has none; else the nickname.
void push_nickname(element::Column<Message>& form, const State& state,
                   const cloud_records::CloudAccountSnapshot& snapshot) {
    if (state.editing_nickname || snapshot.needs_nickname) {
        form.push(
            element::text_input<Message>("nickname", state.nickname)
                .id("settings-account-nickname")
                .on_input([](std::string text) { return Message(NicknameInput{std::move(text)}); })
                .on_submit(SaveNicknameRequested{}));
        form.push(blocks::text_button<Message>("Save nickname", "settings-account-save-nickname",
                                               unless_busy(state, SaveNicknameRequested{})));
        return;
    }
    const std::string nickname = snapshot.account && snapshot.account->nickname
                                     ? *snapshot.account->nickname
                                     : std::string("(none)");
    form.push(
        element::row<Message>({element::text("Nickname: " + nickname),
                               blocks::text_button<Message>(
                                   "Change", "settings-account-edit-nickname", EditNickname{true})})
            .spacing(look::kControlSpacing));
}

Element signed_in_form(const State& state, const cloud_records::CloudAccountSnapshot& snapshot) {
    auto form = element::column<Message>().spacing(look::kControlSpacing);
    const std::string email = snapshot.account ? snapshot.account->email : std::string();
    form.push(element::text("Signed in as " + email).id("settings-account-signed-in"));
    push_nickname(form, state, snapshot);
    form.push(element::checkbox<Message>("Sign out everywhere", state.sign_out_everywhere)
                  .id("settings-account-sign-out-everywhere")
                  .on_toggle([](bool on) { return Message(SignOutEverywhereToggled{on}); }));
    form.push(
        element::row<Message>(
            {blocks::text_button<Message>("Refresh", "settings-account-refresh", RefreshAccount{}),
             blocks::text_button<Message>("Sign out", "settings-account-sign-out", SignOut{})})
            .spacing(look::kControlSpacing));
    return form;
}

} // namespace

Element account_view(const State& state) {
    const auto snapshot = state.cloud.account.load();
    return element::column<Message>(
               {blocks::page_header("Account"),
                snapshot->signed_in ? signed_in_form(state, *snapshot) : signed_out_form(state),
                element::text(state.busy ? std::string(*state.busy) : std::string()),
                blocks::status_line<Message>(state.error, "settings-account-error"),
                blocks::status_line<Message>(state.info, "settings-account-info")})
        .spacing(look::kControlSpacing);
}

} // namespace tarvex_ui::windows::settings::account
