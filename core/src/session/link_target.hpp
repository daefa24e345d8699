#pragma once

#include "automations/isolate_token.hpp"
#include "terminal_text/shared_text.hpp"

#include <cstdint>
#include <optional>
#include <type_traits>
#include <variant>

namespace tarvex_core::session {

using tarvex_records::terminal_text::SharedText;

/// What a click on linked text does. Strings are shared, so copying a target copies no text.
struct LinkTarget {
    /// A script's command link: sent as command input without asking, when the isolate that
    /// made it may send at the time of the click.
    struct ScriptCommand {
        SharedText command;
        tarvex_records::automations::IsolateId isolate{};
        bool operator==(const ScriptCommand&) const = default;
    };
    /// An http or https link from the server, opened in the browser.
    struct Url {
        SharedText url;
        bool operator==(const Url&) const = default;
    };
    /// A `send:` link from the server, or a script's link whose label hides its command: sent
    /// as command input once the user agrees. A script's carries the isolate that made it,
    /// which must still be allowed to send when it goes.
    struct ServerCommand {
        SharedText command;
        std::optional<tarvex_records::automations::IsolateId> isolate{};
        bool operator==(const ServerCommand&) const = default;
    };
    /// A script's callback link, answered by the session that made it.
    struct ScriptCallback {
        std::uint32_t session_id = 0;
        std::uint64_t callback_id = 0;
        SharedText isolate_token;
        bool operator==(const ScriptCallback&) const = default;
    };

    using Variant = std::variant<ScriptCommand, Url, ServerCommand, ScriptCallback>;

    template <typename Alternative>
    requires std::is_constructible_v<Variant, Alternative> LinkTarget(Alternative alternative)
        : value(std::move(alternative)) {}

    Variant value;

    bool operator==(const LinkTarget&) const = default;
};

} // namespace tarvex_core::session
