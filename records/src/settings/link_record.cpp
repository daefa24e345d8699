/*
 * Turns a script's value into an optional link, trying the `Send` shape before the `Callback`
 * shape, so a string "send" wins when both members are present.
 */
#include "settings/link_record.hpp"

#include <limits>

namespace tarvex_records::settings {

using tarvex_platform::Error;
using tarvex_platform::Result;

Result<std::optional<LinkWire>> link_wire_from_script_form(const json::Value& value) {
    if (value.is_null()) return std::nullopt;
    if (const json::Object* object = value.as_object()) {
        const json::Value* send = object->find("send");
        // A "send" of another type is passed over: {"send": 5, "cb": 2} goes on to become
        // `Callback` 2.
        if (send != nullptr && send->as_string() != nullptr) {
            return LinkWire{LinkWire::Send{*send->as_string()}};
        }
        const json::Value* cb = object->find("cb");
        if (cb != nullptr && cb->number_kind() != json::NumberKind::Float) {
            const std::optional<std::uint64_t> index = cb->as_u64();
            // The bound keeps the narrowing cast lossless.
            if (index && *index <= std::numeric_limits<std::uint32_t>::max()) {
                return LinkWire{LinkWire::Callback{static_cast<std::uint32_t>(*index)}};
            }
        }
    }
    return std::unexpected(Error("data did not match any variant of untagged enum LinkWire"));
}

} // namespace tarvex_records::settings
