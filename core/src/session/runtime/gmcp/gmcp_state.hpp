#pragma once

#include "json/value.hpp"
#include "session/runtime/origin.hpp"
#include "session/runtime/store/session_store.hpp"
#include "session/warning_throttle.hpp"
#include "terminal_text/shared_text.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tarvex_core::session::runtime::gmcp {

using tarvex_records::terminal_text::SharedText;

/// Most message names whose last payload is kept parsed; messages under further names are
/// parsed every time.
constexpr std::size_t kMaxCachedPayloads = 1024;

/// The notice shown the first time a script sends GMCP while it is off.
inline constexpr std::string_view kSendRefusedNotice =
    "GMCP: outbound message dropped \u2014 GMCP is not enabled on this connection "
    "(gmcp.onReady() waits for it).";

/// Whether GMCP is on for the current connection. One cell per session runtime, shared by the
/// `GmcpState` and the scripts' per-runtime state (which answer `gmcp.enabled` from it); both
/// live on the session runtime thread, so it needs no lock.
class SharedGmcpEnabled {
public:
    SharedGmcpEnabled() : on_(std::make_shared<bool>(false)) {}

    [[nodiscard]] bool get() const { return *on_; }
    void set(bool on) const { *on_ = on; }

private:
    std::shared_ptr<bool> on_;
};

/// The last payload of one message name: its raw data text and the value parsed from it.
struct GmcpCachedPayload {
    tarvex_platform::json::Value value;
    SharedText raw;
};

/// A GMCP module that scripts asked the server for.
struct GmcpModuleSupport {
    std::string display_name;        // as written by the request that created the entry
    std::vector<IsolateId> enablers; // each isolate at most once; the main isolate is one
    std::uint32_t version = 1;       // only grows
};

/// The session's GMCP state: the enabled flag, the modules scripts enabled, which message
/// names merge instead of replace, and the last payload per message name.
///
/// Owned by the session runtime state and used on its thread only; made once per session
/// runtime and kept across script reloads.
struct GmcpState {
    /// ASCII-lower-cased message names whose objects merge into the stored ones.
    std::unordered_set<std::string> merge_keys{"char.status"};
    /// By ASCII-lower-cased message name; never more than `kMaxCachedPayloads` names.
    std::unordered_map<std::string, GmcpCachedPayload> payload_cache;
    /// By ASCII-lower-cased module name; entries are never removed.
    std::unordered_map<std::string, GmcpModuleSupport> module_supports;
    /// ASCII-lower-cased names whose invalid-JSON warning was already logged.
    std::unordered_set<std::string> invalid_json_warned;
    SharedText producer{"gmcp"};
    SharedGmcpEnabled enabled;
    bool budget_notice_shown = false;
    bool send_notice_shown = false;
    /// Server input can refuse writes or drop names on every message; the log hears of it at
    /// a bounded rate.
    WarningThrottle warnings;
};

/// The state of a new session runtime around the session's flag.
[[nodiscard]] GmcpState gmcp_runtime_state_new(SharedGmcpEnabled enabled);

/// GMCP came on: sets the flag, empties the payload cache and resets the producer root of
/// the store to an empty object (a refused reset is ignored).
void gmcp_state_enable(GmcpState& state, store::SessionStore& store);

/// GMCP went off (or the connection ended): empties the payload cache and clears the flag.
/// Returns whether it was on, that is whether "gmcp:closed" is due.
[[nodiscard]] bool gmcp_state_disable(GmcpState& state);

/// Empties the payload cache, keeping its allocation.
void gmcp_table_clear(GmcpState& state);

/// A reload of the scripts: every module loses its enablers (the new scripts enable theirs
/// again); everything else carries over.
void gmcp_state_reset_for_reload(GmcpState& state);

/// One "Core.Supports.Add" frame listing every module that has enablers, sorted by
/// lower-cased name, each preceded by its parent modules; empty when none has.
[[nodiscard]] std::string gmcp_send_supported_modules(const GmcpState& state);

/// `isolate` enables `module` at `version` (already at least 1). A "Core.Supports.Add" frame
/// when GMCP is on and the module had no enablers or its version grew; empty otherwise.
[[nodiscard]] std::string gmcp_supports_add(GmcpState& state, const IsolateId& isolate,
                                            std::string_view module, std::uint32_t version);

/// `isolate` no longer wants `module`. A "Core.Supports.Remove" frame when GMCP is on and no
/// enabler is left; empty otherwise, and for a module never enabled.
[[nodiscard]] std::string gmcp_supports_remove(GmcpState& state, const IsolateId& isolate,
                                               std::string_view module);

/// Messages under these names (any ASCII case) merge from now on, for the rest of the session.
void gmcp_add_merge_keys(GmcpState& state, std::span<const std::string> names);

struct GmcpSendCheck {
    bool send = false;
    /// Given with the first refusal in the life of the session runtime only.
    std::optional<std::string> notice;
};

/// Whether a script's outbound message may go out now.
[[nodiscard]] GmcpSendCheck gmcp_check_enabled_for_send(GmcpState& state);

/// Each text of `module`'s parents ("IRE" for "IRE.Rift") with that parent's version (1 when
/// never enabled), then `module` itself with `version`, as "<name> <version>".
[[nodiscard]] std::vector<std::string>
gmcp_module_spec_list(const GmcpState& state, std::string_view module, std::uint32_t version);

/// The compact JSON array of the texts, e.g. ["Char 1","Char.Skills 2"].
[[nodiscard]] std::string json_string_list_text(std::span<const std::string> texts);

} // namespace tarvex_core::session::runtime::gmcp
