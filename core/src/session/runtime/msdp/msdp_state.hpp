#pragma once

#include "session/connection/msdp.hpp"
#include "session/runtime/catalogue/runtime_catalogue.hpp"
#include "session/runtime/store/session_store.hpp"
#include "session/warning_throttle.hpp"
#include "terminal_text/shared_text.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace tarvex_core::session::runtime::msdp {

using tarvex_records::terminal_text::SharedText;

/// The session's MSDP state. Owned by the session runtime state and used on its thread only;
/// made once per session runtime and kept across script reloads.
struct MsdpState {
    SharedText producer{"msdp"};
    /// MSDP is active on the connection.
    bool on = false;
    bool budget_notice_shown = false;
    /// Server input can refuse writes on every report; the log hears of it at a bounded rate.
    WarningThrottle warnings;
};

/// MSDP came on: sets `on` and resets the producer root of the store to an empty object, so
/// data of an earlier MSDP period is gone (a refused reset is ignored).
void msdp_mark_ready(MsdpState& state, store::SessionStore& store);

/// MSDP went off (or the connection ended): clears `on`. Returns whether it was on, that is
/// whether "msdp:closed" is due. The stored data stays readable.
[[nodiscard]] bool msdp_mark_closed(MsdpState& state);

/// Stores each top-level variable of one report payload under the msdp producer, at a path of
/// one segment (its name as received, dots included), after counting it in the catalogue. A
/// write refused for the producer's budget is logged (at a bounded rate); the first one in the
/// life of the session runtime also gives the returned notice. Malformed input never fails.
[[nodiscard]] std::vector<std::string> store_msdp_update(MsdpState& state,
                                                         store::SessionStore& store,
                                                         catalogue::RuntimeCatalogue& catalogue,
                                                         std::string_view payload);

/// The JSON form of MSDP data: nothing is null, text a string, a table an object (members in
/// first-appearance order), an array an array.
[[nodiscard]] tarvex_platform::json::Value msdp_json_value(const connection::MsdpValue& value);

} // namespace tarvex_core::session::runtime::msdp
