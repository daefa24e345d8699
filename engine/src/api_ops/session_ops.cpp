/*
 * Gives scripts their operations on sessions: sending and echoing text, reloading, listing them
 * and reading a character's profile. The ops that act on a session check grants first and then
 * hand an action to `deliver_session_action`, which picks the way to the target. Reloads take a
 * longer path: two tables shared by all sessions, under one mutex, limit how often a session
 * reloads and how often a package may ask, and a request that comes too soon is refused or put off
 * on a timer.
 */
#include "api_ops/session_ops.hpp"

#include "api_ops/op_frame.hpp"
#include "api_ops/session_delivery.hpp"
#include "api_ops/styled_payload.hpp"
#include "convert/strings.hpp"
#include "ops/op_binding.hpp"
#include "script_limits.hpp"
#include "session/registry/session_registry.hpp"

#include <boost/asio/steady_timer.hpp>
#include <fmt/format.h>
#include <v8.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace tarvex_engine::api_ops {

using tarvex_core::session::runtime::IsolateId;
using tarvex_core::session::runtime::lowercase_owner_name;
using tarvex_core::session::runtime::RuntimeAction;
using tarvex_core::session::runtime::RuntimeSender;
using tarvex_core::session::runtime::ScriptSession;
using tarvex_core::session::runtime::SessionId;
using tarvex_records::terminal_text::SharedText;
namespace action = tarvex_core::session::runtime::action;
namespace registry = tarvex_core::session::registry;

namespace {

namespace jsops = tarvex_jsrt::ops;
using tarvex_jsrt::convert::make_string;

using Checked = std::expected<void, NotCapable>;

// The own grant first, so a script lacking both names its own item.
Checked check_session_op(OpState& state, Grant own, SessionId target) {
    if (auto granted = check_grant(state, own); !granted) return granted;
    // Passes without a grant when the target is the calling session, so a script that stays in its
    // own session needs only `own`, and one that goes outside needs `ReachOthers` too.
    return check_reach(state, target);
}

// Serves actions that need nothing but `text`. The grant is a template argument, so each op fixes
// the one it requires where it names its action.
template <typename Action, Grant Own>
Checked queue_text(OpCall& call, std::uint32_t session, std::string text) {
    OpState& state = op_state(call);
    if (auto checked = check_session_op(state, Own, session); !checked) return checked;
    deliver_session_action(state, session, Action{.text = SharedText(std::move(text))});
    return {};
}

Checked op_tarvex_session_send(OpCall& call, std::uint32_t session, std::string line) {
    return queue_text<action::CommandInput, Grant::Send>(call, session, std::move(line));
}

Checked op_tarvex_session_send_raw(OpCall& call, std::uint32_t session, std::string line) {
    return queue_text<action::SendRaw, Grant::SendDirect>(call, session, std::move(line));
}

Checked op_tarvex_session_echo(OpCall& call, std::uint32_t session, std::string text) {
    OpState& state = op_state(call);
    if (auto checked = check_session_op(state, Grant::Echo, session); !checked) return checked;
    // An echo that is not admitted ends quietly, as success to the script. The session passed in
    // is the caller's own, even when the echo is meant for another.
    if (!admit_package_echo(session_state(state), state, text)) return {};
    deliver_session_action(state, session, action::Echo{.text = SharedText(std::move(text))});
    return {};
}

std::expected<void, StyledEchoError>
op_tarvex_session_echo_styled(OpCall& call, std::uint32_t session, std::string text,
                              jsops::BufferView records, v8::Local<v8::Array> callbacks) {
    auto functions = read_link_callbacks(call, callbacks);
    if (!functions) return {};
    OpState& state = op_state(call);
    if (auto checked = check_session_op(state, Grant::Echo, session); !checked) {
        return std::unexpected(StyledEchoError{checked.error()});
    }
    if (!admit_package_styled_echo(session_state(state), state, text)) return {};
    // Built only once the echo is allowed and admitted, so a refused one costs no line building.
    // An error here means nothing is delivered.
    auto lines = styled_echo_lines(call, text, PackedWords(records.bytes), *functions);
    if (!lines) return std::unexpected(std::move(lines.error()));
    deliver_session_action(state, session, action::EchoStyled{.lines = std::move(*lines)});
    return {};
}

// Scripts may ask for reloads in a loop (a script that reloads as it loads): a session reloads
// at a script's request at most once a second, and the requests in between become one reload
// at the end of that second. Sessions ask from their own threads, so the record is locked.
constexpr std::chrono::seconds kReloadSpacing{1};

// Reload state of one target session. A default `last` means no reload on record; `deferred` means
// a timer is set whose reload will also serve later requests.
struct ReloadRecord {
    std::chrono::steady_clock::time_point last{};
    bool deferred = false;
};

// Guards both `reload_records` and `package_reloads`. It is released before a reload is sent.
std::mutex reload_mutex;
// Keyed by the session to be reloaded, not the one that asks, so requests from several sessions
// share one spacing.
std::map<SessionId, ReloadRecord> reload_records;

// Runs when the timer fires, so it works from a sender and id copied earlier and not from an
// `OpState`. Another session is looked up only now, and one that has gone since is passed over
// without a warning.
void send_reload(SessionId target, const RuntimeSender& own_tx, SessionId own_id) {
    if (target == own_id) {
        // A closed channel is a session on its way out: nothing to reload.
        (void)own_tx.send(RuntimeAction{action::Reload{}});
        return;
    }
    if (auto handle = registry::session_registry_get(target)) {
        // As above: a session that is closing has nothing to reload.
        (void)(*handle)->runtime_tx.send(RuntimeAction{action::Reload{}});
    }
}

// A sandboxed package asking every second would keep its session rebuilding for ever, so each
// package may ask at most once a minute; a refused request is not collapsed into a later one.
constexpr std::chrono::minutes kPackageReloadSpacing{1};
// Keyed by calling session and lower-cased owner and name: a package running in two sessions has a
// minute in each, and changing the case of its name gains it nothing.
std::map<std::tuple<SessionId, std::string, std::string>, std::chrono::steady_clock::time_point>
    package_reloads;

// Called under `reload_mutex`.
StoreResult<void> claim_package_reload(OpState& state, std::chrono::steady_clock::time_point now) {
    const IsolateId isolate = clone_isolate_id(state);
    const auto* package = std::get_if<IsolateId::Package>(&isolate.value);
    // Only packages are held to the minute; other isolates still meet the one-second spacing.
    if (package == nullptr) return {};
    auto [owner, name] = lowercase_owner_name(package->owner.view(), package->name.view());
    auto [last, first] = package_reloads.try_emplace(
        {session_state(state).id, std::move(owner), std::move(name)}, now);
    // A request at 0 s passes, one at 30 s is refused and leaves the mark at 0, and one at 60 s
    // passes and moves it. Refusals do not lengthen the wait.
    if (first || now - last->second >= kPackageReloadSpacing) {
        last->second = now;
        return {};
    }
    const std::string message =
        fmt::format("tarvex: reload refused for {}/{}: a package may reload the session at most "
                    "once a minute",
                    package->owner.view(), package->name.view());
    warn_throttled(state, message);
    return std::unexpected(message);
}

StoreResult<void> op_tarvex_session_reload(OpCall& call, std::uint32_t session) {
    OpState& state = op_state(call);
    if (auto checked = check_reach(state, session); !checked) {
        return std::unexpected(checked.error());
    }
    const auto now = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration wait{};
    {
        const std::lock_guard lock(reload_mutex);
        // Claimed before the record is looked at, so a package's request that merely joins a
        // deferred reload uses up its minute as well.
        if (auto claimed = claim_package_reload(state, now); !claimed) return claimed;
        ReloadRecord& record = reload_records[session];
        if (record.deferred) return {};
        // With the last reload at 10.0 s, a request at 10.3 s sets a timer for 0.7 s, one at 10.5
        // s returns early because `deferred` is set, and a single reload follows at about 11.0 s.
        // The default time point is tested apart, so a first request never waits.
        if (record.last != std::chrono::steady_clock::time_point{} &&
            now - record.last < kReloadSpacing) {
            record.deferred = true;
            wait = record.last + kReloadSpacing - now;
        } else {
            record.last = now;
        }
    }
    // Zero stands for "now"; a deferred request cannot produce it, since less than the spacing has
    // passed.
    if (wait == std::chrono::steady_clock::duration{}) {
        deliver_session_action(state, session, action::Reload{});
        return {};
    }
    const ScriptSession& own = session_state(state);
    // The handler holds the shared pointer, which keeps the timer alive after this function
    // returns; destroying the timer would cancel the wait.
    auto timer = std::make_shared<boost::asio::steady_timer>(own.executor, wait);
    // The error code is ignored on purpose: a cancelled wait must still clear `deferred`, or every
    // later request for this session would return early and never reload it.
    timer->async_wait([timer, session, own_tx = own.runtime_tx,
                       own_id = own.id](const boost::system::error_code&) {
        {
            const std::lock_guard lock(reload_mutex);
            ReloadRecord& record = reload_records[session];
            record.deferred = false;
            // Set to the time of the reload and not of the request, so the next second counts from
            // here.
            record.last = std::chrono::steady_clock::now();
        }
        send_reload(session, own_tx, own_id);
    });
    return {};
}

std::uint32_t op_tarvex_get_current_session(OpCall& call) {
    return read_slot<OpsSessionId>(op_state(call))->value;
}

std::expected<v8::Local<v8::Value>, NotCapable> op_tarvex_get_sessions(OpCall& call) {
    if (auto granted = check_grant(op_state(call), Grant::ReachOthers); !granted) {
        return std::unexpected(granted.error());
    }
    // A snapshot: a listed session may close before the script uses its id.
    const std::vector<SessionId> ids = registry::session_registry_ids();
    v8::Isolate* isolate = call.isolate();
    v8::Local<v8::Array> list = v8::Array::New(isolate, static_cast<int>(ids.size()));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        std::ignore = list->Set(call.context(), static_cast<std::uint32_t>(i),
                                v8::Integer::NewFromUnsigned(isolate, ids[i]));
    }
    return list.As<v8::Value>();
}

// An unknown session yields an object without members and no error, so a script must expect `name`
// to be missing.
std::expected<v8::Local<v8::Value>, NotCapable>
op_tarvex_get_session_character(OpCall& call, std::uint32_t session) {
    if (auto checked = check_reach(op_state(call), session); !checked) {
        return std::unexpected(checked.error());
    }
    v8::Isolate* isolate = call.isolate();
    v8::Local<v8::Object> profile = v8::Object::New(isolate);
    if (auto handle = registry::session_registry_get(session)) {
        const auto put = [&](std::string_view key, const SharedText& value) {
            v8::Local<v8::String> text;
            // A value that cannot become a V8 string leaves its member out. Only the short literal
            // key goes through `ToLocalChecked`, which would end the process on failure.
            if (!make_string(isolate, value.view()).ToLocal(&text)) return;
            std::ignore =
                profile->Set(call.context(), make_string(isolate, key).ToLocalChecked(), text);
        };
        put("name", (*handle)->character_name);
        put("subtext", (*handle)->character_subtext);
    }
    return profile.As<v8::Value>();
}

} // namespace

void bind_session_ops(std::vector<tarvex_jsrt::runtime::OpDecl>& decls) {
    replace_op(decls, jsops::sync_op<&op_tarvex_session_send>("op_tarvex_session_send"));
    replace_op(decls, jsops::sync_op<&op_tarvex_session_send_raw>("op_tarvex_session_send_raw"));
    replace_op(decls, jsops::sync_op<&op_tarvex_session_echo>("op_tarvex_session_echo"));
    replace_op(decls,
               jsops::sync_op<&op_tarvex_session_echo_styled>("op_tarvex_session_echo_styled"));
    replace_op(decls, jsops::sync_op<&op_tarvex_session_reload>("op_tarvex_session_reload"));
    replace_op(decls,
               jsops::sync_op<&op_tarvex_get_current_session>("op_tarvex_get_current_session"));
    replace_op(decls, jsops::sync_op<&op_tarvex_get_sessions>("op_tarvex_get_sessions"));
    replace_op(decls,
               jsops::sync_op<&op_tarvex_get_session_character>("op_tarvex_get_session_character"));
}

} // namespace tarvex_engine::api_ops
