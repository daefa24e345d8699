/*
 * Routes each window message to the section it is wrapped for and lifts the section's answer, a
 * task and perhaps a request, into the window's own Update. It also handles what crosses sections:
 * a sign-in, a sign-out or a rejected session clears the security and friends state of the account
 * before. Choosing a section runs that section's open step. All sections work on the one State, so
 * the order in which a message is inspected, applied and followed by a reset matters.
 */
#include "windows/settings/update.hpp"

#include "account/records/account_snapshot.hpp"
#include "variant/overloaded.hpp"
#include "windows/settings/account/update.hpp"
#include "windows/settings/licenses/update.hpp"
#include "windows/settings/preferences/update.hpp"
#include "windows/settings/security/update.hpp"
#include "windows/settings/social/update.hpp"

namespace tarvex_ui::windows::settings {
namespace {

using tarvex_platform::variant::Overloaded;
template <typename M> using Task = tarvex_toolkit::task::Task<M>;

// For a section that gives only a task: its messages are wrapped so that, on return,
// settings_window_update sends them to the same section.
template <typename Wrapper, typename M> Update lifted(Task<M> task) {
    return {.task = std::move(task).map(wrapped_in<Wrapper>()), .request = std::nullopt};
}

// Every request of a section is one of the window's: the conversion is no catch-all, since a
// section request the window's list lacks does not compile.
template <typename Wrapper, typename M, typename SectionRequest>
Update lifted(WindowUpdate<M, SectionRequest> update) {
    // Only the task is moved out here; `update.request` is still intact for the lines below.
    Update window_update = lifted<Wrapper>(std::move(update.task));
    if (!update.request) return window_update;
    window_update.request =
        std::visit([](auto& request) { return Request(std::move(request)); }, *update.request);
    return window_update;
}

// A sign-in or sign-out makes the keys, sessions and friends listed for the account before
// someone else's.
bool changes_account(const account::Request& request) {
    // Each request is listed with no catch-all, so a new kind does not compile until someone
    // decides whether it changes the account.
    return std::visit(Overloaded{
                          [](const account::request::SignedIn&) { return true; },
                          [](const account::request::SignedOut&) { return true; },
                          [](const account::request::AccountInfoChanged&) { return false; },
                          [](const account::request::RefreshProfile&) { return false; },
                      },
                      request);
}

// Both sections keep their cloud handle and account but lose what was loaded for them.
void forget_account_lists(State& state) {
    state.security = security::make_state(state.security.cloud, state.security.account);
    state.social = social::reset_panel(state.social);
}

Update update_account_section(State& state, account::Message message) {
    account::Update update = account::account_update(state.account, std::move(message));
    // Runs after account_update, which makes the request, and before `update` is moved from.
    if (update.request && changes_account(*update.request)) forget_account_lists(state);
    return lifted<Account>(std::move(update));
}

// A call of a section found the session gone (revoked here or elsewhere, expired): the
// program signs out as after "Sign out", its answer's own effect dropped with the lists.
template <typename Wrapper, typename M>
Update unless_session_rejected(State& state, bool rejected, Task<M> task) {
    // Signed out already, a call fails for want of a credential: nothing to sign out of.
    if (!rejected || !state.account.cloud.slot().credential()) {
        // The ordinary path. It also takes late answers: if two calls fail on the same ended
        // session, the second finds no credential once the first has led to a sign-out, and no
        // second SessionRejected is raised.
        return lifted<Wrapper>(std::move(task));
    }
    state.account = account::make_state(state.account.cloud, state.account.account);
    // Set after the assignment above, which replaces the whole account state and would wipe the
    // text.
    state.account.info = std::string(tarvex_cloud::account::records::kSessionEndedStatus);
    forget_account_lists(state);
    // Where signing in again starts.
    state.section = Section::Account;
    // The section's follow-up task is discarded unstarted by leaving `task` out of the result.
    return {.task = {}, .request = request::SessionRejected{}};
}

// The section is switched before its open step runs, so the page shows at once and a load fills it
// later. Choosing the section already on show runs the open step again.
Update select_section(State& state, Section section) {
    state.section = section;
    switch (section) {
    case Section::Account:
        return {};
    case Section::Preferences:
        return lifted<Preferences>(preferences::preferences_open(state.preferences));
    case Section::Security:
        return lifted<Security>(security::security_open(state.security));
    case Section::Friends:
        return lifted<Social>(social::social_panel_open(state.social));
    case Section::Licenses:
        licenses::licenses_open(state.licenses);
        return {};
    }
    return {};
}

} // namespace

// The handle is copied for the first two sections and moved into the last; a section added after
// it would receive a moved-from handle. Section and licenses keep their defaults, so the window
// starts on Account.
State make_state(WindowId id, tarvex_cloud::account::client::CloudAccountHandle cloud,
                 Settings settings) {
    State state;
    state.id = id;
    state.account = account::make_state(cloud);
    state.preferences = preferences::make_state(std::move(settings));
    state.security = security::make_state(cloud);
    state.social = social::make_state(std::move(cloud));
    return state;
}

Update settings_window_update(State& state, Message message) {
    return std::visit(
        Overloaded{
            [&](SelectSection& select) { return select_section(state, select.section); },
            [&](Account& wrapped) {
                return update_account_section(state, std::move(wrapped.message));
            },
            [&](Preferences& wrapped) {
                return lifted<Preferences>(
                    preferences::preferences_update(state.preferences, std::move(wrapped.message)));
            },
            [&](Security& wrapped) {
                // Asked before the update, because the message is moved from in the call below and
                // the section's state may change with it.
                const bool rejected = security::session_rejected(state.security, wrapped.message);
                return unless_session_rejected<Security>(
                    state, rejected,
                    security::security_update(state.security, std::move(wrapped.message)));
            },
            [&](Social& wrapped) {
                // The same order as for Security: inspect the message, then move it into the
                // update.
                const bool rejected = social::session_rejected(state.social, wrapped.message);
                return unless_session_rejected<Social>(
                    state, rejected,
                    social::social_panel_update(state.social, std::move(wrapped.message)));
            },
            [&](Licenses& wrapped) {
                return lifted<Licenses>(
                    licenses::licenses_update(state.licenses, std::move(wrapped.message)));
            },
        },
        message);
}

} // namespace tarvex_ui::windows::settings
