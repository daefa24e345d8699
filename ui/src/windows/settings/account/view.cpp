/*
 * Draws the account section from its state and the look, changing neither. `account_view` puts a
 * title first, then the signed-in body, the code step or the e-mail step, and the status lines
 * last. Inputs show text held in the state and send each edit as a message, so what was typed
 * appears once the update has stored it. Checks on the input belong to the update; the view only
 * chooses what to show.
 */
#include "windows/settings/account/view.hpp"

#include "blocks/text_button.hpp"
#include "text/ascii.hpp"
#include "windows/settings/look.hpp"

namespace tarvex_ui::windows::settings::account {
namespace {

namespace element = tarvex_toolkit::element;
using Element = element::Element<Message>;
using cloud_records::CloudAccountSnapshot;

// The wide input is for the code field of the verification panel; the sign-in and nickname forms
// use the narrower one.
constexpr float kInputWidth = 280;
constexpr float kWideInputWidth = 380;
constexpr double kInputPadding = 5;
constexpr double kTitleSize = 20;
constexpr double kHeadingSize = 15;
constexpr double kBodySize = 13;
constexpr double kAccountLineSize = 14;
constexpr double kHintSize = 12;

element::Text colored(std::string text, double size, element::Color color) {
    return sized_text(std::move(text), size).color(color);
}

// Every button sends its message: the update, not the view, turns a request away while one
// is running.
element::Button<Message> primary(const SettingsLook& look, std::string label, double size,
                                 double vertical, double horizontal, std::string id,
                                 Message press) {
    return blocks::text_button<Message>(std::move(label), size, vertical, horizontal,
                                        look.styles.primary, std::move(id), std::move(press));
}
element::Button<Message> secondary(const SettingsLook& look, std::string label, double size,
                                   double vertical, double horizontal, std::string id,
                                   Message press) {
    return blocks::text_button<Message>(std::move(label), size, vertical, horizontal,
                                        look.styles.secondary, std::move(id), std::move(press));
}
// Smaller than the other buttons and without horizontal padding, so that its label lines up with
// the text around it.
element::Button<Message> link(const SettingsLook& look, std::string label, std::string id,
                              Message press) {
    return blocks::text_button<Message>(std::move(label), kHintSize, 2, 0, look.styles.link,
                                        std::move(id), std::move(press));
}

// Displays `value` as given. The wrappers below add `on_input`, without which typing would never
// reach the state.
element::TextInput<Message> input(const SettingsLook& look, std::string placeholder,
                                  const std::string& value, std::string id, float width) {
    return element::text_input<Message>(std::move(placeholder), value)
        .id(std::move(id))
        .padding(kInputPadding)
        .style(look.styles.text_input)
        .width(element::Length::fixed(width));
}

// Enter does what the surrounding step needs: it requests a code in the e-mail step and verifies
// in the code step. The id can be the same in both because only one of the steps is drawn at a
// time.
element::TextInput<Message> email_input(const SettingsLook& look, const State& state,
                                        Message submit) {
    return input(look, "email", state.email, "settings-account-email", kInputWidth)
        .on_input([](std::string text) { return Message(EmailInput{std::move(text)}); })
        .on_submit(std::move(submit));
}

// The text is shown exactly as pasted; `verify` picks the digits out when it is submitted.
element::TextInput<Message> code_input(const SettingsLook& look, const State& state, float width) {
    return input(look, "code from the email", state.code, "settings-account-code", width)
        .on_input([](std::string text) { return Message(CodeInput{std::move(text)}); })
        .on_submit(VerifyRequested{});
}

element::TextInput<Message> nickname_input(const SettingsLook& look, const State& state) {
    return input(look, "nickname (3-24 letters, digits, - or _)", state.nickname,
                 "settings-account-nickname", kInputWidth)
        .on_input([](std::string text) { return Message(NicknameInput{std::move(text)}); })
        .on_submit(SaveNicknameRequested{});
}

Element email_step(const SettingsLook& look, const State& state) {
    return element::column<Message>(
               {sized_text("Sign in", kHeadingSize), email_input(look, state, EmailCodeRequested{}),
                sized_text("We'll email you a one-time code — there is no password. New to tarvex? "
                           "Just enter your email; your account is created automatically.",
                           kHintSize),
                primary(look, "Email me a code", kAccountLineSize, 6, 16,
                        "settings-account-email-code", EmailCodeRequested{}),
                link(look, "I already have a code", "settings-account-have-code",
                     SetPendingAddress{
                         std::string(tarvex_platform::text::trim_ascii_white_space(state.email))})})
        .spacing(8);
}

Element code_step(const SettingsLook& look, const State& state, const std::string& address) {
    auto form = element::column<Message>({sized_text("Check your email", kHeadingSize)}).spacing(8);
    if (address.empty()) {
        form.push(email_input(look, state, VerifyRequested{}));
    } else {
        form.push(sized_text("We emailed a code to " + address +
                                 ". Paste it below — codes expire after 15 minutes.",
                             kBodySize)
                      .id("settings-account-sent-to"));
    }
    // Present in both variants, since `verify` needs a code whether the address is known or still
    // to be typed.
    form.push(code_input(look, state, kInputWidth));
    form.push(element::row<Message>({primary(look, "Sign in", kAccountLineSize, 6, 16,
                                             "settings-account-verify", VerifyRequested{}),
                                     secondary(look, "Resend code", kBodySize, 6, 12,
                                               "settings-account-resend", ResendRequested{})})
                  .spacing(8));
    // No address at all, unlike an empty one, leaves the code step. The update drops the typed
    // code and the notices but keeps the e-mail text, so the address can be corrected.
    form.push(
        link(look, "Back", "settings-account-change-address", SetPendingAddress{std::nullopt}));
    return form;
}

Element account_line(const SettingsLook& look, const CloudAccountSnapshot& snapshot) {
    // A snapshot can be signed in without account details. There is then no address or
    // verification mark to show, and reading `snapshot.account` further down would be invalid.
    if (!snapshot.account)
        return sized_text("Signed in.", kAccountLineSize).id("settings-account-signed-in");
    const auto& theme = look.theme;
    auto line = element::column<Message>(
        {element::row<Message>(
             {sized_text(snapshot.account->email, kAccountLineSize).id("settings-account-address"),
              element::horizontal_space(),
              snapshot.email_verified ? colored("verified", kHintSize, theme.success)
                                      : colored("not verified", kHintSize, theme.danger)})
             .spacing(8)
             .align_y(element::Alignment::Center)});
    // The id is the same as on the short line above, so the signed-in text is found under one name
    // with or without account details.
    line.push(sized_text(snapshot.account->nickname ? "Signed in as " + *snapshot.account->nickname
                                                    : std::string("Signed in (no nickname yet)"),
                         kAccountLineSize)
                  .id("settings-account-signed-in"));
    return line;
}

// For a signed-in account whose address is not verified yet. Verifying runs the same path as
// signing in, with the account's own address unless a pending one is set. Some ids repeat those of
// the code step, which is never drawn together with this panel.
Element verification_panel(const SettingsLook& look, const State& state) {
    // "Email me a code" sends `ResendRequested`, not `EmailCodeRequested`: the latter reads the
    // e-mail field, which this panel does not have, while a resend takes its address from
    // `verification_email`. "Re-check" asks the application to refresh the profile, for an address
    // that was verified elsewhere.
    auto buttons = element::row<Message>({primary(look, "Verify", kBodySize, 4, 10,
                                                  "settings-account-verify", VerifyRequested{}),
                                          secondary(look, "Email me a code", kBodySize, 4, 10,
                                                    "settings-account-resend", ResendRequested{}),
                                          secondary(look, "Re-check", kBodySize, 4, 10,
                                                    "settings-account-refresh", RefreshAccount{})})
                       .spacing(8);
    return element::container<Message>(
               element::column<Message>(
                   {sized_text("Verify your email to use cloud features (friends, sharing, sync).",
                               kBodySize),
                    code_input(look, state, kWideInputWidth), std::move(buttons)})
                   .spacing(8))
        .padding(10)
        .style(look.styles.panel);
}

Element nickname_part(const SettingsLook& look, const State& state,
                      const CloudAccountSnapshot& snapshot) {
    // Comes before the editing case and offers no "Cancel": while the account needs a nickname,
    // the claim form stays whatever `editing_nickname` says.
    if (snapshot.needs_nickname) {
        return element::column<Message>(
                   {sized_text("Choose your nickname", kAccountLineSize),
                    sized_text("This is your public handle — others find and friend you by it.",
                               kHintSize),
                    element::row<Message>(
                        {nickname_input(look, state),
                         primary(look, "Claim handle", kBodySize, 4, 10,
                                 "settings-account-save-nickname", SaveNicknameRequested{})})
                        .spacing(8)
                        .align_y(element::Alignment::Center)})
            .spacing(6);
    }
    // "Cancel" sends `EditNickname{false}`, which closes the form without a service call. A
    // successful save closes it too, and a failed one leaves it open.
    if (state.editing_nickname) {
        return element::column<Message>(
                   {element::row<Message>(
                        {nickname_input(look, state),
                         primary(look, "Save", kBodySize, 4, 10, "settings-account-save-nickname",
                                 SaveNicknameRequested{}),
                         secondary(look, "Cancel", kBodySize, 4, 10,
                                   "settings-account-cancel-nickname", EditNickname{false})})
                        .spacing(8)
                        .align_y(element::Alignment::Center),
                    sized_text("Changing your nickname changes how others find you.", kHintSize)})
            .spacing(4);
    }
    // The press also makes the update fill the field with the current nickname, so the user edits
    // it rather than starting from nothing.
    return secondary(look, "Change nickname", kBodySize, 4, 10, "settings-account-edit-nickname",
                     EditNickname{true});
}

Element signed_in_body(const SettingsLook& look, const State& state,
                       const CloudAccountSnapshot& snapshot) {
    auto body = element::column<Message>({account_line(look, snapshot)}).spacing(10);
    // Only this panel depends on verification; the nickname part and the sign-out row are drawn
    // either way.
    if (!snapshot.email_verified) body.push(verification_panel(look, state));
    body.push(nickname_part(look, state, snapshot));
    // Ticking the box ends nothing by itself. It stores the choice, which `sign_out` reads and
    // resets when the button is pressed.
    body.push(
        element::row<Message>(
            {secondary(look, "Sign out", kBodySize, 4, 10, "settings-account-sign-out", SignOut{}),
             element::checkbox<Message>("also sign out everywhere (all devices)",
                                        state.sign_out_everywhere)
                 .id("settings-account-sign-out-everywhere")
                 .box_size(16)
                 .spacing(8)
                 .on_toggle([](bool on) { return Message(SignOutEverywhereToggled{on}); })})
            .spacing(12)
            .align_y(element::Alignment::Center));
    return body;
}

// Progress, error and info are separate fields, so several lines can appear at once, in this fixed
// order.
Element status_lines(const SettingsLook& look, const State& state) {
    const auto& theme = look.theme;
    auto lines = element::column<Message>().spacing(6);
    if (state.busy) {
        // `busy` holds only a view of its text, so the widget is given a string of its own.
        lines.push(sized_text(std::string(*state.busy), kBodySize).id("settings-account-progress"));
    }
    if (state.error) {
        lines.push(colored(*state.error, kBodySize, theme.danger).id("settings-account-error"));
    }
    // The section's own notice has priority over the account's status: after a sign-out "Signed
    // out." is shown and the status is not. Without a notice, the status appears only while nobody
    // is signed in.
    if (state.info) {
        lines.push(colored(*state.info, kBodySize, theme.success).id("settings-account-info"));
    } else if (!state.account->signed_in && state.account->status) {
        // Why the sign-in form is back, when the service ended the session.
        lines.push(sized_text(*state.account->status, kBodySize).id("settings-account-signed-out"));
    }
    return lines;
}

} // namespace

// Needs `state.account` to be set, as the snapshot is read without a null check.
Element account_view(const State& state, const SettingsLook& look) {
    const auto& snapshot = state.account;
    auto page = element::column<Message>({sized_text("Account", kTitleSize)}).spacing(12);
    // An extra line above the body, not a replacement: the forms stay usable during a refresh.
    if (snapshot->refreshing) {
        page.push(
            sized_text("Checking account status…", kBodySize).id("settings-account-checking"));
    }
    // Being signed in outranks a pending address, so the code step gives way as soon as the
    // snapshot says so.
    if (snapshot->signed_in) {
        // The snapshot decides this, not the section's own messages: after a successful `Verified`
        // the sign-in form remains until the window holds a signed-in account.
        page.push(signed_in_body(look, state, *snapshot));
    } else if (state.pending_address) {
        // The test is whether an address is set, not whether it has text: an empty one also opens
        // the code step.
        page.push(code_step(look, state, *state.pending_address));
    } else {
        page.push(email_step(look, state));
    }
    // Drawn below whichever body was chosen, so a notice such as "Signed out." survives the change
    // from one form to another.
    page.push(status_lines(look, state));
    return page;
}

} // namespace tarvex_ui::windows::settings::account
