#pragma once

#include "error/error.hpp"
#include "session/runtime/runtime_action.hpp"
#include "terminal_text/shared_text.hpp"

#include <variant>
#include <vector>

namespace tarvex_core::session::runtime {

using tarvex_records::terminal_text::SharedText;

/// What the dispatcher answers the run loop for one action.
struct DispatchOutcome {
    struct Continue {};
    /// A text the run loop echoes in the echo colour.
    struct Echo {
        SharedText text;
    };
    struct Reload {};
    struct Close {};
    /// Actions that run next, in order, before anything else.
    struct FollowUps {
        std::vector<RuntimeAction> actions;
    };
    /// A failure the run loop reports.
    struct Error {
        tarvex_platform::Error error;
    };

    using Variant = std::variant<Continue, Echo, Reload, Close, FollowUps, Error>;
    Variant value = Continue{};
};

} // namespace tarvex_core::session::runtime
