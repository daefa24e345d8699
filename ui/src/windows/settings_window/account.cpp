/*
 * Runs sign-in, nickname, sign-out and the security lists of a settings window as steps over one
 * State. update_account takes a message, changes the state and returns an Update that may carry a
 * task for the window or an outcome for the application. Requests go through call_cloud, and their
 * answers come back as later messages to the same method. For the email, verify, resend and
 * nickname requests, state.busy joins the two halves: the request sets it and the handler of the
 * answer resets it.
 */
#include "windows/settings_window/account.hpp"

#include "variant/overloaded.hpp"

#include <algorithm>
#include <cctype>

namespace tarvex_ui::windows::settings_window {
namespace {

namespace task = tarvex_toolkit::task;
using Task = task::Task<Message>;
using tarvex_platform::variant::Overloaded;

// Both limits are inclusive, and the refusal text in validate_nickname spells them out as 3-24, so
// the numbers and the text must change together.
constexpr std::size_t kMinNicknameLength = 3;
constexpr std::size_t kMaxNicknameLength = 24;

// state.busy is a string_view and outlives the method that sets it, so its texts need static
// storage; a view of a local string would dangle.
constexpr std::string_view kEmailing = "Emailing you a code…";
constexpr std::string_view kVerifying = "Verifying…";
constexpr std::string_view kSending = "Sending…";
constexpr std::string_view kSavingNickname = "Saving nickname…";

// Strips spaces, tabs and line breaks from both ends and keeps those inside: for "  a b " first is
// 2 and last is 4, so substr(2, 3) gives "a b". Blank text gives an empty string, which must
// return early because npos would spoil the arithmetic.
std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// A cloud call on a worker with the window's own copy of the client.
template <typename Call, typename ToMessage>
Task call_cloud(const State& state, std::string name, Call call, ToMessage to_message) {
    // The task captures the client and the call but no reference to state, so the window may go on
    // changing its state while the call runs. Values a call needs, such as an address, must
    // therefore be captured by copy in the call itself.
    return task::perform(
        std::move(name), [client = state.cloud.client, call] { return call(*client); },
        std::move(to_message));
}

void clear_messages(State& state) {
    state.error.reset();
    state.info.reset();
}

// Drops what belongs to one account so that the next one doesn't see its keys, sessions or social
// data. The email, pending address, busy text and the error and info lines stay, so callers deal
// with those themselves.
void reset_account_state(State& state) {
    state.code.clear();
    state.nickname.clear();
    state.editing_nickname = false;
    state.api_keys.reset();
    state.created_key.reset();
    state.sessions.reset();
    state.security_error.reset();
    state.social = social::make_state(state.cloud);
}

// The address a sign-in code was sent to, else the account's own (an account without one
// asks the user for it rather than taking whatever the form holds), else the form's.
std::string verification_email(const State& state) {
    // A pending address that is set but empty counts as none and falls through to the account.
    if (state.pending_address && !state.pending_address->empty()) return *state.pending_address;
    const auto snapshot = state.cloud.account.load();
    if (snapshot->account) return snapshot->account->email;
    return trimmed(state.email);
}

// Lets a code be pasted with its separators: "123 456" or "123-456" becomes "123456". Text without
// digits gives an empty string, which verify reports as a missing code.
std::string digits_of(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (c >= '0' && c <= '9') digits.push_back(c);
    }
    return digits;
}

// Wraps a task, or none, in an Update whose monostate outcome asks nothing of the application.
Update just(Task task = {}) { return {std::move(task), std::monostate{}}; }

Update request_code(State& state) {
    // The busy check comes before the messages are cleared, so a refused second press leaves the
    // form as it was.
    if (state.busy) return just();
    clear_messages(state);
    const std::string address = trimmed(state.email);
    // The presence of an '@' is the only test made here: "a@b" passes and "ab" is refused.
    if (address.find('@') == std::string::npos) {
        state.error = "Enter a valid email address.";
        return just();
    }
    // Set only once the input has passed, since nothing but an answer resets it; setting it before
    // an early return would leave the form refusing every later request.
    state.busy = kEmailing;
    return just(call_cloud(
        state, "email_login_code",
        [address](const cloud::CloudApiClient& client) { return client.email_login_code(address); },
        [](cloud::CloudResult<void> result) { return Message(EmailCodeSent{std::move(result)}); }));
}

// Sends the typed digits with the address chosen by verification_email, so the code can be checked
// even when the form's email field is blank. Each missing part gets its own error and no call is
// made.
Update verify(State& state) {
    if (state.busy) return just();
    clear_messages(state);
    const std::string code = digits_of(state.code);
    if (code.empty()) {
        state.error = "Paste the code from the email.";
        return just();
    }
    const std::string address = verification_email(state);
    if (address.empty()) {
        state.error = "Enter your email first so we know which account the code is for.";
        return just();
    }
    state.busy = kVerifying;
    return just(call_cloud(
        state, "verify_email",
        [address, code](const cloud::CloudApiClient& client) {
            return client.verify_email(address, code);
        },
        [](cloud::CloudResult<cloud_records::AuthSession> result) {
            return Message(Verified{std::move(result)});
        }));
}

Update verified(State& state, Verified answer) {
    state.busy.reset();
    // A failure keeps the typed code and the pending address, so the user can correct the code or
    // ask for a new one.
    if (!answer.result) {
        state.error = answer.result.error().is<cloud::CloudError::NotFoundOrNoAccess>()
                          ? "That code is invalid or expired — request a new one."
                          : cloud::cloud_error_text(answer.result.error());
        return just();
    }
    state.code.clear();
    // reset_account_state leaves this address alone; if it stayed, verification_email would go on
    // preferring it to the address of the account now signed in.
    state.pending_address.reset();
    reset_account_state(state);
    // needs_nickname has to be read before the session is moved into the outcome below.
    state.info = answer.result->needs_nickname
                     ? "Signed in! Choose a nickname to claim your handle."
                     : "Signed in — you're all set.";
    return {{}, outcome::SignedIn{std::move(*answer.result)}};
}

Update resend(State& state) {
    if (state.busy) return just();
    clear_messages(state);
    const std::string address = verification_email(state);
    if (address.empty()) {
        state.error = "Enter your email in the form first so we know where to send it.";
        return just();
    }
    state.busy = kSending;
    return just(call_cloud(
        state, "resend_login_code",
        [address](const cloud::CloudApiClient& client) {
            return client.resend_login_code(address);
        },
        [](cloud::CloudResult<void> result) { return Message(CodeResent{std::move(result)}); }));
}

// The trimmed nickname is both what is validated and what is sent, so "  ann_1 " is saved as
// "ann_1". The text in the input itself is not changed.
Update save_nickname(State& state) {
    if (state.busy) return just();
    clear_messages(state);
    const std::string nickname = trimmed(state.nickname);
    if (auto refused = validate_nickname(nickname)) {
        state.error = std::move(refused);
        return just();
    }
    state.busy = kSavingNickname;
    return just(call_cloud(
        state, "save_nickname",
        [nickname](const cloud::CloudApiClient& client) { return client.save_nickname(nickname); },
        [](cloud::CloudResult<cloud_records::UserProfile> result) {
            return Message(NicknameSaved{std::move(result)});
        }));
}

Update nickname_saved(State& state, NicknameSaved answer) {
    state.busy.reset();
    if (!answer.result) {
        state.error = cloud::cloud_error_text(answer.result.error());
        return just();
    }
    state.editing_nickname = false;
    // The nickname is copied into the message before the profile is moved into the outcome. A
    // profile without a nickname sets no message.
    if (answer.result->nickname) state.info = "You are now " + *answer.result->nickname + ".";
    return {{}, outcome::AccountInfoChanged{std::move(*answer.result)}};
}

// Shows the failure's text in `line`; true when there was one.
template <typename T>
bool show_failure(std::optional<std::string>& line, const cloud::CloudResult<T>& result) {
    // Success leaves the line untouched, so a caller that wants an older failure gone must reset
    // it.
    if (result) return false;
    line = cloud::cloud_error_text(result.error());
    return true;
}

Update api_key_created(State& state, ApiKeyCreated answer) {
    if (answer.result) {
        // The new key is kept apart from api_keys, so reloading the lists doesn't remove it; it
        // stays until it is dismissed or the account state is reset.
        state.created_key = std::move(*answer.result);
        return just(reload_security(state));
    }
    state.security_error = answer.result.error().is<cloud::CloudError::SignInRequired>()
                               ? "Creating API keys requires being logged in (not just an API key)."
                               : cloud::cloud_error_text(answer.result.error());
    return just();
}

// Result picks both the client call and the message that carries the answer: ApiKeyRevoked revokes
// a key, any other type a session. Both branches are compiled for either type, so the two client
// calls need a common return type. Nothing is removed from the lists here; the answer's handler
// fetches them again.
template <typename Result> Task revoke(const State& state, std::string name, cloud::Uuid id) {
    return call_cloud(
        state, std::move(name),
        [id](const cloud::CloudApiClient& client) {
            return std::is_same_v<Result, ApiKeyRevoked> ? client.revoke_api_key(id)
                                                         : client.revoke_session(id);
        },
        [](cloud::CloudResult<void> result) { return Message(Result{std::move(result)}); });
}

} // namespace

// Trims for itself, so raw input may be passed. A blank name is tested first to get its own text
// instead of the general rule.
std::optional<std::string> validate_nickname(std::string_view nickname) {
    const std::string name = trimmed(nickname);
    if (name.empty()) return "Enter a nickname.";
    // The parameter is unsigned char because std::isalnum is undefined for negative values, which
    // a plain char can hold for bytes outside ASCII.
    const bool allowed = std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) != 0 || c == '-' || c == '_';
    });
    // The length counts bytes: "ab" is refused with 2, "a_b" passes with 3, and "a b" is refused
    // for its space whatever its length.
    if (!allowed || name.size() < kMinNicknameLength || name.size() > kMaxNicknameLength) {
        return "Nickname must be 3-24 characters: letters, digits, '-' or '_'.";
    }
    return std::nullopt;
}

// Starts two independent calls, each answered by its own message, so one list can load while the
// other fails.
Task reload_security(const State& state) {
    return task::batch<Message>(
        {call_cloud(
             state, "list_api_keys",
             [](const cloud::CloudApiClient& client) { return client.list_api_keys(); },
             [](cloud::CloudResult<std::vector<cloud_records::ApiKeyInfo>> result) {
                 return Message(ApiKeysLoaded{std::move(result)});
             }),
         call_cloud(
             state, "list_sessions",
             [](const cloud::CloudApiClient& client) { return client.list_sessions(); },
             [](cloud::CloudResult<std::vector<cloud_records::SessionInfo>> result) {
                 return Message(SessionsLoaded{std::move(result)});
             })});
}

Update update_account(State& state, Message message) {
    // The message is held by value and visited by non-const reference, which lets handlers move
    // its contents out. An exact handler wins over the generic one at the end, which ignores the
    // remaining kinds; a new message without a handler therefore compiles and does nothing. All
    // handlers must return Update, as std::visit needs one return type.
    return std::visit(
        Overloaded{
            [&](SetPendingAddress& set) {
                // A code typed for the previous address is of no use for the new one, so it goes
                // too. A message without an address clears the pending one.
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
                if (!show_failure(state.error, sent.result)) {
                    state.pending_address = trimmed(state.email);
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
                if (!show_failure(state.error, sent.result)) {
                    state.info = "If that address has an account, a fresh code is on its way (it "
                                 "replaces any earlier one).";
                }
                return just();
            },
            [&](NicknameInput& input) {
                state.nickname = std::move(input.text);
                return just();
            },
            [&](SaveNicknameRequested&) { return save_nickname(state); },
            [&](NicknameSaved& answer) { return nickname_saved(state, std::move(answer)); },
            [&](EditNickname& edit) {
                state.editing_nickname = edit.on;
                clear_messages(state);
                if (edit.on) {
                    // The input starts from the current nickname, or empty when there is no
                    // account or it has none, so text left from an abandoned edit doesn't
                    // reappear.
                    const auto snapshot = state.cloud.account.load();
                    state.nickname = snapshot->account && snapshot->account->nickname
                                         ? *snapshot->account->nickname
                                         : std::string();
                }
                return just();
            },
            [&](RefreshAccount&) {
                return Update{{}, outcome::RefreshProfile{}};
            },
            [&](SignOut&) {
                // The scope is read before the checkbox is cleared; in the other order every
                // sign-out would end this session only. No call is made here: the outcome carries
                // the scope to the application.
                const auto scope = state.sign_out_everywhere ? cloud::SignOutScope::Everywhere
                                                             : cloud::SignOutScope::ThisSession;
                state.sign_out_everywhere = false;
                reset_account_state(state);
                state.info = "Signed out.";
                return Update{{}, outcome::SignedOut{scope}};
            },
            [&](SignOutEverywhereToggled& toggled) {
                state.sign_out_everywhere = toggled.on;
                return just();
            },
            [&](ReloadSecurity&) { return just(reload_security(state)); },
            [&](ApiKeysLoaded& loaded) {
                // A failed load keeps the list already on show and only sets the error line.
                if (!show_failure(state.security_error, loaded.result)) {
                    state.api_keys = std::move(*loaded.result);
                    state.security_error.reset();
                }
                return just();
            },
            [&](SessionsLoaded& loaded) {
                if (!show_failure(state.security_error, loaded.result)) {
                    state.sessions = std::move(*loaded.result);
                }
                return just();
            },
            [&](CreateApiKey&) {
                return just(call_cloud(
                    state, "create_api_key",
                    [](const cloud::CloudApiClient& client) { return client.create_api_key(); },
                    [](cloud::CloudResult<cloud_records::CreatedApiKey> result) {
                        return Message(ApiKeyCreated{std::move(result)});
                    }));
            },
            [&](ApiKeyCreated& answer) { return api_key_created(state, std::move(answer)); },
            [&](CreatedKeyDismissed&) {
                state.created_key.reset();
                return just();
            },
            [&](RevokeApiKey& key) {
                return just(revoke<ApiKeyRevoked>(state, "revoke_api_key", key.id));
            },
            [&](ApiKeyRevoked& answer) {
                (void)show_failure(state.security_error, answer.result);
                return just(reload_security(state));
            },
            [&](RevokeSession& session) {
                return just(revoke<SessionRevoked>(state, "revoke_session", session.id));
            },
            [&](SessionRevoked& answer) {
                (void)show_failure(state.security_error, answer.result);
                return just(reload_security(state));
            },
            [&](SignOutFinished& finished) {
                // Only a failure is reported, since the local sign-out has already happened and
                // isn't undone by it.
                if (!finished.result) {
                    state.error = "Signed out on this computer, but the service could not end "
                                  "the session: " +
                                  cloud::cloud_error_text(finished.result.error());
                }
                return just();
            },
            [](auto&) { return just(); },
        },
        message);
}

} // namespace tarvex_ui::windows::settings_window
