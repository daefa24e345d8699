/*
 * Turns the account section's messages into state changes, service tasks and requests to the
 * application. A service action checks `busy`, clears the old notices, validates the input, then
 * sets `busy` and returns a task; the answer message clears `busy` and shows the outcome. The
 * account itself is not changed here: a sign-in, a sign-out or a saved profile leaves as a
 * request. `state.account` must point to a snapshot, as it is read without a null check.
 */
#include "windows/settings/account/update.hpp"

#include "text/ascii.hpp"
#include "variant/overloaded.hpp"
#include "windows/settings/account/tasks.hpp"
#include "windows/settings/show_failure.hpp"

#include <algorithm>
#include <cctype>

namespace tarvex_ui::windows::settings::account {
namespace {

// Both ends are allowed. The refusal text in `validate_nickname` and the input's placeholder in
// the view spell the range out by hand, so they have to change with these.
constexpr std::size_t kMinNicknameLength = 3;
constexpr std::size_t kMaxNicknameLength = 24;

// `State::busy` is a `string_view` and owns no text, so what it points to must outlive the
// request; string literals do.
constexpr std::string_view kEmailing = "Emailing you a code…";
constexpr std::string_view kVerifying = "Verifying…";
constexpr std::string_view kSending = "Sending…";
constexpr std::string_view kSavingNickname = "Saving nickname…";

std::string trimmed(std::string_view text) {
    return std::string(tarvex_platform::text::trim_ascii_white_space(text));
}

// None both for a snapshot without an account and for an account that has no nickname yet.
std::optional<std::string> account_nickname(const cloud_records::CloudAccountSnapshot& snapshot) {
    if (!snapshot.account) return std::nullopt;
    return snapshot.account->nickname;
}

// Leaves `busy` alone, since a running request ends only with its answer.
void clear_messages(State& state) {
    state.error.reset();
    state.info.reset();
}

// What was typed for the account before a sign-in or sign-out: the next account starts
// from empty forms.
void reset_forms(State& state) {
    // A code is good for one sign-in: none stands sent for the next account.
    state.code_sent_to.reset();
    state.email.clear();
    state.nickname.clear();
    state.editing_nickname = false;
}

// The address a sign-in code was sent to, else the account's own (an account without one
// asks the user for it rather than taking whatever the form holds), else the form's.
std::string verification_email(const State& state) {
    // An empty pending address means the code step is asking for one, so it counts as missing here
    // and the later choices apply.
    if (state.pending_address && !state.pending_address->empty()) return *state.pending_address;
    if (state.account->account) return state.account->account->email;
    return trimmed(state.email);
}

// Lets a code be pasted with whatever surrounds it: "123 456" and "code: 123-456" both give
// "123456". Text without ASCII digits gives an empty string, which `verify` refuses.
std::string digits_of(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (c >= '0' && c <= '9') digits.push_back(c);
    }
    return digits;
}

Update just(Task task = {}) { return {.task = std::move(task), .request = std::nullopt}; }

Update request_code(State& state) {
    // Checked before the notices are cleared, so a press refused during a running request leaves
    // what is shown untouched.
    if (state.busy) return just();
    clear_messages(state);
    const std::string address = trimmed(state.email);
    // Only a rough check for an '@'; whether the address can receive mail is left to the service.
    if (address.find('@') == std::string::npos) {
        state.error = "Enter a valid email address.";
        return just();
    }
    // Set only once the input has passed. Setting it before an early return would block later
    // requests, as no answer would come to clear it.
    state.busy = kEmailing;
    return just(email_login_code(state.cloud, address));
}

Update verify(State& state) {
    if (state.busy) return just();
    clear_messages(state);
    std::string code = digits_of(state.code);
    // The code is checked before the address, so with both missing the user is told about the code
    // first.
    if (code.empty()) {
        state.error = "Paste the code from the email.";
        return just();
    }
    std::string address = verification_email(state);
    if (address.empty()) {
        state.error = "Enter your email first so we know which account the code is for.";
        return just();
    }
    state.busy = kVerifying;
    return just(verify_email(state.cloud, std::move(address), std::move(code)));
}

Update verified(State& state, Verified answer) {
    // Cleared for success and failure alike, otherwise a failed sign-in would block the next
    // attempt.
    state.busy.reset();
    if (!answer.result) {
        state.error = answer.result.error().is<cloud::CloudError::NotFoundOrNoAccess>()
                          ? "That code is invalid or expired — request a new one."
                          : service_error_text(answer.result.error());
        return just();
    }
    // `reset_forms` does not cover these two. Without a pending address, a later sign-out leads
    // back to the e-mail form rather than to the code step.
    state.pending_address.reset();
    state.code.clear();
    reset_forms(state);
    // Has to read the session before the return statement moves it into the request.
    state.info = answer.result->needs_nickname
                     ? "Signed in! Choose a nickname to claim your handle."
                     : "Signed in — you're all set.";
    return {.task = {}, .request = request::SignedIn{std::move(*answer.result)}};
}

Update resend(State& state) {
    if (state.busy) return just();
    clear_messages(state);
    std::string address = verification_email(state);
    if (address.empty()) {
        state.error = "Enter your email in the form first so we know where to send it.";
        return just();
    }
    state.busy = kSending;
    return just(resend_login_code(state.cloud, std::move(address)));
}

Update submit_nickname(State& state) {
    if (state.busy) return just();
    clear_messages(state);
    std::string nickname = trimmed(state.nickname);
    // The same trimmed text is checked and sent, so surrounding spaces neither count towards the
    // length nor reach the service.
    if (auto refused = validate_nickname(nickname)) {
        state.error = std::move(refused);
        return just();
    }
    state.busy = kSavingNickname;
    return just(save_nickname(state.cloud, std::move(nickname)));
}

Update nickname_saved(State& state, NicknameSaved answer) {
    state.busy.reset();
    // On a failure the nickname form stays open with the typed text, ready for another try.
    if (show_failure(state.error, answer.result, service_error_text)) return just();
    state.editing_nickname = false;
    // Copies the nickname out of the profile before the next line moves the profile away.
    if (answer.result->nickname) state.info = "You are now " + *answer.result->nickname + ".";
    return {.task = {}, .request = request::AccountInfoChanged{std::move(*answer.result)}};
}

Update sign_out(State& state) {
    // Read before it is reset: the choice holds for this one sign-out, and the box starts unticked
    // for the next account.
    const bool everywhere = state.sign_out_everywhere;
    state.sign_out_everywhere = false;
    reset_forms(state);
    state.info = "Signed out.";
    // No service call starts here and `busy` is not consulted. How the service took it comes back
    // later as `SignOutFinished`.
    return {.task = {}, .request = request::SignedOut{everywhere}};
}

// What the service could not end replaces "Signed out.": the local sign-out happened anyway.
void sign_out_finished(State& state, const cloud_api::SignOutEverywhereReport& report) {
    // The first problem that applies is the only one shown. With 3 sessions left over and a failed
    // logout the text is "Signed out, but 3 sessions could not be ended."; with no problem "Signed
    // out." stays.
    if (report.list_failed) {
        state.info.reset();
        state.error = "Signed out on this computer, but your other sessions could not be listed, "
                      "so they were not ended.";
    } else if (report.not_ended > 0) {
        state.info.reset();
        state.error = report.not_ended == 1
                          ? std::string("Signed out, but 1 session could not be ended.")
                          : "Signed out, but " + std::to_string(report.not_ended) +
                                " sessions could not be ended.";
    } else if (report.logout_failed) {
        state.info.reset();
        state.error = "Signed out on this computer, but the service could not end this session.";
    }
}

} // namespace

// `account` must not be null. The nickname is read through it before the pointer is moved into the
// state.
State make_state(cloud::CloudAccountHandle cloud, SharedAccount account) {
    State state;
    state.nickname = account_nickname(*account).value_or(std::string());
    state.cloud = std::move(cloud);
    state.account = std::move(account);
    return state;
}

State make_state(cloud::CloudAccountHandle cloud) {
    // Loaded before `cloud` is moved into the call below, as the handle must not be read after
    // that.
    SharedAccount account = cloud.account.load();
    return make_state(std::move(cloud), std::move(account));
}

// Trims first, so " abc " passes as three characters while "ab" is refused. An empty result means
// the name is valid.
std::optional<std::string> validate_nickname(std::string_view nickname) {
    const std::string name = trimmed(nickname);
    if (name.empty()) return "Enter a nickname.";
    // Taking `unsigned char` matters: `std::isalnum` is undefined for negative values, which a
    // plain `char` may hold for non-ASCII bytes. Length is counted in bytes as well.
    const bool allowed = std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) != 0 || c == '-' || c == '_';
    });
    if (!allowed || name.size() < kMinNicknameLength || name.size() > kMaxNicknameLength) {
        return "Nickname must be 3-24 characters: letters, digits, '-' or '_'.";
    }
    return std::nullopt;
}

// The message is taken by value and visited as an lvalue, so handlers can move text and results
// out of it. A new alternative in `Message` without a handler here does not compile.
Update account_update(State& state, Message message) {
    return std::visit(
        tarvex_platform::variant::Overloaded{
            [&](SetPendingAddress& set) {
                // No code went to an address this window did not send one to: the code step
                // then asks for the address beside the code instead of claiming one was sent.
                if (set.address && set.address != state.code_sent_to) set.address = std::string();
                state.pending_address = std::move(set.address);
                state.code.clear();
                clear_messages(state);
                return just();
            },
            [&](EmailInput& input) {
                state.email = std::move(input.text);
                return just();
            },
            [&](EmailCodeRequested&) { return request_code(state); },
            [&](EmailCodeSent& sent) {
                state.busy.reset();
                if (!show_failure(state.error, sent.result, service_error_text)) {
                    state.pending_address = trimmed(state.email);
                    state.code_sent_to = state.pending_address;
                }
                return just();
            },
            [&](CodeInput& input) {
                state.code = std::move(input.text);
                return just();
            },
            [&](VerifyRequested&) { return verify(state); },
            [&](Verified& answer) { return verified(state, std::move(answer)); },
            [&](ResendRequested&) { return resend(state); },
            [&](CodeResent& sent) {
                state.busy.reset();
                if (!show_failure(state.error, sent.result, service_error_text)) {
                    state.info = "If that address has an account, a fresh code is on its way (it "
                                 "replaces any earlier one).";
                }
                return just();
            },
            [&](NicknameInput& input) {
                state.nickname = std::move(input.text);
                return just();
            },
            [&](SaveNicknameRequested&) { return submit_nickname(state); },
            [&](NicknameSaved& answer) { return nickname_saved(state, std::move(answer)); },
            [&](EditNickname& edit) {
                state.editing_nickname = edit.on;
                clear_messages(state);
                // Each opening starts from the account's nickname, so text left over from a
                // cancelled edit does not return.
                if (edit.on)
                    state.nickname = account_nickname(*state.account).value_or(std::string());
                return just();
            },
            [&](RefreshAccount&) {
                // Sets no `busy` text: the view's "Checking account status…" line follows the
                // snapshot's `refreshing` flag instead.
                return Update{.task = {}, .request = request::RefreshProfile{}};
            },
            [&](SignOut&) { return sign_out(state); },
            [&](SignOutEverywhereToggled& toggled) {
                state.sign_out_everywhere = toggled.on;
                return just();
            },
            [&](SignOutFinished& finished) {
                sign_out_finished(state, finished.report);
                return just();
            },
        },
        message);
}

} // namespace tarvex_ui::windows::settings::account
