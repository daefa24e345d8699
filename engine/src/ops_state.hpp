#pragma once

#include "automations/isolate_token.hpp"
#include "credentials/credential_store.hpp"
#include "handles/function_table.hpp"
#include "script_packages/capabilities.hpp"
#include "session/runtime/origin.hpp"
#include "session/runtime/script_session.hpp"
#include "session/styled_line.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tarvex_jsrt::runtime {
class OpState;
}

namespace tarvex_script::package_provider {
class PackageProvider;
}

// What the script operations find in each isolate's op state, one entry per type. The engine
// puts them there when it builds the isolate; everything lives on the session's runtime thread.

namespace tarvex_engine {

using tarvex_core::session::StyledLine;
using tarvex_core::session::runtime::HomeIsolateMap;
using tarvex_core::session::runtime::ScriptSession;
using tarvex_core::session::runtime::SessionId;
using tarvex_records::automations::CallbackLease;

/// The isolate's data folder: the server's folder for the main isolate, a package's own data
/// folder for a sandboxed one.
struct PackageDataDir {
    std::filesystem::path path;
};

struct OpsSessionId {
    SessionId value = 0;
};

struct OpsIsolateId {
    tarvex_records::automations::IsolateId value;
};

/// The number the engine gave this isolate instance; never reused in the process.
struct IsolateInstance {
    std::uint64_t value = 0;
};

/// `isolate_token_text` of the isolate's instance and id; links and widgets carry it.
struct LinkIsolateToken {
    std::string text;
};

/// What the isolate's code may do through the operations.
struct TarvexGrants {
    tarvex_records::script_packages::TarvexCapabilities capabilities;
};

/// Whether the alias callback that just ran consumes its typed command.
struct Capture {
    bool value = false;
};

/// The depth of the script call that is running; events it raises are one deeper.
struct CallDepth {
    std::uint32_t value = 0;
};

/// The isolate's script functions by callback id. Shared by the op state, where operations
/// append to it, and the engine, which calls into it; both on the runtime thread.
using CallbackTable = std::shared_ptr<tarvex_jsrt::handles::FunctionTable>;
struct OpsCallbackTable {
    CallbackTable table;
};

/// Link callbacks of styled echoes: the newest ones, by ever-growing id.
inline constexpr std::size_t kMaxLinkCallbacks = 8192;
struct LinkCallbacks {
    tarvex_jsrt::handles::FunctionRing ring{kMaxLinkCallbacks};
};

/// The line the triggers are processing, or nothing; shared by the engine and every isolate.
using CurrentLineCell = std::shared_ptr<std::weak_ptr<const StyledLine>>;
struct OpsCurrentLine {
    CurrentLineCell cell;
};

/// One script subscription to an event name: the isolate and the function's callback id.
struct EventSubscriber {
    tarvex_records::automations::IsolateId isolate;
    std::uint64_t callback_index = 0;
    CallbackLease lease{};
    bool operator==(const EventSubscriber&) const = default;
};

/// Lower-cased event name to its subscribers, in subscription order; one per engine.
using EventSubscriberMap = std::shared_ptr<std::map<std::string, std::vector<EventSubscriber>>>;
struct OpsEventSubscribers {
    EventSubscriberMap map;
};

/// The identities of singleton automations created in this engine.
using SingletonKeys = std::shared_ptr<std::set<std::string>>;
struct OpsSingletonKeys {
    SingletonKeys keys;
};

/// A package's (owner, name), both ASCII-lower-cased.
using PackageKey = std::pair<std::string, std::string>;
/// Where each installed package runs; one per engine.
using HomeIsolateTable = std::shared_ptr<HomeIsolateMap>;
struct OpsHomeIsolates {
    HomeIsolateTable table;
};

/// What a sandboxed package's code may address as a producer: its own package, those its
/// manifest lists under "dependencies" or "requires" (keys ASCII-lower-cased), and every
/// package whose code its provider fetched into the isolate (its dependencies, however deep).
struct InteropReach {
    std::string package_name; ///< as the manifest spells it, for refusals
    PackageKey self;
    std::set<PackageKey> declared;
    std::shared_ptr<const tarvex_script::package_provider::PackageProvider> provider = {};
};
/// Null for the main isolate, whose code may address every producer.
struct OpsInteropReach {
    std::shared_ptr<const InteropReach> reach;
};

/// The store-binding ids this isolate's own `bind` returned; widget builders resolve no other.
struct BoundBindingIds {
    std::set<std::uint32_t> ids;
};

/// What the isolate's operations work on of the session; one per engine, shared by the engine
/// and every isolate's op state, made from what the runtime handed the engine.
using SharedScriptSession = std::shared_ptr<const ScriptSession>;
struct OpsScriptSession {
    SharedScriptSession session;
};

/// Where secret package parameters are looked up before the server's fallback file; none for
/// a program without a credential store. Shared by every isolate of the program's sessions.
using SecretStore = std::shared_ptr<tarvex_platform::credentials::CredentialStore>;
struct OpsSecretStore {
    SecretStore store;
};

/// The values `init_ops_state` puts into a new isolate's op state.
struct OpsStateValues {
    std::filesystem::path data_dir;
    SessionId session_id = 0;
    SharedScriptSession session;
    CurrentLineCell current_line;
    EventSubscriberMap event_subscribers;
    SingletonKeys singleton_keys;
    HomeIsolateTable home_isolates;
    CallbackTable callbacks;
    std::uint64_t instance = 0;
    tarvex_records::automations::IsolateId isolate;
    tarvex_records::script_packages::TarvexCapabilities grants;
    std::shared_ptr<const InteropReach> reach = {};
    SecretStore secrets{};
};

/// Fills a new isolate's op state: each value of `values` as its own entry (replacing one of
/// the same type), the isolate's link token, and fresh per-isolate entries (capture flag, call
/// depth, link callbacks). Does not fail.
void init_ops_state(tarvex_jsrt::runtime::OpState& state, OpsStateValues values);

} // namespace tarvex_engine
