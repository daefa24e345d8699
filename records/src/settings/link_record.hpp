#pragma once

#include "error/error.hpp"
#include "json/value.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace tarvex_records::settings {

namespace json = tarvex_platform::json;

/// The click action of a run of styled text, as a script passes it in.
struct LinkWire {
    /// Command text a click sends to the session.
    struct Send {
        std::string send{};
        bool operator==(const Send&) const = default;
    };
    /// A click handler, by its position in the list of functions that travels with the same
    /// call; the operation refuses a position past the list's end.
    struct Callback {
        std::uint32_t cb = 0;
        bool operator==(const Callback&) const = default;
    };

    using Variant = std::variant<Send, Callback>;
    Variant value;

    bool operator==(const LinkWire&) const = default;
};

/// Reads a link from a script's neutral value tree (see colour_record.hpp): null is no link;
/// an object with a string "send" is `Send`, else one with an integer "cb" from 0 to
/// 4294967295 is `Callback`; other members are ignored. Fails with "data did not match any
/// variant of untagged enum LinkWire".
[[nodiscard]] tarvex_platform::Result<std::optional<LinkWire>>
link_wire_from_script_form(const json::Value& value);

} // namespace tarvex_records::settings
