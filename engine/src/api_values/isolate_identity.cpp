/*
 * Turns an instance number and isolate id into one shared token text, and parses creator records
 * from JSON text; the two functions keep no state and do not depend on each other.
 */
#include "api_values/isolate_identity.hpp"

#include "json/codec.hpp"

namespace tarvex_engine::api_values {

using tarvex_records::terminal_text::SharedText;

LinkIsolateToken make_link_isolate_token(std::uint64_t instance,
                                         const tarvex_records::automations::IsolateId& isolate) {
    return {SharedText(tarvex_records::automations::isolate_token_text(
        {.instance = instance, .isolate = isolate}))};
}

tarvex_platform::Result<tarvex_records::automations::Creator>
creator_from_text(std::string_view text) {
    return tarvex_platform::json::from_text<tarvex_records::automations::Creator>(text);
}

} // namespace tarvex_engine::api_values
