/*
 * Turns isolate identity into token text and reads a creator back: a token is made from an isolate
 * together with an instance number, and a creator is parsed from JSON.
 */
#include "session/runtime/script_engine/convert/isolate_identity.hpp"

#include "json/codec.hpp"

namespace tarvex_core::session::runtime::script_engine::convert {

LinkIsolateToken make_link_isolate_token(std::uint64_t instance, const models::IsolateId& isolate) {
    return {SharedText(models::isolate_token_text({.instance = instance, .isolate = isolate}))};
}

tarvex_platform::Result<models::Creator> creator_from_text(std::string_view text) {
    return tarvex_platform::json::from_text<models::Creator>(text);
}

} // namespace tarvex_core::session::runtime::script_engine::convert
