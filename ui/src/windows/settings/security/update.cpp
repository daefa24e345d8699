/*
 * Runs the Security section's state: `security_update` takes a message, changes `State` and
 * returns the next task, whose answer comes back as another message. Answers carry the credential
 * generation of their call, and those from an earlier one are dropped before any handler runs. A
 * created key and both kinds of revocation end in `reload`, so the lists shown come from the
 * service and are not edited locally.
 */
#include "windows/settings/security/update.hpp"

#include "components/cloud_call/cloud_call.hpp"
#include "variant/overloaded.hpp"
#include "windows/settings/security/tasks.hpp"
#include "windows/settings/show_failure.hpp"

namespace tarvex_ui::windows::settings::security {
namespace {

// Clears only the failure flags. Lists already loaded stay in `state` until their new answers
// replace them, so a refresh does not blank the page.
Task reload(State& state) {
    state.keys_failed = false;
    state.sessions_failed = false;
    return reload_security(state.cloud);
}

// Signed out, the client refuses before asking the service; its own words for that are not
// the player's.
template <typename T>
bool show_security_failure(State& state, const cloud_api::CloudResult<T>& result) {
    // The hint below needs all three: a failure, of the not-signed-in kind, while the snapshot
    // says signed out. With `signed_in` true, the same error goes through `service_error_text`
    // instead.
    if (result || !result.error().template is<cloud::CloudError::NotSignedIn>() ||
        state.account->signed_in) {
        return show_failure(state.error, result, service_error_text);
    }
    state.error = "Sign in on the Account page to see your API keys and sessions.";
    return true;
}

// On success the secret is moved into `created_key` before the lists are read again; on failure
// neither the key nor the lists change.
Task api_key_created(State& state, ApiKeyCreated answer) {
    if (answer.result) {
        state.created_key = std::move(*answer.result);
        return reload(state);
    }
    state.error = answer.result.error().is<cloud::CloudError::NotSignedIn>()
                      ? "Creating API keys requires being logged in (not just an API key)."
                      : service_error_text(answer.result.error());
    return {};
}

} // namespace

// Only reads `message`, so it has to be asked before the message is moved into `security_update`.
bool session_rejected(const State& state, const Message& message) {
    return std::visit(
        [&](const auto& answer) {
            // Picks out the answers at compile time: messages without a `credential` field, such
            // as `CreateApiKey`, give false.
            if constexpr (requires { answer.credential; }) {
                return !answer.result && answer.credential == state.cloud.slot().generation() &&
                       components::is_rejected_session(answer.result.error());
            }
            return false;
        },
        message);
}

State make_state(
    cloud::CloudAccountHandle cloud,
    std::shared_ptr<const tarvex_cloud::account::records::CloudAccountSnapshot> account) {
    State state;
    state.cloud = std::move(cloud);
    state.account = std::move(account);
    return state;
}

State make_state(cloud::CloudAccountHandle cloud) {
    // Loaded in a statement of its own: as an argument beside `std::move(cloud)` it could be
    // evaluated after the move.
    auto account = cloud.account.load();
    return make_state(std::move(cloud), std::move(account));
}

Task security_open(State& state) {
    if (state.api_keys) return {};
    return reload(state);
}

Task security_update(State& state, Message message) {
    // An answer made under an earlier credential is about an account no longer shown.
    const bool earlier = std::visit(
        [&](const auto& answer) {
            if constexpr (requires { answer.credential; }) {
                return answer.credential != state.cloud.slot().generation();
            }
            return false;
        },
        message);
    if (earlier) return {};
    // `message` is visited as an lvalue, so the handlers can move results out of it. `std::visit`
    // needs one return type, hence the empty `Task()` where nothing follows.
    return std::visit(
        tarvex_platform::variant::Overloaded{
            [&](ReloadSecurity&) { return reload(state); },
            [&](ApiKeysLoaded& loaded) {
                state.keys_failed = show_security_failure(state, loaded.result);
                if (!state.keys_failed) {
                    // Reached only on success; a failed reload leaves the previous keys in place.
                    state.api_keys = std::move(*loaded.result);
                    state.error.reset();
                }
                return Task();
            },
            [&](SessionsLoaded& loaded) {
                state.sessions_failed = show_security_failure(state, loaded.result);
                if (!state.sessions_failed) state.sessions = std::move(*loaded.result);
                return Task();
            },
            [&](CreateApiKey&) { return create_api_key(state.cloud); },
            [&](ApiKeyCreated& answer) { return api_key_created(state, std::move(answer)); },
            [&](CreatedKeyDismissed&) {
                state.created_key.reset();
                return Task();
            },
            [&](RevokeApiKey& key) { return revoke_api_key(state.cloud, key.id); },
            [&](ApiKeyRevoked& answer) {
                // A failure is now the page's error line; the lists are read again either way.
                (void)show_failure(state.error, answer.result, service_error_text);
                return reload(state);
            },
            [&](RevokeSession& session) { return revoke_session(state.cloud, session.id); },
            [&](SessionRevoked& answer) {
                // As for a key: shown if it failed, and the lists read again.
                (void)show_failure(state.error, answer.result, service_error_text);
                return reload(state);
            },
        },
        message);
}

} // namespace tarvex_ui::windows::settings::security
